// Hostile sizes and depths: decompression bombs (one at the top, one nested) against a small
// unpacking limit, a chain of nested archives deeper than the tester's pass bound, more nested
// archives than a run unpacks, 10,000 members, and folders nested deeper than DOS paths go (in
// upper and in lower case).

#include <cstdio>
#include <string>
#include <vector>

#include "tester/nested_archives.h"
#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

// A file of zeros that packs to almost nothing.
constexpr std::size_t bomb_bytes = 48u << 20;

// An unpacking stopped at the limit keeps nothing, so nothing of the archive was scanned: the
// upload is held, however clean or infected its members are.
class HeldBomb : public HostileUpload, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldBomb, DecompressionBombIsHeld) {
    node.environment["DOS_UNPACK_LIMIT"] = "1M";
    std::vector<std::pair<std::string, std::string>> members;
    if (GetParam()) members.emplace_back("EICAR.COM", hostile::eicar);
    members.emplace_back("ZEROS.DAT", std::string(bomb_bytes, '\0'));
    write_members("BOMB", members);
    zip_folder("BOMB.ZIP", "BOMB");
    ::unlink(c("BOMB/ZEROS.DAT").c_str());  // only the archive stays on the disk
    run_upload("BOMB.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/BOMB.ZIP"));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, HeldBomb, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BesideAVirus" : "Alone"; });

TEST_F(HostileUpload, NestedDecompressionBombIsHeld) {
    node.environment["DOS_UNPACK_LIMIT"] = "1M";
    write_members("BOMB", {{"ZEROS.DAT", std::string(bomb_bytes, '\0')}});
    node.tree.make_folder("OUTER");
    host_tool({"/usr/bin/zip", "-q", c("OUTER/INNER.ZIP"), "ZEROS.DAT"}, "BOMB");
    ::unlink(c("BOMB/ZEROS.DAT").c_str());
    // Several copies: together they would pass the limit even if each one stayed below it.
    for (const char* copy : {"SECOND.ZIP", "THIRD.ZIP"})
        host_tool({"/bin/cp", c("OUTER/INNER.ZIP"), c(std::string("OUTER/") + copy)});
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    zip_folder("NESTBOMB.ZIP", "OUTER");
    run_upload("NESTBOMB.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/NESTBOMB.ZIP"));
}

// Each archive of the chain holds the next one; the innermost holds the EICAR file. The passes
// end at their bound with archives left unpacked, and the scanner still finds what they hold;
// past the scanner's own bound of archives in archives (17) it finds that it could not look.
class VirusChain : public HostileUpload, public ::testing::WithParamInterface<int> {};

TEST_P(VirusChain, ChainOfNestedArchivesDeeperThanThePassBound) {
    const int depth = tester::nested_pass_limit + GetParam();
    write_members("CHAIN", {{"EICAR.COM", hostile::eicar}});
    std::string inner = "EICAR.COM";
    for (int level = depth; level >= 1; --level) {
        const std::string archive = "L" + std::to_string(level) + ".ZIP";
        host_tool({"/usr/bin/zip", "-q", "-m", archive, inner}, "CHAIN");
        inner = archive;
    }
    host_tool({"/bin/mv", c("CHAIN/" + inner), c("UP/CHAIN.ZIP")});
    run_upload("CHAIN.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/CHAIN.ZIP"));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, VirusChain, ::testing::Values(3, 20), [](const auto& info) {
    return "PassBoundPlus" + std::to_string(info.param);
});

// A file past clamscan's default size limit (100 MB) is scanned all the same.
TEST_F(HostileUpload, VirusInAFileOverTheScannersDefaultSize) {
    node.tree.write_file("SIGS/BODY.NDB", "Test.EICAR.Body:0:*:" +
                                              std::string("45494341522d5354414e444152442d414e5449"
                                                          "56495255532d544553542d46494c45") +
                                              "\n");
    node.environment["DOS_SCAN_DB"] = c("SIGS/BODY.NDB");
    node.environment["DOS_UNPACK_LIMIT"] = "128M";
    std::string padded(101u << 20, '\0');
    padded += hostile::eicar;
    write_members("BIG", {{"PADDED.DAT", padded}});
    padded.clear();
    zip_folder("BIG.ZIP", "BIG");
    ::unlink(c("BIG/PADDED.DAT").c_str());
    run_upload("BIG.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/BIG.ZIP"));
}

