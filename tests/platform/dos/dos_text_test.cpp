// The text rules every layer shares: DOS upper-casing, and trims that take tabs for blanks
// only where the caller says so.

#include "platform/dos/dos_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DosText, UpperCasingChangesAToZOnly) {
    // Code page 437 letters above 7Fh (0x84 a-umlaut, 0xA4 n-tilde) stay as they are.
    const std::string text = "az AZ 09 {}`@ \x84\xA4\xE1";
    EXPECT_EQ(dos::upper_dos(text), "AZ AZ 09 {}`@ \x84\xA4\xE1");
    EXPECT_EQ(dos::upper_dos('q'), 'Q');
    EXPECT_EQ(dos::upper_dos('\x84'), '\x84');
    EXPECT_TRUE(dos::equals_upper_dos("File.Zip", "FILE.ZIP"));
    EXPECT_FALSE(dos::equals_upper_dos("FILE.ZIP", "file.zip"));
    EXPECT_FALSE(dos::equals_upper_dos("FILE.ZI", "FILE.ZIP"));
}

TEST(DosText, TrimsTakeTabsForBlanksOnlyWhenAskedTo) {
    struct Case {
        std::string text;
        std::string both;           // trim_blanks, blanks and tabs
        std::string both_blanks;    // trim_blanks, blanks only
        std::string leading;        // trim_leading_blanks, blanks and tabs
        std::string trailing_only;  // trim_trailing_blanks, blanks only
    };
    const Case cases[] = {
        {"  C:\\PCB  ", "C:\\PCB", "C:\\PCB", "C:\\PCB  ", "  C:\\PCB"},
        {"\t C:\\PCB\t ", "C:\\PCB", "\t C:\\PCB\t", "C:\\PCB\t ", "\t C:\\PCB\t"},
        {"A  B", "A  B", "A  B", "A  B", "A  B"},
        {" \t \t", "", "\t \t", "", " \t \t"},
        {"   ", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::trim_blanks(c.text), c.both) << c.text;
        EXPECT_EQ(dos::trim_blanks(c.text, dos::blanks_only), c.both_blanks) << c.text;
        EXPECT_EQ(dos::trim_leading_blanks(c.text), c.leading) << c.text;
        EXPECT_EQ(dos::trim_trailing_blanks(c.text, dos::blanks_only), c.trailing_only) << c.text;
    }
}

}  // namespace
