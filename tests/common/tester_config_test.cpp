// The configuration file format: line count, line splitting, the number rule, the derived
// values, and the editor's writer.

#include "common/tester_config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/config_number.h"

namespace {

using cfg::ArchiveKind;
using cfg::DriverKind;

// The line end is a parameter so that a text with LF alone can be built as well.
std::string lines_of(int count, const std::string& end = "\r\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + end;
    return text;
}

// A full file whose line n holds `values[n]` where given, else "L<n>".
cfg::ConfigLines numbered_lines() {
    cfg::ConfigLines lines;
    for (int i = 0; i < cfg::config_line_count; ++i) lines[i] = "L" + std::to_string(i + 1);
    return lines;
}

TEST(ConfigLineCount, CountsLinesAsTheTesterChecksThem) {
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    };
    std::string no_end = lines_of(36);
    no_end.resize(no_end.size() - 2);
    std::string empty_lines;
    for (int i = 0; i < 36; ++i) empty_lines += "\r\n";
    // A CR ends a line, and what follows the last CR counts as one more line unless it is nothing
    // but LFs. So "abc" gives 1 and 36 full lines with "\n\n\n" behind them stay 36, while
    // "\n\n\n" alone, with no CR before it, gives 1.
    const Case cases[] = {
        {"35 lines", lines_of(35), 35},
        {"36 lines", lines_of(36), 36},
        {"36 lines and one empty line more", lines_of(36) + "\r\n", 37},
        {"36th line without CR LF", no_end, 36},
        {"36th line ended by CR alone", lines_of(35) + "L36\r", 36},
        {"LFs after the last CR are stepped over", lines_of(36) + "\n\n\n", 36},
        {"LF line ends are not line ends", lines_of(36, "\n"), 1},
        {"only LFs", "\n\n\n", 1},
        {"empty file", "", 0},
        {"one line without an end", "abc", 1},
        {"36 empty lines", empty_lines, 36},
        {"a lone CR", "\r", 1},
        {"NUL bytes inside lines", std::string("a\0b\r\n", 5) + lines_of(35), 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg::count_config_lines_in(c.bytes), c.expected) << c.what;
    }
}

TEST(ConfigLineCount, BlocksGiveTheSameCountAsOneText) {
    const std::string texts[] = {lines_of(36), lines_of(36) + "\n\n", lines_of(35) + "L36",
                                 lines_of(36) + "\r\n"};
    for (const std::string& text : texts) {
        // Blocks of one byte part each CR from its LF, and the other sizes move the cuts to other
        // places. The counter must therefore carry what it saw at the end of one block into the
        // next.
        for (std::size_t block = 1; block <= 5; ++block) {
            // The counter adds up over its feeds, so each block size needs a new one.
            cfg::ConfigLineCounter counter;
            for (std::size_t at = 0; at < text.size(); at += block) {
                counter.feed(std::string_view(text).substr(at, block));
            }
            EXPECT_EQ(counter.count(), cfg::count_config_lines_in(text)) << block;
        }
    }
}

TEST(ConfigLineSplit, LinesRunToTheirCrAndSkipOneLf) {
    // The sixth line is the LF left over after "fi\nve" and its CR LF. The splitter keeps it as
    // text, whereas the line counter steps over LFs behind the last CR and would give 5 for this
    // input.
    const cfg::ConfigLines lines = cfg::split_config_lines("one\r\ntwo\rthree\r\n\r\nfi\nve\r\n\n");
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "fi\nve");  // an LF inside a line is text
    EXPECT_EQ(lines[5], "\n");      // only one LF after a CR is skipped
    for (int i = 6; i < cfg::config_line_count; ++i) EXPECT_EQ(lines[i], "") << i;
}

TEST(ConfigLineSplit, LastLineWithoutCrLfAndTextsKeptAsRead) {
    std::string text = lines_of(35) + "  F  ";
    // The two characters of "L1" give way to a NUL, a blank and an x. Neither the NUL nor the
    // blanks around "F" may be trimmed or end the line early.
    text.replace(0, 2, std::string("\0 x", 3));  // line 1 starts with a NUL byte
    const cfg::ConfigLines lines = cfg::split_config_lines(text);
    EXPECT_EQ(lines[0], std::string("\0 x", 3));
    EXPECT_EQ(lines[34], "L35");
    EXPECT_EQ(lines[35], "  F  ");
}

