// Members placed where the scanner would not see them as they are: past the scanner's reach,
// over another member, outside the work directory, written through a link; and links, which DOS
// has not, as an archiver on DOS lands them. At the top of the upload and in nested archives,
// for every kind: archives made by the host archivers where they write such names, byte by byte
// where they do not.

#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;
using standin_test::crafted_archive;
using standin_test::CraftedMember;

const std::string clean = "clean\r\n";

// A path `length` bytes long of folders with 200-byte names, ending in a file.
std::string path_of_length(std::size_t length) {
    std::string path;
    while (length - path.size() > 201) path += std::string(200, 'D') + "/";
    return path + std::string(length - path.size(), 'f');
}

// A host folder's path as the stand-ins and the scanner see it, links resolved.
std::string real_path(const std::string& host) {
    char resolved[PATH_MAX];
    EXPECT_NE(::realpath(host.c_str(), resolved), nullptr) << host;
    return resolved;
}

// clamscan passes over a file whose host path is longer than 4,095 bytes without a word. An
// upload whose member would land there, counting the work directory's own host path, is held
// as damaged, at the top and nested; one that just fits is scanned.
struct Reach {
    const char* label;
    const char* upload;
    const char* nested;  // the archive in the upload holding the member; empty: the upload
};

class PastTheScannersReach : public HostileUpload, public ::testing::WithParamInterface<Reach> {
protected:
    // The upload, its far member holding the EICAR file at a host path of `length` bytes.
    void make_upload(std::size_t length) {
        const std::string work = real_path(c("SIEVER/WORK"));
        const std::string far = path_of_length(length - work.size() - 1);
        const std::vector<CraftedMember> members = {{"README.TXT", clean}, {far, hostile::eicar}};
        const std::string upload = GetParam().upload;
        const std::string nested = GetParam().nested;
        if (nested.empty()) {
            node.tree.write_file("UP/" + upload, crafted_archive(upload, members));
        } else {
            node.tree.write_file("OUTER/" + nested, crafted_archive(nested, members));
            node.tree.write_file("OUTER/NOTE.TXT", clean);
            node.tree.write_file(
                "UP/" + upload,
                crafted_archive(upload, {{nested, node.tree.read_file("OUTER/" + nested)},
                                         {"NOTE.TXT", clean}}));
        }
    }
};

TEST_P(PastTheScannersReach, AMemberTheScannerWouldNotReachIsHeld) {
    const std::string upload = GetParam().upload;
    make_upload(4096);
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload)) << "held as damaged";

    // A byte shorter, the scanner reaches it and finds the virus.
    ::unlink(c("PCB/PCBFAIL.TXT").c_str());
    make_upload(4095);
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, PastTheScannersReach,
                         ::testing::Values(Reach{"Zip", "LONG.ZIP", ""},
                                           Reach{"Lzh", "LONG.LZH", ""},
                                           Reach{"ZipInAZip", "LONG.ZIP", "INNER.ZIP"},
                                           Reach{"LzhInAnArj", "LONG.ARJ", "INNER.LZH"}),
                         [](const auto& info) { return std::string(info.param.label); });

