// Member names that make Debian's arj do something else than the one thing asked: names read as
// patterns or as lists of names, and names beginning with a dot, on which arj never ends.

#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"

namespace standin_test {
namespace {

std::uint32_t le_at(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// Renames the member stored as `old_name` to `new_name` (of the same length) in an archive made
// by arj: arj itself would not pack a name beginning with a dot.
std::string renamed_arj_member(std::string archive, const std::string& old_name,
                               const std::string& new_name) {
    EXPECT_EQ(old_name.size(), new_name.size());
    std::size_t at = 0;
    for (bool main_header = true;; main_header = false) {
        EXPECT_EQ(archive.substr(at, 2), "\x60\xEA") << "a header at " << at;
        const std::size_t size = le_at(archive, at + 2, 2);
        if (size == 0) break;
        const std::size_t basic = at + 4;
        const std::size_t first = std::uint8_t(archive[basic]);
        if (!main_header && archive.compare(basic + first, old_name.size() + 1,
                                            old_name + std::string(1, '\0')) == 0) {
            archive.replace(basic + first, new_name.size(), new_name);
            const std::uint32_t crc = crc32_of(archive.substr(basic, size));
            for (int i = 0; i < 4; ++i) archive[basic + size + i] = char((crc >> (8 * i)) & 0xFF);
            return archive;
        }
        EXPECT_EQ(le_at(archive, basic + size + 4, 2), 0u) << "no extended header";
        const std::size_t packed = main_header ? 0 : le_at(archive, basic + 12, 4);
        at = basic + size + 4 + 2 + packed;
    }
    ADD_FAILURE() << old_name << " is not in the archive";
    return archive;
}

class ArjNames : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        // A hang shows as a failure at the time limit rather than at once.
        extra_environment_.push_back("DOS_CHILD_TIMEOUT=20");
    }

    // C:\UP\NAME.ARJ made by arj from `files`, packed as everything in their folder.
    fs::path pack(const std::string& name, const std::vector<CraftedMember>& files) const {
        const fs::path source = root_ / ("src-" + name);
        std::vector<std::string> arguments = {"a", "-y", (c("UP") / (name + ".ARJ")).string()};
        // Named on its line, "A?B" would also pack AXB and "!LST" would read LST.
        for (const CraftedMember& file : files) write_file(source / file.name, file.data);
        const Ran made = host_tool("arj", arguments, source);
        EXPECT_EQ(made.code, 0) << made.output;
        return c("UP") / (name + ".ARJ");
    }

    std::vector<std::string> members(const fs::path& archive) const {
        return host_members(archive_kinds()[1], archive);
    }
};

// arj unpacks names going up or starting at the root below the current directory, but it never
// ends on a name whose remainder begins with a dot: such an archive fails at once, and names
// that only hold a dot further on still unpack.
TEST_F(ArjNames, AMemberNameBeginningWithADotFailsTheUnpackingAtOnce) {
    struct Case {
        const char* name;  // 12 bytes, the placeholder's length
        bool unpacks;
    };
    for (const Case& item :
         {Case{".abcdefghijk", false}, Case{"..\\..\\evil.t", false}, Case{"/.abcdefghij", false},
          Case{"../.abcdefgh", false}, Case{"./abcdefghij", true}, Case{"a/.hidden123", true}}) {
        SCOPED_TRACE(item.name);
        const fs::path made = pack("DOT", {{"PLACEHOLDER1", "hidden content\r\n"}});
        write_file(made, renamed_arj_member(read_file(made), "PLACEHOLDER1", item.name));
        const Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\DOT.ARJ"});
        if (item.unpacks) {
            EXPECT_EQ(ran.code, 0) << ran.output;
            EXPECT_EQ(files_below(work()).size(), 1u) << ran.output;
        } else {
            EXPECT_GT(ran.code, 0) << ran.output;
            EXPECT_NE(ran.output.find(std::string(item.name) + ": "), std::string::npos)
                << "refused for its name, not stopped at the time limit: " << ran.output;
            EXPECT_TRUE(files_below(work()).empty());
        }
        fs::remove_all(work());
        fs::create_directories(work());
        fs::remove(made);
    }
}

// Nor does an add to an archive that holds such a member end: it fails at once, the archive
// as it was.
TEST_F(ArjNames, AddingToAnArchiveHoldingADottedMemberFailsAtOnce) {
    const fs::path made = pack("DOT", {{"PLACEHOLDER1", "hidden content\r\n"}});
    const std::string dotted = renamed_arj_member(read_file(made), "PLACEHOLDER1", ".abcdefghijk");
    write_file(made, dotted);
    write_file(work("FILE_ID.DIZ"), "A fine upload\r\n");
    const Ran ran =
        dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\UP\\DOT.ARJ", "C:\\WORK\\FILE_ID.DIZ"});
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find(".abcdefghijk: "), std::string::npos)
        << "refused for its name, not stopped at the time limit: " << ran.output;
    EXPECT_EQ(read_file(made), dotted);
}

