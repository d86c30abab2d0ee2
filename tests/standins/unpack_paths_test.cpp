// The two ways an unpacking lands: straight into an empty current directory, or through a
// staging folder over one that holds entries. Both must leave the same safe tree with the same
// DOS view. The host "archiver" here is a shell script, so that links, FIFOs, hard links, modes
// and names equal but for case can be made at will.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "standins/shared/host_tree.h"
#include "standins/shared/safe_unpack.h"
#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

enum class Landing { Direct, Staged };

std::string landing_name(const ::testing::TestParamInfo<Landing>& info) {
    return info.param == Landing::Direct ? "into_an_empty_folder" : "over_a_folder_with_a_file";
}

constexpr const char* keep_name = "KEEP.TXT";
constexpr const char* keep_text = "was here before\r\n";

class UnpackPaths : public StandinTest, public ::testing::WithParamInterface<Landing> {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        if (GetParam() == Landing::Staged) write_file(work(keep_name), keep_text);
    }

    // Runs `script` with sh as the unpacking program, C:\WORK the current directory.
    standin::UnpackOutcome unpack(const std::string& script,
                                  std::uint64_t limit_bytes = std::uint64_t(1) << 30) const {
        standin::HostCommand command = standin::host_command("sh", {"-c", script});
        command.timeout_s = 30;
        return standin::unpack_safely(command, work().string(), limit_bytes);
    }

    // What the unpacking left, the file that was there before left out.
    std::vector<std::string> unpacked() const {
        std::vector<std::string> files = files_below(work());
        std::erase(files, std::string(keep_name));
        return files;
    }

    void expect_keep_untouched() const {
        if (GetParam() == Landing::Staged) {
            EXPECT_EQ(read_file(work(keep_name)), keep_text);
        }
    }

    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
};

INSTANTIATE_TEST_SUITE_P(Standin, UnpackPaths, ::testing::Values(Landing::Direct, Landing::Staged),
                         landing_name);

TEST_P(UnpackPaths, AnEmptyFolderTakesTheMembersStraightAnyOtherAStagingFolder) {
    const standin::UnpackOutcome outcome = unpack("pwd -P > WHERE.TXT");
    ASSERT_EQ(outcome.end, standin::UnpackEnd::Done);
    const std::string here = fs::canonical(work()).string();
    const std::string where = read_file(work("WHERE.TXT"));
    if (GetParam() == Landing::Direct) {
        EXPECT_EQ(where, here + "\n");
    } else {
        EXPECT_EQ(where.rfind(here + "/.unpack-", 0), 0u) << where;
    }
    EXPECT_EQ(unpacked(), (std::vector<std::string>{"WHERE.TXT"})) << "no staging folder left";
    expect_keep_untouched();
}

TEST_P(UnpackPaths, WhatIsUnpackedIsMadeHarmless) {
    const standin::UnpackOutcome outcome = unpack(
        "echo run > run.sh && chmod 4755 run.sh && "
        "echo ro > ro.txt && chmod 444 ro.txt && "
        "mkdir -p dir/deep && echo in > dir/deep/in.txt && chmod 1777 dir/deep && chmod 700 dir && "
        "ln -s / link && ln -s ../.. dir/up && mkfifo fifo && "
        "echo shared > one && ln one two");
    ASSERT_EQ(outcome.end, standin::UnpackEnd::Done);
    EXPECT_EQ(unsafe_entry(work()), "");
    EXPECT_EQ(mode_of(work("run.sh")), 0644u);
    EXPECT_EQ(mode_of(work("ro.txt")), 0444u) << "read-only stays read-only";
    EXPECT_EQ(mode_of(work("dir")), 0755u);
    EXPECT_EQ(mode_of(work("dir/deep")), 0755u);
    EXPECT_EQ(read_file(work("dir/deep/in.txt")), "in\n");
    // A link becomes a plain file holding its target's text; a FIFO is never made.
    EXPECT_EQ(read_file(work("link")), "/");
    EXPECT_EQ(read_file(work("dir/up")), "../..");
    EXPECT_EQ(mode_of(work("link")), 0644u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(work("fifo"))));
    // Of two names of one file no other link may stay; whatever stays has one name only.
    for (const std::string& file : unpacked()) EXPECT_EQ(fs::hard_link_count(work(file)), 1u);
    expect_keep_untouched();
}