TEST(ConfigLineSplit, LinesAfterThe36thAreNotRead) {
    const cfg::ConfigLines lines = cfg::split_config_lines(lines_of(40));
    EXPECT_EQ(lines[35], "L36");
}

TEST(ConfigNumber, ReadsDecimalAndHexadecimalWithinSixteenBits) {
    struct Case {
        // A std::string, because the last case has a NUL inside. Its literal is written in two
        // pieces since "\0" directly followed by 2 would be read as one octal escape.
        std::string text;
        std::int16_t expected;
    };
    // The rule is: skip blanks, take at most one sign, then read digits up to the first other
    // character. Results wrap to 16 signed bits, so 70000 becomes 70000 - 65536 = 4464 and 65535
    // becomes -1. An & as the first non-blank switches to hexadecimal after skipping one more
    // character; a sign before the & or after the H leaves no digits and gives 0.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"30", 30},
        {"   30", 30},
        {"+7", 7},
        {"-3", -3},
        {"  -12abc", -12},
        {"12 34", 12},
        {"- 5", 0},
        {"--5", 0},
        {"+-5", 0},
        {"abc", 0},
        {"\t5", 0},  // only blanks are skipped
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        {"65536", 0},
        {"70000", 4464},
        {"-32768", -32768},
        {"-65537", -1},
        {"&H2F8", 760},
        {"&H3F8", 1016},
        {"&h3f8", 1016},
        {"2F8", 2},
        {"  &H10", 16},
        {"&X10", 16},  // the character after & is skipped whatever it is
        {"&H", 0},
        {"&", 0},
        {"&HFFFF", -1},
        {"&H8000", -32768},
        {"&H12345", 0x2345},
        {"&H1G2", 1},  // hex digits stop at the first non-hex character
        {"&H-5", 0},
        {"-&H10", 0},
        {std::string("4\0"
                     "2",
                     3),
         4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg::read_config_number(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(ConfigNumber, MillionDigitsKeepTheLowSixteenBits) {
    // 10^k mod 2^16 is 0 for k >= 16, so "1" followed by zeros reads as 0 ...
    EXPECT_EQ(cfg::read_config_number("1" + std::string(1000000, '0')), 0);
    // ... and a million nines, 10^n - 1, as -1.
    EXPECT_EQ(cfg::read_config_number(std::string(1000000, '9')), -1);
    // Each hexadecimal digit moves the value up by four bits, so only the last four count: FFFF,
    // which is -1.
    EXPECT_EQ(cfg::read_config_number("&H" + std::string(1000000, 'F')), -1);
}

TEST(ConfigDerived, GifThreshold) {
    struct Case {
        std::string text;
        std::int32_t expected;
    };
    // The threshold is width * height + colours, and a missing or unreadable part is 0, as in
    // "x480x2": 0 * 480 + 2 = 2. With a single X the colours come from the start of the whole
    // text, so "640x480" gives 307200 + 640 = 307840. The parts are 16-bit values, so the largest
    // product is 32768 * 32768 = 1073741824 and the sum fits in 32 bits.
    const Case cases[] = {
        {"640x480x256", 307456},
        {"640X480X256", 307456},
        {"640x480x16", 307216},
        {"640x480", 307840},  // colours read from the whole text
        {"1000", 1000},       // width 0, height and colours both 1000
        {"", 0},
        {"x", 0},
        {"xx", 0},
        {"x480x2", 2},
        {"640xx2", 2},
        {"-1x5x0", -5},
        {"32767x32767x32767", 32767 * 32767 + 32767},
        {"-32768x-32768x0", 1073741824},
        {"abc", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg::read_gif_threshold(c.text), c.expected) << c.text;
    }
}

TEST(ConfigDerived, ConversionTargetAndConvertOthers) {
    struct Case {
        std::string line28;
        ArchiveKind expected;
        bool convert_others;
    };
    // The name must match exactly: lower case or a blank at either end gives no target.
    const Case cases[] = {
        {"ZIP", ArchiveKind::Zip, true},   {"ARJ", ArchiveKind::Arj, true},
        {"LZH", ArchiveKind::Lzh, true},   {"zip", ArchiveKind::None, false},
        {"LHA", ArchiveKind::None, false}, {"ZIP ", ArchiveKind::None, false},
        {"", ArchiveKind::None, false},    {" ZIP", ArchiveKind::None, false},
    };
    for (const Case& c : cases) {
        cfg::ConfigLines lines = numbered_lines();
        lines[27] = c.line28;
        lines[28] = "Y";
        const cfg::TesterConfig config = cfg::interpret_config_lines(lines);
        EXPECT_EQ(config.convert_to, c.expected) << c.line28;
        EXPECT_EQ(config.convert_others, c.convert_others) << c.line28;
        // The text is kept as read even when it names no target.
        EXPECT_EQ(config.convert_format, c.line28);
    }
}

TEST(ConfigDerived, DriverKind) {
    struct Case {
        std::string line36;
        DriverKind expected;
    };
    // The whole line must be a single upper-case F or M. Anything else falls back to Uart,
    // including an empty line, "FF" and "F " with its blank.
    const Case cases[] = {
        {"F", DriverKind::Fossil}, {"M", DriverKind::Fossil}, {"f", DriverKind::Uart},
        {"m", DriverKind::Uart},   {"A", DriverKind::Uart},   {"", DriverKind::Uart},
        {"FF", DriverKind::Uart},  {"F ", DriverKind::Uart},
    };
    for (const Case& c : cases) {
        cfg::ConfigLines lines = numbered_lines();
        lines[35] = c.line36;
        EXPECT_EQ(cfg::interpret_config_lines(lines).driver_kind, c.expected) << c.line36;
    }
}

TEST(ConfigDerived, FlagsAreOnOnlyForAnUpperCaseY) {
    const std::string values[] = {"Y", "YES", "Yx", "y", "N", "", " Y", "yes"};
    for (const std::string& value : values) {
        // The first character alone decides, so "YES" and "Yx" are on and " Y" is off. Index 0 of
        // an empty std::string is a NUL by the language's rules, so the empty case is well defined
        // and expects off.
        EXPECT_EQ(cfg::read_config_flag(value), value[0] == 'Y') << value;
    }
}

TEST(ConfigInterpret, EveryFieldReadsItsOwnLine) {
    cfg::ConfigLines lines = numbered_lines();
    const int flag_lines[] = {6, 8, 10, 12, 15, 18, 20, 27, 29, 34};
    for (const int n : flag_lines) lines[n - 1] = "N";
    lines[19 - 1] = "19";
    lines[24 - 1] = "&H2F8";
    lines[25 - 1] = "25";
    lines[26 - 1] = "-26";
    lines[35 - 1] = "640x480x256";

    // Each flag alone switched on must land in its own field.
    struct FlagCase {
        int line;
        // A pointer to member lets the table pair a line number with the field it must reach.
        bool cfg::TesterConfig::*field;
    };
    const FlagCase flags[] = {
        {6, &cfg::TesterConfig::accept_zip},       {8, &cfg::TesterConfig::accept_lha},
        {10, &cfg::TesterConfig::accept_arj},      {12, &cfg::TesterConfig::accept_gif},
        {15, &cfg::TesterConfig::accept_teledisk}, {18, &cfg::TesterConfig::swap},
        {20, &cfg::TesterConfig::accept_others},   {27, &cfg::TesterConfig::create_file_id},
        {34, &cfg::TesterConfig::add_summary},
    };
    for (const FlagCase& f : flags) {
        cfg::ConfigLines one = lines;
        one[f.line - 1] = "Y";
        const cfg::TesterConfig config = cfg::interpret_config_lines(one);
        // All nine fields are checked for each line switched on. This catches two swapped lines as
        // well as one line that sets a second field.
        for (const FlagCase& g : flags) {
            EXPECT_EQ(config.*g.field, g.line == f.line) << "Y on line " << f.line;
        }
    }

    const cfg::TesterConfig config = cfg::interpret_config_lines(lines);
    EXPECT_EQ(config.node_dir, "L1");
    EXPECT_EQ(config.work_dir, "L2");
    EXPECT_EQ(config.virus_dir, "L4");
    EXPECT_EQ(config.zip_dir, "L5");
    EXPECT_EQ(config.lha_dir, "L7");
    EXPECT_EQ(config.arj_dir, "L9");
    EXPECT_EQ(config.tdcheck_path, "L14");
    EXPECT_EQ(config.scanner_path, "L16");
    EXPECT_EQ(config.scanner_params, "L17");
    EXPECT_EQ(config.max_age_days, 19);
    EXPECT_EQ(config.ad_file, "L21");
    EXPECT_EQ(config.deny_list_path, "L22");
    EXPECT_EQ(config.uart_base, 760);
    EXPECT_EQ(config.uart_irq, 25);
    // The negative value comes through unchanged: interpretation applies no range check to it.
    EXPECT_EQ(config.max_old_percent, -26);
    EXPECT_EQ(config.convert_format, "L28");
    EXPECT_EQ(config.comment_file, "L30");
    EXPECT_EQ(config.footer_file, "L31");
    EXPECT_EQ(config.gif_minimum, "640x480x256");
    EXPECT_EQ(config.gif_threshold, 307456);
    EXPECT_EQ(config.driver_letter, "L36");
    EXPECT_TRUE(config.teledisk_test);
    EXPECT_FALSE(config.gif_test);
}

TEST(ConfigInterpret, TestSwitchesFollowTheirLines) {
    cfg::ConfigLines lines;  // all empty
    cfg::TesterConfig config = cfg::interpret_config_lines(lines);
    EXPECT_FALSE(config.teledisk_test);
    EXPECT_FALSE(config.gif_test);
    EXPECT_EQ(config.gif_threshold, 0);
    lines[13] = "C:\\TD\\TDCHECK.EXE";
    lines[11] = "Y";
    config = cfg::interpret_config_lines(lines);
    EXPECT_TRUE(config.teledisk_test);
    EXPECT_TRUE(config.gif_test);
    EXPECT_EQ(config.tdcheck_path, "C:\\TD\\TDCHECK.EXE");
}

TEST(ConfigWriter, WritesEveryLineAsItStandsButLines11And13) {
    cfg::ConfigLines lines = numbered_lines();
    lines[2] = "reserved three ";  // reserved lines 3, 23, 32, 33 pass through
    lines[22] = "";
    lines[31] = "  x  ";
    // The explicit length keeps the NUL, and \xff checks that bytes above 127 pass through as
    // well.
    lines[32] = std::string("\0\xff", 2);
    lines[10] = "eleven";
    lines[12] = "";
    const std::string text = cfg::format_config_lines(lines);
    EXPECT_EQ(cfg::count_config_lines_in(text), 36);
    EXPECT_EQ(text.substr(text.size() - 5), "L36\r\n");

    const cfg::ConfigLines back = cfg::split_config_lines(text);
    for (int i = 0; i < cfg::config_line_count; ++i) {
        const bool reset = i == 10 || i == 12;
        EXPECT_EQ(back[i], reset ? std::string(" ") : lines[i]) << "line " << i + 1;
    }
}

TEST(ConfigWriter, AllEmptyLinesStillMakeA36LineFile) {
    const std::string text = cfg::format_config_lines(cfg::ConfigLines{});
    std::string expected;
    // Empty lines must still be written with their CR LF, or the file would count fewer than 36
    // lines. The result is 34 * 2 + 2 * 3 = 74 bytes.
    for (int i = 1; i <= 36; ++i) expected += (i == 11 || i == 13) ? " \r\n" : "\r\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(cfg::count_config_lines_in(text), 36);
}

TEST(ConfigBadInput, BinaryJunkNeverBreaksTheReader) {
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::string junk(random() % 600, '\0');
        for (char& c : junk) c = static_cast<char>(random() % 256);
        const int count = cfg::count_config_lines_in(junk);
        // Text of any kind has at least one line; 0 is possible for an empty one alone.
        EXPECT_GE(count, junk.empty() ? 0 : 1);
        const cfg::ConfigLines lines = cfg::split_config_lines(junk);
        std::size_t total = 0;
        for (const std::string& line : lines) total += line.size();
        EXPECT_LE(total, junk.size());
        const cfg::TesterConfig config = cfg::interpret_config_lines(lines);
        EXPECT_EQ(config.node_dir, lines[0]);
    }
}

TEST(ConfigBadInput, MegabyteLine) {
    const std::string big(1 << 20, '7');
    const std::string text = big + "\r\n" + lines_of(35);
    EXPECT_EQ(cfg::count_config_lines_in(text), 36);
    cfg::ConfigLines lines = cfg::split_config_lines(text);
    EXPECT_EQ(lines[0].size(), big.size());
    EXPECT_EQ(lines[1], "L1");
    lines[34] = big;  // GIF minimum of a megabyte of digits
    const cfg::TesterConfig config = cfg::interpret_config_lines(lines);
    EXPECT_EQ(config.node_dir.size(), big.size());
    // 777...7 (no X): width 0, height = colours = the 16-bit value of the digits.
    EXPECT_EQ(config.gif_threshold, cfg::read_config_number(big));
}

}  // namespace
