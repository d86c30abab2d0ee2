// Uploads laid out or named as other tools, or a hostile caller, write them: a ZIP local entry
// that the central directory does not name (unzip never tests or unpacks it, a reader of the
// local headers in order does), an ARJ or LHA member behind the archive's end mark (where arj
// and lhasa stop) or behind a damaged LHA member header (where lhasa stops), a self-extractor's
// program in front, and ZIP member names that DOS archivers stored with backslashes as folder
// separators.

#include <string>
#include <vector>

#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;
using standin_test::crafted_zip;
using standin_test::CraftedMember;
using standin_test::ZipLayout;

const CraftedMember readme{"README.TXT", "read me\r\n"};
const CraftedMember other{"OTHER.TXT", "other\r\n"};
const CraftedMember hidden{"EICAR.COM", hostile::eicar};
// The start of a self-extracting program: "PKWARE" in its first bytes makes it a ZIP upload.
const std::string program_start = "MZ PKWARE self-extracting archive ";

ZipLayout hiding_before(std::size_t member) {
    ZipLayout layout;
    layout.unnamed = {{member, hidden}};
    return layout;
}

ZipLayout made_on_dos() {
    ZipLayout layout;
    layout.made_by = 0;
    return layout;
}

struct Crafted {
    const char* name;
    std::string bytes;
    const char* result;
    const char* upload_ends_in;  // where the upload lies afterwards
};

void PrintTo(const Crafted& crafted, std::ostream* out) {
    *out << crafted.name;
}

class CraftedZip : public HostileUpload, public ::testing::WithParamInterface<Crafted> {};

TEST_P(CraftedZip, EndsAsItsContentDeserves) {
    node.tree.write_file("UP/CRAFTED.ZIP", GetParam().bytes);
    run_upload("CRAFTED.ZIP");
    EXPECT_EQ(result(), GetParam().result);
    EXPECT_TRUE(node.tree.exists(GetParam().upload_ends_in));
}

std::string in_a_program() {
    ZipLayout layout;
    layout.front = program_start + std::string(2000, 'p') + standin_test::zip_local_entry(hidden) +
                   std::string(2000, 'p');
    return crafted_zip({readme}, layout);
}

std::string hidden_in_the_comment() {
    ZipLayout layout;
    layout.comment = "Call our board! " + standin_test::zip_local_entry(hidden);
    return crafted_zip({readme}, layout);
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, CraftedZip,
    ::testing::Values(
        Crafted{"HiddenBeforeTheFirstEntry", crafted_zip({readme, other}, hiding_before(0)), "FAIL",
                "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"HiddenBetweenEntries", crafted_zip({readme, other}, hiding_before(1)), "FAIL",
                "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"HiddenBehindTheLastEntry", crafted_zip({readme, other}, hiding_before(2)), "FAIL",
                "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"HiddenInAProgramInFront", in_a_program(), "FAIL", "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"HiddenInTheComment", hidden_in_the_comment(), "FAIL", "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"HiddenBehindTheEndRecord",
                crafted_zip({readme}) + standin_test::zip_local_entry(hidden), "FAIL",
                "PCB/HOLD0/CRAFTED.ZIP"},
        // Made on MS-DOS with backslashes: unpacked into its folders, scanned, passed.
        Crafted{"BackslashesOfADosArchiver",
                crafted_zip({{"DOCS\\README.TXT", "read me\r\n"},
                             {"DOCS\\SUB\\GUIDE.TXT", "g\r\n"},
                             readme},
                            made_on_dos()),
                "PASS", "UP/CRAFTED.ZIP"},
        Crafted{"BackslashesHoldingAVirus",
                crafted_zip({readme, {"DOCS\\EICAR.COM", hostile::eicar}}, made_on_dos()), "FAIL",
                "PCB/VIRUS/CRAFTED.ZIP"},
        // It lands inside the work directory, where the scan finds it.
        Crafted{"BackslashesClimbingOut",
                crafted_zip({readme, {"..\\..\\EICAR.COM", hostile::eicar}}, made_on_dos()), "FAIL",
                "PCB/VIRUS/CRAFTED.ZIP"},
        // A clean file would land over the virus.
        Crafted{"BackslashesLandingTwice",
                crafted_zip({{"EICAR.COM", hostile::eicar}, {"..\\EICAR.COM", "clean\r\n"}},
                            made_on_dos()),
                "FAIL", "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{
            "BackslashesAndAMemberUnzipSkips",
            crafted_zip({readme, {"DOCS\\EICAR.COM", hostile::eicar, 0100644, 99}}, made_on_dos()),
            "FAIL", "PCB/HOLD0/CRAFTED.ZIP"},
        Crafted{"NoMembers", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "FAIL",
                "PCB/HOLD0/CRAFTED.ZIP"}),
    [](const auto& info) { return std::string(info.param.name); });

// A self-extractor: a program in front of the archive, its offsets corrected by zip -A. It is
// tested, unpacked and scanned like any ZIP.
class SelfExtractor : public HostileUpload {
protected:
    void make(const std::string& upload, const std::string& folder) {
        zip_folder("PLAIN" + upload, folder);
        node.tree.write_file("UP/" + upload, program_start + std::string(3000, 'x') +
                                                 node.tree.read_file("UP/PLAIN" + upload));
        host_tool({"/usr/bin/zip", "-q", "-A", c("UP/" + upload)});
    }
};

