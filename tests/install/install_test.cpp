// Installing: `cmake --install` under a prefix gives bin/siever, bin/sievecfg and bin/dos with
// everything drive Z: holds, and the two manual pages; the installed siever finds its drive Z:
// in the dos folder beside it.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::ProgramOptions;
using test_support::ProgramResult;
using test_support::run_program;

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

bool executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

class Installed : public ::testing::Test {
protected:
    // One installation for the whole suite, into the D: folder of a drive tree of its own.
    static void SetUpTestSuite() {
        place = new test_support::TempDrive;
        prefix = place->host("", 'D') + "/prefix";
        outcome = new ProgramResult(run_program(
            SIEVER_CMAKE_COMMAND, {"--install", SIEVER_BUILD_DIR, "--prefix", prefix}, {}, 120));
    }
    static void TearDownTestSuite() {
        delete outcome;
        delete place;
    }

    void SetUp() override { ASSERT_EQ(outcome->exit_code, 0) << outcome->output; }

    static inline test_support::TempDrive* place = nullptr;
    static inline std::string prefix;
    static inline ProgramResult* outcome = nullptr;
};

TEST_F(Installed, ProgramsBesideTheirDosFolderAndTheManualPages) {
    EXPECT_TRUE(executable_file(prefix + "/bin/siever"));
    EXPECT_TRUE(executable_file(prefix + "/bin/sievecfg"));
    EXPECT_TRUE(executable_file(prefix + "/bin/siever-check"));
    // Everything the build puts on drive Z:, with the same execute bit.
    const std::vector<std::string> built = folder_names(SIEVER_DOS_DIR);
    ASSERT_FALSE(built.empty());
    for (const std::string& name : built) {
        SCOPED_TRACE(name);
        struct stat from {
        }, to{};
        ASSERT_EQ(::stat((std::string(SIEVER_DOS_DIR) + "/" + name).c_str(), &from), 0);
        ASSERT_EQ(::stat((prefix + "/bin/dos/" + name).c_str(), &to), 0);
        EXPECT_EQ(from.st_size, to.st_size);
        EXPECT_EQ(from.st_mode & 0111, to.st_mode & 0111);
    }
    for (const char* name : {"COMMAND.COM", "SIEVECFG.HLP"})
        EXPECT_TRUE(::access((prefix + "/bin/dos/" + name).c_str(), R_OK) == 0) << name;

    for (const char* page : {"siever", "sievecfg", "siever-check"}) {
        SCOPED_TRACE(page);
        const std::string path = prefix + "/share/man/man1/" + page + ".1";
        ASSERT_EQ(::access(path.c_str(), R_OK), 0);
        if (::access("/usr/bin/man", X_OK) != 0) continue;
        // man finds the page by name under the prefix and renders it without a warning.
        const ProgramResult shown =
            run_program("/usr/bin/man", {"--warnings", "-M", prefix + "/share/man", page},
                        {{"MANWIDTH", "80"}, {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(shown.exit_code, 0) << shown.output;
        EXPECT_NE(shown.output.find("NAME"), std::string::npos) << shown.output;
        EXPECT_EQ(shown.output.find("warning"), std::string::npos) << shown.output;
    }
}

// The EICAR test file: the one signature the shipped scanner database knows.
const std::string eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

TEST_F(Installed, InstalledSieverRunsItsArchiversAndScannerFromTheDosFolderBesideIt) {
    test_support::PcbNode node;
    node.tree.write_file("MEMBERS/README.TXT", "read me\r\n");
    node.tree.write_file("MEMBERS/EICAR.COM", eicar);
    ProgramOptions in_members;
    in_members.working_directory = node.tree.host("MEMBERS");
    for (const char* member : {"README.TXT", "EICAR.COM"}) {
        const std::string archive = std::string(member).substr(0, std::string(member).find('.'));
        const ProgramResult zipped =
            run_program("/usr/bin/zip", {"-q", node.tree.host("UP/" + archive + ".ZIP"), member},
                        {}, in_members);
        ASSERT_EQ(zipped.exit_code, 0) << zipped.output;
    }

    const ProgramResult clean =
        node.run("SVR.CFG C:\\UP\\README.ZIP UPLOAD UPDESC.1 /L", {}, prefix + "/bin/siever");
    EXPECT_EQ(clean.exit_code, 0) << clean.output;
    EXPECT_EQ(node.result(), "PASS") << clean.output;

    ::unlink(node.tree.host("PCB/PCBPASS.TXT").c_str());
    const ProgramResult infected =
        node.run("SVR.CFG C:\\UP\\EICAR.ZIP UPLOAD UPDESC.1 /L", {}, prefix + "/bin/siever");
    EXPECT_EQ(infected.exit_code, 0) << infected.output;
    // Only a scanner started from the installed drive Z: finds it.
    EXPECT_EQ(node.result(), "FAIL") << infected.output;
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/EICAR.ZIP"));
}

// With nothing set, the installed sievecfg takes its help from Z:\SIEVECFG.HLP in the dos
// folder beside it, and the installed command interpreter finds a stand-in along the default
// search path Z:\, its own folder.
TEST_F(Installed, InstalledProgramsFindDriveZWithoutASetting) {
    test_support::TempDrive tree;
    ProgramOptions options;
    options.working_directory = tree.host("");
    options.input = std::string(" ") + "\x1bOP";  // past the introduction, then F1
    const ProgramResult help =
        run_program(prefix + "/bin/sievecfg", {}, {{"DOS_TIMER_SPEED", "100"}}, options);
    EXPECT_EQ(help.exit_code, 3) << help.output;
    EXPECT_NE(help.output.find("BBS NODE DIRECTORY"), std::string::npos) << help.output;

    options.input.reset();
    const ProgramResult found = run_program(prefix + "/bin/dos/COMMAND.COM", {"/C", "TDCHECK"},
                                            {{"DOS_TIMER_SPEED", "100"}}, options);
    EXPECT_NE(found.output.find("TDCHECK.EXE"), std::string::npos) << found.output;
    EXPECT_EQ(found.output.find("Bad command or file name"), std::string::npos) << found.output;
}

// The installed siever-check makes its folder and tests uploads with the siever and the stand-ins
// installed beside it, nothing else named.
TEST_F(Installed, InstalledSieverCheckTestsWithTheSieverBesideIt) {
    test_support::TempDrive tree;
    const std::string site = tree.host("site");
    const ProgramResult made = run_program(
        prefix + "/bin/siever-check", {"--init", site, "--scan-db", prefix + "/bin/dos/eicar.hdb"},
        {{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    tree.write_file("MEMBERS/EICAR.COM", eicar);
    tree.make_folder("UP");
    ProgramOptions in_members;
    in_members.working_directory = tree.host("MEMBERS");
    ASSERT_EQ(
        run_program("/usr/bin/zip", {"-q", tree.host("UP/EICAR.ZIP"), "EICAR.COM"}, {}, in_members)
            .exit_code,
        0);
    tree.write_file("UP/NOTE.TXT", "a note\r\n");
    const std::map<std::string, std::string> environment = {
        {"PATH", "/usr/bin:/bin"}, {"SIEVER_CHECK_SETTINGS", site + "/siever-check.conf"}};
    const ProgramResult clean =
        run_program(prefix + "/bin/siever-check", {tree.host("UP/NOTE.TXT")}, environment);
    EXPECT_EQ(clean.exit_code, 0) << clean.output;
    const ProgramResult infected =
        run_program(prefix + "/bin/siever-check", {tree.host("UP/EICAR.ZIP")}, environment);
    EXPECT_EQ(infected.exit_code, 1) << infected.output;
    EXPECT_TRUE(tree.exists("site/virus/EICAR.ZIP"));
}

}  // namespace