struct Bomb {
    const char* name;
    const char* script;
    bool runs_on = false;  // the program would go on long after passing the limit
};

TEST_P(UnpackPaths, PastTheLimitNothingOfTheUnpackingIsKept) {
    for (const Bomb& bomb : {
             Bomb{"one large file", "mkdir sub && head -c 3000000 /dev/zero > sub/big"},
             Bomb{"many small files",
                  "i=0; while [ $i -lt 60 ]; do head -c 40000 /dev/zero > f$i; i=$((i+1)); done"},
             Bomb{"many small files, then more work",
                  "i=0; while [ $i -lt 30 ]; do head -c 40000 /dev/zero > f$i; sleep 0.01; "
                  "i=$((i+1)); done; sleep 3",
                  true},
             // The files come from a child of the program that runs on: the program's own count
             // of bytes written does not see them.
             Bomb{"many small files from a helper",
                  "(i=0; while [ $i -lt 30 ]; do head -c 40000 /dev/zero > f$i; i=$((i+1)); "
                  "done; sleep 3); exit 0",
                  true},
         }) {
        const standin::UnpackOutcome outcome = unpack(bomb.script, 1 << 20);
        EXPECT_EQ(outcome.end, standin::UnpackEnd::OverLimit) << bomb.name;
        if (bomb.runs_on) {
            EXPECT_EQ(outcome.host.end, standin::HostEnd::Stopped) << "the watch ends it";
        }
        EXPECT_TRUE(unpacked().empty()) << bomb.name;
        expect_keep_untouched();
    }
}

TEST_P(UnpackPaths, AFailedProgramKeepsWhatItUnpacked) {
    const standin::UnpackOutcome outcome = unpack("echo part > PART.TXT && exit 2");
    EXPECT_EQ(outcome.end, standin::UnpackEnd::Failed);
    EXPECT_EQ(outcome.host.exit_code, 2);
    EXPECT_EQ(read_file(work("PART.TXT")), "part\n");
    expect_keep_untouched();
}

// Members whose names are equal but for case would be one file on DOS, one written over the
// other, and a scan would see only what was written last: the unpacking fails, keeping nothing
// of what it unpacked (in either landing).
TEST_P(UnpackPaths, NamesEqualButForCaseFailTheUnpacking) {
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"two files", "echo bad > DUP.TXT && echo good > dup.txt"},
        {"two folders", "mkdir Sub SUB && echo 1 > Sub/one.txt && echo 2 > SUB/two.txt"},
        {"a file and a folder", "echo file > X && mkdir x && echo in > x/in.txt"},
        {"two files a folder down", "mkdir D && echo 1 > D/a.txt && echo 2 > D/A.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const standin::UnpackOutcome outcome = unpack(c.script);
        EXPECT_EQ(outcome.end, standin::UnpackEnd::NamesMet);
        EXPECT_EQ(unpacked(), std::vector<std::string>{});
        expect_keep_untouched();
    }
    // Names that only look alike are no problem.
    EXPECT_EQ(unpack("echo 1 > DUP.TXT && echo 2 > DUP.TX && mkdir DUP").end,
              standin::UnpackEnd::Done);
}