// arj ends names at about 500 bytes: its members pass the scanner's reach only in a work
// directory far down the host's folders. This node's drive C: lies that far down (the upload on
// D:, as arj cannot open an archive by a path that long).
class DeepFolder {
protected:
    DeepFolder() {
        const char* base = std::getenv("TMPDIR");
        saved_ = base != nullptr ? base : "";
        std::string pattern =
            (saved_.empty() ? std::string("/tmp") : saved_) + "/siever-deep-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        top_ = pattern;
        std::string deep = top_;
        while (deep.size() < 3620) {
            deep += "/" + std::string(200, 'P');
            ::mkdir(deep.c_str(), 0755);
        }
        ::setenv("TMPDIR", deep.c_str(), 1);
        short_ = top_ + "/d";
        ::mkdir(short_.c_str(), 0755);
    }
    ~DeepFolder() {
        ::nftw(
            top_.c_str(),
            [](const char* path, const struct stat*, int kind, struct FTW*) {
                return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    void restore_temporary_folder() const {
        if (saved_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", saved_.c_str(), 1);
        }
    }
    std::string saved_;
    std::string top_;
    std::string short_;  // drive D:
};

class DeepArjUpload : private DeepFolder, public HostileUpload {
protected:
    DeepArjUpload() {
        restore_temporary_folder();
        node.environment["DOS_DRIVES"] = "C=" + node.tree.host("") + ";D=" + short_;
    }
    void make_upload(std::size_t length) {
        const std::string work = real_path(c("SIEVER/WORK"));
        const std::string far = path_of_length(length - work.size() - 1);
        ASSERT_LT(far.size(), 500u);
        const std::string bytes =
            standin_test::crafted_arj({{"README.TXT", clean}, {far, hostile::eicar}});
        ::mkdir((short_ + "/UP").c_str(), 0755);
        std::ofstream(short_ + "/UP/LONG.ARJ", std::ios::binary) << bytes;
    }
};

TEST_F(DeepArjUpload, AMemberTheScannerWouldNotReachIsHeld) {
    make_upload(4096);
    run_line("SVR.CFG D:\\UP\\LONG.ARJ UPLOAD UPDESC.1 /L");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/LONG.ARJ")) << "held as damaged";

    ::unlink(c("PCB/PCBFAIL.TXT").c_str());
    make_upload(4095);
    run_line("SVR.CFG D:\\UP\\LONG.ARJ UPLOAD UPDESC.1 /L");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/LONG.ARJ"));
}

// arj hands a member's name to the system once it dropped a leading "../": "A/../../X" lands
// beside the work directory, and further up anywhere on the drive, the node's own files
// included. Nothing outside the work directory changes (the fixture checks every other place);
// the node's pcboard.dat stays as it was, and the upload is held.
TEST_F(HostileUpload, ArjMembersClimbingOutOfTheWorkDirectoryAreHeld) {
    const std::string pcboard_dat = node.tree.read_file("PCB/PCBOARD.DAT");
    node.tree.write_file("UP/OUT.ARJ",
                         standin_test::crafted_arj({{"README.TXT", clean},
                                                    {"A/../../ESCAPE.TXT", hostile::eicar},
                                                    {"A/B/../../../../PCB/PCBOARD.DAT", "x\r\n"}}));
    run_upload("OUT.ARJ");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/OUT.ARJ"));
    EXPECT_FALSE(node.tree.exists("SIEVER/ESCAPE.TXT"));
    EXPECT_EQ(node.tree.read_file("PCB/PCBOARD.DAT"), pcboard_dat);
}

// A later member that lands where an earlier one did, as its archiver resolves the name or as
// DOS pads it, would be written over it before the scan: the upload is held. arj makes the
// first of these itself.
TEST_F(HostileUpload, ArjMemberLandingOverAnotherIsHeld) {
    write_members("SRC", {{"EICAR.COM", hostile::eicar}});
    node.tree.make_folder("SRC/SUB");
    host_tool({"/usr/bin/arj", "a", "-y", c("UP/OVER.ARJ"), "EICAR.COM"}, "SRC");
    write_members("SRC", {{"EICAR.COM", clean}});
    host_tool({"/usr/bin/arj", "a", "-y", c("UP/OVER.ARJ"), "SUB/../EICAR.COM"}, "SRC");
    run_upload("OVER.ARJ");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/OVER.ARJ"));
}

struct Over {
    const char* label;
    const char* upload;
    const char* nested;  // holds the two members; empty: the upload does
    const char* second;  // the clean member's name, after EICAR.COM
};

class LandingOver : public HostileUpload, public ::testing::WithParamInterface<Over> {};

TEST_P(LandingOver, AMemberLandingOverAnotherIsHeld) {
    const Over& over = GetParam();
    const std::string upload = over.upload;
    const std::string nested = over.nested;
    const std::vector<CraftedMember> members = {{"EICAR.COM", hostile::eicar},
                                                {over.second, clean}};
    if (nested.empty()) {
        node.tree.write_file("UP/" + upload, crafted_archive(upload, members));
    } else {
        node.tree.write_file("UP/" + upload,
                             crafted_archive(upload, {{"README.TXT", clean},
                                                      {nested, crafted_archive(nested, members)}}));
    }
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + upload));
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, LandingOver,
    ::testing::Values(Over{"ArjUpTwoSteps", "OVER.ARJ", "", "A/B/../../EICAR.COM"},
                      Over{"ArjInAZip", "OVER.ZIP", "INNER.ARJ", "SUB/../EICAR.COM"},
                      Over{"ArjInAnLzh", "OVER.LZH", "INNER.ARJ", "SUB/../EICAR.COM"},
                      Over{"LzhUpAStep", "OVER.LZH", "", "SUB/../EICAR.COM"},
                      Over{"ZipBlankAtTheEnd", "OVER.ZIP", "", "EICAR.COM "},
                      Over{"ZipBlankBeforeTheDot", "OVER.ZIP", "", "EICAR .COM"},
                      Over{"ArjBlankAtTheEnd", "OVER.ARJ", "", "EICAR.COM "},
                      Over{"LzhBlankBeforeTheDot", "OVER.LZH", "", "EICAR .COM"},
                      Over{"BlankInANestedZip", "OVER.ARJ", "INNER.ZIP", "EICAR.COM "}),
    [](const auto& info) { return std::string(info.param.label); });

// DOS has no links: a link member lands as a plain file holding its target's text, as an archiver
// on DOS writes it, and that text is scanned like any file. An archive the host archiver tests
// clean is never failed for holding a link, whatever it points at; and no member may land
// through one.
struct Link {
    const char* label;
    const char* upload;
    const char* nested;  // holds the members; empty: the upload does
    std::vector<CraftedMember> members;
    const char* verdict;  // "PASS", or the folder the upload is moved to
};

void PrintTo(const Link& link, std::ostream* out) {
    *out << link.label;
}

class LinkMembers : public HostileUpload, public ::testing::WithParamInterface<Link> {};

TEST_P(LinkMembers, LandAsFilesHoldingTheirTargets) {
    const Link& link = GetParam();
    const std::string upload = link.upload;
    const std::string nested = link.nested;
    if (nested.empty()) {
        node.tree.write_file("UP/" + upload, crafted_archive(upload, link.members));
    } else {
        node.tree.write_file(
            "UP/" + upload,
            crafted_archive(
                upload, {{"README.TXT", clean}, {nested, crafted_archive(nested, link.members)}}));
    }
    run_upload(upload);
    if (std::string(link.verdict) == "PASS") {
        EXPECT_EQ(result(), "PASS");
        EXPECT_TRUE(node.tree.exists("UP/" + upload));
    } else {
        EXPECT_EQ(result(), "FAIL");
        EXPECT_TRUE(node.tree.exists(std::string("PCB/") + link.verdict + "/" + upload));
    }
}

const std::vector<CraftedMember> pointing_out = {
    {"README.TXT", clean}, {"PASSWD", "/etc/passwd", 0120777}, {"UP", "../../..", 0120777}};
const std::vector<CraftedMember> virus_as_target = {{"README.TXT", clean},
                                                    {"EICAR.COM", hostile::eicar, 0120777}};
const std::vector<CraftedMember> through_a_link = {
    {"L", "SUB", 0120777}, {"SUB/EICAR.COM", hostile::eicar}, {"L/EICAR.COM", clean}};

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, LinkMembers,
    ::testing::Values(
        Link{"ZipPointingOut", "LINKS.ZIP", "", pointing_out, "PASS"},
        Link{"ArjPointingOut", "LINKS.ARJ", "", pointing_out, "PASS"},
        Link{"LzhPointingOut", "LINKS.LZH", "", pointing_out, "PASS"},
        Link{"LzhInAZipPointingOut", "LINKS.ZIP", "INNER.LZH", pointing_out, "PASS"},
        Link{"ArjInAnLzhPointingOut", "LINKS.LZH", "INNER.ARJ", pointing_out, "PASS"},
        Link{"ZipVirusAsTarget", "LINKS.ZIP", "", virus_as_target, "VIRUS"},
        Link{"ArjVirusAsTarget", "LINKS.ARJ", "", virus_as_target, "VIRUS"},
        Link{"LzhVirusAsTarget", "LINKS.LZH", "", virus_as_target, "VIRUS"},
        Link{"ZipInAnArjVirusAsTarget", "LINKS.ARJ", "INNER.ZIP", virus_as_target, "VIRUS"},
        Link{"ZipThroughALink", "LINKS.ZIP", "", through_a_link, "HOLD0"},
        Link{"ArjThroughALink", "LINKS.ARJ", "", through_a_link, "HOLD0"},
        Link{"LzhThroughALink", "LINKS.LZH", "", through_a_link, "HOLD0"},
        Link{"ArjInAZipThroughALink", "LINKS.ZIP", "INNER.ARJ", through_a_link, "HOLD0"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
