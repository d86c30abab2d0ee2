// Two nodes of one board testing uploads at the same moment, round after round: each node has
// its own node and work directory, both share the conference upload directory, the holding
// directory (which holds the conference's private-upload list) and the virus holding
// directory, and their callers upload files of the same names. Every upload must survive whole,
// where its result file says it went, under the name its description gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/pcboard_layout.h"
#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"
#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;

constexpr int nodes = 2;
constexpr int rounds_per_way = 5;

const std::string eicar =
    std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-FILE!$H+H*";

std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// What the two callers of a round upload.
enum class Way {
    ConvertedInTheUploadDirectory,  // GAMEn.ZIP and GAMEn.LZH in it, both converted to ARJ
    ConvertedIntoIt,                // GAMEn.ZIP in each node's own folder, converted to ARJ
    Damaged,                        // GAMEn.ZIP in each node's own folder, cut short
    Infected,                       // GAMEn.ZIP in each node's own folder, with a virus
};

struct Upload {
    std::string folder;  // below drive C:
    std::string name;
    std::string owner;  // the text of its member OWNER.TXT, this upload's alone
    std::string data;   // its member DATA.BIN
    std::string bytes;  // the upload as the caller sent it
    bool passes = false;
    std::string lands_in;  // the folder below C: it must end in
};

class TwoNodes : public ::testing::Test {
protected:
    TwoNodes() {
        for (const char* folder : {"PCB/UP0", "PCB/HOLD0", "PCB/VIRUS"}) tree.make_folder(folder);
        tree.write_file("PCB/HOLD0/PRIV.LST", private_list);
        tree.write_file("PCB/CNAMES.@@@", conference_file());
        for (int node = 1; node <= nodes; ++node) {
            const std::string n = std::to_string(node);
            tree.make_folder("WORK" + n);
            tree.make_folder("UP" + n);
            std::vector<std::string> config(36, "");
            config[0] = "C:\\NODE" + n;
            config[1] = "C:\\WORK" + n;
            config[3] = "C:\\PCB\\VIRUS";
            config[4] = config[6] = config[8] = "Z:\\";
            config[5] = config[7] = config[9] = "Y";  // ZIP, LHA and ARJ accepted
            config[15] = "Z:\\SCAN.EXE";
            config[18] = "9999";
            config[19] = "Y";
            config[25] = "100";
            config[27] = "ARJ";  // converted to ARJ
            config[35] = "A";
            tree.write_file("NODE" + n + "/SVR.CFG", test_support::crlf_lines(config));
            std::vector<std::string> dat(165, "");
            dat[30] = "C:\\PCB\\CNAMES";
            dat[164] = "0";
            tree.write_file("NODE" + n + "/pcboard.dat", test_support::crlf_lines(dat));
        }
    }

    // Conference 0: upload directory C:\PCB\UP0, holding directory C:\PCB\HOLD0.
    static std::string conference_file() {
        return pcb::conference_file({{"C:\\PCB\\UP0\\", "C:\\PCB\\HOLD0\\PRIV.LST"}});
    }

