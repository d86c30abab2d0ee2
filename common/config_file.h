#pragma once
// The configuration file on a DOS drive: the tester's line check and reader, and the editor's
// reader and writer of the 36 lines.

#include <string_view>

#include "common/tester_config.h"
#include "platform/dos/dos_error.h"

namespace dos {
class DosFiles;
}

namespace cfg {

// The tester's line count; -1 when the file cannot be opened.
int count_config_lines(dos::DosFiles& files, std::string_view path);

// Reads the 36 lines and derives the run values. Called after the count was exactly 36; a file
// that cannot be read then gives the values of empty lines.
TesterConfig load_tester_config(dos::DosFiles& files, std::string_view path);

// The editor's reader: the first 36 lines (missing ones empty). Returns the DOS error of the
// open, None when the file was read; read errors after the open are ignored.
dos::Error read_config_lines(dos::DosFiles& files, std::string_view path, ConfigLines& lines);

// The editor's writer: replaces the file with format_config_lines(lines). Returns None, the DOS
// error of the failing call, or Error::WriteFault when fewer bytes were stored than asked.
dos::Error write_config_lines(dos::DosFiles& files, std::string_view path,
                              const ConfigLines& lines);

}  // namespace cfg
