/*
 * Checks how a DOS command line is taken apart into what an EXEC call needs: a program path, an
 * argument tail in its counted form, and two default file control blocks made from the tail's
 * first words. The functions are called with literal text and share no state, so the tests need no
 * fixture and can run in any order.
 */
#include "tester/exec/command_line.h"

#include <gtest/gtest.h>

namespace {

// The line is cut right after the first upper case ".EXE", or failing that ".COM", even in
// mid-word: "Z:\ARJ.EXEX a" leaves "X a". Blanks before the tail are dropped. With neither found,
// the first three characters become the program, and a shorter line such as "AB" is taken whole.
TEST(CommandLine, SplitsAtExeThenCom) {
    struct Case {
        const char* line;
        const char* program;
        const char* tail;
    } const cases[] = {
        {"C:\\PKZIP\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP", "C:\\PKZIP\\PKUNZIP.EXE",
         "-t C:\\UP\\FILE.ZIP"},
        // The interpreter's own path ends at ".COM".
        {"C:\\COMMAND.COM /C C:\\NODE\\SVRCMT.BAT", "C:\\COMMAND.COM", "/C C:\\NODE\\SVRCMT.BAT"},
        // ".EXE" is looked for first, even inside a directory name.
        {"C:\\TOOLS.EXE\\COMMAND.COM /C X.BAT", "C:\\TOOLS.EXE", "\\COMMAND.COM /C X.BAT"},
        {"C:\\X.COM\\SCAN.EXE /NOMEM", "C:\\X.COM\\SCAN.EXE", "/NOMEM"},
        // Lower case is not recognised.
        {"C:\\a.exe\\B.COM x", "C:\\a.exe\\B.COM", "x"},
        {"c:\\pkzip\\pkunzip.exe -t x.zip", "c:\\", "pkzip\\pkunzip.exe -t x.zip"},
        {"C:\\SCAN.EXE     /NOMEM C:\\WORK", "C:\\SCAN.EXE", "/NOMEM C:\\WORK"},
        {"C:\\PKZIP.EXE", "C:\\PKZIP.EXE", ""},
        {"Z:\\ARJ.EXEX a", "Z:\\ARJ.EXE", "X a"},
        {"AB", "AB", ""},
    };
    for (const Case& c : cases) {
        const exec::SplitCommand split = exec::split_command_line(c.line);
        EXPECT_EQ(split.program_path, c.program) << c.line;
        EXPECT_EQ(split.argument_tail, c.tail) << c.line;
    }
}

// Byte 0 counts the text without its closing CR, so the CR sits at count + 1: 17 characters put it
// at index 18, and the longest tail, 127, at index 128.
TEST(CommandLine, TailHasCountByteAndCrAndIsCutTo127) {
    const exec::CommandTail empty = exec::make_command_tail("");
    EXPECT_EQ(empty.bytes[0], 0);
    EXPECT_EQ(empty.bytes[1], 0x0D);
    EXPECT_EQ(empty.text(), "");

    const exec::CommandTail short_tail = exec::make_command_tail("-t C:\\UP\\FILE.ZIP");
    EXPECT_EQ(short_tail.bytes[0], 17);
    EXPECT_EQ(short_tail.text(), "-t C:\\UP\\FILE.ZIP");
    EXPECT_EQ(short_tail.bytes[18], 0x0D);

    std::string long_tail;
    for (int i = 0; i < 200; ++i) long_tail += char('A' + i % 26);
    const exec::CommandTail cut = exec::make_command_tail(long_tail);
    EXPECT_EQ(cut.bytes[0], 127);
    EXPECT_EQ(cut.text(), long_tail.substr(0, 127));
    EXPECT_EQ(cut.bytes[128], 0x0D);
}

// Drive 0 means none was given, and A is 1. Names are upper-cased, blank-padded or cut to 8 and 3,
// and "*" fills the rest of its field with "?", so the X in "FI*X" is lost.
TEST(CommandLine, ParsesWordsIntoFcbs) {
    struct Case {
        const char* word;
        int drive;
        const char* name;
        const char* extension;
    } const cases[] = {
        {"file.zip", 0, "FILE    ", "ZIP"},
        {"-t", 0, "-T      ", "   "},
        {"B:READ.ME", 2, "READ    ", "ME "},
        // A path: the backslash ends the name at once.
        {"C:\\UP\\FILE.ZIP", 3, "        ", "   "},
        {"/C", 0, "        ", "   "},
        {"a:*.z*", 1, "????????", "Z??"},
        {"longfilename.text", 0, "LONGFILE", "TEX"},
        {"FI*X.DOC", 0, "FI??????", "DOC"},
        {"", 0, "        ", "   "},
    };
    for (const Case& c : cases) {
        const exec::Fcb fcb = exec::parse_fcb(c.word);
        EXPECT_EQ(fcb.drive, c.drive) << c.word;
        EXPECT_EQ(fcb.name_text(), c.name) << c.word;
        EXPECT_EQ(fcb.extension_text(), c.extension) << c.word;
    }
    // The raw form is the drive, 8 name bytes, 3 extension bytes and four zeros, 16 in all.
    const auto bytes = exec::parse_fcb("B:READ.ME").bytes();
    const std::array<std::uint8_t, 16> expected{2,   'R', 'E', 'A', 'D', ' ', ' ', ' ',
                                                ' ', 'M', 'E', ' ', 0,   0,   0,   0};
    EXPECT_EQ(bytes, expected);
}

// Leading and repeated blanks are skipped, a third word is ignored, and a missing second word
// gives a blank name.
TEST(CommandLine, DefaultFcbsComeFromTheFirstTwoWords) {
    const exec::DefaultFcbs fcbs = exec::parse_default_fcbs("  one.txt   b:two.c three.x");
    EXPECT_EQ(fcbs.first.name_text(), "ONE     ");
    EXPECT_EQ(fcbs.first.extension_text(), "TXT");
    EXPECT_EQ(fcbs.second.drive, 2);
    EXPECT_EQ(fcbs.second.name_text(), "TWO     ");
    EXPECT_EQ(fcbs.second.extension_text(), "C  ");

    const exec::DefaultFcbs one = exec::parse_default_fcbs("-t");
    EXPECT_EQ(one.first.name_text(), "-T      ");
    EXPECT_EQ(one.second.name_text(), "        ");
}

}  // namespace
