#pragma once
// DOS error codes and the value-plus-error result every platform service returns.
// Services never throw; the caller tests the error right after the call.

#include <cstdint>

namespace dos {

enum class Error : std::uint8_t {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,  // read-only file, special file, directory
    InvalidHandle = 6,
    ArenaDestroyed = 7,  // the chain of memory control blocks is broken
    InsufficientMemory = 8,
    InvalidBlock = 9,   // not the segment of a memory block
    InvalidDrive = 15,  // an unmapped drive letter
    RemoveCurrentDirectory = 16,
    NotSameDevice = 17,   // a rename from one drive to another
    NoMoreFiles = 18,     // also a find-first that matches nothing
    WriteProtected = 19,  // a read-only drive
    WriteFault = 29,      // host I/O error on write
    ReadFault = 30,       // host I/O error on read
    FileExists = 80,      // create-new of a name that is taken
};

// The number a DOS program sees for an error: in AX after a failed call, as the exit code of a
// program that stops on it, in a message that prints it. The one way from an Error to a number.
constexpr int error_code(Error error) {
    return static_cast<int>(error);
}

template <class T>
struct Result {
    T value{};
    Error error = Error::None;

    bool ok() const { return error == Error::None; }
};

}  // namespace dos
