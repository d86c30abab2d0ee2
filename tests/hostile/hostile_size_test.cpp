// Hostile sizes and depths: decompression bombs (one at the top, one nested) against a small
// unpacking limit, a chain of nested archives deeper than the tester's pass bound, more nested
// archives than a run unpacks, 10,000 members, folders nested deeper than DOS paths go (in
// upper and in lower case), and a large disk image in a small archive against a bound on every
// process's memory.

#include <cstdio>
#include <string>
#include <vector>

#include "standins/shared/teledisk.h"
#include "tester/nested_archives.h"
#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;

// A file of zeros that packs to almost nothing.
constexpr std::size_t bomb_bytes = 48u << 20;

// A third of it for jlha, which takes most of a second to pack the whole: still 16 times the
// limit the bombs are run against.
std::size_t bomb_bytes_for(const std::string& archive) {
    return archive.ends_with(".LZH") ? bomb_bytes / 3 : bomb_bytes;
}

// An unpacking stopped at the limit keeps nothing, so nothing of the archive was scanned: the
// upload is held, however clean or infected its members are.
struct Bomb {
    const char* name;
    const char* upload;  // its extension chooses the archiver that packs it
    bool virus_beside;
};

class HeldBomb : public HostileUpload, public ::testing::WithParamInterface<Bomb> {};

