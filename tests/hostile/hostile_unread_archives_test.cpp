// ARJ and LHA archives that the scanner reads only in part, where the tester does not unpack
// them: in a folder of the upload, under a name it does not take for an archive, inside a ZIP
// that stays packed, behind a self-extractor's program. clamscan stops reading an ARJ archive at
// a member packed by a method it does not know and takes a file whose first LHA member is so
// packed for no archive at all; arj and lhasa unpack the EICAR file behind it. Such an upload
// goes to the virus holding directory, as one the scanner cannot look into. Sound archives of
// every method arj and jlha write pass.

#include <ostream>
#include <string>

#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;

const std::string clean = "hello clean\r\n";

// Text every method packs.
std::string text() {
    std::string out;
    for (int line = 0; line < 120; ++line) {
        out += "line " + std::to_string(line * 7919 % 1000) + " of a clean text file\r\n";
    }
    return out;
}

// An LHA archive whose first member is packed by a method no program knows, the second the
// EICAR file packed by -lz5-: lhasa skips the first and unpacks the second.
std::string lha_behind_unknown_method() {
    return standin_test::lha_level0(
        {standin_test::lha_level0_member("-lhX-", "CLEAN.TXT", clean, clean),
         standin_test::lha_level0_member(
             "-lz5-", "EICAR.COM", standin_test::lz5_literals(hostile::eicar), hostile::eicar)});
}

enum class Inner {
    UnknownLhaMethod,  // lha_behind_unknown_method()
    UnknownArjMethod,  // arj's CLEAN.TXT and EICAR.COM, the first member's method set to 5
    ZipOfUnknownLha,   // a ZIP holding the first under a name of another kind
    LhaSelfExtractor,  // a program, then a sound LHA archive of the EICAR file
    ArjSelfExtractor,  // a program, then the second
};

struct Placement {
    const char* name;
    const char* nested;  // below C:\OUTER, packed into C:\UP\NESTED.ZIP
    Inner inner;
};

void PrintTo(const Placement& placement, std::ostream* out) {
    *out << placement.name;
}

class UnreadArchive : public HostileUpload, public ::testing::WithParamInterface<Placement> {
protected:
    // The ARJ archive arj makes of `members`, through a folder of its own.
    std::string arj_of(const std::string& archive,
                       const std::vector<std::pair<std::string, std::string>>& members) {
        write_members("SRC_" + archive, members);
        std::vector<std::string> command = {"/usr/bin/arj", "a", "-y", c("MADE/" + archive)};
        for (const auto& member : members) command.push_back(member.first);
        node.tree.make_folder("MADE");
        host_tool(command, "SRC_" + archive);
        return node.tree.read_file("MADE/" + archive);
    }

    std::string inner_bytes(Inner inner) {
        const std::string program = "MZ" + std::string(300, '\x90');
        switch (inner) {
            case Inner::UnknownLhaMethod:
                return lha_behind_unknown_method();
            case Inner::UnknownArjMethod:
            case Inner::ArjSelfExtractor: {
                const std::string archive = standin_test::arj_with_method(
                    arj_of("TWO.ARJ", {{"CLEAN.TXT", clean}, {"EICAR.COM", hostile::eicar}}), 1, 5);
                return inner == Inner::ArjSelfExtractor ? program + archive : archive;
            }
            case Inner::ZipOfUnknownLha:
                write_members("SRC_INNER",
                              {{"README.TXT", text()}, {"DATA.BIN", lha_behind_unknown_method()}});
                pack_folder("MADE/INNER.ZIP", "SRC_INNER");
                return node.tree.read_file("MADE/INNER.ZIP");
            case Inner::LhaSelfExtractor:
                return program + standin_test::lha_level0({standin_test::lha_level0_member(
                                     "-lh0-", "EICAR.COM", hostile::eicar, hostile::eicar)});
        }
        return {};
    }
};

TEST_P(UnreadArchive, GoesToTheVirusHoldingDirectory) {
    const Placement& placement = GetParam();
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    node.tree.write_file(std::string("OUTER/") + placement.nested, inner_bytes(placement.inner));
    pack_folder("UP/NESTED.ZIP", "OUTER");
    const test_support::ProgramResult ran = run_upload("NESTED.ZIP");
    EXPECT_EQ(result(), "FAIL") << ran.output;
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/NESTED.ZIP")) << ran.output;
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, UnreadArchive,
    ::testing::Values(
        Placement{"LhaInAFolder", "SUB/X.LZH", Inner::UnknownLhaMethod},
        Placement{"LhaNamedLha", "X.LHA", Inner::UnknownLhaMethod},
        Placement{"LhaUnderAnotherName", "SUB/README.DOC", Inner::UnknownLhaMethod},
        Placement{"ArjInAFolder", "SUB/X.ARJ", Inner::UnknownArjMethod},
        Placement{"ArjNamedArc", "X.ARC", Inner::UnknownArjMethod},
        Placement{"LhaInAZipThatStaysPacked", "SUB/INNER.ZIP", Inner::ZipOfUnknownLha},
        Placement{"LhaSelfExtractorInAFolder", "SUB/SETUP.EXE", Inner::LhaSelfExtractor},
        Placement{"ArjSelfExtractor", "SETUP.EXE", Inner::ArjSelfExtractor}),
    [](const auto& info) { return std::string(info.param.name); });

// Archives of every method arj and jlha write, with folders, at each header level, in a folder
// of the upload and in a ZIP that stays packed, are read whole.
TEST_F(HostileUpload, SoundArchivesOfEveryMethodInAFolderPass) {
    write_members("FILES", {{"README.TXT", clean}, {"DOCS/TEXT.TXT", text()}});
    node.tree.make_folder("OUTER/SUB");
    for (const char* method : {"-m0", "-m1", "-m2", "-m3", "-m4"}) {
        host_tool({"/usr/bin/arj", "a", "-y", "-r", method,
                   c(std::string("OUTER/SUB/M") + method[2] + ".ARJ")},
                  "FILES");
    }
    for (const char* options : {"a0z", "a1", "a2", "a2o6", "a0o7"}) {
        host_tool({"/usr/bin/jlha", options, c(std::string("OUTER/SUB/") + options + ".LZH"),
                   "README.TXT", "DOCS"},
                  "FILES");
    }
    host_tool({"/usr/bin/zip", "-q", "-r", c("OUTER/SUB/KEPT.ZIP"), "."}, "OUTER/SUB");
    pack_folder("UP/SOUND.ZIP", "OUTER");
    const test_support::ProgramResult ran = run_upload("SOUND.ZIP");
    EXPECT_EQ(result(), "PASS") << ran.output;
    EXPECT_TRUE(node.tree.exists("UP/SOUND.ZIP"));
}

}  // namespace
