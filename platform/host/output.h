#pragma once
// Bytes out to the host: whole writes to a descriptor, the files that record the speaker's
// tones and the console's bytes, and the process's standard error.

#include <string>
#include <string_view>

namespace host {

// The descriptors a process starts with.
constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Writes all of `bytes` to `fd`, retrying after interruptions; false when the host refuses.
bool write_all(int fd, std::string_view bytes);

// Writes `text` to the process's standard error.
void write_to_standard_error(std::string_view text);

// Appends `bytes` to the file at `path`, made when missing. The file is opened for this one
// write, so processes appending to the same file interleave whole writes. False when it cannot
// be written.
bool append_to_file(const std::string& path, std::string_view bytes);

// A file kept open for appending.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the file at `path` for appending, made when missing; false when it cannot be.
    bool open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // Appends all of `bytes`; false when the host refuses.
    bool write(std::string_view bytes);

private:
    int fd_ = -1;
};

}  // namespace host
