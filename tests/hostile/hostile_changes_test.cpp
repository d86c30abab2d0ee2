// Changes of an upload that the archiver gets wrong without a word: jlha cannot read a level-2
// LHA archive without header CRCs (lhasa reads it well) and, adding to it, writes an archive
// holding only what it added, exiting 0. The upload must keep every member it held.

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

// Level 2 headers without their CRC, which lhasa unpacks and jlha cannot read: nothing could be
// added to such an upload nor deleted from it, so it is held whole as one whose members cannot
// be known.
TEST_F(HostileUpload, AnLhaUploadJlhaCannotReadIsHeldWhole) {
    write_members("IN", {{"README.TXT", "A game's manual.\r\n"},
                         {"GAME.COM", std::string(500, '\x90')},
                         {"BBSAD.TXT", "Call the other board!\r\n"}});
    craft_lha("UP/GAME.LZH", "IN", {.header_crc = false});
    const std::string upload = node.tree.read_file("UP/GAME.LZH");
    node.tree.write_file("PCB/AD.TXT", "Tested on our board.\r\n");
    node.config[20] = "C:\\PCB\\AD.TXT";  // the advertisement
    node.config[26] = "Y";                // FILE_ID.DIZ from the caller's description
    node.tree.write_file("PCB/UPDESC.1",
                         "GAME.LZH          900  12-22-26  A game, described at more length\r\n");
    run_upload("GAME.LZH");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_EQ(node.tree.read_file("PCB/HOLD0/GAME.LZH"), upload);
}

}  // namespace

namespace {

// A holding directory the sysop never made: the damaged upload stays where it was, and its
// description, whose notice says it was moved, says that it stays.
TEST_F(HostileUpload, AFailedUploadThatCannotBeMovedIsSaidToStay) {
    ASSERT_EQ(::rmdir(c("PCB/HOLD0").c_str()), 0);
    node.tree.write_file("UP/BROKEN.ZIP", "PK\x03\x04 this is no archive at all");
    run_upload("BROKEN.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("UP/BROKEN.ZIP"));
    const std::string description = node.tree.read_file("PCB/UPDESC.1");
    EXPECT_NE(description.find("| It could not be moved there and stays where it was uploaded."),
              std::string::npos)
        << description;
}

}  // namespace

namespace {

// A run killed while it commented an archive leaves its batch file in the node directory: the
// next run removes it before it tests anything.
TEST_F(HostileUpload, ALeftoverCommentBatchIsRemovedByTheNextRun) {
    node.tree.write_file("PCB/SVRCMT.BAT",
                         "Z:\\PKZIP.EXE -z -k C:\\UP\\OLD.ZIP < C:\\PCB\\CMT.TXT\r\n");
    node.tree.write_file("UP/NOTE.TXT", "a note\r\n");
    run_upload("NOTE.TXT");
    EXPECT_EQ(result(), "PASS");
    EXPECT_FALSE(node.tree.exists("PCB/SVRCMT.BAT"));
}

}  // namespace
