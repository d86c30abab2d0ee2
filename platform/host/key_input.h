#pragma once
// The host end of the BIOS keyboard: a terminal, switched to raw mode for as long as keys are
// read from it, or anything else (a pipe, a file) read as typed bytes.

#include <memory>
#include <string>

namespace host {

class KeyInput {
public:
    enum class Read {
        Bytes,    // bytes were added
        Nothing,  // nothing came in the time
        Ended,    // the input has ended (or cannot be read): no key will come
    };

    virtual ~KeyInput() = default;
    // Appends the bytes the host has to `bytes`, waiting up to `wait_ms` for the first of them
    // (-1: as long as it takes). A terminal is put in raw mode first.
    virtual Read read(std::string& bytes, int wait_ms) = 0;
    // Gives a terminal its own mode back (the next read takes it raw again).
    virtual void restore() = 0;
};

// Keys from the host descriptor `fd`, which stays the caller's; nullptr for -1 (no keys).
std::unique_ptr<KeyInput> open_key_input(int fd);

}  // namespace host