// The same chain holding nothing bad passes.
TEST_F(HostileUpload, CleanChainDeeperThanThePassBoundPasses) {
    const int depth = tester::nested_pass_limit + 3;
    write_members("CHAIN", {{"README.TXT", "deep\r\n"}});
    std::string inner = "README.TXT";
    for (int level = depth; level >= 1; --level) {
        const std::string archive = "L" + std::to_string(level) + ".ZIP";
        host_tool({"/usr/bin/zip", "-q", "-m", archive, inner}, "CHAIN");
        inner = archive;
    }
    host_tool({"/bin/mv", c("CHAIN/" + inner), c("UP/CHAIN.ZIP")});
    run_upload("CHAIN.ZIP");
    EXPECT_EQ(result(), "PASS");
}

// More nested archives than a run unpacks: those past the bound stay packed, and the scanner
// still finds what the last of them holds.
TEST_F(HostileUpload, VirusInANestedArchivePastTheUnpackingBound) {
    const int archives = tester::nested_archive_limit + 5;
    node.tree.make_folder("OUTER");
    for (int i = 0; i < archives; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%04d", i);
        const bool last = i == archives - 1;
        write_members("NEST", {{std::string(name) + ".COM", last ? hostile::eicar : "clean"}});
        host_tool({"/usr/bin/zip", "-q", "-m", c("OUTER/" + std::string(name) + ".ZIP"),
                   std::string(name) + ".COM"},
                  "NEST");
    }
    zip_folder("MANYNEST.ZIP", "OUTER");
    run_upload("MANYNEST.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/MANYNEST.ZIP"));
}

TEST_F(HostileUpload, TenThousandMembers) {
    std::vector<std::pair<std::string, std::string>> members;
    members.reserve(10000);
    for (int i = 0; i < 10000; ++i) members.emplace_back("M" + std::to_string(i), "");
    write_members("MANY", members);
    zip_folder("MANY.ZIP", "MANY", {"-0"});
    run_upload("MANY.ZIP");
    EXPECT_EQ(result(), "PASS");
}

// An archive of more files than clamscan looks at in one container by default (10,000), in a
// folder where the tester does not unpack it: the scanner looks at all of them, and the
// upload, clean, passes.
TEST_F(HostileUpload, ArchiveOfMoreThanTenThousandFilesInAFolderPasses) {
    std::vector<std::pair<std::string, std::string>> members;
    members.reserve(10001);
    for (int i = 0; i <= 10000; ++i) members.emplace_back("M" + std::to_string(i), "x");
    write_members("MANY", members);
    node.tree.make_folder("OUTER/DIR");
    host_tool({"/usr/bin/zip", "-q", "-0", "-r", c("OUTER/DIR/MANY.ZIP"), "."}, "MANY");
    write_members("OUTER", {{"README.TXT", "many\r\n"}});
    zip_folder("MANY.ZIP", "OUTER");
    run_upload("MANY.ZIP");
    EXPECT_EQ(result(), "PASS");
}

// 60 folders deep: far past the 64 characters of a DOS path, with a file at every level and a
// nested archive at the bottom. The clean-up still removes all of it.
TEST_F(HostileUpload, FoldersNestedDeeperThanDosPathsGo) {
    std::string path = "DEEP";
    for (int level = 0; level < 60; ++level) {
        path += "/LEVEL" + std::to_string(level);
        node.tree.write_file(path + "/FILE.TXT", "level\r\n");
    }
    write_members("INNER", {{"EICAR.COM", hostile::eicar}});
    host_tool({"/usr/bin/zip", "-q", c(path + "/INNER.ZIP"), "EICAR.COM"}, "INNER");
    zip_folder("DEEP.ZIP", "DEEP");
    run_upload("DEEP.ZIP");
    // Nested archives in sub-folders are not unpacked, but the scanner looks into them.
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/DEEP.ZIP"));
}

// Folder names in lower case are no DOS names as they stand: every step of every path is found
// by its DOS spelling. Deep trees of them must still cost little more than their depth.
TEST_F(HostileUpload, LowerCaseFoldersNestedDeep) {
    std::string path = "LOWER";
    for (int level = 0; level < 300; ++level) path += "/level" + std::to_string(level);
    node.tree.write_file(path + "/eicar.com", hostile::eicar);
    zip_folder("LOWER.ZIP", "LOWER");
    run_upload("LOWER.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/LOWER.ZIP"));
}

}  // namespace
