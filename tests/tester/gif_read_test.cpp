// read_gif: the structure walk and the resolution test of one GIF, over the DOS files.

#include <gtest/gtest.h>

#include <string>

#include "common/tester_config.h"
#include "tester/gif_test.h"
#include "tester/upload_job.h"
#include "tests/support/temp_drive.h"
#include "tests/tester/gif_builder.h"

namespace {

using test_support::GifPicture;
using tester::GifOutcome;

// The job lives as long as the test, so each read in a loop overwrites the resolution text left by
// the one before.
class ReadGif : public ::testing::Test {
protected:
    // Writes the bytes to the same PIC.GIF each time and turns the minimum text into a threshold
    // before the call. The resolution comes back through job, not through the return value.
    GifOutcome read(const std::string& bytes, const std::string& minimum = "") {
        tree.write_file("PIC.GIF", bytes);
        return tester::read_gif(tree.files(), "C:\\PIC.GIF", cfg::read_gif_threshold(minimum), job);
    }

    test_support::TempDrive tree;
    tester::UploadJob job;
};

// A picture scores width x height + colours, where colours is 2 to the power colour_bits + 1, and
// passes if the score is not below the threshold. So 640x480x2 gives 307202 and misses 307216.
// Against "640x480", which means 307840, 256 colours give only 307456, while 642x480x2 gives
// 308162. For "1000", 10x99x2 gives 992 and 10x100x2 gives 1002. A width of 32768 reads as -32768
// in signed 16 bits, which makes the score negative.
TEST_F(ReadGif, ResolutionAgainstTheMinimum) {
    struct Case {
        std::string minimum;
        int width, height, colour_bits;
        GifOutcome outcome;
        std::string resolution;
    } const cases[] = {
        // 640 x 480 + 16 = 307216, the threshold itself: equal passes.
        {"640x480x16", 640, 480, 3, GifOutcome::Pass, "640x480x16"},
        {"640x480x16", 640, 480, 0, GifOutcome::TooSmall, "640x480x2"},
        {"640X480X16", 800, 600, 0, GifOutcome::Pass, "800x600x2"},
        // One X: the colour term is read from the start of the text, 640 x 480 + 640.
        {"640x480", 640, 480, 7, GifOutcome::TooSmall, "640x480x256"},
        {"640x480", 642, 480, 0, GifOutcome::Pass, "642x480x2"},
        // No X: the threshold is the number itself.
        {"1000", 10, 99, 0, GifOutcome::TooSmall, "10x99x2"},
        {"1000", 10, 100, 0, GifOutcome::Pass, "10x100x2"},
        // An empty minimum passes all but the sizes that read as negative.
        {"", 1, 1, 0, GifOutcome::Pass, "1x1x2"},
        {"", 32767, 32767, 7, GifOutcome::Pass, "32767x32767x256"},
        {"", 32768, 480, 0, GifOutcome::TooSmall, "-32768x480x2"},
    };
    for (const Case& c : cases) {
        GifPicture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.colour_bits = c.colour_bits;
        EXPECT_EQ(read(gif_bytes(picture), c.minimum), c.outcome)
            << c.minimum << " " << c.resolution;
        // The text is filled in for pictures that are too small as well.
        EXPECT_EQ(job.gif_resolution, c.resolution);
    }
}

TEST_F(ReadGif, Structure) {
    struct Case {
        const char* what;
        std::string bytes;
        GifOutcome outcome;
    };
    // Applies one change to a default picture, so each row built this way differs from the plain
    // file only in what its label says.
    const auto picture = [](auto change) {
        GifPicture p;
        change(p);
        return test_support::gif_bytes(p);
    };
    // Its layout fixes the cuts below: a 13-byte header, a 48-byte colour table, and at the end
    // 604 bytes of sub-blocks plus the trailer. Cutting 300 bytes therefore ends inside the image
    // data, 20 bytes end 7 bytes into the table, and 9 bytes end within the header.
    const std::string sound = picture([](GifPicture&) {});
    const Case cases[] = {
        {"plain GIF89a", sound, GifOutcome::Pass},
        {"GIF87a without a global table", picture([](GifPicture& p) {
             p.signature = "GIF87a";
             p.global_table = false;
         }),
         GifOutcome::Pass},
        {"graphic control and comment extensions", picture([](GifPicture& p) {
             p.blocks_before_image = test_support::graphic_control_extension() +
                                     test_support::comment_extension(std::string(600, 'c'));
         }),
         GifOutcome::Pass},
        {"local colour table", picture([](GifPicture& p) { p.local_table = true; }),
         GifOutcome::Pass},
        {"two images", picture([](GifPicture& p) {
             // The second image has position and size 0 and no local table. The zero bytes are
             // added by count or as single characters, because a string literal would end at the
             // first of them.
             p.after_image = std::string(",") + std::string(8, '\0') + '\0' + '\x08' +
                             test_support::sub_blocks("abc") + ";";
         }),
         GifOutcome::Pass},
        {"a G after the image", picture([](GifPicture& p) { p.after_image = "GIF89a"; }),
         GifOutcome::Pass},
        {"bit 3 of the flags", picture([](GifPicture& p) { p.extra_flags = 0x08; }),
         GifOutcome::Damaged},
        {"byte 12 not 0", picture([](GifPicture& p) { p.aspect = 49; }), GifOutcome::Damaged},
        {"no trailer", picture([](GifPicture& p) { p.after_image.clear(); }), GifOutcome::Damaged},
        {"unknown block", picture([](GifPicture& p) { p.after_image = "\x01;"; }),
         GifOutcome::Damaged},
        {"truncated in the image data", sound.substr(0, sound.size() - 300), GifOutcome::Damaged},
        {"truncated in the colour table", sound.substr(0, 20), GifOutcome::Damaged},
        {"shorter than its header", sound.substr(0, 9), GifOutcome::Damaged},
        {"no GIF8 signature", "GIF7" + sound.substr(4), GifOutcome::Damaged},
        {"empty file", "", GifOutcome::Damaged},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.outcome) << c.what;
}

// The picture breaks both rules: 10 x 480 + 16 = 4816 is below 307216, and bit 3 of the flags
// alone would mean damage. TooSmall shows which test comes first.
TEST_F(ReadGif, ResolutionIsJudgedBeforeTheStructure) {
    GifPicture picture;
    picture.extra_flags = 0x08;
    picture.width = 10;
    EXPECT_EQ(read(gif_bytes(picture), "640x480x16"), GifOutcome::TooSmall);
    EXPECT_EQ(job.gif_resolution, "10x480x16");
}

TEST_F(ReadGif, MissingFileIsDamageAndLeavesTheResolution) {
    // A value set beforehand tells an untouched field from one that was cleared or rewritten.
    job.gif_resolution = "1x1x2";
    EXPECT_EQ(tester::read_gif(tree.files(), "C:\\NONE.GIF", 0, job), GifOutcome::Damaged);
    EXPECT_EQ(job.gif_resolution, "1x1x2");
}

}  // namespace
