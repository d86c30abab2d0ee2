// Nested archives whose members meet, one or more levels down, an entry DOS takes for the same
// one in another spelling: a read-only file or a folder that an earlier level left under a
// lower-case or upper-case name, or under one whose blanks the unpacking drops. On DOS the member
// cannot be written there, so the unpacking fails and the upload is held as damaged; were it
// written beside that entry instead, the upload would pass with a member DOS never unpacked. The
// work directory starts with upper-case names only, so every level after the first lands over
// a folder whose names were all DOS-spelled until something of another spelling came.

#include <ostream>
#include <string>
#include <vector>

#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;
using standin_test::crafted_archive;
using standin_test::CraftedMember;

const std::string clean = "clean\r\n";
constexpr std::uint32_t read_only = 0100444;

// One archive of a chain: its own members, and the next archive of the chain (if any) beside
// them.
struct Level {
    const char* archive;  // its name; the first is the upload
    std::vector<CraftedMember> members;
};

struct Chain {
    const char* name;
    std::vector<Level> levels;
    const char* ends;  // "HOLD0" (damaged) or "PASS"
};

void PrintTo(const Chain& chain, std::ostream* out) {
    *out << chain.name;
}

// The archive of level `at`, holding the levels after it.
std::string chain_bytes(const std::vector<Level>& levels, std::size_t at) {
    std::vector<CraftedMember> members = levels[at].members;
    if (at + 1 < levels.size()) {
        members.push_back({levels[at + 1].archive, chain_bytes(levels, at + 1)});
    }
    return crafted_archive(levels[at].archive, members);
}

class NestedSpellings : public HostileUpload, public ::testing::WithParamInterface<Chain> {};

TEST_P(NestedSpellings, AMemberMeetsTheEntryDosTakesItFor) {
    const Chain& chain = GetParam();
    const std::string upload = chain.levels.front().archive;
    node.tree.write_file("UP/" + upload, chain_bytes(chain.levels, 0));
    const test_support::ProgramResult ran = run_upload(upload);
    const std::string ends = chain.ends;
    if (ends == "PASS") {
        EXPECT_EQ(result(), "PASS") << ran.output;
        EXPECT_TRUE(node.tree.exists("UP/" + upload));
    } else {
        EXPECT_EQ(result(), "FAIL") << ran.output;
        EXPECT_TRUE(node.tree.exists("PCB/" + ends + "/" + upload)) << ran.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, NestedSpellings,
    ::testing::Values(
        // The upload's own read-only file, met by a lower-case member one level down.
        Chain{"ZipUpperReadOnlyMetByLower",
              {{"SPELL.ZIP", {{"DOCS.TXT", clean, read_only}}}, {"A.ZIP", {{"docs.txt", clean}}}},
              "HOLD0"},
        Chain{"ArjUpperReadOnlyMetByMixedCaseInAnLha",
              {{"SPELL.ARJ", {{"DOCS.TXT", clean, read_only}}}, {"A.LZH", {{"Docs.Txt", clean}}}},
              "HOLD0"},
        // A lower-case read-only file that a nested archive brought, met by an upper-case
        // member of the archive it came with, two and three deep.
        Chain{"LzhLowerReadOnlyMetTwoDeep",
              {{"SPELL.LZH", {{"README.TXT", clean}}},
               {"A.ZIP", {{"docs.txt", clean, read_only}}},
               {"B.ARJ", {{"DOCS.TXT", clean}}}},
              "HOLD0"},
        Chain{"ZipLowerReadOnlyMetThreeDeep",
              {{"SPELL.ZIP", {{"README.TXT", clean}}},
               {"A.ARJ", {}},
               {"B.LZH", {{"README.TXT", clean}, {"docs.txt", clean, read_only}}},
               {"C.ZIP", {{"DOCS.TXT", clean}}}},
              "HOLD0"},
        // The blanks the unpacking drops leave a lower-case name behind.
        Chain{"ArjPaddedLowerReadOnlyMetTwoDeep",
              {{"SPELL.ARJ", {{"README.TXT", clean}}},
               {"A.LZH", {{"docs .txt", clean, read_only}}},
               {"B.ZIP", {{"DOCS.TXT", clean}}}},
              "HOLD0"},
        // A lower-case folder, met by an upper-case file.
        Chain{"ZipLowerFolderMetByAFileTwoDeep",
              {{"SPELL.ZIP", {{"README.TXT", clean}}},
               {"A.ZIP", {{"docs/NOTE.TXT", clean}}},
               {"B.LZH", {{"DOCS", clean}}}},
              "HOLD0"},
        // A writable file of another spelling is written over, as on DOS: the upload passes.
        Chain{"LzhLowerWritableWrittenOverTwoDeep",
              {{"SPELL.LZH", {{"README.TXT", clean}}},
               {"A.ARJ", {{"docs.txt", clean}}},
               {"B.ZIP", {{"DOCS.TXT", clean}}}},
              "PASS"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
