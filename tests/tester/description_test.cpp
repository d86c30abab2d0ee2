// The description stage: FILE_ID.DIZ and DESC.SDI replacing the caller's description, and a
// FILE_ID.DIZ built from it and added to the archive (the archiver played by the test).

#include "tester/description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tester/identify.h"
#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// Thirty-one blanks and the "| " added by continuation() make 33 columns, so continued text starts
// in column 34, directly under the text of the entry's first line.
const std::string blanks(31, ' ');
// The first 33 columns of a listing entry; the description text starts in column 34.
const std::string prefix = "FILE.ZIP          1234  12-22-26 ";

std::string continuation(const std::string& text) {
    return blanks + "| " + text + "\r\n";
}

// Puts one upload at C:\UP\FILE.ZIP and the caller's words in PCB/UPDESC.1, then enters the work
// directory. Each test adds its own FILE_ID.DIZ or DESC.SDI under WORK before it runs the stage.
struct DescriptionFixture : StageFixture {
    explicit DescriptionFixture(const std::string& caller_description) {
        tree.write_file("UP/FILE.ZIP", "PK");
        tree.write_file("PCB/UPDESC.1", caller_description);
        set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
        // Has to come before the commands are built, since they take the archiver's folder from
        // the configuration; the command lines expected further down start with this Z:\.
        run->config.zip_dir = "Z:\\";
        tester::build_archiver_commands(run->job, ArchiveKind::Zip, run->config);
        enter_work_directory();
    }
    // Reads UPDESC.1 whatever path the job holds, so a test that changes description_path must
    // read its own file instead.
    std::string description() const { return tree.read_file("PCB/UPDESC.1"); }
};

