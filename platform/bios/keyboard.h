#pragma once
// The BIOS keyboard (interrupt 16h) with its buffer at 0040:001Eh. Keys come from the host's
// standard input: a terminal switched to raw mode, or a pipe (so a test can type). A key is
// read from the host only when the buffer is empty, so a pushed key comes first. When piped
// input has ended and a key is wanted, the program shows its final screen and ends with exit
// code 3.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bios/key_decoder.h"

namespace pc {
class Machine;
}

namespace host {
class KeyInput;
}

namespace bios {

// How long an ESC waits for the rest of its sequence or an Alt letter.
constexpr int escape_wait_ms = 50;
// Exit code when piped input ends while the program waits for a key.
constexpr int end_of_input_exit_code = 3;

class Keyboard {
public:
    explicit Keyboard(pc::Machine& machine);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // AH = 00h: waits for a key and takes it (keeps the platform polled meanwhile).
    Key read_key();
    // AH = 01h: the next key without taking it, nullopt when none is there yet.
    std::optional<Key> peek_key();
    // AH = 05h: puts a key at the end of the buffer; false when the buffer is full.
    bool push_key(Key key);
    // Gives the terminal its own mode back (at exit; the next read takes it raw again).
    void restore_terminal();

private:
    bool buffer_empty();
    Key buffer_front();
    void buffer_pop();
    // Moves one host key into the empty buffer. `wait_ms` bounds the wait for host bytes
    // (-1: as long as it takes). False when no key could be had in that time.
    bool take_host_key(int wait_ms);
    // Reads what the host has, waiting up to `wait_ms`; notes the end of input.
    void read_host(int wait_ms);

    pc::Machine& machine_;
    std::unique_ptr<host::KeyInput> input_;
    std::string pending_;  // host bytes not yet made into keys
    std::int64_t pending_since_ms_ = 0;
    bool at_end_ = false;
};

}  // namespace bios
