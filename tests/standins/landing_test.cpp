// Where the archiver stand-ins land members, as each host archiver resolves a name: never two on
// one place, never outside the current directory or inside a link, never past the scanner's
// reach; names in the form DOS gives them; and links, which DOS has not, as plain files holding
// their targets' text. For every kind, with archives made byte by byte (the host archivers clean
// the names they pack) and by the host archivers where they can make them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "standins/shared/host_tree.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"

namespace standin_test {
namespace {

class Landing : public StandinTest, public ::testing::WithParamInterface<ArchiveKind> {
protected:
    const ArchiveKind& kind() const { return GetParam(); }
    std::string up(const std::string& name) const { return "C:\\UP\\" + name + kind().extension; }

    // C:\UP\<name> made of `members`, then tested and unpacked into C:\WORK.
    Ran unpack(const std::string& name, const std::vector<CraftedMember>& members) {
        write_file(c("UP") / (name + kind().extension), crafted_archive(kind().extension, members));
        return dos(kind().reader, words(kind().extract, {up(name)}));
    }
    Ran test(const std::string& name) const {
        return dos(kind().reader, words(kind().test, {up(name)}));
    }

    static struct stat stat_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    }
};

INSTANTIATE_TEST_SUITE_P(Standin, Landing, ::testing::ValuesIn(archive_kinds()),
                         [](const auto& info) { return info.param.name; });

// DOS has no links: a link member lands as a plain file holding its target's text, as a DOS
// archiver writes it. Its target, here a file outside, is never followed nor changed. The host
// archiver tests such an archive clean, and so does the stand-in.
TEST_P(Landing, ALinkLandsAsAFileHoldingItsTarget) {
    const fs::path outside = root_ / "OUTSIDE.TXT";
    write_file(outside, "outside\n");
    fs::permissions(outside, fs::perms(0600));
    const struct stat outside_before = stat_of(outside);
    const std::string long_target = "far/" + std::string(60, 't');
    std::vector<CraftedMember> members = {{"README.TXT", "read me\n"},
                                          {"ABSOLUTE", outside.string(), 0120777},
                                          {"UP", "../../..", 0120777},
                                          {"SUB/LONG", long_target, 0120777},
                                          {"SUB/NEAR", "../README.TXT", 0120777}};
    if (kind().name == "ARJ") {
        members.push_back({"HARD", "README.TXT", arj_hard_link});
        members.push_back({"PIPE", "", 0010644});
    }
    // arj unpacks what is no link by its number: one after the links too.
    members.push_back({"AFTER.TXT", "after\n"});
    write_file(c("UP") / ("LINKS" + kind().extension), crafted_archive(kind().extension, members));
    const Ran tested = test("LINKS");
    EXPECT_EQ(tested.code, 0) << tested.output;
    const Ran ran = unpack("LINKS", members);
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(unsafe_entry(work()), "");
    std::vector<std::string> expected = {"ABSOLUTE", "AFTER.TXT", "README.TXT",
                                         "SUB/LONG", "SUB/NEAR",  "UP"};
    if (kind().name == "ARJ") expected.insert(expected.begin() + 2, "HARD");
    EXPECT_EQ(dos_view(files_below(work())), expected) << ran.output;
    const auto text_of = [&](const std::string& name) {
        for (const std::string& file : files_below(work())) {
            if (dos_view({file})[0] == name) return read_file(work(file));
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(text_of("ABSOLUTE"), outside.string());
    EXPECT_EQ(text_of("UP"), "../../..");
    EXPECT_EQ(text_of("SUB/LONG"), long_target);
    EXPECT_EQ(text_of("SUB/NEAR"), "../README.TXT");
    EXPECT_EQ(text_of("AFTER.TXT"), "after\n");
    EXPECT_EQ(text_of("README.TXT"), "read me\n");
    if (kind().name == "ARJ") {
        EXPECT_EQ(text_of("HARD"), "README.TXT");
    }
    const struct stat outside_after = stat_of(outside);
    EXPECT_EQ(outside_after.st_mode, outside_before.st_mode);
    EXPECT_EQ(outside_after.st_mtim.tv_nsec, outside_before.st_mtim.tv_nsec);
    EXPECT_EQ(outside_after.st_mtim.tv_sec, outside_before.st_mtim.tv_sec);
    EXPECT_EQ(read_file(outside), "outside\n");
}

// A member whose path goes through a link, or lands where a file is: the link would take it
// wherever it points (over the file SUB/X, unseen, here), so nothing of the archive is unpacked.
// So for a member below a plain file, and for a link between members of one name.
TEST_P(Landing, NothingLandsInsideALinkOrAFile) {
    struct Case {
        const char* what;
        std::vector<CraftedMember> members;
    };
    const Case cases[] = {
        {"a file through a link",
         {{"L", "SUB", 0120777}, {"SUB/X", "virus\n"}, {"L/X", "clean\n"}}},
        {"the link after the file",
         {{"SUB/X", "virus\n"}, {"L/X", "clean\n"}, {"L", "SUB", 0120777}}},
        {"a file below a file", {{"F", "file\n"}, {"F/X", "below\n"}}},
        {"a file over a link", {{"L", "SUB/X", 0120777}, {"SUB/X", "virus\n"}, {"L", "clean\n"}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const Ran ran = unpack("THROUGH", item.members);
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_TRUE(files_below(work()).empty()) << ran.output;
    }
}

// Names that land on one place once the archiver resolved them, or once DOS padded them: on DOS
// the later would be written over the earlier, which no scan would see. The archive fails whole.
TEST_P(Landing, MembersLandingOnOnePlaceFailTheUnpacking) {
    struct Case {
        const char* second;
        const char* only;  // the kind whose archiver lands it there; empty: every kind
    };
    const Case cases[] = {
        {"EVIL.COM ", ""},
        {"EVIL .COM", ""},
        {"evil.com", ""},
        {"SUB/../EVIL.COM", "ARJ"},
        {"A/B/../../EVIL.COM", "ARJ"},
        {"SUB/../EVIL.COM", "LHA"},
        {"./EVIL.COM", ""},
        {"../EVIL.COM", ""},
    };
    for (const Case& item : cases) {
        if (*item.only && kind().name != item.only) continue;
        SCOPED_TRACE(item.second);
        const Ran ran = unpack("TWICE", {{"EVIL.COM", "virus\n"}, {item.second, "clean\n"}});
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_TRUE(files_below(work()).empty()) << ran.output;
    }
    // Padding alone lands as the DOS name, and is unpacked whole.
    const Ran ran = unpack(
        "PADDED", {{"EVIL .COM", "one\n"}, {"SUB /TWO.TXT ", "two\n"}, {"THREE.", "three\n"}});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(files_below(work()), (std::vector<std::string>{"EVIL.COM", "SUB/TWO.TXT", "THREE"}));
}

// arj hands a name to the system past its leading "../": "A/../../X" lands beside the current
// directory. Such an archive is refused before arj writes anything.
TEST_F(StandinTest, ArjNamesClimbingOutAreRefused) {
    for (const char* name : {"A/../../ESCAPE.TXT", "A/B/../../../ESCAPE.TXT", ".."}) {
        SCOPED_TRACE(name);
        write_file(c("UP/OUT.ARJ"), crafted_arj({{"README.TXT", "read me\n"}, {name, "out\n"}}));
        const Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\OUT.ARJ"});
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_FALSE(fs::exists(c("ESCAPE.TXT")));
        EXPECT_TRUE(files_below(work()).empty());
    }
    // Going up inside it is no problem.
    write_file(c("UP/IN.ARJ"), crafted_arj({{"A/B/../../IN.TXT", "in\n"}}));
    const Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\IN.ARJ"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(read_file(work("IN.TXT")), "in\n");
}

// clamscan passes over a file whose host path is longer than 4,095 bytes without a word: a member
// that would land there fails the unpacking, and nothing of it is kept. One that just fits is
// unpacked.
// (arj ends names far sooner: see ArjPastTheReach.)
using LongLanding = Landing;

INSTANTIATE_TEST_SUITE_P(Standin, LongLanding,
                         ::testing::Values(archive_kinds()[0], archive_kinds()[2]),
                         [](const auto& info) { return info.param.name; });

TEST_P(LongLanding, AMemberPastTheScannersReachFailsTheUnpacking) {
    const std::size_t room = standin::longest_scanned_path - work().string().size() - 1;
    const auto path_of = [](std::size_t length) {
        std::string path;
        while (length - path.size() > 201) path += std::string(200, 'D') + "/";
        return path + std::string(length - path.size(), 'f');
    };
    for (const std::size_t length : {room, room + 1}) {
        SCOPED_TRACE(length);
        const Ran ran = unpack("LONG", {{"README.TXT", "read me\n"}, {path_of(length), "far\n"}});
        if (length == room) {
            EXPECT_EQ(ran.code, 0) << ran.output;
            EXPECT_EQ(files_below(work()).size(), 2u);
        } else {
            EXPECT_GT(ran.code, 0) << ran.output;
            EXPECT_NE(ran.output.find("too long for the scanner"), std::string::npos) << ran.output;
            EXPECT_TRUE(files_below(work()).empty());
        }
        fs::remove_all(work());
        fs::create_directories(work());
    }
}

// arj ends names at about 500 bytes: only a work directory far down the host's folders reaches
// past the scanner. The drive C: of this run lies that far down; the upload lies on D:, as arj
// cannot open an archive by a path that long.
TEST_F(StandinTest, ArjPastTheReach) {
    fs::path deep = root_;
    while (deep.string().size() < 3650) deep /= std::string(200, 'P');
    fs::create_directories(deep / "WORK");
    const std::string drives = "DOS_DRIVES=C=" + deep.string() + ";D=" + c("").string();
    const std::size_t room = standin::longest_scanned_path - (deep / "WORK").string().size() - 1;
    ASSERT_LT(room, 450u);
    for (const std::size_t length : {room, room + 1}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(200, 'D') + "/" + std::string(length - 201, 'f');
        write_file(c("UP/LONG.ARJ"), crafted_arj({{"README.TXT", "x\n"}, {name, "far\n"}}));
        const Ran ran = run_program(std::string(SIEVER_DOS_DIR) + "/ARJ.EXE",
                                    {"x", "-y", "D:\\UP\\LONG.ARJ"}, (deep / "WORK").string(),
                                    {drives, "DOS_CWD=C:\\WORK", "PATH=/usr/bin:/bin"});
        if (length == room) {
            EXPECT_EQ(ran.code, 0) << ran.output;
            EXPECT_EQ(files_below(deep / "WORK").size(), 2u);
        } else {
            EXPECT_GT(ran.code, 0) << ran.output;
            EXPECT_TRUE(files_below(deep / "WORK").empty());
        }
        fs::remove_all(deep / "WORK");
        fs::create_directories(deep / "WORK");
    }
}

}  // namespace
}  // namespace standin_test
