// test_images with GIF files: which are tested, and where a failing one leaves the upload.

#include <gtest/gtest.h>

#include <string>

#include "tests/tester/image_stage.h"

namespace {

using namespace image_stage;

// The picture is exactly 640x480x16, the fixture's minimum, so a GIF equal to the minimum passes.
// The upload stays where it was.
TEST_F(ImageStage, SoundGifUploadPasses) {
    stage.tree.write_file("UP/PIC.GIF", sound_gif());
    stage.set_upload("C:\\UP\\PIC.GIF", ArchiveKind::Gif);
    tester::test_images(*stage.run);
    EXPECT_EQ(stage.run->job.gif_resolution, "640x480x16");
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\PIC.GIF");
    EXPECT_TRUE(stage.screen_shows("GIF File (PIC.GIF) Passed Integrity Check"));
}

TEST_F(ImageStage, OnlyGifsAtTheTopLevelAreTested) {
    // The three damaged files are in a sub-folder or lack the ending ".GIF". Testing one of them
    // would end the run, and the sound GIF shows that the stage did work through the folder.
    zip_upload({{"SUB/PIC.GIF", damaged_gif()},
                {"PIC.GI", damaged_gif()},
                {"PIC.GIF.TXT", damaged_gif()},
                {"GOOD.GIF", sound_gif()}});
    tester::test_images(*stage.run);
    EXPECT_EQ(stage.run->job.gif_resolution, "640x480x16");
    EXPECT_TRUE(stage.tree.exists("UP/FILE.ZIP"));
    EXPECT_FALSE(stage.tree.exists("PCB/PCBFAIL.TXT"));
}

// Covers both ways a GIF arrives, as a member of an archive and as the upload itself. The
// resolution stays empty because neither was opened.
TEST_F(ImageStage, NoGifTestedWhenGifsAreNotAccepted) {
    stage.run->config.gif_test = false;
    zip_upload({{"PIC.GIF", damaged_gif()}});
    tester::test_images(*stage.run);
    stage.tree.write_file("UP/BAD.GIF", damaged_gif());
    stage.set_upload("C:\\UP\\BAD.GIF", ArchiveKind::Gif);
    tester::test_images(*stage.run);
    EXPECT_EQ(stage.run->job.gif_resolution, "");
    EXPECT_TRUE(stage.tree.exists("UP/BAD.GIF"));
    EXPECT_TRUE(stage.tree.exists("UP/FILE.ZIP"));
}

TEST_F(ImageStage, DamagedGifMovesTheWholeArchive) {
    // Any value but 0 adds the uploader's name to the notice.
    stage.run->pcb_dat.name_in_notices = 1;
    zip_upload({{"PIC.GIF", damaged_gif()}, {"README.TXT", "text"}});
    // The run ends in a child process, so its changes to the job are lost here; the files it moved
    // on disk are what can be checked.
    expect_run_ends();
    expect_moved_to_holding("FILE.ZIP", indent + "| (PIC.GIF) has failed GIFTEST integrity\r\n" +
                                            indent +
                                            "| testing!. It has been left in the holding\r\n" +
                                            indent + "| directory.   Uploaded By:John Doe");
    EXPECT_FALSE(stage.tree.exists("SIEVER/WORK/README.TXT"));  // the work directory emptied
}

TEST_F(ImageStage, GifBelowTheMinimum) {
    test_support::GifPicture small;
    // The threshold of 307216 equals 640 x 480 + 16. The same sum for two colours is 307202, which
    // falls below it.
    small.colour_bits = 0;  // 640 x 480 x 2
    stage.tree.write_file("UP/PIC.GIF", test_support::gif_bytes(small));
    stage.tree.write_file("PCB/UPDESC.1", description(100));
    stage.set_upload("C:\\UP\\PIC.GIF", ArchiveKind::Gif);
    expect_run_ends();
    // The expected entry still says FILE.ZIP, because the move rewrites the size field and not the
    // name.
    expect_moved_to_holding("PIC.GIF", indent + "| (PIC.GIF) has failed GIF MIN resolution\r\n" +
                                           indent +
                                           "| of 640x480x16!. It has been left in the holding\r\n" +
                                           indent + "| directory.");
}

}  // namespace
