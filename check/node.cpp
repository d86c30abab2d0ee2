/*
 * Composes the files siever reads in a run's node folder. run_config_lines changes a copy of the
 * sysop's lines and writes nothing; write_node_files writes the configuration it is handed, so the
 * changed copy must be passed on to it for the run's values to take effect. Both should get the
 * same NodeOptions.
 */
#include "check/node.h"

#include "check/host_files.h"
#include "common/pcboard_layout.h"
#include "common/text.h"

namespace check {

namespace {

// The holding directory is what stands before the path's last backslash, which must be its
// fourth character or later: "H:\." is the root of drive H:.
constexpr const char* holding_list_path = "H:\\.\\HOLD.LST";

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
    pcb::SysFields fields;
    fields.connection = "Local";
    fields.full_name = dos::upper_dos(caller);
    // A name without a blank is taken whole, since find then gives npos.
    fields.first_name = fields.full_name.substr(0, fields.full_name.find(' '));
    return pcb::sys_record(fields);
}

int write_node_files(const std::string& node_folder, const cfg::ConfigLines& config,
                     const NodeOptions& options, const std::string& description_entry) {
    std::string dat[pcb::dat_lines];
    // The constants count lines from 1, the array from 0. Lines not set here are still written,
    // empty, which keeps these two at their numbers.
    dat[pcb::dat_conference_file_line - 1] = std::string(node_dir_dos) + "\\CNAMES";
    dat[pcb::dat_name_in_notices_line - 1] = options.caller.empty() ? "0" : "1";
    // No upload directory: a converted upload stays beside the original.
    const std::string conference = pcb::conference_file({{"", holding_list_path}});

    const std::string base = node_folder + "/";
    // The first error ends the work; files already written stay in the folder.
    if (int error = write_file(base + config_name, cfg::format_config_lines(config))) return error;
    if (int error = write_file(base + "pcboard.dat", crlf_lines(dat, pcb::dat_lines))) return error;
    if (int error = write_file(base + "CNAMES.@@@", conference)) return error;
    if (int error = write_file(base + description_name, description_entry)) return error;
    if (!options.caller.empty())
        return write_file(base + "pcboard.sys", pcboard_sys_record(options.caller));
    return 0;
}

}  // namespace check
