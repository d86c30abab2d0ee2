// SIEVER end to end with its scan through a running clamd: the test starts its own daemon on a
// private socket with the EICAR database and garbled.cdb, names it to siever in DOS_SCAN_CLAMD
// (which siever passes on to SCAN.EXE), and stops it. DOS_SCAN_DB names no database at all, so
// a scan through clamscan could pass nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/clamd_daemon.h"
#include "tests/tester/archive_node.h"

namespace {

using test_support::ArchiveNode;
using test_support::ClamdDaemon;
using test_support::ClamdSetup;
using test_support::eicar;
using test_support::ProgramResult;
namespace fs = std::filesystem;

class ScanDaemon : public ArchiveNode {
protected:
    void SetUp() override {
        const std::string dos = SIEVER_DOS_DIR;
        daemon = std::make_unique<ClamdDaemon>(
            ClamdSetup{{dos + "/eicar.hdb", dos + "/garbled.cdb", dos + "/samemd5.hsb"}});
        if (test_support::clamd_program().empty()) GTEST_SKIP() << daemon->problem();
        ASSERT_TRUE(daemon->running()) << daemon->problem();
        environment["DOS_SCAN_CLAMD"] = daemon->socket();
        environment["DOS_SCAN_DB"] = tree.root() + "/no-database";
    }
    void TearDown() override {
        if (daemon) daemon->stop();
    }
    // Runs siever on C:\UP\<name>, packed from the source folder; its result, then the node is
    // made ready for the next run.
    ProgramResult run_zip(const std::string& name) {
        pack_upload("ZIP", name);
        ProgramResult result = run(upload_line_for(name));
        outcome = tree.exists("PCB/PCBPASS.TXT") ? "PASS" : "FAIL";
        ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
        return result;
    }
    std::unique_ptr<ClamdDaemon> daemon;
    std::string outcome;
};

TEST_F(ScanDaemon, CleanUploadPassesAndInfectedOneGoesToVirusHolding) {
    member("README.TXT", "read me\r\n");
    member("DOCS/GUIDE.TXT", "guide\r\n");
    ProgramResult result = run_zip("CLEAN.ZIP");
    EXPECT_EQ(outcome, "PASS") << result.output;
    EXPECT_TRUE(tree.exists("UP/CLEAN.ZIP"));

    member("DOCS/TOOL.COM", eicar());
    result = run_zip("BAD.ZIP");
    EXPECT_EQ(outcome, "FAIL") << result.output;
    EXPECT_FALSE(tree.exists("UP/BAD.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/VIRUS/BAD.ZIP"));
    EXPECT_NE(console().find("Test.EICAR"), std::string::npos) << console();
    EXPECT_NE(result.output.find("VIRUS Detected!  SIEVER Processing Terminating!"),
              std::string::npos)
        << result.output;
}

// An encrypted ARJ in a folder of the upload, which the tester does not unpack: the daemon's
// garbled.cdb finds it.
TEST_F(ScanDaemon, EncryptedArjInAFolderIsNotTakenForClean) {
    member("LOCKED/README.TXT", "secret\r\n", 1, "locked");
    fs::create_directories(source() / "SUB");
    const standin_test::Ran made = standin_test::host_tool(
        "arj", {"a", "-y", "-gsecret", (source() / "SUB" / "LOCKED.ARJ").string(), "README.TXT"},
        source("locked") / "LOCKED");
    ASSERT_EQ(made.code, 0) << made.output;
    member("README.TXT", "read me\r\n");
    const ProgramResult result = run_zip("LOCKED.ZIP");
    EXPECT_EQ(outcome, "FAIL") << result.output;
    EXPECT_TRUE(tree.exists("PCB/VIRUS/LOCKED.ZIP"));
}

// A daemon that is gone fails the scan: the upload is held as the scanner's failure is, never
// passed as clean.
TEST_F(ScanDaemon, WithTheDaemonGoneNoUploadPasses) {
    member("README.TXT", "read me\r\n");
    daemon->kill();
    ProgramResult result = run_zip("CLEAN.ZIP");
    EXPECT_EQ(outcome, "FAIL") << result.output;
    EXPECT_TRUE(tree.exists("PCB/VIRUS/CLEAN.ZIP"));
    EXPECT_NE(console().find("cannot reach clamd at " + daemon->socket()), std::string::npos)
        << console();
}

}  // namespace
