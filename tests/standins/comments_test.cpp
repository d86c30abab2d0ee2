// Archive comments: PKZIP.EXE -z -k ARCHIVE with the comment on its standard input (the command
// interpreter does the "<"), ARJ.EXE c -zFILE ARCHIVE with the DOS path glued to the switch.

#include <gtest/gtest.h>

#include "tests/standins/archive_kinds.h"

namespace standin_test {
namespace {

// Has the DOS programs PKZIP.EXE and ARJ.EXE set this comment on archives that the host packers
// made, then reads it back with the host's unzip and arj. Each test first packs the fixture's
// source folder into C:\UP, so a failure after that points at the comment step. The failure cases
// leave out the archive, the comment file or the file name.
const std::string comment_text = "Call The Sieve BBS\r\n.\r\n+1 555 0100, 24 hours\r\n";

class Comments : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        make_source();
    }
};

TEST_F(Comments, ZipCommentFromStandardInputReadsBack) {
    // The index picks the archiver: 0 packs the ZIP here, 1 the ARJ in the tests below.
    ASSERT_EQ(host_pack(archive_kinds()[0], root_ / "src", c("UP/FILE.ZIP")).code, 0);
    const Ran ran = dos("PKZIP.EXE", {"-z", "-k", "C:\\UP\\FILE.ZIP"}, comment_text);
    ASSERT_EQ(ran.code, 0) << ran.output;
    const std::string shown = host_tool("unzip", {"-z", c("UP/FILE.ZIP").string()}, c("UP")).output;
    EXPECT_NE(shown.find("Call The Sieve BBS\n.\n+1 555 0100, 24 hours"), std::string::npos)
        << "the lone '.' line does not end the comment: " << shown;
    // The comment is stored as the file holds it, DOS line ends included; the lone "." line
    // keeps one more CR.
    const std::string bytes = read_file(c("UP/FILE.ZIP"));
    const std::string stored = "Call The Sieve BBS\r\n.\r\r\n+1 555 0100, 24 hours\r\n";
    // Guards the subtraction below: on a shorter file the unsigned offset would wrap round.
    ASSERT_GE(bytes.size(), stored.size() + 2);
    EXPECT_EQ(bytes.substr(bytes.size() - stored.size()), stored);
    // A ZIP ends with a two-byte little-endian comment length and then the comment. The stored
    // text is 20 + 4 + 23 = 47 bytes, so the two bytes before it must be 2F 00.
    const std::size_t length_at = bytes.size() - stored.size() - 2;
    EXPECT_EQ(std::size_t(static_cast<unsigned char>(bytes[length_at])) |
                  std::size_t(static_cast<unsigned char>(bytes[length_at + 1])) << 8,
              stored.size())
        << "the end record's comment length";
    // Setting the comment rewrites the archive's tail; its members must still pass unzip's test.
    EXPECT_EQ(host_tool("unzip", {"-tqq", c("UP/FILE.ZIP").string()}, c("UP")).code, 0);
}

TEST_F(Comments, ZipCommentOnAMissingArchiveFails) {
    const Ran ran = dos("PKZIP.EXE", {"-z", "-k", "C:\\UP\\NONE.ZIP"}, comment_text);
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_FALSE(fs::exists(c("UP/NONE.ZIP")));
}

TEST_F(Comments, ArjCommentFromTheGluedFileReadsBack) {
    ASSERT_EQ(host_pack(archive_kinds()[1], root_ / "src", c("UP/FILE.ARJ")).code, 0);
    write_file(c("CMT.TXT"), comment_text);
    const Ran ran = dos("ARJ.EXE", {"c", "-zC:\\CMT.TXT", "C:\\UP\\FILE.ARJ"});
    ASSERT_EQ(ran.code, 0) << ran.output;
    const std::string shown = host_tool("arj", {"l", c("UP/FILE.ARJ").string()}, c("UP")).output;
    // Unlike unzip's output above, arj's listing is matched with its CR LF pairs.
    EXPECT_NE(shown.find("Call The Sieve BBS\r\n.\r\n+1 555 0100, 24 hours"), std::string::npos)
        << shown;
    EXPECT_EQ(host_tool("arj", {"t", "-y", c("UP/FILE.ARJ").string()}, c("UP")).code, 0);
}

TEST_F(Comments, ArjCommentFailsForAMissingFileOrArchive) {
    // Archive and comment file both exist, so each call below fails for the one thing it lacks.
    ASSERT_EQ(host_pack(archive_kinds()[1], root_ / "src", c("UP/FILE.ARJ")).code, 0);
    write_file(c("CMT.TXT"), comment_text);
    EXPECT_GT(dos("ARJ.EXE", {"c", "-zC:\\NONE.TXT", "C:\\UP\\FILE.ARJ"}).code, 0);
    EXPECT_GT(dos("ARJ.EXE", {"c", "-zC:\\CMT.TXT", "C:\\UP\\NONE.ARJ"}).code, 0);
    EXPECT_GT(dos("ARJ.EXE", {"c", "-z", "C:\\UP\\FILE.ARJ"}).code, 0) << "no file glued on";
}

}  // namespace
}  // namespace standin_test