// Packing everything here with a dotted entry at the top would never end either; below the top
// such names are packed.
TEST_F(ArjNames, AddingADottedEntryOfTheCurrentDirectoryFailsAtOnce) {
    write_file(work("A.TXT"), "a\r\n");
    write_file(work("SUB/.hidden"), "below the top\r\n");
    Ran ran = dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\UP\\ALL.ARJ"});
    ASSERT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(members(c("UP/ALL.ARJ")), (std::vector<std::string>{"A.TXT", "SUB/.hidden"}));

    for (const char* dotted : {".profile", ".folder/in.txt"}) {
        SCOPED_TRACE(dotted);
        write_file(work(dotted), "dotted\r\n");
        ran = dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\UP\\DOTTED.ARJ"});
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_NE(ran.output.find(fs::path(dotted).begin()->string() + ": "), std::string::npos)
            << "refused for its name, not stopped at the time limit: " << ran.output;
        fs::remove_all(work(*fs::path(dotted).begin()));
    }
}

// A member named "!LST" handed to arj would make it read the file LST (unpacked beside it) as
// the list of names to delete, and "A?B" would match AXB too: the delete is refused and every
// member stays.
TEST_F(ArjNames, DeletingAMemberArjReadsAsAPatternRemovesNothing) {
    const fs::path list = pack("LIST", {{"!LST", "1\r\n"}, {"LST", "*\n"}, {"OTHER", "2\r\n"}});
    Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\LIST.ARJ"});
    ASSERT_EQ(ran.code, 0) << ran.output;
    ran = dos("ARJ.EXE", {"d", "-y", "C:\\UP\\LIST.ARJ", "!LST"});
    EXPECT_GT(ran.code, 0) << ran.output;
    ASSERT_TRUE(fs::exists(list)) << "arj removes the archive it emptied";
    EXPECT_EQ(members(list), (std::vector<std::string>{"!LST", "LST", "OTHER"}));

    // Added, it is packed as that one file.
    write_file(work("!NOTE.TXT"), "note\r\n");
    write_file(work("NOTE.TXT"), "*\n");
    ran = dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\UP\\NOTE.ARJ", "C:\\WORK\\!NOTE.TXT"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(members(c("UP/NOTE.ARJ")), std::vector<std::string>{"!NOTE.TXT"});

    const fs::path pattern = pack("PATTERN", {{"A?B", "1\r\n"}, {"AXB", "2\r\n"}});
    const std::string alias = dos::folder_dos_names({"A?B", "AXB"})[0];
    ASSERT_NE(alias, "AXB");
    ran = dos("ARJ.EXE", {"d", "-y", "C:\\UP\\PATTERN.ARJ", alias});
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_EQ(members(pattern), (std::vector<std::string>{"A?B", "AXB"}));
}

// Nor is a file arj reads as a pattern handed to it to add, named or as an entry of everything
// here: for "X[J].TXT" it would pack XJ.TXT, and exit 0. Such a member is not deleted either.
TEST_F(ArjNames, ANameArjReadsAsAPatternIsNeverHandedToIt) {
    write_file(work("XJ.TXT"), "another file\r\n");
    for (const std::string pattern : {"X[J].TXT", "X?.TXT", "X*.TXT"}) {
        SCOPED_TRACE(pattern);
        write_file(work(pattern), "the file named\r\n");
        std::vector<std::string> names = {pattern, "XJ.TXT"};
        std::sort(names.begin(), names.end());
        const std::vector<std::string> dos_names = dos::folder_dos_names(names);
        const std::string alias = dos_names[names[0] == pattern ? 0 : 1];
        ASSERT_NE(alias, "XJ.TXT");

        Ran ran =
            dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\UP\\NAMED.ARJ", "C:\\WORK\\" + alias});
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_NE(ran.output.find(pattern + ": "), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(c("UP/NAMED.ARJ")));
        // Everything here, into an archive here: its copy lies below, so arj is given the
        // entries by name.
        ran = dos("ARJ.EXE", {"a", "-y", "-s1", "-r", "C:\\WORK\\ALL.ARJ"});
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_NE(ran.output.find(pattern + ": "), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(work("ALL.ARJ")));
        fs::remove(work(pattern));
    }

    const fs::path both = pack("BOTH", {{"A[X]B", "1\r\n"}, {"AXB", "2\r\n"}});
    const std::vector<std::string> dos_names = dos::folder_dos_names({"AXB", "A[X]B"});
    ASSERT_NE(dos_names[1], "AXB");
    const Ran ran = dos("ARJ.EXE", {"d", "-y", "C:\\UP\\BOTH.ARJ", dos_names[1]});
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_EQ(members(both), (std::vector<std::string>{"AXB", "A[X]B"}));
}

}  // namespace
}  // namespace standin_test
