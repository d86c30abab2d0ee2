// Every write, rename and unlink that a run makes while it changes an upload (an add, a comment,
// a deletion, a conversion, for ZIP, ARJ and LHA) or moves one to the holding directory (on its
// own drive, where it is renamed, and on another, where it is copied), made
// to fail with ENOSPC or EIO, or to end the process there, one at a time (SIEVER_FAULT). The
// points are counted once by a run that fails none (SIEVER_FAULT_LOG). After each: the upload
// is whole under its own name (or converted whole, or in the holding directory), the result file
// agrees with where it is, and the next run on the node leaves nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/tester/upload_safety.h"

namespace {

namespace fs = std::filesystem;
using test_support::ArchiveNode;
using test_support::ProgramResult;

enum class Step { Add, Comment, Deletion, Conversion, Holding };

struct Scenario {
    const char* name;
    Step step;
    std::string kind;                // the upload's kind
    std::string target;              // a conversion's kind
    bool holding_elsewhere = false;  // the holding directory on another drive (H:)
    bool name_taken = false;         // another upload bears the converted name
};

const Scenario scenarios[] = {
    {"add_ZIP", Step::Add, "ZIP", ""},
    {"add_ARJ", Step::Add, "ARJ", ""},
    {"add_LHA", Step::Add, "LHA", ""},
    {"comment_ZIP", Step::Comment, "ZIP", ""},
    {"comment_ARJ", Step::Comment, "ARJ", ""},
    {"deletion_ZIP", Step::Deletion, "ZIP", ""},
    {"deletion_ARJ", Step::Deletion, "ARJ", ""},
    {"deletion_LHA", Step::Deletion, "LHA", ""},
    {"conversion_ZIP_to_LHA", Step::Conversion, "ZIP", "LHA"},
    {"conversion_ARJ_to_ZIP", Step::Conversion, "ARJ", "ZIP"},
    {"conversion_LHA_to_ARJ", Step::Conversion, "LHA", "ARJ"},
    {"conversion_ZIP_to_ARJ_name_taken", Step::Conversion, "ZIP", "ARJ", false, true},
    {"holding_ZIP", Step::Holding, "ZIP", ""},
    {"holding_ZIP_other_drive", Step::Holding, "ZIP", "", true},
};

const char* const faults[] = {"ENOSPC", "EIO", "kill"};
const char* const operations[] = {"write", "rename", "unlink"};

// One test for each scenario, operation and fault, so that they run side by side.
struct Point {
    const Scenario* scenario;
    const char* operation;
    const char* fault;
};

std::vector<Point> points() {
    std::vector<Point> all;
    for (const Scenario& scenario : scenarios) {
        for (const char* operation : operations) {
            for (const char* fault : faults) all.push_back({&scenario, operation, fault});
        }
    }
    return all;
}

std::vector<std::string> upper(std::vector<std::string> names) {
    for (std::string& name : names) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string extension(const std::string& kind) {
    return test_support::archive_kind(kind).extension;
}

class FaultSweep : public ArchiveNode, public ::testing::WithParamInterface<Point> {
protected:
    FaultSweep() {
        config[15] = "";  // no scanner: its copy of a plain upload is no change of it
        tree.write_file("PCB/AD.TXT", "Call our board\r\n");
        tree.write_file("PCB/CMT.TXT", "Tested by SIEVER\r\n");
        tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\n");
        tree.write_file("UP/NEXT.TXT", "the next caller's upload\r\n");
        environment["COMSPEC"] = "Z:\\COMMAND.COM";
        const Scenario& s = scenario();
        if (s.holding_elsewhere) {
            fs::create_directories(tree.root() + "/h/HOLD0");
            environment["DOS_DRIVES"] += ";H=" + tree.root() + "/h";
        }
        name_ = "FILE" + extension(s.kind);
        member("README.TXT", "read me\r\n");
        member("DEDEVO.EXE", "MZ unwanted");
        member("DOCS/GUIDE.TXT", std::string(5000, 'g'));
        pack_upload(s.kind, name_);
        if (s.step == Step::Holding) {
            std::string bytes = tree.read_file("UP/" + name_);
            bytes.resize(bytes.size() * 2 / 3);
            tree.write_file("UP/" + name_, bytes);
        }
        packed_ = tree.read_file("UP/" + name_);
        members_ = members(s.kind, "UP/" + name_);
        switch (s.step) {
            case Step::Add:
                config[20] = "C:\\PCB\\AD.TXT";
                break;
            case Step::Comment:
                config[29] = "C:\\PCB\\CMT.TXT";
                break;
            case Step::Deletion:
                config[21] = "C:\\PCB\\DENY.LST";
                break;
            case Step::Conversion:
                config[27] = s.target == "LHA" ? "LZH" : s.target;
                converted_ = "FILE" + extension(s.target);
                if (s.name_taken) {
                    taken_ = converted_;
                    converted_ = "FILE1" + extension(s.target);
                    tree.write_file("UP/" + taken_, another_upload);
                }
                break;
            case Step::Holding:
                break;
        }
    }

    const Scenario& scenario() const { return *GetParam().scenario; }

    // The host path of `name` in the holding directory.
    std::string held_path(const std::string& name) const {
        return scenario().holding_elsewhere ? tree.root() + "/h/HOLD0/" + name
                                            : tree.host("PCB/HOLD0/" + name);
    }

    // A run of the node, whose conference holds its failed uploads in H:\HOLD0 when the
    // scenario says so.
    ProgramResult run_node(const std::string& tail) {
        if (!scenario().holding_elsewhere) return run(tail);
        std::string conference = conference_file("");
        conference.replace(2 + 241, 26, test_support::padded("H:\\HOLD0\\PRIV.LST", 26));
        tree.write_file("PCB/CNAMES.@@@", conference);
        return run_with_files(tail, false);
    }

    ProgramResult faulted_run(const std::string& fault) {
        for (const char* file : {"PCB/PCBPASS.TXT", "PCB/PCBFAIL.TXT"}) fs::remove(tree.host(file));
        for (const std::string& name : {name_, converted_}) {
            if (!name.empty()) {
                fs::remove(tree.host("UP/" + name));
                fs::remove(held_path(name));
            }
        }
        tree.write_file("UP/" + name_, packed_);
        tree.write_file("PCB/UPDESC.1", listing_entry(name_, "A caller's description"));
        std::map<std::string, std::string> saved = environment;
        environment["SIEVER_FAULT_LOG"] = tree.root() + "/faults";
        if (!fault.empty()) environment["SIEVER_FAULT"] = fault;
        fs::remove(tree.root() + "/faults");
        const ProgramResult result = run_node(upload_line_for(name_));
        environment = saved;
        return result;
    }

    void next_run() {
        const std::vector<std::string> saved = config;
        config[20] = config[21] = config[27] = config[29] = "";
        run_node("SVR.CFG C:\\UP\\NEXT.TXT UPLOAD UPDESC.1 /L");
        config = saved;
    }

    // How many operations of each kind the run made.
    std::map<std::string, int> counts() {
        std::map<std::string, int> out;
        const std::string log = test_support::read_host_file(tree.root() + "/faults");
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            ++out[line.substr(0, line.find(' '))];
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return out;
    }

    // The upload whole: where it is, what it holds, and what the result file says of it.
    // `settled`: after the next run, which leaves one place alone.
    void expect_upload_whole(bool settled) {
        const Scenario& s = scenario();
        // After the next run the result file is its own.
        const bool pass = !settled && tree.exists("PCB/PCBPASS.TXT");
        const bool fail = !settled && tree.exists("PCB/PCBFAIL.TXT");
        const bool here = tree.exists("UP/" + name_);
        const bool held = fs::exists(held_path(name_));
        const bool converted = !converted_.empty() && tree.exists("UP/" + converted_);
        EXPECT_FALSE(pass && fail);
        if (!taken_.empty()) {
            EXPECT_EQ(tree.read_file("UP/" + taken_), another_upload) << "another upload is hurt";
        }
        if (held) {
            EXPECT_EQ(test_support::read_host_file(held_path(name_)), packed_)
                << "damaged in holding";
            EXPECT_FALSE(pass) << "passed but held";
        }
        if (s.step == Step::Holding) {
            EXPECT_FALSE(pass) << "a damaged upload passed";
            EXPECT_TRUE(here || held) << "the upload is gone";
            if (here) {
                EXPECT_EQ(tree.read_file("UP/" + name_), packed_);
            }
            if (settled) {
                EXPECT_FALSE(here && held) << "the upload twice";
            }
            if (fail && !here) {
                EXPECT_TRUE(held);
            }
            return;
        }
        EXPECT_FALSE(fail && !held) << "failed but not held";
        if (converted) {
            EXPECT_TRUE(test_support::host_sound(s.target, tree.host("UP/" + converted_)))
                << "the converted upload is damaged";
            // Names as DOS compares them: lhasa unpacks capitals in lower case.
            EXPECT_EQ(upper(members(s.target, "UP/" + converted_)), upper(members_));
            if (settled) {
                EXPECT_FALSE(here) << "the upload and its conversion both";
            }
            return;
        }
        ASSERT_TRUE(here || held) << "the upload is gone";
        if (!here) return;
        const std::string bytes = tree.read_file("UP/" + name_);
        if (bytes == packed_) return;
        EXPECT_TRUE(test_support::host_sound(s.kind, tree.host("UP/" + name_)))
            << "the changed upload is damaged";
        std::vector<std::string> wanted = members_;
        if (s.step == Step::Add) wanted.push_back("AD.TXT");
        if (s.step == Step::Deletion) std::erase(wanted, "DEDEVO.EXE");
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(members(s.kind, "UP/" + name_), wanted);
    }

    const std::string another_upload = "another caller's upload";
    std::string name_;
    std::string converted_;
    std::string taken_;  // the converted name, borne by another upload
    std::string packed_;
    std::vector<std::string> members_;
};

INSTANTIATE_TEST_SUITE_P(Points, FaultSweep, ::testing::ValuesIn(points()),
                         [](const ::testing::TestParamInfo<Point>& info) {
                             return std::string(info.param.scenario->name) + "_" +
                                    info.param.operation + "_" + info.param.fault;
                         });

TEST_P(FaultSweep, EveryPointLeavesTheUploadWhole) {
    const ProgramResult clean = faulted_run("");
    ASSERT_EQ(clean.exit_code, 0) << clean.output;
    expect_upload_whole(false);
    if (scenario().step == Step::Holding) {
        ASSERT_TRUE(fs::exists(held_path(name_))) << "the damaged upload was not held";
    }
    const std::map<std::string, int> count = counts();
    ASSERT_GT(count.size(), 0u) << "no operation was counted";
    if (count.find(GetParam().operation) == count.end()) GTEST_SKIP() << "no such operation";
    int swept = 0;
    for (const char* operation : {GetParam().operation}) {
        const auto found = count.find(operation);
        const int total = found == count.end() ? 0 : found->second;
        for (int nth = 1; nth <= total; ++nth) {
            const std::string fault =
                std::string(operation) + ":" + std::to_string(nth) + ":" + GetParam().fault;
            SCOPED_TRACE(fault);
            faulted_run(fault);
            test_support::wait_for_no_marked_process(tree.root());
            expect_upload_whole(false);
            next_run();
            expect_upload_whole(true);
            const std::vector<std::string> left = test_support::leftovers(tree.root());
            EXPECT_EQ(left, std::vector<std::string>{});
            for (const std::string& path : left) fs::remove_all(path);
            ++swept;
            if (HasFatalFailure()) return;
        }
    }
    RecordProperty("points", swept);
}

}  // namespace