// What lands takes the names a DOS program writing it would have given: the blanks DOS drops
// at the end of a name or its extension go, and so does a dot before no extension. Names that
// DOS takes for one fail the unpacking, keeping nothing of it.
TEST_P(UnpackPaths, NamesTakeTheirDosForm) {
    const standin::UnpackOutcome outcome = unpack(
        "echo 1 > 'EVIL .COM' && mkdir 'SUB ' && echo 2 > 'SUB /TWO.TXT ' && "
        "echo 3 > THREE. && echo 4 > 'in side.txt'");
    ASSERT_EQ(outcome.end, standin::UnpackEnd::Done);
    EXPECT_EQ(unpacked(),
              (std::vector<std::string>{"EVIL.COM", "SUB/TWO.TXT", "THREE", "in side.txt"}));
    expect_keep_untouched();
    for (const char* script :
         {"echo 1 > EVIL.COM && echo 2 > 'EVIL.COM '", "echo 1 > 'EVIL .COM' && echo 2 > evil.com",
          "mkdir D && echo 1 > 'D/X.' && echo 2 > D/X", "echo 1 > '. '"}) {
        SCOPED_TRACE(script);
        fs::remove_all(work());
        fs::create_directories(work());
        if (GetParam() == Landing::Staged) write_file(work(keep_name), keep_text);
        EXPECT_EQ(unpack(script).end, standin::UnpackEnd::NamesMet);
        EXPECT_EQ(unpacked(), std::vector<std::string>{});
        expect_keep_untouched();
    }
}

// clamscan passes over a file whose host path is longer than 4,095 bytes without a word: such a
// file fails the unpacking, keeping nothing of it, whichever way it landed.
TEST_P(UnpackPaths, AFilePastTheScannersReachFailsTheUnpacking) {
    const std::size_t room = standin::longest_scanned_path - work().string().size() - 1;
    for (const std::size_t length : {room, room + 1}) {
        SCOPED_TRACE(length);
        std::string folder;
        while (length - folder.size() > 201) folder += std::string(200, 'D') + "/";
        const std::string name = std::string(length - folder.size(), 'f');
        const standin::UnpackOutcome outcome =
            unpack("mkdir -p " + folder + " && echo far > " + folder + name + " && echo 1 > ONE");
        EXPECT_EQ(outcome.end,
                  length == room ? standin::UnpackEnd::Done : standin::UnpackEnd::OutOfReach);
        EXPECT_EQ(unpacked().size(), length == room ? 2u : 0u);
        expect_keep_untouched();
        fs::remove_all(work("D" + std::string(199, 'D')));
        fs::remove(work("ONE"));
    }
}

using UnpackIntoEmptyFolder = StandinTest;

// A mode that is right already is left alone: no change of its status time.
TEST_F(UnpackIntoEmptyFolder, ARightModeIsNotChangedAgain) {
    const standin::UnpackOutcome outcome = standin::unpack_safely(
        standin::host_command(
            "sh", {"-c",
                   "echo ok > ok.txt && chmod 644 ok.txt && mkdir sub && chmod 755 sub && "
                   "stat -c %z ok.txt sub > STAMPS && sleep 0.05"}),
        work().string(), std::uint64_t(1) << 30);
    ASSERT_EQ(outcome.end, standin::UnpackEnd::Done);
    const Ran now = host_tool("stat", {"-c", "%z", "ok.txt", "sub"}, work());
    EXPECT_EQ(now.output, read_file(work("STAMPS")));
}

using UnpackOverEntries = StandinTest;

// A folder that holds entries still takes the members by the DOS rules of landing over it. A
// read-only file stays; the member that could not replace it makes the unpacking fail, since
// what it holds would otherwise be lost unnoticed.
TEST_F(UnpackOverEntries, TheDosRulesOfLandingHold) {
    write_file(work("readme.txt"), "old");
    write_file(work("LOCKED.TXT"), "kept");
    fs::permissions(work("LOCKED.TXT"), fs::perms(0444));
    write_file(work("Sub/one.txt"), "1");
    const standin::HostCommand command =
        standin::host_command("sh", {"-c",
                                     "echo new > README.TXT && echo other > locked.txt && "
                                     "mkdir SUB && echo 2 > SUB/two.txt"});
    const standin::UnpackOutcome outcome =
        standin::unpack_safely(command, work().string(), std::uint64_t(1) << 30);
    EXPECT_EQ(outcome.end, standin::UnpackEnd::NotLanded);
    EXPECT_EQ(files_below(work()),
              (std::vector<std::string>{"LOCKED.TXT", "Sub/one.txt", "Sub/two.txt", "readme.txt"}));
    EXPECT_EQ(read_file(work("readme.txt")), "new\n");
    EXPECT_EQ(read_file(work("LOCKED.TXT")), "kept");
}

