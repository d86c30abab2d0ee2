#pragma once
// The image tests on a drive tree: GIF and TeleDisk files, and where a failing one leaves the
// upload, its description and the result file.

#include <gtest/gtest.h>

#include <string>

#include "tester/image_tests.h"
#include "tests/tester/gif_builder.h"
#include "tests/tester/stage_run.h"

namespace image_stage {

using tester::ArchiveKind;

inline const std::string indent(31, ' ');
// A PCBoard listing line: the name in columns 1 to 12, the size in columns 15 to 21.
inline std::string description(std::size_t size) {
    const std::string digits = std::to_string(size);
    return "FILE.ZIP      " + std::string(7 - digits.size(), ' ') + digits +
           "  01-01-94  Pictures\r\n";
}

inline std::string sound_gif() {
    return test_support::gif_bytes({});
}
inline std::string damaged_gif() {
    test_support::GifPicture picture;
    picture.after_image.clear();  // no trailer
    return test_support::gif_bytes(picture);
}

// A TeleDisk image of a normal kind without comment: the header with its CRC-16, then the
// end mark in place of the first track.
inline std::string teledisk_image(bool right_crc) {
    std::string image("TD\x00\x00\x15\x00\x02\x00\x00\x02", 10);
    image += right_crc ? std::string("\xE2\x7B", 2) : std::string("\xE2\x7C", 2);
    image += '\xFF';
    return image;
}

class ImageStage : public ::testing::Test {
protected:
    ImageStage() {
        stage.tree.write_file("PCB/UPDESC.1", description(100));
        stage.run->config.gif_test = true;
        stage.run->config.gif_minimum = "640x480x16";
        stage.run->config.gif_threshold = 307216;
    }

    // A ZIP upload whose top level, as unpacked, holds `members` (path below the work
    // directory and content).
    void zip_upload(std::initializer_list<std::pair<std::string, std::string>> members) {
        stage.tree.write_file("UP/FILE.ZIP", "PK\x03\x04 stands for the archive");
        for (const auto& [path, bytes] : members)
            stage.tree.write_file("SIEVER/WORK/" + path, bytes);
        stage.set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
    }

    // Runs test_images in a child process, which the failing test ends with exit code 0.
    void expect_run_ends() {
        stage.end_expected = true;
        EXPECT_EXIT(tester::test_images(*stage.run), testing::ExitedWithCode(0), "");
        stage.end_expected = false;
    }

    void expect_moved_to_holding(const std::string& name, const std::string& notice) {
        EXPECT_FALSE(stage.tree.exists("UP/" + name));
        EXPECT_TRUE(stage.tree.exists("PCB/HOLD/" + name));
        const std::size_t size = stage.tree.read_file("PCB/HOLD/" + name).size();
        EXPECT_EQ(stage.tree.read_file("PCB/UPDESC.1"), description(size) + notice + "\r\n");
        EXPECT_TRUE(stage.tree.exists("PCB/PCBFAIL.TXT"));
        EXPECT_FALSE(stage.tree.exists("PCB/PCBPASS.TXT"));
    }

    test_support::StageRun stage;
};

}  // namespace image_stage
