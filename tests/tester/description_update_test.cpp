// update_description: the first line's name and size, the summary line, the resolution note.

#include <gtest/gtest.h>

#include <string>

#include "tester/description_update.h"
#include "tester/upload_job.h"
#include "tests/tester/run_fixture.h"

namespace {

using tester::with_name_and_size;
using tester::with_resolution;

const std::string indent(31, ' ');

// Builds a listing line with the name in columns 1 to 14 and the size right-aligned in columns 15
// to 21. The size may have at most seven digits, because the count of blanks is 7 minus its length
// and is unsigned. A name longer than 14 characters would be cut.
std::string first_line(const std::string& name, const std::string& size) {
    std::string line = name;
    line.resize(14, ' ');
    line += std::string(7 - size.size(), ' ') + size + "  01-01-94  A description";
    return line;
}

// The edit overwrites columns and never lengthens a line. In the column 17 case the size field is
// "  12345" and starts in column 15, so just its first three characters, two blanks and the 1,
// fit. A last line without CR LF gets one, which is why the empty text becomes a bare CR LF.
TEST(DescriptionFirstLine, NameAndSizeColumns) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        std::uint32_t size;
        std::string expected;
    } const cases[] = {
        {"five digits right-aligned", first_line("OLD.ZIP", "9") + "\r\nrest\r\n", "NEW.ZIP", 12345,
         first_line("NEW.ZIP", "12345") + "\r\nrest\r\n"},
        {"eight digits keep the last seven", first_line("OLD.ZIP", "9") + "\r\n", "NEW.ZIP",
         12345678, first_line("NEW.ZIP", "2345678") + "\r\n"},
        // The name and 8 blanks are 9 characters: columns 10 to 12 keep their content.
        {"one-character name", "ABCDEFGHIJKL        1  date\r\n", "X", 1,
         "X        JKL        1  date\r\n"},
        {"a twelve-character name", first_line("A.ZIP", "1") + "\r\n", "ABCDEFGH.ZIP", 1,
         first_line("ABCDEFGH.ZIP", "1") + "\r\n"},
        {"short line: nothing beyond its end", "SHORT\r\nrest\r\n", "LONGNAME.ZIP", 99,
         "LONGN\r\nrest\r\n"},
        {"line ending in column 17", "FILE.ZIP      123", "NEW.ZIP", 12345,
         "NEW.ZIP         1\r\n"},
        {"empty description", "", "NEW.ZIP", 5, "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_name_and_size(c.text, c.name, c.size), c.expected) << c.what;
    }
}

TEST(DescriptionSummary, LineText) {
    tester::UploadJob job;
    job.file_count = 2;
    job.newest_date = "03/04/95";
    job.oldest_date = "12/31/93";
    EXPECT_EQ(tester::summary_line(job),
              indent + "| Files:2   Newest:03/04/95   Oldest:12/31/93\r\n");
}

// The note must end in column 78. Its prefix "  Res: " takes 7 characters and the resolution 11,
// so the text before it may fill 78 - 7 - 11 = 60 columns. A line that already has 60 characters
// counts as full, so a line must be shorter than that to take the note.
TEST(DescriptionResolution, WhereTheNoteGoes) {
    const std::string res = "640x480x256";  // 11 characters: room 60
    const std::string line40(40, 'a');
    const std::string line60(60, 'b');
    const std::string cont = indent + "| more";
    // 31 blanks, the bar and its blank, and 27 letters make exactly 60 characters, the shortest
    // length that counts as full here. The assertion below guards this sum, since a shorter line
    // would take the note and the third case would test nothing new.
    const std::string cont60 = indent + "| " + std::string(27, 'c');
    ASSERT_EQ(cont60.size(), 60u);
    const std::string note = "  Res: " + res;

    // Line 1 has room: blanks up to column 60, the note ends in column 78.
    const std::string on_first = with_resolution(line40 + "\r\n" + cont + "\r\n", res);
    EXPECT_EQ(on_first, line40 + std::string(20, ' ') + note + "\r\n" + cont + "\r\n");
    EXPECT_EQ(on_first.find("\r\n"), 78u);

    // Line 1 is full, the last line has room.
    EXPECT_EQ(with_resolution(line60 + "\r\n" + cont + "\r\n", res),
              line60 + "\r\n" + cont + std::string(60 - cont.size(), ' ') + note + "\r\n");

    // Neither has room: a line of its own.
    EXPECT_EQ(with_resolution(line60 + "\r\n" + cont60 + "\r\n", res),
              line60 + "\r\n" + cont60 + "\r\n" + indent + "| Res: " + res + "\r\n");

    // A last line without its CR LF is extended in place and ended.
    EXPECT_EQ(with_resolution(line60 + "\r\n" + cont, res),
              line60 + "\r\n" + cont + std::string(60 - cont.size(), ' ') + note + "\r\n");
}

class DescriptionFile : public ::testing::Test {
protected:
    // The upload has 12345 bytes, so the tests can expect "12345" in the size columns whatever
    // size the old description gave.
    DescriptionFile() {
        fixture.tree.make_folder("SIEVER/WORK");
        fixture.tree.make_folder("UP");
        fixture.tree.make_folder("PCB");
        tester::RunContext& run = *fixture.run;
        run.config.work_dir = "C:\\SIEVER\\WORK";
        run.job.description_path = "C:\\PCB\\UPDESC.1";
        run.job.upload_path = "C:\\UP\\FILE.ZIP";
        run.job.upload_name = "FILE.ZIP";
        fixture.tree.write_file("UP/FILE.ZIP", std::string(12345, 'z'));
    }
    test_support::RunFixture fixture;
};

TEST_F(DescriptionFile, RewrittenWithSummaryAndResolution) {
    tester::RunContext& run = *fixture.run;
    run.config.add_summary = true;
    run.job.file_count = 1;
    run.job.newest_date = "01/02/94";
    run.job.oldest_date = "01/02/94";
    run.job.gif_resolution = "640x480x16";
    const std::string second = indent + "| second line";
    fixture.tree.write_file("PCB/UPDESC.1", first_line("OLD.LZH", "1") + "\r\n" + second + "\r\n");

    tester::update_description(run);

    const std::string summary = indent + "| Files:1   Newest:01/02/94   Oldest:01/02/94";
    std::string line1 = first_line("FILE.ZIP", "12345");
    line1.resize(61, ' ');
    EXPECT_EQ(fixture.tree.read_file("PCB/UPDESC.1"),
              line1 + "  Res: 640x480x16\r\n" + second + "\r\n" + summary + "\r\n");
    EXPECT_EQ(fixture.machine->files().current_directory().value, "C:\\SIEVER\\WORK");
}

TEST_F(DescriptionFile, MissingFileIsCreated) {
    tester::RunContext& run = *fixture.run;
    run.config.add_summary = true;
    run.job.file_count = 3;
    tester::update_description(run);
    EXPECT_EQ(fixture.tree.read_file("PCB/UPDESC.1"),
              "\r\n" + indent + "| Files:3   Newest:   Oldest:\r\n");
}

TEST_F(DescriptionFile, NothingButTheFirstLineWithoutSummary) {
    fixture.tree.write_file("PCB/UPDESC.1", first_line("FILE.ZIP", "1") + "\r\nrest");
    tester::update_description(*fixture.run);
    EXPECT_EQ(fixture.tree.read_file("PCB/UPDESC.1"), first_line("FILE.ZIP", "12345") + "\r\nrest");
}

}  // namespace
