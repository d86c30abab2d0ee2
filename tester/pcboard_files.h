#pragma once
// What the tester takes from PCBoard's own files: pcboard.dat (lines 31 and 165), the
// conference data file (record size word and fixed records), and the node's pcboard.sys
// (the first 145 bytes). The parse functions work on bytes; the readers go through DOS files.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/pcboard_layout.h"
#include "platform/dos/dos_error.h"

namespace dos {
class DosFiles;
}

namespace tester {

struct PcbDatInfo {
    std::string conference_file;        // pcboard.dat line 31 + ".@@@"
    std::int16_t name_in_notices = 0;   // line 165: not 0 adds the uploader to notices
    std::string conference_upload_dir;  // with its trailing backslash, or empty
    std::string holding_dir;            // without a trailing backslash, or empty
};

struct PcbSysInfo {
    bool colour_terminal = false;
    bool ansi_terminal = false;
    std::string first_name;
    std::string caller_name;  // mixed case: John Doe
    std::int16_t conference = 0;
    // For the caller link: the speed field as it stands and the COM port (0 = none).
    std::string baud_text;
    int port = 0;
};

constexpr int pcboard_dat_lines = pcb::dat_lines;
constexpr int pcboard_sys_bytes = static_cast<int>(pcb::sys_bytes);

// Blanks at the end removed, lower-cased, then every letter at the start or after a blank
// upper-cased: "JOHN  SMITH-JONES " gives "John  Smith-jones".
std::string mixed_case_name(std::string_view name);

// The defaults of a run with "/L": local, colour and ANSI, The Sysop.
void set_local_sys_info(PcbSysInfo& sys);

// The values of lines 31 and 165 of a pcboard.dat text; missing lines read as empty.
void parse_pcboard_dat(std::string_view bytes, PcbDatInfo& dat);

// pcboard.sys: what its first 145 bytes say (bytes past `bytes` read as 00h).
struct PcbSysOutcome {
    bool local = false;         // "Local" connection, or no valid caller name
    bool caller_valid = false;  // the full name starts with A to Z: conference, link, probe follow
};
PcbSysOutcome parse_pcboard_sys(std::string_view bytes, PcbSysInfo& sys);

// The two directories of one conference record (`record` holds its bytes). A field the record
// does not hold whole, or whose last backslash stands before position 4, stays empty.
void parse_conference_record(std::string_view record, PcbDatInfo& dat);

// pcboard.dat: the file named by PCBDAT when set and not empty, else node_dir + "\pcboard.dat".
std::string pcboard_dat_path(std::string_view pcbdat_variable, std::string_view node_dir);

// Reads a pcboard.dat file into `dat`; returns the DOS error of the open (None when read).
dos::Error read_pcboard_dat_file(dos::DosFiles& files, std::string_view path, PcbDatInfo& dat);

// Reads the first 145 bytes of a pcboard.sys file; returns the DOS error of the open.
dos::Error read_pcboard_sys_bytes(dos::DosFiles& files, std::string_view path, std::string& bytes);

// Reads the record of `conference` from the conference data file into the two directories.
// A negative conference, a record size of 0 or a record that the file does not hold whole
// leaves both empty. Returns the DOS error of the open (None otherwise).
dos::Error read_conference_record(dos::DosFiles& files, std::string_view path, int conference,
                                  PcbDatInfo& dat);

}  // namespace tester
