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

// Two files of 128 bytes with the same MD5 (the collision Wang et al. published in 2004);
// samemd5.hsb knows the second by its SHA-256.
std::string md5_twin(int which) {
    const char* const hex[2] = {
        "d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f8955ad340609f4b30283e4888325"
        "f1415a"
        "085125e8f7cdc99fd91dbd7280373c5bd8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d2"
        "48cda0"
        "e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70",
        "d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f8955ad340609f4b30283e4888325"
        "71415a"
        "085125e8f7cdc99fd91dbdf280373c5bd8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d2"
        "48cda0"
        "e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70"};
    const std::string text = hex[which];
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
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

// A file is scanned even when a clean file with the same MD5 and size came before it: in a ZIP
// left packed in a folder, the clean twin first. (clamscan keeps the MD5 of every file it found
// clean and, unless told otherwise, skips any later file that has it.)
TEST_F(Scan, AFileWithTheMd5OfACleanOneIsScannedAllTheSame) {
    fs::create_directories(root_ / "db");
    for (const char* name : {"eicar.hdb", "samemd5.hsb"}) {
        fs::copy_file(fs::path(SIEVER_DOS_DIR) / name, root_ / "db" / name);
    }
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "db").string()};
    write_file(root_ / "src" / "CLEAN.BIN", md5_twin(0));
    write_file(root_ / "src" / "KNOWN.BIN", md5_twin(1));
    fs::create_directories(work("SUB"));
    ASSERT_EQ(
        host_tool("zip", {"-q", "-0", work("SUB/TWINS.ZIP").string(), "CLEAN.BIN", "KNOWN.BIN"},
                  root_ / "src")
            .code,
        0);
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_NE(ran.output.find("Siever.Probe.SameMd5"), std::string::npos) << ran.output;
}

}  // namespace
}  // namespace standin_test
