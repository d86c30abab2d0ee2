// Notices and the description's size field.

#include "tester/notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the bar of a continuation line in column 32.
const std::string indent(31, ' ');

// Lines are joined by CR LF, with none after the last; description_with_notice adds that one. The
// uploader's line depends on name_in_notices being other than 0, so -1 counts as yes.
TEST(Notice, ContinuationLinesAndTheUploader) {
    tester::PcbDatInfo dat;
    tester::PcbSysInfo sys;
    sys.caller_name = "John Doe";
    EXPECT_EQ(tester::make_notice({"(A.ZIP) one", "two"}, dat, sys),
              indent + "| (A.ZIP) one\r\n" + indent + "| two");
    dat.name_in_notices = -1;
    EXPECT_EQ(tester::make_notice({"one"}, dat, sys),
              indent + "| one\r\n" + indent + "| Uploaded By:John Doe");
}

// The size goes into columns 15 to 21 and never lengthens a text that ends inside them. With 18
// characters four columns are left, and "    123" puts just its four blanks there. Larger sizes
// lose their leading digits: 12345678 becomes 2345678.
TEST(Notice, SizeFieldAndNotice) {
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t size;
        std::string notice;
        std::string expected;
    };
    const std::string entry = "FILE.ZIP      1234567  01-01-94  A file\r\n";
    const Case cases[] = {
        {"listing entry", entry, 4711, "", "FILE.ZIP         4711  01-01-94  A file\r\n"},
        {"with notice", entry, 4711, indent + "| x",
         "FILE.ZIP         4711  01-01-94  A file\r\n" + indent + "| x\r\n"},
        {"eight digits keep the last seven", entry, 12345678u, "",
         "FILE.ZIP      2345678  01-01-94  A file\r\n"},
        {"zero", entry, 0, "", "FILE.ZIP            0  01-01-94  A file\r\n"},
        {"largest size", entry, 4294967295u, "", "FILE.ZIP      4967295  01-01-94  A file\r\n"},
        {"shorter than 15", "FILE.ZIP", 5, "N", "FILE.ZIPN\r\n"},
        {"exactly 15", "FILE.ZIP      X", 5, "", "FILE.ZIP       "},
        {"18 characters", "FILE.ZIP      XXXX", 123, "", "FILE.ZIP          "},
        {"empty file gets the notice only", "", 5, "N", "N\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tester::description_with_notice(c.text, c.size, c.notice), c.expected) << c.what;
    }
}

TEST(Notice, LongAndBinaryDescriptions) {
    std::string text(1 << 20, 'x');
    text[100] = '\0';
    const std::string out = tester::description_with_notice(text, 42, "N");
    // The notice "N" and its CR LF add three bytes.
    EXPECT_EQ(out.size(), text.size() + 3);
    EXPECT_EQ(out.substr(14, 7), "     42");
    // This NUL lies behind the size field and must come through unchanged.
    EXPECT_EQ(out[100], '\0');
}

}  // namespace
