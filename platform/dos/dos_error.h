#pragma once
// DOS error codes and the value-plus-error result every platform service returns.
// Services never throw; the caller tests the error right after the call.

namespace dos {

namespace error {
constexpr int None = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;  // read-only file, special file, directory
constexpr int InvalidHandle = 6;
constexpr int ArenaDestroyed = 7;  // the chain of memory control blocks is broken
constexpr int InsufficientMemory = 8;
constexpr int InvalidBlock = 9;   // not the segment of a memory block
constexpr int InvalidDrive = 15;  // an unmapped drive letter
constexpr int RemoveCurrentDirectory = 16;
constexpr int NotSameDevice = 17;   // a rename from one drive to another
constexpr int NoMoreFiles = 18;     // also a find-first that matches nothing
constexpr int WriteProtected = 19;  // a read-only drive
constexpr int WriteFault = 29;      // host I/O error on write
constexpr int ReadFault = 30;       // host I/O error on read
constexpr int FileExists = 80;      // create-new of a name that is taken
}  // namespace error

template <class T>
struct Result {
    T value{};
    int error = error::None;

    bool ok() const { return error == error::None; }
};

}  // namespace dos
