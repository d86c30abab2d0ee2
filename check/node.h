#pragma once
// A run's private PCBoard node: the files siever reads in the node directory N:\NODE. The tester's
// configuration is the sysop's SIEVER.CFG with the lines a run fixes itself; pcboard.dat names
// the conference data, whose record of conference 0 names the holding directory (drive H:); a
// pcboard.sys is written only when a caller is named.

#include <string>

#include "common/tester_config.h"

namespace check {

constexpr const char* node_dir_dos = "N:\\NODE";
constexpr const char* work_dir_dos = "N:\\WORK";
constexpr const char* upload_dir_dos = "N:\\UP";
constexpr const char* virus_dir_dos = "V:";
// Line 4 of SIEVER.CFG as --init writes it, in a form sievecfg accepts (a drive and at least
// five characters): a folder of the run's own drive N:, which is --edit's private folder while
// sievecfg runs, so that leaving the field creates nothing elsewhere. A run sets the line to
// virus_dir_dos whatever it says, as it sets lines 1 and 2.
constexpr const char* virus_dir_config = "N:\\VIRUS";
constexpr const char* config_name = "SIEVER.CFG";
constexpr const char* description_name = "UPDESC";

struct NodeOptions {
    std::string caller;      // empty: a local run, no pcboard.sys
    bool keep_path = false;  // the upload keeps its path: no conversion
    bool no_scan = false;    // the settings turn the virus scan off
};

// The sysop's 36 lines as a run uses them: the node, work and virus holding directories of the
// run, the summary line always on (a pass is known to have reached the description's update by
// it), to keep the path, no conversion, and with the scan off, no scanner.
cfg::ConfigLines run_config_lines(cfg::ConfigLines lines, const NodeOptions& options);

// Writes the node's files into the host folder `node_folder`; 0 or an errno.
int write_node_files(const std::string& node_folder, const cfg::ConfigLines& config,
                     const NodeOptions& options, const std::string& description_entry);

// pcboard.sys for a caller of that name (blank-padded fields, a local connection, no port).
std::string pcboard_sys_record(const std::string& caller);

}  // namespace check
