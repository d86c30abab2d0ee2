#include "check/node.h"

#include "check/host_files.h"
#include "common/text.h"

namespace check {

namespace {

constexpr int pcboard_dat_lines = 165;
constexpr int conference_record_bytes = 300;
constexpr int upload_dir_offset = 185;
constexpr int holding_path_offset = 241;
constexpr int path_field_bytes = 26;
// The holding directory is what stands before the path's last backslash, which must be its
// fourth character or later: "H:\." is the root of drive H:.
constexpr const char* holding_list_path = "H:\\.\\HOLD.LST";

std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

std::string crlf_lines(const std::string* lines, int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += lines[n] + "\r\n";
    return text;
}

}  // namespace

cfg::ConfigLines run_config_lines(cfg::ConfigLines lines, const NodeOptions& options) {
    lines[0] = node_dir_dos;
    lines[1] = work_dir_dos;
    lines[3] = virus_dir_dos;
    lines[33] = "Y";
    if (options.no_scan) lines[15].clear();
    if (options.keep_path) {
        lines[27].clear();
        lines[28] = "N";
    }
    return lines;
}

std::string pcboard_sys_record(const std::string& caller) {
    const std::string name = dos::upper_dos(caller);
    const std::size_t blank = name.find(' ');
    std::string record(145, ' ');
    record[11] = 'Y';
    record.replace(13, 5, "38400");
    record.replace(18, 5, "Local");
    record.replace(25, 15, padded(name.substr(0, blank), 15));
    record.replace(84, 25, padded(name, 25));
    record[125] = '0';
    record[128] = 1;
    record[142] = 0;
    record[143] = 0;
    return record;
}

int write_node_files(const std::string& node_folder, const cfg::ConfigLines& config,
                     const NodeOptions& options, const std::string& description_entry) {
    std::string dat[pcboard_dat_lines];
    dat[30] = std::string(node_dir_dos) + "\\CNAMES";
    dat[164] = options.caller.empty() ? "0" : "1";

    std::string conference(2 + conference_record_bytes, ' ');
    conference[0] = char(conference_record_bytes & 0xFF);
    conference[1] = char(conference_record_bytes >> 8);
    conference.replace(2 + upload_dir_offset, path_field_bytes, std::string(path_field_bytes, ' '));
    conference.replace(2 + holding_path_offset, path_field_bytes,
                       padded(holding_list_path, path_field_bytes));

    const std::string base = node_folder + "/";
    if (int error = write_file(base + config_name, cfg::format_config_lines(config))) return error;
    if (int error = write_file(base + "pcboard.dat", crlf_lines(dat, pcboard_dat_lines)))
        return error;
    if (int error = write_file(base + "CNAMES.@@@", conference)) return error;
    if (int error = write_file(base + description_name, description_entry)) return error;
    if (!options.caller.empty())
        return write_file(base + "pcboard.sys", pcboard_sys_record(options.caller));
    return 0;
}

}  // namespace check
