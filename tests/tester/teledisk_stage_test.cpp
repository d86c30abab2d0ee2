// test_images with TeleDisk images, checked by the TDCHECK stand-in.

#include <gtest/gtest.h>

#include <string>

#include "tests/tester/image_stage.h"

namespace {

using namespace image_stage;

// Takes test_images through its outcomes: with a sound image it returns and the upload stays, with
// a damaged one the run ends and the upload lies in the holding directory. For an archive the
// images unpacked from it decide, and the archive is moved as a whole. Each test switches
// teledisk_test on and sets the checker's path before the stage runs.
TEST_F(ImageStage, SoundTeleDiskImagePasses) {
    stage.run->config.teledisk_test = true;
    stage.run->config.tdcheck_path = "Z:\\TDCHECK.EXE";
    stage.tree.write_file("UP/DISK.TD0", teledisk_image(true));
    stage.set_upload("C:\\UP\\DISK.TD0", ArchiveKind::TeleDisk);
    tester::test_images(*stage.run);
    EXPECT_TRUE(stage.screen_shows("TeleDisk File (DISK.TD0) Passed Integrity Check"));
    EXPECT_TRUE(stage.tree.exists("UP/DISK.TD0"));
}

TEST_F(ImageStage, TeleDiskImageWithWrongCrcGoesToHolding) {
    stage.run->config.teledisk_test = true;
    stage.run->config.tdcheck_path = "Z:\\TDCHECK.EXE";
    stage.tree.write_file("UP/DISK.TD0", teledisk_image(false));
    stage.set_upload("C:\\UP\\DISK.TD0", ArchiveKind::TeleDisk);
    expect_run_ends();
    expect_moved_to_holding("DISK.TD0", indent + "| (DISK.TD0) has failed TDCHECK integrity\r\n" +
                                            indent +
                                            "| testing!. It has been moved to the holding\r\n" +
                                            indent + "| directory.");
}

TEST_F(ImageStage, TeleDiskImagesInAnArchive) {
    stage.run->config.gif_test = false;
    stage.run->config.teledisk_test = true;
    stage.run->config.tdcheck_path = "Z:\\TDCHECK.EXE";
    zip_upload({{"DISK.TD0", teledisk_image(true)}, {"SUB/BAD.TD0", teledisk_image(false)}});
    tester::test_images(*stage.run);
    EXPECT_TRUE(stage.tree.exists("UP/FILE.ZIP"));
    // The call above returned although SUB holds a damaged image. This one lies directly in the
    // work directory, and an extension that merely begins with TD0 is enough for it to end the
    // run.
    stage.tree.write_file("SIEVER/WORK/BAD.TD0X", teledisk_image(false));
    expect_run_ends();
    EXPECT_TRUE(stage.tree.exists("PCB/HOLD/FILE.ZIP"));
}

}  // namespace