    std::map<std::string, std::string> environment(int node) const {
        return {{"DOS_DRIVES", "C=" + tree.host("")},
                {"DOS_CWD", "C:\\NODE" + std::to_string(node)},
                {"DOS_TIMER_SPEED", "2000"},
                {"DOS_SCAN_DB", std::string(SIEVER_DOS_DIR) + "/eicar.hdb"},
                {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    }

    // The upload of `node` in `round`, written where its caller put it, with the node's
    // description of it.
    Upload make_upload(int node, int round, Way way) {
        const std::string base = "GAME" + std::to_string(round);
        Upload upload;
        upload.owner = "upload of node " + std::to_string(node) + " in round " +
                       std::to_string(round) + "\r\n";
        std::mt19937 random(unsigned(node * 1000 + round));
        upload.data.resize(256 * 1024);
        for (char& byte : upload.data) byte = char(random());
        std::vector<standin_test::CraftedMember> members = {{"OWNER.TXT", upload.owner},
                                                            {"DATA.BIN", upload.data}};
        if (way == Way::Infected) members.push_back({"EICAR.COM", eicar});
        const bool lzh = way == Way::ConvertedInTheUploadDirectory && node == 2;
        upload.folder =
            way == Way::ConvertedInTheUploadDirectory ? "PCB/UP0" : "UP" + std::to_string(node);
        upload.name = base + (lzh ? ".LZH" : ".ZIP");
        upload.bytes = lzh ? standin_test::crafted_lha(members) : zipped(node, members);
        if (way == Way::Damaged) upload.bytes.resize(upload.bytes.size() * 2 / 3);
        upload.passes = way == Way::ConvertedInTheUploadDirectory || way == Way::ConvertedIntoIt;
        upload.lands_in = upload.passes         ? "PCB/UP0"
                          : way == Way::Damaged ? "PCB/HOLD0"
                                                : "PCB/VIRUS";
        tree.write_file(upload.folder + "/" + upload.name, upload.bytes);
        tree.write_file(node_file(node, "UPDESC.1"),
                        padded(upload.name, 14) + "      7  01-01-94  A game\r\n");
        return upload;
    }

    // Packed by the host's zip, so the members are deflated as a caller's would be.
    std::string zipped(int node, const std::vector<standin_test::CraftedMember>& members) {
        const fs::path folder = fs::path(tree.root()) / ("SRC" + std::to_string(node));
        fs::remove_all(folder);
        for (const auto& member : members)
            standin_test::write_file(folder / member.name, member.data);
        const fs::path archive = fs::path(tree.root()) / ("PACKED" + std::to_string(node) + ".ZIP");
        fs::remove(archive);
        const standin_test::Ran packed =
            standin_test::host_tool("zip", {"-q", "-r", archive.string(), "."}, folder);
        EXPECT_EQ(packed.code, 0) << packed.output;
        return standin_test::read_file(archive);
    }

    std::string node_file(int node, const std::string& name) const {
        return "NODE" + std::to_string(node) + "/" + name;
    }

    // Both nodes test their uploads at once.
    std::vector<ProgramResult> run_both(const std::vector<Upload>& uploads) {
        std::vector<ProgramResult> results(nodes);
        std::vector<std::thread> runs;
        for (int node = 1; node <= nodes; ++node) {
            const Upload& upload = uploads[std::size_t(node - 1)];
            std::string path = "C:\\" + upload.folder + "\\" + upload.name;
            for (char& c : path) c = c == '/' ? '\\' : c;
            const std::string tail = "SVR.CFG " + path + " UPLOAD UPDESC.1 /L";
            runs.emplace_back([this, node, tail, &results] {
                results[std::size_t(node - 1)] =
                    test_support::run_program(SIEVER_BIN_DIR "/siever", {tail}, environment(node));
            });
        }
        for (std::thread& run : runs) run.join();
        return results;
    }

    std::string result(int node) const {
        const bool pass = tree.exists(node_file(node, "PCBPASS.TXT"));
        const bool fail = tree.exists(node_file(node, "PCBFAIL.TXT"));
        return pass && fail ? "BOTH" : pass ? "PASS" : fail ? "FAIL" : "NONE";
    }

    // The name the node's description gives the upload now: a passed one in the first line's
    // name columns, a held one in the notice when it was kept under another name.
    std::string described_name(int node, const Upload& upload) const {
        const std::string description = tree.read_file(node_file(node, "UPDESC.1"));
        if (upload.passes) {
            std::string name = description.substr(0, 12);
            return name.substr(0, name.find(' '));
        }
        const std::string mark = "kept as ";
        const std::size_t at = description.find(mark);
        if (at == std::string::npos) return upload.name;
        const std::size_t end = description.find(".\r\n", at);
        return description.substr(at + mark.size(), end - at - mark.size());
    }

    // The members of an ARJ archive unpacked by the host's arj, each name to its content.
    std::map<std::string, std::string> arj_members(const std::string& relative) const {
        const fs::path folder = fs::path(tree.root()) / "UNPACKED";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const standin_test::Ran unpacked =
            standin_test::host_tool("arj", {"x", "-y", tree.host(relative)}, folder);
        EXPECT_EQ(unpacked.code, 0) << relative << "\n" << unpacked.output;
        std::map<std::string, std::string> members;
        for (const auto& entry : fs::directory_iterator(folder)) {
            members[entry.path().filename().string()] = standin_test::read_file(entry.path());
        }
        return members;
    }

    std::set<std::string> names_in(const std::string& relative) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree.host(relative))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    test_support::TempDrive tree;
    const std::string private_list = "The conference's private uploads\r\n";
};

TEST_F(TwoNodes, EveryUploadSurvivesWhereItsResultSays) {
    const Way ways[] = {Way::ConvertedInTheUploadDirectory, Way::ConvertedIntoIt, Way::Damaged,
                        Way::Infected};
    std::map<std::string, std::size_t> expected_count;  // files in each shared folder
    std::string last_result;
    for (int round = 0; round < rounds_per_way * 4; ++round) {
        const Way way = ways[round % 4];
        std::vector<Upload> uploads;
        for (int node = 1; node <= nodes; ++node) uploads.push_back(make_upload(node, round, way));
        const std::vector<ProgramResult> ran = run_both(uploads);

        std::set<std::string> claimed;
        for (int node = 1; node <= nodes; ++node) {
            const Upload& upload = uploads[std::size_t(node - 1)];
            const std::string what = "round " + std::to_string(round) + ", node " +
                                     std::to_string(node) + ": " + upload.name;
            ASSERT_EQ(ran[std::size_t(node - 1)].exit_code, 0) << what << "\n"
                                                               << ran[std::size_t(node - 1)].output;
            EXPECT_EQ(result(node), upload.passes ? "PASS" : "FAIL") << what;
            const std::string name = described_name(node, upload);
            EXPECT_TRUE(claimed.insert(name).second) << what << ": both were given " << name;
            const std::string kept = upload.lands_in + "/" + name;
            ASSERT_TRUE(tree.exists(kept)) << what << ": not kept as " << kept;
            if (upload.passes) {
                const std::map<std::string, std::string> members = arj_members(kept);
                EXPECT_EQ(members.size(), 2u) << what;
                EXPECT_TRUE(members.count("OWNER.TXT") && members.at("OWNER.TXT") == upload.owner)
                    << what << ": " << kept << " holds another upload";
                EXPECT_TRUE(members.count("DATA.BIN") && members.at("DATA.BIN") == upload.data)
                    << what;
            } else {
                EXPECT_TRUE(tree.read_file(kept) == upload.bytes) << what << ": " << kept;
            }
            EXPECT_FALSE(tree.exists(upload.folder + "/" + upload.name) &&
                         upload.lands_in != upload.folder)
                << what << ": left where it was uploaded";
            ++expected_count[upload.lands_in];
            last_result = upload.passes ? "PCBPASS.TXT" : "PCBFAIL.TXT";
        }
    }
    // Nothing lost, nothing replaced, nothing left behind on the way.
    EXPECT_EQ(names_in("PCB/UP0").size(), expected_count["PCB/UP0"]);
    EXPECT_EQ(names_in("PCB/VIRUS").size(), expected_count["PCB/VIRUS"]);
    EXPECT_EQ(names_in("PCB/HOLD0").size(), expected_count["PCB/HOLD0"] + 1);
    EXPECT_EQ(tree.read_file("PCB/HOLD0/PRIV.LST"), private_list);
    for (int node = 1; node <= nodes; ++node) {
        const std::string n = std::to_string(node);
        EXPECT_TRUE(names_in("UP" + n).empty());
        EXPECT_TRUE(names_in("WORK" + n).empty());
        EXPECT_EQ(names_in("NODE" + n),
                  (std::set<std::string>{"SVR.CFG", "pcboard.dat", "UPDESC.1", last_result}))
            << "the node directory holds no more than its files and its last result";
    }
}

}  // namespace