TEST_F(SelfExtractor, HoldingAVirusIsFound) {
    write_members("SFX", {{"README.TXT", "read me\r\n"}, {"DOCS/EICAR.COM", hostile::eicar}});
    make("SELF.ZIP", "SFX");
    run_upload("SELF.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/SELF.ZIP"));
}

TEST_F(SelfExtractor, CleanPasses) {
    write_members("SFX", {{"README.TXT", "read me\r\n"}, {"DOCS/GUIDE.TXT", "guide\r\n"}});
    make("SELF.ZIP", "SFX");
    run_upload("SELF.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/SELF.ZIP"));
}

// A nested archive is unpacked without a test of its own: its unpacking checks the same.
TEST_F(HostileUpload, ANestedZipHidingAnEntryFailsTheUpload) {
    node.tree.make_folder("OUTER");
    node.tree.write_file("OUTER/INNER.ZIP", crafted_zip({readme, other}, hiding_before(1)));
    node.tree.write_file("OUTER/OUTER.TXT", "outer\r\n");
    zip_folder("NESTED.ZIP", "OUTER");
    run_upload("NESTED.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/NESTED.ZIP"));
}

// arj and lhasa stop at the end mark: a member behind it is tested, unpacked and scanned by
// nobody. As the upload, and nested in a ZIP, which is unpacked without a test of its own.
class BehindTheEnd : public HostileUpload, public ::testing::WithParamInterface<const char*> {
protected:
    // C:\<archive>: README.TXT packed by the host archiver, the EICAR file behind its end.
    void make(const std::string& archive) {
        write_members("CLEAN", {{"README.TXT", "read me\r\n"}});
        write_members("VIRUS", {{"EICAR.COM", hostile::eicar}});
        const std::string extension = archive.substr(archive.size() - 4);
        pack_folder("PACKED/CLEAN" + extension, "CLEAN");
        pack_folder("PACKED/VIRUS" + extension, "VIRUS");
        const standin_test::ArchiveKind& kind = kind_of(extension);
        node.tree.write_file(
            archive,
            node.tree.read_file("PACKED/CLEAN" + extension) +
                standin_test::member_bytes(kind, node.tree.read_file("PACKED/VIRUS" + extension)));
    }
    static const standin_test::ArchiveKind& kind_of(const std::string& extension) {
        for (const standin_test::ArchiveKind& kind : standin_test::archive_kinds()) {
            if (kind.extension == extension) return kind;
        }
        return standin_test::archive_kinds().front();
    }
};

INSTANTIATE_TEST_SUITE_P(HostileUpload, BehindTheEnd, ::testing::Values(".ZIP", ".ARJ", ".LZH"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_P(BehindTheEnd, AMemberAfterTheEndMarkFailsTheUpload) {
    const std::string upload = std::string("BEHIND") + GetParam();
    make("UP/" + upload);
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload));
}

TEST_P(BehindTheEnd, ANestedArchiveWithAMemberAfterItsEndFailsTheUpload) {
    make(std::string("OUTER/INNER") + GetParam());
    node.tree.write_file("OUTER/OUTER.TXT", "outer\r\n");
    zip_folder("NESTED.ZIP", "OUTER");
    run_upload("NESTED.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/NESTED.ZIP"));
}

// lhasa stops, exiting 0 as for a sound archive, at a member header whose checksum is wrong: the
// EICAR file behind it would be tested, unpacked and scanned by nobody. As the upload, and nested
// in a ZIP.
class BehindADamagedHeader : public HostileUpload, public ::testing::WithParamInterface<bool> {
protected:
    static std::string archive() {
        const std::string clean = "clean\r\n";
        std::string damaged = standin_test::lha_level0_member("-lh0-", "NEXT.TXT", clean, clean);
        damaged[1] = char(damaged[1] ^ 0x01);
        return standin_test::lha_level0(
            {standin_test::lha_level0_member("-lh0-", "CLEAN.TXT", clean, clean), damaged,
             standin_test::lha_level0_member("-lh0-", "EICAR.COM", hostile::eicar,
                                             hostile::eicar)});
    }
};

INSTANTIATE_TEST_SUITE_P(HostileUpload, BehindADamagedHeader, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Nested" : "Upload"; });

TEST_P(BehindADamagedHeader, AnLhaArchiveFailsAsDamaged) {
    std::string upload = "DAMAGED.LZH";
    if (GetParam()) {
        node.tree.write_file("OUTER/INNER.LZH", archive());
        node.tree.write_file("OUTER/OUTER.TXT", "outer\r\n");
        zip_folder(upload = "NESTED.ZIP", "OUTER");
    } else {
        node.tree.write_file("UP/" + upload, archive());
    }
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload));
    EXPECT_NE(node.tree.read_file("PCB/UPDESC.1").find("has failed integrity testing"),
              std::string::npos);
}

}  // namespace
