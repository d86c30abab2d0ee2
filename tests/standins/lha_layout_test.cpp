// The walk over LHA member headers that catches an archive cut short inside a header (lhasa
// takes that for the end of a sound archive), for every header level jlha writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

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
