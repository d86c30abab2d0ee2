// sievecfg end to end, the field checks: the directory format test with its messages, missing
// directories created, missing programs warned about, and the closing frame.

#include <gtest/gtest.h>

#include "tests/editor/sievecfg_run.h"

namespace {

using namespace editor_e2e;

const std::string save = key::esc_to_prompt + key::enter;
const std::string press_a_key_row = std::string(32, ' ') + "Press a Key...";

std::string format_message(const std::string& value) {
    return " The WORK Directory (" + value + ") MUST be at least 5 characters in length! ";
}
const std::string format_example = " The WORK directory name MUST be in the format 'C:\\WORKDIR' ";

TEST_F(EditorTree, DirectoryFormatTest) {
    struct Case {
        std::string typed;
        std::string shown;  // in the message; empty when the value passes
        std::string created;
    };
    const Case cases[] = {
        {"C:\\PCB", "", "PCB"},
        {"C:\\", "C:", ""},
        {"PCB", "PCB", ""},
        {"C:ABCD", "", "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const EditorRun ran = run(key::intro + key::alt_c + c.typed + key::enter);
        EXPECT_EQ(ran.exit_code, 3);
        if (c.shown.empty()) {
            EXPECT_FALSE(ran.shows("MUST")) << ran.output;
            EXPECT_TRUE(ran.shows("Page 1 of 2"));
            EXPECT_TRUE(tree.exists(c.created));
        } else {
            EXPECT_EQ(ran.row(10), centred_row(format_message(c.shown)));
            EXPECT_EQ(ran.row(12), centred_row(format_example));
            EXPECT_EQ(ran.row(15), press_a_key_row);
            EXPECT_EQ(tones(), "150 4\n");
        }
        std::remove((tree.root() + "/speaker.log").c_str());
    }
    // After the key the same field is edited again, with the value as it was left.
    const EditorRun ran =
        run(key::intro + "pcb" + key::enter + " " + key::ins + "C:\\" + key::enter + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}})));
}

TEST_F(EditorTree, EmptyDirectoryIsRefusedWithEveryKeyButEsc) {
    const std::string leaving_keys[] = {key::enter, key::tab,       key::up,        key::down,
                                        key::f2,    key::page_up,   key::page_down, key::shift_tab,
                                        key::left,  key::backspace, "\x01"};
    for (const std::string& leave : leaving_keys) {
        SCOPED_TRACE(testing::PrintToString(leave));
        const EditorRun ran = run(key::intro + leave);
        EXPECT_EQ(ran.exit_code, 3);
        EXPECT_EQ(ran.row(10), centred_row(format_message(""))) << ran.exit_code << ran.output;
    }
    const EditorRun ran = run(key::intro + save);
    EXPECT_EQ(ran.exit_code, 0);
    EXPECT_EQ(written(), config_text({}));
}

TEST_F(EditorTree, MissingDirectoriesAreCreatedWithTheirParents) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}}));
    // A trailing backslash is taken off a directory.
    const EditorRun ran =
        run(key::intro + key::enter + key::alt_c + "c:\\sv\\work\\" + key::enter + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_TRUE(tree.exists("SV/WORK"));
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {2, "C:\\SV\\WORK"}})));
    EXPECT_EQ(tones(), "150 4\n");
}

TEST_F(EditorTree, DirectoryThatCannotBeCreatedIsSaidSo) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}}));
    const EditorRun ran = run(key::intro + key::enter + key::alt_c + "D:\\NEW\\DIR" + key::enter);
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_EQ(ran.row(12), centred_row(" D:\\NEW\\DIR Created! "));
    EXPECT_EQ(ran.row(14), centred_row(" D:\\NEW\\DIR could NOT be created! "));
    EXPECT_EQ(ran.row(17), press_a_key_row);
    EXPECT_FALSE(tree.exists("NEW", 'D'));
}

