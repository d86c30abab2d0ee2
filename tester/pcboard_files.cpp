/*
 * Turns bytes already fetched from PCBoard's files into settings, written into the PcbDatInfo or
 * PcbSysInfo that the caller passes in; nothing here opens a file. The conference number that
 * parse_pcboard_sys finds selects the record later given to parse_conference_record, so
 * pcboard.sys has to be parsed first. A field that cannot be used leaves its target as it was.
 */
#include "tester/pcboard_files.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/config_number.h"
#include "common/pcboard_layout.h"
#include "common/text.h"
#include "platform/dos/dos_text.h"

namespace tester {

namespace {

// The last backslash of a path field must stand at this position (1-based) or later.
constexpr std::size_t min_backslash_position = 4;

// The 26-byte path field at `offset`, trailing blanks removed, and the 0-based index of its
// last backslash when that stands at position 4 or later. False when the field is unusable.
bool path_field(std::string_view record, std::size_t offset, std::string& text,
                std::size_t& backslash) {
    // A record that ends inside the field is refused before substr, which would otherwise cut the
    // path short or throw.
    if (record.size() < offset + pcb::record_path_width) return false;
    text =
        dos::trim_trailing_blanks(record.substr(offset, pcb::record_path_width), dos::blanks_only);
    const std::size_t found = text.rfind('\\');
    // `found` counts from 0 and the limit from 1: "C:\LIST" has its backslash at position 3 and is
    // refused, "C:\A\LIST" has it at position 5 and is accepted.
    if (found == std::string::npos || found + 1 < min_backslash_position) return false;
    backslash = found;
    return true;
}

bool is_upper_letter(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

std::string mixed_case_name(std::string_view name) {
    std::string result(dos::trim_trailing_blanks(name, dos::blanks_only));
    bool word_start = true;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (word_start) c = dos::upper_dos(c);
        word_start = c == ' ';
    }
    return result;
}

void set_local_sys_info(PcbSysInfo& sys) {
    sys.colour_terminal = true;
    sys.ansi_terminal = true;
    sys.caller_name = mixed_case_name("THE SYSOP");
    sys.first_name = "Sysop";
    sys.conference = 0;
    sys.port = 0;
}

void parse_pcboard_dat(std::string_view bytes, PcbDatInfo& dat) {
    const std::vector<std::string> lines = cfg::split_text_lines(bytes, pcboard_dat_lines);
    // The suffix is added even to an empty line, so conference_file is then ".@@@" and not empty.
    dat.conference_file = lines[pcb::dat_conference_file_line - 1] + ".@@@";
    dat.name_in_notices = cfg::read_config_number(lines[pcb::dat_name_in_notices_line - 1]);
}

PcbSysOutcome parse_pcboard_sys(std::string_view bytes, PcbSysInfo& sys) {
    std::string record(bytes.substr(0, std::min<std::size_t>(bytes.size(), pcb::sys_bytes)));
    // Padding a short file to full length keeps every fixed offset below inside the record.
    record.resize(pcb::sys_bytes, '\0');
    const std::string_view r(record);

    PcbSysOutcome outcome;
    outcome.local =
        dos::trim_trailing_blanks(r.substr(pcb::sys_connection, pcb::sys_connection_width),
                                  dos::blanks_only) == "Local";
    sys.colour_terminal = r[pcb::sys_colour] == 'Y';
    sys.baud_text.assign(r.substr(pcb::sys_baud, pcb::sys_baud_width));
    sys.first_name = dos::trim_trailing_blanks(
        r.substr(pcb::sys_first_name, pcb::sys_first_name_width), dos::blanks_only);
    const std::string_view full_name = r.substr(pcb::sys_full_name, pcb::sys_full_name_width);
    // A padded or blank name fails this test too. The early return leaves caller_name,
    // ansi_terminal and conference untouched, though colour, speed and first name are already set.
    if (!is_upper_letter(full_name[0])) {
        outcome.local = true;
        sys.port = 0;
        return outcome;
    }
    outcome.caller_valid = true;
    sys.caller_name = mixed_case_name(full_name);
    // Unlike the colour flag, which must be 'Y', any byte other than 00h counts as ANSI here.
    sys.ansi_terminal = r[pcb::sys_ansi] != 0;
    sys.port = cfg::read_config_number(r.substr(pcb::sys_port, 1));
    // Low byte first: 05h 01h gives 261. The unsigned casts stop a byte of 80h or more from
    // spreading its sign into the other; FFh FFh ends as -1, which read_conference_record turns
    // away.
    sys.conference =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(r[pcb::sys_conference]) |
                                  (static_cast<std::uint8_t>(r[pcb::sys_conference + 1]) << 8));
    return outcome;
}

void parse_conference_record(std::string_view record, PcbDatInfo& dat) {
    std::string text;
    std::size_t backslash = 0;
    if (path_field(record, pcb::record_upload_dir, text, backslash)) {
        dat.conference_upload_dir = text.substr(0, backslash + 1);
    }
    if (path_field(record, pcb::record_holding_list, text, backslash)) {
        // "C:\HOLD\LIST" gives "C:\HOLD", whereas the upload directory above keeps its backslash.
        dat.holding_dir = text.substr(0, backslash);
    }
}

std::string pcboard_dat_path(std::string_view pcbdat_variable, std::string_view node_dir) {
    if (!pcbdat_variable.empty()) return std::string(pcbdat_variable);
    return std::string(node_dir) + "\\pcboard.dat";
}

}  // namespace tester
