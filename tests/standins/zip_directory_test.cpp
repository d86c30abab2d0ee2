// The central directory reader against unzip's own listing: where it reads names at all, they
// must be the ones unzip would unpack, or a repeated name could slip past the check.

#include "standins/shared/zip_directory.h"

#include <gtest/gtest.h>

#include "standins/shared/members.h"
#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

using ZipDirectory = StandinTest;

TEST_F(ZipDirectory, ReadsTheNamesUnzipListsOrLeavesThemToUnzip) {
    write_file(c("SRC/README.TXT"), "readme\r\n");
    write_file(c("SRC/SUB/DEEP.TXT"), "deep\r\n");
    write_file(c("SRC/blank name.txt"), "x");
    ASSERT_EQ(host_tool("zip", {"-q", "-r", c("PLAIN.ZIP").string(), "."}, c("SRC")).code, 0);
    ASSERT_EQ(host_tool("zip", {"-q", "-r", "-fz", c("ZIP64.ZIP").string(), "."}, c("SRC")).code,
              0);
    const std::string plain = read_file(c("PLAIN.ZIP"));
    const std::string twice = crafted_zip({{"EVIL.COM", "bad"}, {"EVIL.COM", "good"}});
    // A comment that is an end record of its own, empty, reaching to the end as well.
    std::string fake_end = plain;
    fake_end[fake_end.size() - 2] = 22;
    fake_end += std::string("PK\x05\x06", 4) + std::string(18, '\0');

    struct Case {
        const char* what;
        std::string bytes;  // empty: the file made above
        const char* file;
        bool read;  // the reader must read it (not leave it to unzip)
    };
    const Case cases[] = {
        {"made by zip", "", "PLAIN.ZIP", true},
        {"a name twice", twice, "TWICE.ZIP", true},
        {"bytes in front, as a self-extracting one", std::string(3000, 'M') + plain, "SFX.ZIP",
         true},
        {"ZIP64", "", "ZIP64.ZIP", false},
        {"bytes after the end record", plain + "trailing", "TAIL.ZIP", false},
        {"cut short", plain.substr(0, plain.size() - 30), "CUT.ZIP", false},
        {"a comment that is an end record", fake_end, "COMMENT.ZIP", false},
        {"no archive", "just text", "TEXT.ZIP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty()) write_file(this->c(c.file), c.bytes);
        const std::optional<std::vector<std::string>> names =
            standin::read_zip_names(this->c(c.file));
        EXPECT_EQ(names.has_value(), c.read);
        if (!names) continue;
        // Its listing alone, without its warnings (bytes in front) on standard error.
        const Ran listed = host_tool(
            "bash", {"-c", "unzip -Z1 \"$0\" 2>/dev/null", this->c(c.file).string()}, this->c(""));
        std::vector<std::string> unzip_names;
        for (const standin::Member& member : standin::parse_zip_names(listed.output)) {
            unzip_names.push_back(member.name);
        }
        EXPECT_EQ(*names, unzip_names);
    }
}

}  // namespace
}  // namespace standin_test