// CR LF, a lone LF and a lone CR each end a line. An end closes a line and does not separate two:
// "\n\n" gives two empty lines, not three, and "a\rb" still yields its unfinished "b". Empty text
// has no lines at all.
TEST(DescriptionLines, LineEnds) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(tester::split_description_lines(""), Lines{});
    EXPECT_EQ(tester::split_description_lines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(tester::split_description_lines("a\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(tester::split_description_lines("a\rb"), (Lines{"a", "b"}));
    EXPECT_EQ(tester::split_description_lines("a\r\n\r\nc"), (Lines{"a", "", "c"}));
    EXPECT_EQ(tester::split_description_lines("\n\n"), (Lines{"", ""}));
    // The third argument caps the number of lines: with 3, the fourth line "d" is dropped.
    EXPECT_EQ(tester::split_description_lines("a\r\nb\nc\rd", 3), (Lines{"a", "b", "c"}));
}

// The new first line keeps the header's first 33 columns. A "/" in column 34 is carried over in
// front of the DIZ text and sets the flag, unless the caller's text starts with "/HELP ME". A DIZ
// line that already has its slash does not get a second one.
TEST(ReplacedDescription, SlashRules) {
    // One character over the limit that applies behind a slash header: 45 characters survive and
    // the 46th is lost, which makes 46 with the slash.
    const std::string diz46 = "Forty-six characters of text in this line.....";
    ASSERT_EQ(diz46.size(), 46u);
    struct Case {
        const char* what;
        std::string header;
        std::string first_diz_line;
        std::string first_line;
        bool slash;
    };
    // A header shorter than 33 columns is kept whole, so "SHORT" runs straight into the new text.
    // Control bytes go before the cut is counted: ten escapes ahead of the 46 characters still
    // leave 45 of the text, not 35.
    const Case cases[] = {
        {"plain header", prefix + "A program", "Great tool", prefix + "Great tool", false},
        {"slash header, plain DIZ line", prefix + "/A program", "Great tool",
         prefix + "/Great tool", true},
        {"slash header cuts at 45", prefix + "/A program", diz46,
         prefix + "/" + diz46.substr(0, 45), true},
        {"slash header over a slash DIZ line", prefix + "/A program", "/Great tool",
         prefix + "/Great tool", true},
        {"/HELP ME is left alone", prefix + "/HELP ME please", "Great tool", prefix + "Great tool",
         false},
        {"/HELP without ME", prefix + "/HELP", "Great tool", prefix + "/Great tool", true},
        {"short header", "SHORT", "Great tool", "SHORTGreat tool", false},
        {"no header", "", "Great tool", "Great tool", false},
        {"control bytes dropped, a tab a blank", prefix + "A program",
         "\x1b[2JGreat\ttool\x07\x1a\x7f @X0Fnow", prefix + "[2JGreat tool @X0Fnow", false},
        {"slash header cuts at 45 of what is kept", prefix + "/A program",
         std::string(10, '\x1b') + diz46, prefix + "/" + diz46.substr(0, 45), true},
    };
    for (const Case& c : cases) {
        bool slash = false;
        // The second line is the same in every case, which shows that the header and slash rules
        // touch the first line only.
        const std::string text =
            tester::replaced_description(c.header, {c.first_diz_line, "second"}, slash);
        EXPECT_EQ(text, c.first_line + "\r\n" + continuation("second")) << c.what;
        EXPECT_EQ(slash, c.slash) << c.what;
    }
}

// With both files present DESC.SDI is ignored. The DIZ is already in the work directory, so
// nothing has to be added to the archive and no command runs.
TEST(HandleDescription, FileIdDizIsPreferredToDescSdi) {
    DescriptionFixture f(prefix + "Caller's words\r\n");
    f.tree.write_file("WORK/FILE_ID.DIZ", "From the DIZ\r\nline two\r\n");
    f.tree.write_file("WORK/DESC.SDI", "From the SDI\r\n");
    tester::handle_description(*f.run);
    EXPECT_EQ(f.run->job.description_name, "FILE_ID.DIZ");
    EXPECT_EQ(f.description(), prefix + "From the DIZ\r\n" + continuation("line two"));
    EXPECT_TRUE(f.showed("Replacing Description with 'FILE_ID.DIZ'"));
    EXPECT_TRUE(f.showed("Description has Been Replaced"));
    EXPECT_TRUE(f.programs.commands.empty());
}

TEST(HandleDescription, DescSdiAlone) {
    DescriptionFixture f(prefix + "Caller's words\r\n");
    f.tree.write_file("WORK/DESC.SDI", "From the SDI\r\n");
    tester::handle_description(*f.run);
    EXPECT_EQ(f.run->job.description_name, "DESC.SDI");
    EXPECT_EQ(f.description(), prefix + "From the SDI\r\n");
}

// The file is found under its lower case host name, but the job records the upper case one.
TEST(HandleDescription, LowerCaseNamesFromUnixArchives) {
    DescriptionFixture f(prefix + "Caller's words\r\n");
    f.tree.write_file("WORK/file_id.diz", "lower case name\r\n");
    tester::handle_description(*f.run);
    EXPECT_EQ(f.run->job.description_name, "FILE_ID.DIZ");
    EXPECT_EQ(f.description(), prefix + "lower case name\r\n");
}

// Only the work directory itself is searched. A deeper DIZ leaves description_name empty and the
// caller's words untouched.
TEST(HandleDescription, DizInASubDirectoryIsNotUsed) {
    DescriptionFixture f(prefix + "Caller's words\r\n");
    f.tree.write_file("WORK/DOCS/FILE_ID.DIZ", "deeper\r\n");
    tester::handle_description(*f.run);
    EXPECT_EQ(f.run->job.description_name, "");
    EXPECT_EQ(f.description(), prefix + "Caller's words\r\n");
}

TEST(HandleDescription, ThirtyLineDizGivesTwentyFiveContinuationLines) {
    DescriptionFixture f(prefix + "Caller's words\r\n");
    std::string diz;
    std::string expected = prefix + "line 1\r\n";
    for (int i = 1; i <= 30; ++i) {
        diz += "line " + std::to_string(i) + "\r\n";
        if (i >= 2 && i <= 26) expected += continuation("line " + std::to_string(i));
    }
    f.tree.write_file("WORK/FILE_ID.DIZ", diz);
    tester::handle_description(*f.run);
    EXPECT_EQ(f.description(), expected);
}

TEST(HandleDescription, DizFormsThatAreNotCrLf) {
    struct Case {
        const char* what;
        std::string diz;
        std::string description;
    };
    // An empty DIZ still replaces the caller's words, leaving the 33 columns and a line end. In
    // the last case reading stops inside the first line, so the rest of it and "next" are never
    // seen, yet the output still ends in CR LF.
    const Case cases[] = {
        {"empty", "", prefix + "\r\n"},
        {"LF line ends", "one\ntwo\nthree\n",
         prefix + "one\r\n" + continuation("two") + continuation("three")},
        {"no end on the last line", "one\r\ntwo", prefix + "one\r\n" + continuation("two")},
        {"a line longer than what is read",
         std::string(tester::description_read_limit + 5000, 'L') + "\r\nnext\r\n",
         prefix + std::string(tester::description_read_limit, 'L') + "\r\n"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because the stage rewrites UPDESC.1 and the next case needs
        // the caller's words back.
        DescriptionFixture f(prefix + "Caller's words\r\n");
        f.tree.write_file("WORK/FILE_ID.DIZ", c.diz);
        tester::handle_description(*f.run);
        EXPECT_EQ(f.description(), c.description) << c.what;
    }
}

TEST(HandleDescription, MissingCallerDescriptionIsCreated) {
    DescriptionFixture f("");
    f.tree.write_file("WORK/FILE_ID.DIZ", "From the DIZ\r\nmore\r\n");
    // Names a file that does not exist yet. With no old entry there are no 33 columns to keep, so
    // the DIZ's first line starts in column 1, while later lines are still indented.
    f.run->job.description_path = "C:\\PCB\\UPDESC.2";
    tester::handle_description(*f.run);
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.2"), "From the DIZ\r\n" + continuation("more"));
}

TEST(HandleDescription, ShortCallerDescriptionCreatesNothing) {
    // Exactly 40 bytes: not worth converting.
    const std::string forty = prefix + "Tiny\r\n ";
    ASSERT_EQ(forty.size(), 40u);
    DescriptionFixture f(forty);
    // Creation is on, so it is the length alone that stops it: 33 columns, "Tiny", CR LF and a
    // blank make the 40 bytes.
    f.run->config.create_file_id = true;
    tester::handle_description(*f.run);
    EXPECT_TRUE(f.programs.commands.empty());
    EXPECT_FALSE(f.tree.exists("WORK/FILE_ID.DIZ"));
    EXPECT_EQ(f.description(), forty);
}

TEST(HandleDescription, CreatedFileIdIsAddedAndReplacesTheDescription) {
    const std::string caller = prefix + "A fine program\r\n" + continuation("with two") +
                               continuation("continuation lines");
    DescriptionFixture f(caller);
    f.run->config.create_file_id = true;
    std::string added;
    // Reads the file while the archiver is being played, which proves it is complete on disk by
    // then. Both commands come through here, so the text kept is the one seen at the second.
    f.programs.on_command = [&](const std::string&) {
        added = f.tree.read_file("WORK/FILE_ID.DIZ");
        return 0;
    };
    tester::handle_description(*f.run);
    EXPECT_EQ(added, "A fine program\r\nwith two\r\ncontinuation lines\r\n");
    // The add is followed by a test of the result, both on the copy of FILE.ZIP in the SVR folder
    // and not on C:\UP\FILE.ZIP itself.
    const std::vector<std::string> expected{
        "Z:\\PKZIP.EXE -ex -a -k -p -r C:\\UP\\SVR*.$$$\\FILE.ZIP C:\\WORK\\FILE_ID.DIZ",
        "Z:\\PKUNZIP.EXE -t C:\\UP\\SVR*.$$$\\FILE.ZIP"};
    EXPECT_EQ(f.programs.commands_seen(), expected);
    EXPECT_TRUE(f.showed("Adding FILE_ID.DIZ  to Archive"));
    EXPECT_TRUE(f.showed("FILE_ID.DIZ added to Archive"));
    EXPECT_EQ(f.run->job.description_name, "FILE_ID.DIZ");
    // Rewritten from the new file, a well-formed entry comes out as it was.
    EXPECT_EQ(f.description(), caller);
}

// A nonzero exit code from the archiver is reported but does not fail the job. The new file stays
// in the work directory and the description is rewritten from it, giving the same text because it
// was built from that entry.
TEST(HandleDescription, FailedAddIsReportedAndTheDescriptionStillRewritten) {
    DescriptionFixture f(prefix + "A fine program, long enough\r\n");
    f.run->config.create_file_id = true;
    f.programs.on_command = [](const std::string&) { return 12; };
    tester::handle_description(*f.run);
    EXPECT_TRUE(f.showed("Unable to add FILE_ID.DIZ File to Archive"));
    EXPECT_FALSE(f.showed("FILE_ID.DIZ added to Archive"));
    EXPECT_TRUE(f.tree.exists("WORK/FILE_ID.DIZ"));
    EXPECT_EQ(f.description(), prefix + "A fine program, long enough\r\n");
    EXPECT_FALSE(f.run->job.failed);
}

// The slash goes into the new file along with the text. On the way back both header and DIZ line
// have one, and the entry still ends up with a single slash.
TEST(HandleDescription, SlashHeaderWithCreationOn) {
    DescriptionFixture f(prefix + "/A private file for the sysop\r\n");
    f.run->config.create_file_id = true;
    tester::handle_description(*f.run);
    EXPECT_TRUE(f.run->job.slash_description);
    EXPECT_EQ(f.tree.read_file("WORK/FILE_ID.DIZ"), "/A private file for the sysop\r\n");
    EXPECT_EQ(f.description(), prefix + "/A private file for the sysop\r\n");
}

// With no DIZ and creation off, the caller's description is only scanned. The scan looks past the
// first line: a slash opening any continuation's text is enough to set the flag.
TEST(HandleDescription, CreationOffSlashInAContinuationLineSetsTheFlagOnly) {
    const std::string caller =
        prefix + "A fine program\r\n" + continuation("more text") + continuation("/slash text");
    DescriptionFixture f(caller);
    tester::handle_description(*f.run);
    EXPECT_TRUE(f.run->job.slash_description);
    EXPECT_TRUE(f.programs.commands.empty());
    EXPECT_FALSE(f.tree.exists("WORK/FILE_ID.DIZ"));
    EXPECT_EQ(f.description(), caller);
}

TEST(HandleDescription, ScanOfTheCallersDescriptionTakesHelpMeToo) {
    // Unlike the replacement's header rule, the scan sets the flag for "/HELP ME" as well.
    const std::string caller = prefix + "/HELP ME with this program\r\n";
    DescriptionFixture f(caller);
    tester::handle_description(*f.run);
    EXPECT_TRUE(f.run->job.slash_description);
    EXPECT_EQ(f.description(), caller);
}

// The counterpart without a slash: the same scan leaves both flag and file as they were.
TEST(HandleDescription, CreationOffWithoutSlashChangesNothing) {
    const std::string caller = prefix + "A fine program\r\n" + continuation("more text");
    DescriptionFixture f(caller);
    tester::handle_description(*f.run);
    EXPECT_FALSE(f.run->job.slash_description);
    EXPECT_EQ(f.description(), caller);
}

}  // namespace