TEST_F(EditorTree, ArchiverLocationGetsItsBackslash) {
    for (const char* folder : {"PCB", "WORK", "VIRUS"}) tree.make_folder(folder);
    struct Case {
        std::string typed;
        std::string stored;
        std::string created;
    };
    const Case cases[] = {
        // Only two characters are left without the backslash: no directory is looked at.
        {"C:\\", "C:\\", ""},
        {"c:\\zips", "C:\\ZIPS\\", "ZIPS"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::remove((tree.root() + "/speaker.log").c_str());
        write_config(lines_with({{1, "C:\\PCB"}, {2, "C:\\WORK"}, {4, "C:\\VIRUS"}}));
        const EditorRun ran =
            run(key::intro + repeated(key::enter, 3) + key::alt_c + c.typed + key::enter + save);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(written(),
                  config_text(lines_with(
                      {{1, "C:\\PCB"}, {2, "C:\\WORK"}, {4, "C:\\VIRUS"}, {5, c.stored}})));
        if (!c.created.empty()) {
            EXPECT_TRUE(tree.exists(c.created));
        }
        EXPECT_EQ(tones(), c.created.empty() ? "" : "150 4\n");
    }
}

TEST_F(EditorTree, MissingProgramIsWarnedAboutAndKept) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}}));
    // Seven Ups from the first field reach "Location & Name of SCAN.EXE".
    const std::string to_scan = key::intro + repeated(key::up, 7) + "C:\\SCAN\\SCAN.EXE";
    const std::string warning = " Warning!  'C:\\SCAN\\SCAN.EXE' not located! ";

    EditorRun ran = run(to_scan + key::enter);
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_EQ(ran.row(10), centred_row(warning));
    EXPECT_EQ(ran.row(15), press_a_key_row);

    ran = run(to_scan + key::enter + " " + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {16, "C:\\SCAN\\SCAN.EXE"}})));

    // A program that is there draws no warning.
    tree.write_file("SCAN/SCAN.EXE", "MZ");
    ran = run(to_scan + key::enter);
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_FALSE(ran.shows("Warning!"));
    EXPECT_EQ(ran.cells(16).substr(46, 16), "C:\\SCAN\\SCAN.EXE");
}

TEST_F(EditorTree, LongMessageStartsInTheRowAbove) {
    const std::string value = "ABCDEFGHIJKLMNOPQRST";
    const std::string message = format_message(value);
    ASSERT_EQ(message.size(), 84u);
    const EditorRun ran = run(key::intro + value + key::enter);
    EXPECT_EQ(ran.exit_code, 3);
    // Two cells at the end of row 9, 80 on row 10, the last two on row 11.
    EXPECT_EQ(ran.row(9), std::string(79, ' ') + "T");
    EXPECT_EQ(ran.row(10), message.substr(2, 80));
    EXPECT_EQ(ran.row(11), "!");
}

TEST_F(EditorTree, ClosingFrameSaysWhetherTheFileWasSaved) {
    // Drive D: is read-only: the edits cannot be written, and the exit code says so.
    const EditorRun failed = run(key::intro + save, {"D:\\X.CFG"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_TRUE(failed.shows("ERROR: NOT saved! Cannot write")) << failed.output;
    EXPECT_TRUE(failed.shows("D:\\X.CFG"));
    EXPECT_FALSE(tree.exists("X.CFG", 'D'));

    const EditorRun saved = run(key::intro + save);
    EXPECT_EQ(saved.exit_code, 0);
    EXPECT_TRUE(saved.shows("SIEVECFG 1.00"));
    EXPECT_TRUE(saved.shows("Configuration saved:"));
    // The cursor ends below the frame's top rows, the frame drawn in single lines.
    EXPECT_EQ(
        saved.row(9), std::string(23, ' ') + "\u250C" + [] {
            std::string line;
            for (int i = 0; i < 30; ++i) line += "\u2500";
            return line;
        }() + "\u2510");
}

}  // namespace
