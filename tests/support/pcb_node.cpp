/*
 * Builds a PCBoard node on a temporary drive and runs a program against it. The constructor sets
 * the common values, and the chosen layout fills in the rest and makes its folders and description
 * file at once. The configuration, pcboard.dat and conference data stay in public members until a
 * run writes them out, so a test changes them between construction and the run. The run calls end
 * in run_arguments, which writes those files before it starts the program.
 */
#include "tests/support/pcb_node.h"

#include "common/pcboard_layout.h"

namespace test_support {

namespace {

void lay_out_every_kind(PcbNode& node) {
    std::vector<std::string>& config = node.config;
    config[3] = "C:\\PCB\\VIRUS";
    config[4] = config[6] = config[8] = "Z:\\";                         // archivers
    config[5] = config[7] = config[9] = config[11] = config[14] = "Y";  // accept all kinds
    config[13] = "Z:\\TDCHECK.EXE";
    config[15] = "Z:\\SCAN.EXE";
    config[18] = "9999";  // oldest file in days
    config[19] = "Y";     // accept other files
    config[25] = "100";   // share of old files allowed
    config[27] = "NONE";
    config[28] = "N";
    node.pcboard_dat.assign(165, "");
    node.conference_data = pcb::conference_file({{"C:\\PCB\\UP0\\", "C:\\PCB\\HOLD0\\PRIV.LST"}});
    for (const char* folder : {"SIEVER/WORK", "PCB/HOLD0", "PCB/UP0", "PCB/VIRUS", "UP"})
        node.tree.make_folder(folder);
    node.tree.write_file("PCB/UPDESC.1", "UPLOAD.ZIP       100  12-22-26  An upload\r\n");
    node.environment["DOS_TIMER_SPEED"] = "2000";
    node.environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
}

void lay_out_plain(PcbNode& node) {
    node.config[5] = "Y";   // accept ZIP
    node.config[19] = "Y";  // accept other files
    node.pcboard_dat.assign(165, "x");
    // The empty tag names UP0, UP1, HOLD0 and HOLD1. Only the holding folders are made here, so a
    // test that needs an upload directory makes it.
    node.conference_data = PcbNode::two_conferences("");
    for (const char* folder : {"SIEVER/WORK", "PCB/HOLD0", "PCB/HOLD1"})
        node.tree.make_folder(folder);
    node.tree.write_file("UP/FILE.TXT", "hello\r\n");
    // The listed size, 7, is "hello" plus CR LF.
    node.tree.write_file("PCB/UPDESC.1", "FILE.TXT            7  01-01-94  Text\r\n");
    node.environment["DOS_TIMER_SPEED"] = "400";
    node.environment["DOS_SPEAKER_LOG"] = node.tree.root() + "/tones";
}

}  // namespace

PcbNode::PcbNode(NodeLayout layout) {
    config.assign(36, "");
    config[0] = "C:\\PCB";
    config[1] = "C:\\SIEVER\\WORK";
    config[35] = "A";
    environment["DOS_DRIVES"] = "C=" + tree.host("");
    environment["DOS_CWD"] = "C:\\PCB";
    if (layout == NodeLayout::EveryKind) {
        lay_out_every_kind(*this);
    } else {
        lay_out_plain(*this);
    }
    // Set after the layout, which assigns the whole vector and would wipe earlier values. Index
    // 164 needs all 165 entries.
    pcboard_dat[30] = "C:\\PCB\\CNAMES";
    pcboard_dat[164] = "0";
}

std::string PcbNode::two_conferences(const std::string& tag) {
    return pcb::conference_file(
        {{"C:\\PCB\\UP" + tag + "0\\", "C:\\PCB\\HOLD" + tag + "0\\PRIV.LST"},
         {"C:\\PCB\\UP" + tag + "1\\", "C:\\PCB\\HOLD" + tag + "1\\PRIV.LST"}});
}

void PcbNode::write_node_files() {
    tree.write_file("PCB/SVR.CFG", crlf_lines(config));
    tree.write_file("PCB/pcboard.dat", crlf_lines(pcboard_dat));
    // Empty data writes nothing but also deletes nothing: a file from an earlier run stays.
    if (!conference_data.empty()) tree.write_file("PCB/CNAMES.@@@", conference_data);
}

ProgramResult PcbNode::run(const std::string& tail, const ProgramOptions& options,
                           const std::string& program) {
    // The tail goes as a single argument with its spaces kept.
    return run_arguments({tail}, options, program);
}

ProgramResult PcbNode::run_arguments(const std::vector<std::string>& arguments,
                                     const ProgramOptions& options, const std::string& program) {
    write_node_files();
    return run_program(program, arguments, environment, options);
}

ProgramResult PcbNode::run_upload(const std::string& name, const ProgramOptions& options) {
    // SVR.CFG and UPDESC.1 carry no path because DOS_CWD is C:\PCB, where both are written.
    return run("SVR.CFG C:\\UP\\" + name + " UPLOAD UPDESC.1 /L", options);
}

std::string PcbNode::result() const {
    const bool pass = tree.exists("PCB/PCBPASS.TXT");
    const bool fail = tree.exists("PCB/PCBFAIL.TXT");
    // Tested first, so that contradictory result files are not taken for a pass.
    if (pass && fail) return "BOTH";
    return pass ? "PASS" : fail ? "FAIL" : "NONE";
}

}  // namespace test_support
