#pragma once
// Whole-file operations through the DOS file services.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace dos {
class DosFiles;
}

namespace tester {

// Copies `from` to `to` in blocks of 4096 bytes, keeping its date and time; a partial copy is
// removed. Returns whether the whole file arrived.
bool copy_file(dos::DosFiles& files, const std::string& from, const std::string& to);

// True when both paths name one existing file ("C:\HOLD\X" and "c:\hold\.\x", or the same
// host file through two drives): copying one onto the other would truncate it. Two names of
// which one names no file are not the same file, however alike they read.
bool same_file(dos::DosFiles& files, const std::string& a, const std::string& b);

// True when both paths are one name, whether or not a file has it ("C:\UP\NEW.ZIP" and
// "C:\UP\.\new.zip").
bool same_name(dos::DosFiles& files, const std::string& a, const std::string& b);

// Appends the whole file to `text`; false when it cannot be opened.
bool read_whole_file(dos::DosFiles& files, std::string_view path, std::string& text);

// The file's size in bytes; 0 when it cannot be opened.
std::uint32_t file_size(dos::DosFiles& files, const std::string& path);

// Removes an unpacked file even when it is read-only: a member keeps the attribute it was
// packed with (files from a read-only medium), and a file of the work directory that the tester
// means to remove must not stay because of it. Returns the removal's DOS error.
dos::Error remove_unpacked_file(dos::DosFiles& files, std::string_view path);

}  // namespace tester
