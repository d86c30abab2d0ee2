#pragma once
// The layout of PCBoard's node files that the tester reads and that siever-check writes for a
// node of its own: pcboard.dat's lines, the conference data file (a word with the record size,
// then one fixed record per conference) and the first 145 bytes of pcboard.sys.

#include <cstddef>
#include <string>
#include <vector>

namespace pcb {

// pcboard.dat: its lines, and the two the tester reads (numbered from 1).
constexpr int dat_lines = 165;
constexpr int dat_conference_file_line = 31;  // without its ".@@@"
constexpr int dat_name_in_notices_line = 165;

// A conference record's path fields: offset in the record and width.
constexpr std::size_t record_upload_dir = 185;
constexpr std::size_t record_holding_list = 241;  // the holding directory's private list
constexpr std::size_t record_path_width = 26;
// The record size the writers use.
constexpr std::size_t conference_record_bytes = 300;

// pcboard.sys offsets (from 0) and widths.
constexpr std::size_t sys_bytes = 145;
constexpr std::size_t sys_colour = 11;  // 'Y': a colour terminal
constexpr std::size_t sys_baud = 13, sys_baud_width = 5;
constexpr std::size_t sys_connection = 18, sys_connection_width = 5;  // "Local" when local
constexpr std::size_t sys_first_name = 25, sys_first_name_width = 15;
constexpr std::size_t sys_full_name = 84, sys_full_name_width = 25;
constexpr std::size_t sys_port = 125;        // the COM port's digit; '0': none
constexpr std::size_t sys_ansi = 128;        // not 0: an ANSI terminal
constexpr std::size_t sys_conference = 142;  // a 16-bit word, low byte first

// The two directories of one conference record, as written into it (cut to the field).
struct ConferenceDirs {
    std::string upload_dir;    // with its trailing backslash
    std::string holding_list;  // a file in the holding directory
};

// A conference data file of records of `conference_record_bytes`, one for each entry.
std::string conference_file(const std::vector<ConferenceDirs>& conferences);

// What a pcboard.sys says of its caller.
struct SysFields {
    bool colour = true;
    std::string baud = "38400";
    std::string connection = "38400";  // "Local" for a local run
    std::string first_name;
    std::string full_name;
    char port = '0';
    char ansi = 1;
    int conference = 0;
};

// The 145 bytes of a pcboard.sys with these fields, blanks elsewhere.
std::string sys_record(const SysFields& fields);

// `text` cut or filled with blanks to `width`.
std::string fixed_field(const std::string& text, std::size_t width);

}  // namespace pcb