TEST_P(HeldBomb, DecompressionBombIsHeld) {
    node.environment["DOS_UNPACK_LIMIT"] = "1M";
    const std::string upload = GetParam().upload;
    std::vector<std::pair<std::string, std::string>> members;
    if (GetParam().virus_beside) members.emplace_back("EICAR.COM", hostile::eicar);
    members.emplace_back("ZEROS.DAT", std::string(bomb_bytes_for(upload), '\0'));
    write_members("BOMB", members);
    pack_folder("UP/" + upload, "BOMB");
    ::unlink(c("BOMB/ZEROS.DAT").c_str());  // only the archive stays on the disk
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, HeldBomb,
                         ::testing::Values(Bomb{"Alone", "BOMB.ZIP", false},
                                           Bomb{"BesideAVirus", "BOMB.ZIP", true},
                                           Bomb{"ArjBesideAVirus", "BOMB.ARJ", true},
                                           Bomb{"LzhBesideAVirus", "BOMB.LZH", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Several copies of a bomb nested in an upload: together they would pass the limit even if
// each one stayed below it.
struct NestedBomb {
    const char* name;
    const char* upload;
    const char* nested;  // each copy has this extension
};

class HeldNestedBomb : public HostileUpload, public ::testing::WithParamInterface<NestedBomb> {};

TEST_P(HeldNestedBomb, NestedDecompressionBombIsHeld) {
    node.environment["DOS_UNPACK_LIMIT"] = "1M";
    const std::string upload = GetParam().upload;
    const std::string nested = GetParam().nested;
    write_members("BOMB", {{"ZEROS.DAT", std::string(bomb_bytes_for(nested), '\0')}});
    pack_folder("OUTER/INNER" + nested, "BOMB");
    ::unlink(c("BOMB/ZEROS.DAT").c_str());
    for (const char* copy : {"SECOND", "THIRD"})
        host_tool({"/bin/cp", c("OUTER/INNER" + nested), c("OUTER/" + (copy + nested))});
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    pack_folder("UP/" + upload, "OUTER");
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, HeldNestedBomb,
                         ::testing::Values(NestedBomb{"ZipInAZip", "NESTBOMB.ZIP", ".ZIP"},
                                           NestedBomb{"ArjInAnArj", "NESTBOMB.ARJ", ".ARJ"},
                                           NestedBomb{"LzhInAnLzh", "NESTBOMB.LZH", ".LZH"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nested archives each far below the limit, unpacked one after the other: together they pass it
// once their members add up to it, and the upload is held; one copy fewer stays below and passes.
struct AddingUp {
    const char* name;
    const char* upload;
    const char* nested;
    int copies;
    const char* result;
};

class NestedArchivesAddingUp : public HostileUpload,
                               public ::testing::WithParamInterface<AddingUp> {};

TEST_P(NestedArchivesAddingUp, TheLimitCountsEveryUnpackingOfTheRun) {
    node.environment["DOS_UNPACK_LIMIT"] = "1M";
    const std::string nested = GetParam().nested;
    write_members("PART", {{"ZEROS.DAT", std::string(300u << 10, '\0')}});
    pack_folder("OUTER/N0" + nested, "PART");
    ::unlink(c("PART/ZEROS.DAT").c_str());
    for (int copy = 1; copy < GetParam().copies; ++copy) {
        // Each copy's member has a name of its own: none lands over another.
        const std::string name = "Z" + std::to_string(copy) + ".DAT";
        write_members("PART", {{name, std::string(300u << 10, '\0')}});
        pack_folder("OUTER/N" + std::to_string(copy) + nested, "PART");
        ::unlink(c("PART/" + name).c_str());
    }
    pack_folder("UP/" + std::string(GetParam().upload), "OUTER");
    run_upload(GetParam().upload);
    const std::string expected = GetParam().result;
    EXPECT_EQ(result(), expected);
    EXPECT_TRUE(node.tree.exists((expected == "PASS" ? "UP/" : "PCB/HOLD0/") +
                                 std::string(GetParam().upload)));
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, NestedArchivesAddingUp,
    ::testing::Values(AddingUp{"FourZipsPassIt", "ADDUP.ZIP", ".ZIP", 4, "FAIL"},
                      AddingUp{"ThreeZipsStayBelow", "ADDUP.ZIP", ".ZIP", 3, "PASS"},
                      AddingUp{"FourArjsPassIt", "ADDUP.ARJ", ".ARJ", 4, "FAIL"},
                      AddingUp{"ThreeArjsStayBelow", "ADDUP.ARJ", ".ARJ", 3, "PASS"},
                      AddingUp{"FourLzhsPassIt", "ADDUP.LZH", ".LZH", 4, "FAIL"},
                      AddingUp{"ThreeLzhsStayBelow", "ADDUP.LZH", ".LZH", 3, "PASS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each archive of the chain holds the next one; the innermost holds the EICAR file. The passes
// end at their bound with archives left unpacked, and the scanner still finds what they hold;
// past the scanner's own bound of archives in archives (17) it finds that it could not look.
struct Chain {
    const char* name;
    const char* kinds;  // the extensions of the chain's archives from the outside in, repeated
    int past_bound;     // how many archives deeper than the pass bound it goes
    // What a chain of clean members ends with: passed, or, when the archives left after the
    // passes go deeper than the scanner looks, found.
    const char* clean_result;
};

class VirusChain : public HostileUpload, public ::testing::WithParamInterface<Chain> {
protected:
    // C:\UP\CHAIN.<first kind>: the chain around `innermost`, written in C:\CHAIN.
    std::string make_chain(const std::string& innermost) {
        const std::string kinds = GetParam().kinds;
        const int depth = tester::nested_pass_limit + GetParam().past_bound;
        std::string inner = innermost;
        std::string kind;
        for (int level = depth; level >= 1; --level) {
            kind = kinds.substr(((level - 1) * 4) % kinds.size(), 4);
            const std::string archive = "L" + std::to_string(level) + kind;
            if (kind == ".ZIP") {
                host_tool({"/usr/bin/zip", "-q", "-m", archive, inner}, "CHAIN");
            } else if (kind == ".ARJ") {
                host_tool({"/usr/bin/arj", "m", "-y", archive, inner}, "CHAIN");
            } else {
                // One member stored: jlha would take a tenth of a second a level.
                node.tree.write_file(
                    "CHAIN/" + archive,
                    standin_test::crafted_lha({{inner, node.tree.read_file("CHAIN/" + inner)}}));
                ::unlink(c("CHAIN/" + inner).c_str());
            }
            inner = archive;
        }
        const std::string upload = "CHAIN" + kind;
        host_tool({"/bin/mv", c("CHAIN/" + inner), c("UP/" + upload)});
        return upload;
    }
};

TEST_P(VirusChain, ChainOfNestedArchivesDeeperThanThePassBound) {
    write_members("CHAIN", {{"EICAR.COM", hostile::eicar}});
    const std::string upload = make_chain("EICAR.COM");
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/" + upload));
}

// The same chain holding nothing bad.
TEST_P(VirusChain, CleanChainDeeperThanThePassBound) {
    write_members("CHAIN", {{"README.TXT", "deep\r\n"}});
    const std::string upload = make_chain("README.TXT");
    run_upload(upload);
    const std::string expected = GetParam().clean_result;
    EXPECT_EQ(result(), expected);
    EXPECT_TRUE(node.tree.exists((expected == "PASS" ? "UP/" : "PCB/VIRUS/") + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, VirusChain,
                         ::testing::Values(Chain{"PassBoundPlus3", ".ZIP", 3, "PASS"},
                                           Chain{"PassBoundPlus20", ".ZIP", 20, "FAIL"},
                                           Chain{"ArjPassBoundPlus3", ".ARJ", 3, "PASS"},
                                           Chain{"LzhPassBoundPlus3", ".LZH", 3, "PASS"},
                                           Chain{"MixedPassBoundPlus20", ".ZIP.ARJ.LZH", 20,
                                                 "FAIL"}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// Made by zip (stored), and byte by byte for LHA: jlha takes seconds over them. (An ARJ upload
// of as many would cost seconds of arj's own work alone: it lists, tests and unpacks them name
// by name.)
class TenThousandMembers : public HostileUpload,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(TenThousandMembers, Pass) {
    const std::string upload = GetParam();
    std::vector<standin_test::CraftedMember> members;
    members.reserve(10000);
    for (int i = 0; i < 10000; ++i) members.push_back({"M" + std::to_string(i), ""});
    if (upload.ends_with(".ZIP")) {
        node.tree.make_folder("MANY");
        for (const auto& member : members) node.tree.write_file("MANY/" + member.name, "");
        zip_folder(upload, "MANY", {"-0"});
        host_tool({"/bin/rm", "-rf", c("MANY")});  // the run's snapshots need not walk them
    } else {
        node.tree.write_file("UP/" + upload, standin_test::crafted_lha(members));
    }
    run_upload(upload);
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, TenThousandMembers,
                         ::testing::Values("MANY.ZIP", "MANY.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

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
// nested archive at the bottom, in an upload of each kind. The clean-up still removes all of it.
class DeepFolders : public HostileUpload, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeepFolders, NestedDeeperThanDosPathsGo) {
    const std::string upload = GetParam();
    std::string path = "DEEP";
    for (int level = 0; level < 60; ++level) {
        path += "/LEVEL" + std::to_string(level);
        node.tree.write_file(path + "/FILE.TXT", "level\r\n");
    }
    write_members("INNER", {{"EICAR.COM", hostile::eicar}});
    host_tool({"/usr/bin/zip", "-q", c(path + "/INNER.ZIP"), "EICAR.COM"}, "INNER");
    pack_folder("UP/" + upload, "DEEP");
    run_upload(upload);
    // Nested archives in sub-folders are not unpacked, but the scanner looks into them.
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, DeepFolders,
                         ::testing::Values("DEEP.ZIP", "DEEP.ARJ", "DEEP.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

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

namespace {

// A sound TeleDisk image of `size_bytes` or a little more: a header without comment, then
// tracks of 200 sectors, each with 64 KB of raw zeros, then the end mark.
std::string large_teledisk_image(std::size_t size_bytes) {
    const auto crc = [](const std::string& bytes) {
        return standin::teledisk_crc(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size());
    };
    std::string image = std::string("TD\x00\x00\x15\x00\x02\x00\x00\x02", 10);
    const std::uint16_t header_crc = crc(image);
    image.push_back(char(header_crc & 0xFF));
    image.push_back(char(header_crc >> 8));
    constexpr unsigned sector_data = 65535;  // the encoding byte and the data
    image.reserve(size_bytes + 300 * (sector_data + 8));
    for (int cylinder = 0; image.size() < size_bytes; ++cylinder) {
        std::string track = {char(200), char(cylinder), char(0)};
        track.push_back(char(crc(track) & 0xFF));
        image += track;
        for (int sector = 1; sector <= 200; ++sector) {
            image += {char(cylinder), char(0), char(sector), char(6), char(0), char(0)};
            image += {char(sector_data & 0xFF), char(sector_data >> 8)};
            image.append(sector_data, '\0');  // raw encoding (0), then zeros
        }
    }
    image.push_back(char(0xFF));
    return image;
}

// Resident memory no process of a run may pass, whatever the upload holds.
constexpr long bounded_memory_kb = 64 * 1024;

// A TeleDisk image of 80 MB packed to almost nothing in a ZIP and an ARJ upload, in a ZIP
// nested in an LHA upload (jlha would take seconds over the image itself), and uploaded as it
// is: no process of the run holds it in memory, however large it unpacks. The scanner is left
// out: clamscan maps what it scans, so its resident size grows with the file it reads.
class LargeTeleDiskImage : public HostileUpload,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(LargeTeleDiskImage, NoProcessOfTheRunHoldsIt) {
    node.config[15] = "";  // no scanner
    node.environment["DOS_UNPACK_LIMIT"] = "128M";
    measure_run_alone = true;
    const std::string upload = GetParam();
    {
        const std::string image = large_teledisk_image(80u << 20);
        ASSERT_EQ(standin::check_teledisk(image), standin::TeleDiskVerdict::Sound);
        write_members("BIG", {{"DISK.TD0", image}});
    }
    if (upload.ends_with(".TD0")) {
        ASSERT_EQ(::rename(c("BIG/DISK.TD0").c_str(), c("UP/" + upload).c_str()), 0);
    } else if (upload.ends_with(".LZH")) {
        pack_folder("NEST/DISK.ZIP", "BIG");
        ::unlink(c("BIG/DISK.TD0").c_str());
        pack_folder("UP/" + upload, "NEST");
    } else {
        pack_folder("UP/" + upload, "BIG");
        ::unlink(c("BIG/DISK.TD0").c_str());  // only the archive stays on the disk
    }
    const test_support::ProgramResult ran = run_upload(upload);
    EXPECT_EQ(result(), "PASS") << ran.output;
    EXPECT_LT(ran.max_rss_kb, bounded_memory_kb);
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, LargeTeleDiskImage,
                         ::testing::Values("DISK.ZIP", "DISK.ARJ", "DISK.LZH", "DISK.TD0"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(name.size() - 3);
                         });

}  // namespace
