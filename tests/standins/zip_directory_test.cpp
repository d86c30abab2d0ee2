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

// Every byte before the central directory belongs to a named entry or to a program in front,
// and no local header stands anywhere else: an entry the central directory does not name is
// tested and unpacked by nobody (unzip reads the central directory only), while a reader of the
// local headers in order unpacks it.
TEST_F(ZipDirectory, ALocalEntryTheCentralDirectoryDoesNotNameFailsTestAndUnpacking) {
    write_file(c("SRC/README.TXT"), "readme\r\n");
    write_file(c("SRC/SUB/DEEP.TXT"), std::string(5000, 'd'));
    const auto zip = [&](const std::string& archive, const std::vector<std::string>& switches,
                         const std::string& input = "") {
        std::vector<std::string> words = switches;
        words.push_back(c(archive).string());
        words.push_back(input.empty() ? "." : input);
        ASSERT_EQ(host_tool("zip", words, c("SRC")).code, 0) << archive;
    };
    zip("PLAIN.ZIP", {"-q", "-r"});
    zip("ZIP64.ZIP", {"-q", "-r", "-fz"});
    // A program in front whose offsets zip -A corrects, as a self-extractor is made.
    write_file(c("SFX.ZIP"), "MZ" + std::string(3000, 'x') + read_file(c("PLAIN.ZIP")));
    ASSERT_EQ(host_tool("zip", {"-q", "-A", c("SFX.ZIP").string()}, c("")).code, 0);
    // Written to a pipe, zip puts a data descriptor behind each member.
    ASSERT_EQ(
        host_tool("bash", {"-c", "zip -q -r - . | cat > \"$0\"", c("PIPED.ZIP").string()}, c("SRC"))
            .code,
        0);

    const CraftedMember readme{"README.TXT", "readme\r\n"};
    const CraftedMember other{"OTHER.TXT", "other\r\n"};
    const CraftedMember hidden{"EICAR.COM", "hidden content"};
    const std::string program = "MZ" + std::string(500, 'p');
    ZipLayout in_program;
    in_program.front = program + zip_local_entry(hidden) + program;
    ZipLayout in_comment;
    in_comment.comment = "Visit our board! " + zip_local_entry(hidden);
    std::string renamed = crafted_zip({readme});
    renamed.replace(renamed.find("README.TXT"), 10, "EVILEX.COM");  // the local header's name
    // OTHER.TXT's entry lies inside the data of COVER.TXT.
    const CraftedMember inner = other;
    const CraftedMember cover{"COVER.TXT", zip_local_entry(inner)};
    std::string overlapping = zip_local_entry(cover);
    std::string directory;
    for (const auto& [member, offset] :
         {std::pair{cover, 0u}, std::pair{inner, std::uint32_t(30 + cover.name.size())}}) {
        put_le(directory, 0x02014b50, 4);
        put_le(directory, (3 << 8) | 20, 2);
        directory += zip_common_fields(member);
        put_le(directory, 0, 6);  // comment length, disk, internal attributes
        put_le(directory, std::uint64_t(0100644) << 16, 4);
        put_le(directory, offset, 4);
        directory += member.name;
    }
    const std::uint32_t directory_at = std::uint32_t(overlapping.size());
    overlapping += directory;
    put_le(overlapping, 0x06054b50, 4);
    put_le(overlapping, 0, 4);
    put_le(overlapping, 2, 2);
    put_le(overlapping, 2, 2);
    put_le(overlapping, directory.size(), 4);
    put_le(overlapping, directory_at, 4);
    put_le(overlapping, 0, 2);

    // A layout with the local entry `hidden` unnamed before the member `at`.
    const auto hidden_before = [&hidden](std::size_t at) {
        standin_test::ZipLayout layout;
        layout.unnamed = {{at, hidden}};
        return layout;
    };
    struct Case {
        const char* what;
        std::string bytes;  // empty: the file made above
        const char* file;
        bool sound;
    };
    const Case cases[] = {
        {"made by zip", "", "PLAIN.ZIP", true},
        {"ZIP64", "", "ZIP64.ZIP", true},
        {"a self-extractor's program in front", "", "SFX.ZIP", true},
        {"data descriptors", "", "PIPED.ZIP", true},
        {"padding behind the end record, as XMODEM leaves it",
         read_file(c("PLAIN.ZIP")) + std::string(100, '\x1A'), "PADDED.ZIP", true},
        {"crafted", crafted_zip({readme, other}), "CRAFTED.ZIP", true},
        {"a local entry before the first", crafted_zip({readme, other}, hidden_before(0)),
         "FRONT.ZIP", false},
        {"a local entry between two", crafted_zip({readme, other}, hidden_before(1)), "BETWEEN.ZIP",
         false},
        {"a local entry behind the last", crafted_zip({readme, other}, hidden_before(2)),
         "BEHIND.ZIP", false},
        {"a local entry in a program in front", crafted_zip({readme}, in_program), "INSFX.ZIP",
         false},
        {"a local entry in the comment", crafted_zip({readme}, in_comment), "COMMENT.ZIP", false},
        {"a local entry behind the end record", crafted_zip({readme}) + zip_local_entry(hidden),
         "TAIL.ZIP", false},
        {"a local header of another name", renamed, "RENAMED.ZIP", false},
        {"entries that overlap", overlapping, "OVERLAP.ZIP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty()) write_file(this->c(c.file), c.bytes);
        std::string problem;
        EXPECT_EQ(standin::zip_layout_sound(this->c(c.file), problem), c.sound) << problem;
        fs::copy_file(this->c(c.file), this->c("UP/") / c.file);
        const std::string dos_name = std::string("C:\\UP\\") + c.file;
        const Ran tested = dos("PKUNZIP.EXE", {"-t", dos_name});
        EXPECT_EQ(tested.code == 0, c.sound) << tested.output;
        const Ran unpacked = dos("PKUNZIP.EXE", {"-o", "-d", dos_name});
        EXPECT_EQ(unpacked.code == 0, c.sound) << unpacked.output;
        if (!c.sound) {
            EXPECT_TRUE(files_below(work()).empty()) << "unpacked before it was refused";
            EXPECT_NE(unpacked.output.find(problem), std::string::npos) << unpacked.output;
        }
        fs::remove_all(work());
        fs::create_directories(work());
    }
}

}  // namespace
}  // namespace standin_test
