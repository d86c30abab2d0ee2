// The walk over LHA member headers that catches an archive cut short inside a header (lhasa
// takes that for the end of a sound archive), for every header level jlha writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "standins/shared/file_bytes.h"
#include "standins/shared/lha_layout.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

class LhaLayout : public StandinTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Standin, LhaLayout, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "level_" + std::to_string(info.param); });

TEST_P(LhaLayout, EveryCutIsCaughtAndTheWholeArchivePasses) {
    const fs::path source = make_source();
    const fs::path archive = root_ / "LEVEL.LZH";
    const Ran made = host_tool(
        "jlha", {"a" + std::to_string(GetParam()), archive.string(), "a.txt", "SUB"}, source);
    ASSERT_EQ(made.code, 0) << made.output;
    const std::string whole = read_file(archive);
    ASSERT_EQ(whole[20], char(GetParam())) << "the header level asked for";
    std::string problem;
    EXPECT_TRUE(lha::layout_complete(archive.string(), problem)) << problem;
    // Fewer than 7 bytes show no method: lhasa then lists no member, which fails a test.
    write_file(c("UP/TINY.LZH"), whole.substr(0, 6));
    EXPECT_GT(dos("LHA.EXE", {"t", "-m", "C:\\UP\\TINY.LZH"}).code, 0);
    const fs::path cut = root_ / "CUT.LZH";
    for (std::size_t size = 7; size < whole.size(); ++size) {
        write_file(cut, whole.substr(0, size));
        EXPECT_FALSE(lha::layout_complete(cut.string(), problem)) << "cut to " << size;
    }
}

// lhasa stops at a header whose checksum (levels 0 and 1) or CRC (level 2) is wrong, exiting 0
// as for a sound archive: the members behind it would be tested and unpacked by nobody.
TEST_P(LhaLayout, AWrongChecksumIsDamaged) {
    const fs::path source = make_source();
    const fs::path archive = root_ / "LEVEL.LZH";
    const Ran made = host_tool(
        "jlha", {"a" + std::to_string(GetParam()) + "z", archive.string(), "a.txt", "SUB"}, source);
    ASSERT_EQ(made.code, 0) << made.output;
    const std::string whole = read_file(archive);
    const auto little = [&](std::size_t at, int size) {
        std::size_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(whole[at + i]);
        return value;
    };
    const std::size_t second = (GetParam() == 2 ? little(0, 2) : little(0, 1) + 2) + little(7, 4);
    std::string damaged = whole;
    damaged[second + 15] = char(damaged[second + 15] ^ 0x01);  // its time stamp
    write_file(c("UP/DAMAGED.LZH"), damaged);
    std::string problem;
    EXPECT_FALSE(lha::layout_complete(c("UP/DAMAGED.LZH").string(), problem));
    EXPECT_EQ(problem, "a member header is damaged (its checksum is wrong)");
    EXPECT_GT(dos("LHA.EXE", {"t", "-m", "C:\\UP\\DAMAGED.LZH"}).code, 0);
    write_file(c("UP/WHOLE.LZH"), whole);
    EXPECT_EQ(dos("LHA.EXE", {"t", "-m", "C:\\UP\\WHOLE.LZH"}).code, 0);
}

// The walk tells each member's method and name as stored, a folder's from its extended header.
TEST_P(LhaLayout, TheWalkTellsEachMember) {
    const fs::path source = make_source();
    const fs::path archive = root_ / "LEVEL.LZH";
    const Ran made = host_tool(
        "jlha", {"a" + std::to_string(GetParam()), archive.string(), "a.txt", "SUB"}, source);
    ASSERT_EQ(made.code, 0) << made.output;
    const standin::OpenFile file(archive.string());
    const lha::Walk walk = lha::walk_members(file.fd, 0);
    EXPECT_EQ(walk.problem, "");
    EXPECT_EQ(walk.end, fs::file_size(archive));
    std::vector<std::string> seen;
    for (const lha::MemberHeader& member : walk.members) {
        EXPECT_EQ(member.level, GetParam());
        seen.push_back(member.method + " " + member.name);
    }
    // jlha packs a file too short to shrink stored.
    const std::vector<std::string> expected = {"-lh0- a.txt", "-lhd- SUB/", "-lh0- SUB/B.TXT",
                                               "-lhd- SUB/DEEP/", "-lh5- SUB/DEEP/C.DAT"};
    EXPECT_EQ(seen, expected);
}

// Where lhasa takes an archive to begin: the first place in a file's first 64 KiB whose method
// text it looks for, whatever stands there.
TEST_F(LhaLayout, AnArchiveStartsWhereLhasaFindsAMethod) {
    const std::string header("\x20\x00-lh5-", 7);
    const struct {
        std::string head;
        std::optional<std::uint64_t> start;
    } cases[] = {
        {header, 0},
        {"MZ" + std::string(100, '\x90') + header, 102},
        {"-pm2- -lh5-", 4},
        {"xx-pmX-", 0},
        {"xx-lzs- -lz5- -lz4-", 0},
        {"xx-lzX- -ab1- -lh5x --lhd-", 19},
        {std::string(lha::last_archive_start, ' ') + header, lha::last_archive_start},
        {std::string(lha::last_archive_start + 1, ' ') + header, std::nullopt},
        {"no method here", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.head.substr(0, 40));
        EXPECT_EQ(lha::archive_start(item.head), item.start);
    }
}

TEST_F(LhaLayout, AnArchiveBehindAProgramIsLeftToLhasa) {
    std::string problem;
    write_file(root_ / "SFX.EXE", "MZ" + std::string(200, '\x90'));
    EXPECT_TRUE(lha::layout_complete((root_ / "SFX.EXE").string(), problem));
}

// A level 3 header whose sizes add up to nothing (its header size word missing, no packed
// data) would keep the walk on the same header for ever: a hostile upload would hang LHA.EXE.
// Walked in a child with an alarm, so a walk that never ends fails here instead of hanging.
TEST_F(LhaLayout, AHeaderOfNoLengthIsDamaged) {
    std::string header(24, '\0');
    header[0] = 0x1B;
    header.replace(2, 5, "-lh0-");
    header[20] = 3;  // level 3: the header size would follow at bytes 24 to 27
    const fs::path archive = root_ / "ZERO.LZH";
    write_file(archive, header);
    EXPECT_EXIT(
        {
            alarm(5);
            std::string problem;
            const bool complete = lha::layout_complete(archive.string(), problem);
            std::_Exit(!complete && problem == "a member header is damaged" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace standin_test
