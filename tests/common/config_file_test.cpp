// The configuration file on a drive: the tester's count and reader, the editor's reader and
// writer.

#include "common/config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;

// Each line carries its own one-based number, so a test can tell which line ended up where; a
// count of 0 gives an empty text.
std::string lines_of(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\r\n";
    return text;
}

TEST(ConfigFile, CountsLinesOnTheDrive) {
    TempDrive tree;
    struct Case {
        const char* name;
        std::string content;
        int expected;
    };
    std::string no_end = lines_of(36);
    // Drops the last CR LF, leaving L36 unended; it must still count, hence 36 in the table.
    no_end.resize(no_end.size() - 2);
    // L37.CFG shows that a blank line counts like any other. In BIG.CFG the 10000 x's have no line
    // end of their own and run into L1, so the total stays 36 instead of 37.
    const Case cases[] = {
        {"L35.CFG", lines_of(35), 35},
        {"L36.CFG", lines_of(36), 36},
        {"L37.CFG", lines_of(36) + "\r\n", 37},
        {"NOEND.CFG", no_end, 36},
        {"EMPTY.CFG", "", 0},
        // Larger than one read block, with the line ends in the last block.
        {"BIG.CFG", std::string(10000, 'x') + lines_of(36), 36},
    };
    for (const Case& c : cases) {
        tree.write_file(c.name, c.content);
        EXPECT_EQ(cfg::count_config_lines(tree.files(), std::string("C:\\") + c.name), c.expected)
            << c.name;
    }
    // A missing file and a folder both give -1, which keeps them apart from an empty file's 0.
    EXPECT_EQ(cfg::count_config_lines(tree.files(), "C:\\MISSING.CFG"), -1);
    tree.make_folder("DIR.CFG");
    EXPECT_EQ(cfg::count_config_lines(tree.files(), "C:\\DIR.CFG"), -1);
}

TEST(ConfigFile, LoadsTheSettings) {
    TempDrive tree;
    std::string text;
    for (int i = 1; i <= 36; ++i) {
        // Lines not replaced below keep their L-number, so a setting read from the wrong line
        // shows up in the expectations.
        std::string value = "L" + std::to_string(i);
        if (i == 6) value = "Y";
        if (i == 24) value = "&H2F8";
        if (i == 28) value = "LZH";
        if (i == 29) value = "Y";
        if (i == 35) value = "640x480x256";
        if (i == 36) value = "M";
        text += value + (i < 36 ? "\r\n" : "");  // the last line without its CR LF
    }
    // Written in lower case and opened in upper case, so the test also relies on the drive
    // matching names without regard to case.
    tree.write_file("svr.cfg", text);
    ASSERT_EQ(cfg::count_config_lines(tree.files(), "C:\\SVR.CFG"), 36);
    const cfg::TesterConfig config = cfg::load_tester_config(tree.files(), "C:\\SVR.CFG");
    EXPECT_EQ(config.node_dir, "L1");
    EXPECT_TRUE(config.accept_zip);
    // &H2F8 is hexadecimal: 2 * 256 + 15 * 16 + 8 = 760.
    EXPECT_EQ(config.uart_base, 760);
    EXPECT_EQ(config.convert_to, cfg::ArchiveKind::Lzh);
    EXPECT_TRUE(config.convert_others);
    // The expected number equals 640 * 480 + 256 = 307200 + 256 for the text 640x480x256.
    EXPECT_EQ(config.gif_threshold, 307456);
    EXPECT_EQ(config.driver_kind, cfg::DriverKind::Fossil);
    EXPECT_EQ(config.driver_letter, "M");
}

TEST(ConfigFile, EditorReaderOnAMissingFile) {
    TempDrive tree;
    cfg::ConfigLines lines;
    // A stale value, so that the loop below proves the reader clears the caller's lines even when
    // the open fails.
    lines[0] = "old";
    EXPECT_EQ(cfg::read_config_lines(tree.files(), "C:\\NONE.CFG", lines),
              dos::Error::FileNotFound);
    for (const std::string& line : lines) EXPECT_EQ(line, "");
}

TEST(ConfigFile, WriterReplacesTheFileAndKeepsReservedLines) {
    TempDrive tree;
    tree.write_file("SIEVER.CFG", lines_of(40));  // an older, longer file is replaced whole
    cfg::ConfigLines lines;
    ASSERT_EQ(cfg::read_config_lines(tree.files(), "C:\\SIEVER.CFG", lines), dos::Error::None);
    lines[0] = "C:\\PCB";
    ASSERT_EQ(cfg::write_config_lines(tree.files(), "C:\\SIEVER.CFG", lines), dos::Error::None);

    const std::string written = tree.read_file("SIEVER.CFG");
    EXPECT_EQ(cfg::count_config_lines(tree.files(), "C:\\SIEVER.CFG"), 36);
    const cfg::ConfigLines back = cfg::split_config_lines(written);
    EXPECT_EQ(back[0], "C:\\PCB");
    EXPECT_EQ(back[2], "L3");
    EXPECT_EQ(back[10], " ");
    EXPECT_EQ(back[12], " ");
    EXPECT_EQ(back[22], "L23");
    EXPECT_EQ(back[31], "L32");
    EXPECT_EQ(back[32], "L33");
    EXPECT_EQ(written.substr(written.size() - 5), "L36\r\n");
}

TEST(ConfigFile, WriterReportsARefusedFile) {
    TempDrive tree;
    cfg::ConfigLines lines;
    // The two refusals carry different errors: WriteProtected for drive D:, AccessDenied for a
    // read-only file on C:.
    EXPECT_EQ(cfg::write_config_lines(tree.files(), "D:\\SIEVER.CFG", lines),
              dos::Error::WriteProtected);
    tree.write_file("RO.CFG", "x");
    ASSERT_EQ(tree.files().set_attributes("C:\\RO.CFG", dos::attr::ReadOnly), dos::Error::None);
    EXPECT_EQ(cfg::write_config_lines(tree.files(), "C:\\RO.CFG", lines), dos::Error::AccessDenied);
    // The refused write must leave the old content whole, not truncated.
    EXPECT_EQ(tree.read_file("RO.CFG"), "x");
}

TEST(ConfigFile, BadInputOnTheDrive) {
    TempDrive tree;
    const std::string big(1 << 20, 'Q');
    tree.write_file("BIG.CFG", big + "\r\n" + std::string("\0\r\n", 3) + lines_of(34));
    EXPECT_EQ(cfg::count_config_lines(tree.files(), "C:\\BIG.CFG"), 36);
    const cfg::TesterConfig config = cfg::load_tester_config(tree.files(), "C:\\BIG.CFG");
    EXPECT_EQ(config.node_dir, big);
    EXPECT_EQ(config.work_dir, std::string(1, '\0'));
    EXPECT_EQ(config.driver_letter, "L34");

    std::string junk;
    // 7919 % 256 is 239, an odd number, so every 256 steps run through all byte values, CR, LF and
    // NUL among them. The junk is the same on each run.
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 256);
    tree.write_file("JUNK.CFG", junk);
    const int count = cfg::count_config_lines(tree.files(), "C:\\JUNK.CFG");
    // No exact count is demanded of the junk, just that counting and reading both succeed.
    EXPECT_GT(count, 0);
    cfg::ConfigLines lines;
    EXPECT_EQ(cfg::read_config_lines(tree.files(), "C:\\JUNK.CFG", lines), dos::Error::None);
}

}  // namespace