// The same through PKUNZIP.EXE with a real archive: the same DOS view either way; and an
// archive holding a name twice fails.
TEST_P(UnpackPaths, PkunzipGivesTheSameDosViewEitherWay) {
    write_file(c("UP/CASES.ZIP"), crafted_zip({{"Read.Me", "first\n"},
                                               {"TOOLS/", "", 040700},
                                               {"TOOLS/run.exe", "MZ\n", 0100755},
                                               {"TOOLS/Data.Bin", "data\n", 0100444},
                                               {"link", "/", 0120777}}));
    const Ran ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\CASES.ZIP"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    std::map<std::string, std::string> seen;
    for (const std::string& file : unpacked()) {
        EXPECT_TRUE(seen.emplace(dos_view({file})[0], read_file(work(file))).second) << file;
    }
    // The link lands as DOS archivers land it: a file holding its target's text.
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"LINK", "/"},
                                                        {"READ.ME", "first\n"},
                                                        {"TOOLS/DATA.BIN", "data\n"},
                                                        {"TOOLS/RUN.EXE", "MZ\n"}}));
    EXPECT_EQ(unsafe_entry(work()), "");
    EXPECT_EQ(mode_of(work("TOOLS")), 0755u);
    EXPECT_EQ(mode_of(work("TOOLS/Data.Bin")), 0444u);
    expect_keep_untouched();

    // A name twice, or twice but for case: the later member would be written over the earlier.
    for (const char* second : {"EVIL.COM", "evil.com"}) {
        SCOPED_TRACE(second);
        write_file(c("UP/TWICE.ZIP"), crafted_zip({{"EVIL.COM", "bad\n"}, {second, "good\n"}}));
        const Ran twice = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\TWICE.ZIP"});
        EXPECT_NE(twice.code, 0);
        EXPECT_NE(twice.output.find("more than once"), std::string::npos) << twice.output;
        EXPECT_FALSE(fs::exists(work("EVIL.COM")) || fs::exists(work("evil.com")));
    }
}

// unzip restores a stored folder mode last, 000 included: a stand-in that is not the superuser
// must still clean and settle such a folder (and never leave its staging folder behind).
TEST_P(UnpackPaths, AFolderLeftWithoutPermissionsIsStillCleaned) {
    write_file(c("UP/LOCKED.ZIP"), crafted_zip({{"D/", "", 040000},
                                                {"D/run.sh", "#!/bin/sh\n", 0100755},
                                                {"D/in.txt", "in\n", 0100644}}));
    std::vector<std::string> words = {std::string(SIEVER_DOS_DIR) + "/PKUNZIP.EXE", "-o", "-d",
                                      "C:\\UP\\LOCKED.ZIP"};
    if (::getuid() == 0) {
        // As the superuser permissions never stop anything: run the stand-in as nobody.
        fs::permissions(root_, fs::perms(0755));
        ASSERT_EQ(::chown(work().c_str(), 65534, 65534), 0);
        words.insert(words.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const Ran ran = ::getuid() == 0
                        ? run_program("/usr/bin/setpriv", words, work().string(), dos_environment())
                        : dos("PKUNZIP.EXE", {words.begin() + 1, words.end()});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(mode_of(work("D")), 0755u);
    EXPECT_EQ(unpacked(), (std::vector<std::string>{"D/in.txt", "D/run.sh"}));
    EXPECT_EQ(unsafe_entry(work()), "");
    expect_keep_untouched();
}

}  // namespace
}  // namespace standin_test
