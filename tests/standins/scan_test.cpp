// SCAN.EXE over the folder of the pattern it is given, with the EICAR database shipped beside it.

#include <gtest/gtest.h>

#include "tests/standins/archive_kinds.h"

namespace standin_test {
namespace {

// The EICAR test file, put together at run time so that no scanner flags this source.
std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-" +
           "FILE!$H+H*";
}

class Scan : public StandinTest {
protected:
    Ran scan(const std::string& pattern) const {
        return dos("SCAN.EXE", {pattern, "/A", "/SUB", "/NOMEM"});
    }
};

TEST_F(Scan, FindsEicarInsideAnUnpackedZipAndPassesACleanOne) {
    make_source();
    write_file(root_ / "src" / "SUB" / "DEEP" / "TOOL.COM", eicar());
    ASSERT_EQ(host_pack(archive_kinds()[0], root_ / "src", c("UP/BAD.ZIP")).code, 0);
    ASSERT_EQ(dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\BAD.ZIP"}).code, 0);
    Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find("FOUND"), std::string::npos) << ran.output;

    fs::remove(work("SUB/DEEP/TOOL.COM"));
    ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_F(Scan, FindsEicarInsideAZipItself) {
    write_file(root_ / "src" / "TOOL.COM", eicar());
    ASSERT_EQ(host_tool("zip", {"-q", work("NEST.ZIP").string(), "TOOL.COM"}, root_ / "src").code,
              0);
    const Ran ran = dos("SCAN.EXE", {"C:\\WORK\\*.*"});
    EXPECT_GT(ran.code, 0);
    EXPECT_NE(ran.output.find("Test.EICAR"), std::string::npos) << ran.output;
}

// Folders nested far deeper than clamscan descends by itself are scanned to the bottom.
TEST_F(Scan, FindsEicarFortyFoldersDown) {
    fs::path deep = work("");
    for (int level = 0; level < 40; ++level) deep /= "L" + std::to_string(level);
    write_file(deep / "TOOL.COM", eicar());
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0) << ran.output;
}

TEST_F(Scan, AnEmptyFolderIsClean) {
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_F(Scan, AMissingFolderOrDatabaseIsAFailure) {
    EXPECT_GT(scan("C:\\NONE\\*.*").code, 0);
    EXPECT_GT(dos("SCAN.EXE", {"/A", "/SUB"}).code, 0) << "nothing to scan";
    write_file(work("A.TXT"), "clean\r\n");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "none.hdb").string()};
    EXPECT_GT(scan("C:\\WORK\\*.*").code, 0);
}

// A database that is missing, empty or a folder without signatures (ClamAV's own folder before
// freshclam has run) is named in one line: no upload is scanned, and the sysop learns why.
TEST_F(Scan, ADatabaseWithoutSignaturesIsNamed) {
    write_file(work("A.TXT"), "clean\r\n");
    fs::create_directories(root_ / "emptydb");
    write_file(root_ / "emptydb" / "freshclam.dat", "state");
    write_file(root_ / "empty.hdb", "");
    const std::pair<std::string, std::string> cases[] = {
        {(root_ / "none.hdb").string(), "does not exist"},
        {(root_ / "empty.hdb").string(), "is empty"},
        {(root_ / "emptydb").string(), "holds no signature files"},
    };
    for (const auto& [database, problem] : cases) {
        SCOPED_TRACE(database);
        extra_environment_ = {"DOS_SCAN_DB=" + database};
        const Ran ran = scan("C:\\WORK\\*.*");
        EXPECT_GT(ran.code, 0);
        EXPECT_NE(ran.output.find("no virus signatures: the database " + database + " " + problem),
                  std::string::npos)
            << ran.output;
        EXPECT_EQ(ran.output.find("LibClamAV"), std::string::npos) << "clamscan never ran";
    }
    // A folder holding a signature file scans.
    fs::copy_file(fs::path(SIEVER_DOS_DIR) / "eicar.hdb", root_ / "emptydb" / "eicar.hdb");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "emptydb").string()};
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_F(Scan, DosScanDbNamesAnotherDatabase) {
    write_file(work("A.TXT"), "harmless text\n");
    // A database that knows this file by its MD5 and size.
    const std::string md5 =
        host_tool("md5sum", {work("A.TXT").string()}, work()).output.substr(0, 32);
    write_file(root_ / "mine.hdb", md5 + ":14:Test.Mine\n");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "mine.hdb").string()};
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0);
    EXPECT_NE(ran.output.find("Test.Mine"), std::string::npos) << ran.output;
}

}  // namespace
}  // namespace standin_test
