// SIEVER end to end on the content of real archives: FILE_ID.DIZ and DESC.SDI, a FILE_ID.DIZ
// built and added, nested archives, file ages and the deny list.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/standins/crafted_archives.h"
#include "tests/tester/archive_node.h"

namespace {

using test_support::ArchiveNode;
using test_support::indent;
using test_support::ProgramResult;

// Adds two ways of looking at the result of a run: the description file, and the member names of
// an archive in the tree.
class Content : public ArchiveNode {
protected:
    // Reads the file anew at each call, so it has to be called after run() to see what the tester
    // wrote.
    std::string description() const { return tree.read_file("PCB/UPDESC.1"); }
    // Compares the names exactly, case included; a caller that accepts either case has to ask
    // twice.
    bool has_member(const std::string& kind, const std::string& relative,
                    const std::string& name) const {
        const std::vector<std::string> names = members(kind, relative);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// With both description files in the archive, FILE_ID.DIZ wins although its name is in lower case,
// and DESC.SDI is ignored.
TEST_F(Content, LowerCaseFileIdDizReplacesTheCallersDescription) {
    member("file_id.diz", "The author's own words\r\nsecond line\r\n");
    member("desc.sdi", "Not this one\r\n");
    member("prog.exe", "MZ");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    const std::string text = description();
    // The description text starts at offset 33, behind name, size and date. The expected text has
    // 22 characters, so the first line end must be at 55, and 55 - 33 gives the length to cut out.
    EXPECT_EQ(text.substr(33, text.find("\r\n") - 33), "The author's own words") << text;
    EXPECT_NE(text.find(indent + "| second line\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("caller's description"), std::string::npos);
}

// The archive holds a FILE_ID.DIZ and a member older than the limit, but in TEST mode neither
// counts: the upload passes and the caller's entry stays exactly as it was.
TEST_F(Content, TestOnlyRunLeavesTheDescriptionAndTheAgesAlone) {
    config[18] = "30";  // every file here is older
    member("FILE_ID.DIZ", "The author's own words\r\n");
    member("OLD.TXT", "old", 400);
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP", "TEST"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    EXPECT_EQ(description(), listing_entry("FILE.ZIP", "A caller's description"));
}

// The same checks for each archive kind, one test each.
class ContentOfKind : public Content, public ::testing::WithParamInterface<std::string> {
protected:
    std::string upload_name() const {
        return "FILE" + test_support::archive_kind(GetParam()).extension;
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, ContentOfKind, ::testing::Values("ZIP", "ARJ", "LHA"));

// The caller's two lines become a FILE_ID.DIZ, that file goes into the archive, and the
// description is then written again from it.
TEST_P(ContentOfKind, BuiltFileIdIsAddedToTheArchive) {
    config[26] = "Y";  // create a FILE_ID.DIZ from the caller's description
    member("PROG.EXE", "MZ");
    const std::string kind = GetParam();
    const std::string name = upload_name();
    pack_upload(kind, name);
    const std::string caller =
        listing_entry(name, "A fine program for the board") + indent + "| with a second line\r\n";
    // Written after pack_upload, which puts a default entry into the same file and would otherwise
    // replace this one.
    tree.write_file("PCB/UPDESC.1", caller);
    const ProgramResult result = run(upload_line_for(name));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    // The case in which the name is stored is left open, and has_member compares exactly, so both
    // spellings are tried.
    EXPECT_TRUE(has_member(kind, "UP/" + name, "FILE_ID.DIZ") ||
                has_member(kind, "UP/" + name, "file_id.diz"))
        << ::testing::PrintToString(members(kind, "UP/" + name));
    // Rewritten from the new FILE_ID.DIZ, the well-formed entry keeps its content.
    EXPECT_EQ(description().substr(33), caller.substr(33));
    // The text of the added file is read back with unzip, so ARJ and LHA end here with the check
    // of the name.
    if (kind != "ZIP") return;
    // What was added is the description's text, one line for each line.
    const standin_test::Ran added = standin_test::host_tool(
        "unzip", {"-p", tree.host("UP/FILE.ZIP"), "FILE_ID.DIZ"}, tree.host("UP"));
    EXPECT_EQ(added.output, "A fine program for the board\r\nwith a second line\r\n");
}

// Two listed names are deleted and one is not. "-X.EXE" matches the member -x.exe in spite of its
// case, and its leading dash must not reach the archiver as a switch. "README.TXT " with a blank
// at its end does not match README.TXT, which stays.
TEST_P(ContentOfKind, DenyListDeletesFromTheArchive) {
    config[21] = "C:\\PCB\\DENY.LST";
    tree.write_file("PCB/DENY.LST", "dedevo.exe\r\nREADME.TXT \r\n-X.EXE\r\n");
    member("dedevo.exe", "MZ");
    member("-x.exe", "MZ");
    member("README.TXT", "read me");
    const std::string kind = GetParam();
    const std::string name = upload_name();
    pack_upload(kind, name);
    const ProgramResult result = run(upload_line_for(name));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    const std::vector<std::string> left = members(kind, "UP/" + name);
    // Comparing the whole list shows that nothing else was deleted or added.
    EXPECT_EQ(left, std::vector<std::string>{"README.TXT"}) << ::testing::PrintToString(left);
    // That message belongs to deletion from the work directory, as in the conversion tests below;
    // here the archiver deletes inside the upload itself.
    EXPECT_EQ(console().find("Killed"), std::string::npos);
}

// The deny list meets the members as they landed, in the form DOS gives their names: "EVIL .COM"
// and "EVIL.COM " are EVIL.COM on DOS, and so is an ARJ or LHA member stored as
// "SUB/../EVIL.COM", which lands at the top. Each is deleted from the upload, by the name it is
// stored under; so also from the work directory before a conversion.
struct Twin {
    std::string kind;
    std::string stored;  // the member's name in the archive
    bool converted;      // the upload is to be converted to another kind
};

void PrintTo(const Twin& twin, std::ostream* out) {
    *out << twin.kind << " \"" << twin.stored << "\"" << (twin.converted ? " converted" : "");
}

class DenyListTwins : public Content, public ::testing::WithParamInterface<Twin> {};

INSTANTIATE_TEST_SUITE_P(
    Kinds, DenyListTwins,
    ::testing::Values(Twin{"ZIP", "EVIL .COM", false}, Twin{"ZIP", "EVIL.COM ", false},
                      Twin{"ARJ", "EVIL .COM", false}, Twin{"ARJ", "SUB/../EVIL.COM", false},
                      Twin{"LHA", "EVIL.COM ", false}, Twin{"LHA", "SUB/../EVIL.COM", false},
                      Twin{"ARJ", "SUB/../EVIL.COM", true}, Twin{"ZIP", "EVIL .COM", true}));

TEST_P(DenyListTwins, DeletesTheMemberThatLandedAsTheListedName) {
    const Twin& twin = GetParam();
    config[21] = "C:\\PCB\\DENY.LST";
    if (twin.converted) {
        config[27] = twin.kind == "ZIP" ? "ARJ" : "ZIP";
        tree.make_folder("PCB/UP0");
    }
    tree.write_file("PCB/DENY.LST", "EVIL.COM\r\n");
    member("README.TXT", "read me");
    member(twin.stored.starts_with("SUB/") ? "EVIL.COM" : twin.stored, "MZ");
    if (twin.stored.starts_with("SUB/")) test_support::fs::create_directories(source() / "SUB");
    const std::string name = "FILE" + test_support::archive_kind(twin.kind).extension;
    const std::string archive = tree.host("UP/" + name);
    // Named on their lines, so that each is stored as written.
    const standin_test::Ran packed =
        twin.kind == "ZIP"
            ? standin_test::host_tool("zip", {"-q", archive, "README.TXT", twin.stored}, source())
        : twin.kind == "ARJ"
            ? standin_test::host_tool("arj", {"a", "-y", archive, "README.TXT", twin.stored},
                                      source())
            : standin_test::host_tool("jlha", {"a", archive, "README.TXT", twin.stored}, source());
    ASSERT_EQ(packed.code, 0) << packed.output;
    std::vector<std::string> stored = {"README.TXT", twin.stored};
    std::sort(stored.begin(), stored.end());
    ASSERT_EQ(members(twin.kind, "UP/" + name), stored);
    tree.write_file("PCB/UPDESC.1", listing_entry(name, "A caller's description"));
    const ProgramResult result = run(upload_line_for(name));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    if (!twin.converted) {
        EXPECT_EQ(members(twin.kind, "UP/" + name), std::vector<std::string>{"README.TXT"});
        return;
    }
    const std::string target = config[27] == "ZIP" ? "ZIP" : "ARJ";
    const std::string converted = "PCB/UP0/FILE" + test_support::archive_kind(target).extension;
    EXPECT_EQ(members(target, converted), std::vector<std::string>{"README.TXT"});
}

// A ZIP member's Info-ZIP Unicode path field names it otherwise than its stored name, which is
// all a DOS archiver knows: the deny list meets the stored name and deletes the member, and a
// nested archive stored as INNER.ZIP is unpacked, whatever names the fields give them.
TEST_F(Content, ZipMembersGoByTheirStoredNamesNotTheirUnicodePathFields) {
    using standin_test::CraftedMember;
    using standin_test::zip_unicode_path;
    config[21] = "C:\\PCB\\DENY.LST";
    config[33] = "Y";  // the summary line tells the number of files
    tree.write_file("PCB/DENY.LST", "EVIL.COM\r\n");
    const std::string inner =
        standin_test::crafted_zip({{"A.TXT", "a\r\n"}, {"B.TXT", "b\r\n"}, {"C.TXT", "c\r\n"}});
    tree.write_file(
        "UP/FILE.ZIP",
        standin_test::crafted_zip({
            {"README.TXT", "read me\r\n"},
            {"EVIL.COM", "MZ", 0100644, 0, zip_unicode_path("EVIL.COM", "FINE.TXT")},
            {"INNER.ZIP", inner, 0100644, 0, zip_unicode_path("INNER.ZIP", "INNER.TXT")},
        }));
    tree.write_file("PCB/UPDESC.1", listing_entry("FILE.ZIP", "A caller's description"));
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    EXPECT_EQ(members("ZIP", "UP/FILE.ZIP"), (std::vector<std::string>{"INNER.ZIP", "README.TXT"}));
    // README.TXT, EVIL.COM and the three members of INNER.ZIP, which is gone once unpacked.
    EXPECT_NE(description().find("| Files:5   Newest:"), std::string::npos) << description();
}

// An LHA member that lhasa unpacks and the deny list meets, but jlha (which deletes) lists
// otherwise or not at all, would stay in an upload that passes: such an archive is held as one
// whose members cannot be known. Written as LHa for UNIX writes it, the member is deleted.
TEST_F(Content, LhaMembersTheDeleterCannotKnowHoldTheUpload) {
    using standin_test::LhaCrafting;
    struct Case {
        const char* what;
        std::string stored;  // EVIL.COM's name as stored in its name header
        std::string denied;  // its DOS name once lhasa has unpacked it
        LhaCrafting crafting;
        bool held = true;  // else it passes without EVIL.COM
    };
    const Case cases[] = {
        {"level 2 headers as LHa for UNIX writes them", "EVIL.COM", "EVIL.COM", {}, false},
        {"level 2 headers without a header CRC (jlha lists no member)",
         "EVIL.COM",
         "EVIL.COM",
         {.header_crc = false}},
        {"a '/' inside a name header (lhasa lands it as SUB_EVIL.COM, jlha lists SUB/EVIL.COM)",
         "SUB/EVIL.COM",
         "SUB_EVIL.COM",
         {.split_folders = false}},
    };
    config[21] = "C:\\PCB\\DENY.LST";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write_file("PCB/DENY.LST", c.denied + "\r\n");
        const std::string upload = standin_test::crafted_lha(
            {{"README.TXT", "read me\r\n"}, {c.stored, "MZ"}}, c.crafting);
        tree.write_file("UP/FILE.LZH", upload);
        tree.write_file("PCB/UPDESC.1", listing_entry("FILE.LZH", "A caller's description"));
        const ProgramResult result = run(upload_line_for("FILE.LZH"));
        EXPECT_EQ(tree.exists("PCB/PCBPASS.TXT"), !c.held) << result.output;
        if (c.held) {
            EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
            EXPECT_EQ(tree.read_file("PCB/HOLD0/FILE.LZH"), upload);
            EXPECT_NE(description().find("has failed integrity testing"), std::string::npos)
                << description();
        } else {
            EXPECT_EQ(members("LHA", "UP/FILE.LZH"), std::vector<std::string>{"README.TXT"});
        }
        for (const char* left : {"PCB/PCBPASS.TXT", "PCB/PCBFAIL.TXT", "PCB/HOLD0/FILE.LZH"}) {
            ::unlink(tree.host(left).c_str());
        }
    }
}

// The nesting is built from the inside out, because each archive must exist before the folder that
// holds it is packed. The last argument of member() and pack() names that folder.
TEST_F(Content, ZipHoldingAZipHoldingAnArj) {
    config[33] = "Y";  // the summary line tells the number of files
    member("A.TXT", "a", 1, "deep");
    member("B.TXT", "b", 1, "deep");
    // Written among the sources of "inner", so that the next pack takes DEEP.ARJ in as a member
    // beside C.TXT.
    pack("ARJ", source("inner") / "DEEP.ARJ", "deep");
    member("C.TXT", "c", 1, "inner");
    pack("ZIP", source() / "inner.zip", "inner");
    member("README.TXT", "read me");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    // README.TXT, C.TXT, A.TXT and B.TXT; neither nested archive is left.
    EXPECT_NE(description().find("| Files:4   Newest:"), std::string::npos) << description();
}

TEST_F(Content, NestedNamesReachTheArchiverAsListedDosNames) {
    config[33] = "Y";
    // A name like a switch, and one that is no DOS name (listed under its alias).
    member("A.TXT", "a", 1, "one");
    // Passed on as it is, this name would look like an option to the archiver; the other one has a
    // blank, which would split it into two arguments.
    pack("ZIP", source() / "-d.zip", "one");
    member("B.TXT", "b", 1, "two");
    member("C.TXT", "c", 1, "two");
    pack("ZIP", source() / "two words.zip", "two");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    // A.TXT from the one archive, B.TXT and C.TXT from the other make the 3; the nested archives
    // themselves are not counted.
    EXPECT_NE(description().find("| Files:3   Newest:"), std::string::npos) << description();
}

// The limit in config[25] works as a percentage. Three of the seven files are older than 365 days,
// which is about 43 per cent and more than the 10 allowed; as a plain count, 3 would not exceed
// 10.
TEST_F(Content, TooManyOldFilesFailTheUpload) {
    config[18] = "365";
    config[25] = "10";
    // Asks for the uploader's name in the notice, which is why its second line is expected below.
    pcboard_dat[164] = "1";
    // F0 to F2 are 800 days old, F3 to F6 only 5.
    for (int i = 0; i < 7; ++i) member("F" + std::to_string(i) + ".TXT", "x", i < 3 ? 800 : 5);
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
    EXPECT_TRUE(tree.exists("PCB/HOLD0/FILE.ZIP"));
    EXPECT_NE(result.output.find("(FILE.ZIP) has failed age Constraints!"), std::string::npos)
        << result.output;
    const std::string text = description();
    // Cuts off the first line, the entry itself, and compares all the rest. The wording differs
    // from the message on the screen, so each is checked against its own text.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2),
              indent + "| (FILE.ZIP) has failed age restraints!\r\n" + indent +
                  "| Uploaded by:The Sysop\r\n");
}

// The same seven files as in the test before; only the allowed share changes, and 43 per cent is
// below 50.
TEST_F(Content, FewOldFilesPass) {
    config[18] = "365";
    config[25] = "50";
    for (int i = 0; i < 7; ++i) member("F" + std::to_string(i) + ".TXT", "x", i < 3 ? 800 : 5);
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
}

// When the upload is also converted, the listed file is removed from the unpacked files before the
// new archive is made, so the ARJ is built without it.
TEST_F(Content, DenyListBeforeAConversionDeletesFromTheWorkDirectory) {
    config[21] = "C:\\PCB\\DENY.LST";
    config[27] = "ARJ";
    tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\nDEDEVO.EXE\r\n");
    // The converted archive is expected in this directory, not in UP.
    tree.make_folder("PCB/UP0");
    member("DEDEVO.EXE", "MZ");
    member("README.TXT", "read me");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    const std::string shown = console();
    // Deleted once; the second line of the list finds it gone.
    const std::string deleted = "Killed Dedevo$ - Error:0 \r\n";
    ASSERT_NE(shown.find(deleted), std::string::npos) << shown;
    // The second search starts one character after the first hit, so it can find only another
    // occurrence; npos means that the deletion succeeded just once.
    EXPECT_EQ(shown.find(deleted, shown.find(deleted) + 1), std::string::npos) << shown;
    EXPECT_NE(shown.find("Killed Dedevo$ - Error:2 \r\n"), std::string::npos) << shown;
    // The converted upload, in the conference upload directory, holds no DEDEVO.EXE.
    EXPECT_EQ(members("ARJ", "PCB/UP0/FILE.ARJ"), std::vector<std::string>{"README.TXT"});
}

// Files copied from a read-only medium keep the DOS read-only attribute in the archive, and so
// in the work directory, where the tester still has to remove them.
class ReadOnlyContent : public Content {
protected:
    // Takes away the three write bits and leaves the other rights alone. It has to be called after
    // the file is written and before its folder is packed, so that the archive stores the
    // attribute.
    void read_only(const std::string& relative, const std::string& folder = "src") const {
        test_support::fs::permissions(source(folder) / relative,
                                      test_support::fs::perms::owner_write |
                                          test_support::fs::perms::group_write |
                                          test_support::fs::perms::others_write,
                                      test_support::fs::perm_options::remove);
    }
};

TEST_F(ReadOnlyContent, ReadOnlyNestedArchiveIsUnpackedOnceAndRemoved) {
    config[33] = "Y";  // the summary line tells the number of files
    member("A.TXT", "a", 1, "inner");
    read_only("A.TXT", "inner");
    pack("ZIP", source() / "INNER.ZIP", "inner");
    // Marked only after pack() has written it; now both the nested archive and the file inside it
    // are read-only.
    read_only("INNER.ZIP");
    member("README.TXT", "read me");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    // An INNER.ZIP that could not be removed would be counted too and make it 3.
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    // README.TXT and A.TXT; the nested archive is gone.
    EXPECT_NE(description().find("| Files:2   Newest:"), std::string::npos) << description();
}

// The read-only attribute must not stop the deletion: Error:0 reports success, and the converted
// archive holds README.TXT alone.
TEST_F(ReadOnlyContent, ReadOnlyProhibitedFileIsDeletedBeforeAConversion) {
    config[21] = "C:\\PCB\\DENY.LST";
    config[27] = "ARJ";
    tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\n");
    tree.make_folder("PCB/UP0");
    member("DEDEVO.EXE", "MZ");
    read_only("DEDEVO.EXE");
    member("README.TXT", "read me");
    pack_upload("ZIP", "FILE.ZIP");
    const ProgramResult result = run(upload_line_for("FILE.ZIP"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    EXPECT_NE(console().find("Killed Dedevo$ - Error:0 \r\n"), std::string::npos) << console();
    EXPECT_EQ(members("ARJ", "PCB/UP0/FILE.ARJ"), std::vector<std::string>{"README.TXT"});
}

}  // namespace
