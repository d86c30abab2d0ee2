// sievecfg end to end, editing: the file name rules, the fields' input and case, the page-2
// rules, the save prompt and the file written. Keys are piped in; the written file is compared
// byte for byte and the final screen as text.

#include <gtest/gtest.h>

#include "tests/editor/sievecfg_run.h"

namespace {

using namespace editor_e2e;

const std::string save = key::esc_to_prompt + key::enter;

TEST_F(EditorTree, FileNameFromTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string start_dir;
        std::string host_file;
        std::string shown;
    };
    const Case cases[] = {
        {{}, "C:\\PCB", "PCB/SIEVER.CFG", "C:\\PCB\\SIEVER.CFG"},
        {{}, "C:\\", "SIEVER.CFG", "C:\\SIEVER.CFG"},
        {{"X.CFG"}, "C:\\PCB", "PCB/X.CFG", "C:\\PCB\\X.CFG"},
        {{" \tY.CFG"}, "C:\\PCB", "PCB/Y.CFG", "C:\\PCB\\Y.CFG"},
        {{"C:\\BBS\\X.CFG"}, "C:\\PCB", "BBS/X.CFG", "C:\\BBS\\X.CFG"},
    };
    tree.make_folder("PCB");
    tree.make_folder("BBS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host_file);
        environment["DOS_CWD"] = c.start_dir;
        const EditorRun ran = run(key::intro + save, c.arguments);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        ASSERT_TRUE(tree.exists(c.host_file));
        EXPECT_EQ(written(c.host_file), config_text({}));
        EXPECT_TRUE(ran.shows("Configuration saved:"));
        EXPECT_TRUE(ran.shows(c.shown)) << ran.output;
    }
    // An existing file is read: its lines come back, line 1 passed through and upper-cased.
    write_config(lines_with({{1, "d:\\keep"}, {2, "c:\\other"}, {3, "r3"}}), "BBS/X.CFG");
    const EditorRun ran = run(key::intro + save, {"C:\\BBS\\X.CFG"});
    EXPECT_EQ(ran.exit_code, 0);
    EXPECT_EQ(written("BBS/X.CFG"),
              config_text(lines_with({{1, "D:\\KEEP"}, {2, "c:\\other"}, {3, "r3"}})));
}

TEST_F(EditorTree, DriveRelativeNameIsSavedWhereItWasRead) {
    tree.make_folder("PCB");
    tree.make_folder("WORK");
    write_config(lines_with({{1, "C:\\WORK"}, {2, "C:\\PCB"}}), "PCB/X.CFG");
    environment["DOS_CWD"] = "C:\\PCB";
    // Leaving the first two fields makes C:\WORK, then C:\PCB, drive C's current directory;
    // the third brings C:\WORK back before the file is saved.
    const std::string keys =
        key::intro + key::enter + key::enter + key::alt_c + "C:\\WORK" + key::enter + save;
    const EditorRun ran = run(keys, {"C:X.CFG"});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written("PCB/X.CFG"),
              config_text(lines_with({{1, "C:\\WORK"}, {2, "C:\\PCB"}, {4, "C:\\WORK"}})));
    EXPECT_FALSE(tree.exists("WORK/X.CFG"));
    EXPECT_TRUE(ran.shows("C:\\PCB\\X.CFG")) << ran.output;
}

TEST_F(EditorTree, IntroductionWaitsForAKeyThenShowsPageOne) {
    EditorRun ran = run("");
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_EQ(ran.row(8),
              "   This configuration utility is designed to assist you in easily configuring");
    EXPECT_EQ(ran.row(9), "   'SIEVER' for use as an in-depth upload file verification utility.");
    EXPECT_EQ(ran.row(13), "   experience with DOS.");
    EXPECT_EQ(ran.row(16), std::string(32, ' ') + "Press a Key...");

    write_config(lines_with({{1, "c:\\pcb"}, {21, "c:\\ad.txt"}}));
    ran = run(key::intro);
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_TRUE(ran.shows("Page 1 of 2"));
    // Values are shown as stored until a field is visited.
    EXPECT_EQ(ran.cells(4).substr(46, 7), "C:\\PCB ");  // the field being edited: upper-cased
    EXPECT_EQ(ran.cells(22).substr(46, 10), "c:\\ad.txt ");
}

TEST_F(EditorTree, MonochromeAdapterGetsTheMonochromePages) {
    environment["DOS_VIDEO"] = "mda";
    write_config(lines_with({{1, "c:\\pcb"}, {22, "deny"}}));
    EditorRun ran = run(key::intro);
    EXPECT_EQ(ran.exit_code, 3);
    // The title sits between "┤" and "├"; there are no shadows, so row 25 stays blank.
    EXPECT_EQ(ran.cells(1).substr(27, 26), "? SIEVER - CONFIGURATION ?");
    EXPECT_TRUE(ran.shows("Path & Name of TDCHECK.EXE"));
    EXPECT_EQ(ran.row(25), "");
    EXPECT_EQ(ran.cells(4).substr(46, 7), "C:\\PCB ");

    tree.make_folder("PCB");
    ran = run(key::intro + key::f2);
    EXPECT_TRUE(ran.shows("Page 2 of 2"));
    EXPECT_EQ(ran.cells(3).substr(46, 5), "DENY ");
}

TEST_F(EditorTree, PassingThroughUpperCasesAllButTheGifResolution) {
    tree.make_folder("PCB");
    write_config(lines_with({
        {1, "C:\\PCB"},
        {2, "c:\\work"},
        {3, "reserved three  "},
        {11, "eleven"},
        {17, "/nomem"},
        {22, "c:\\pcb\\deny.lst   "},
        {23, "reserved 23"},
        {24, "&h03f8x1"},
        {27, "y"},
        {28, "zip"},
        {29, "n"},
        {30, "c:\\pcb\\cmt.txt\\"},
        {31, "footer"},
        {32, "r32"},
        {33, "r33"},
        {34, "y"},
        {35, "640x480x256"},
        {36, "f"},
    }));
    // Every field of page 2 once, round to its first field again.
    const EditorRun ran = run(key::intro + key::f2 + repeated(key::enter, 11) + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({
                             {1, "C:\\PCB"},
                             {2, "c:\\work"},
                             {3, "reserved three  "},
                             {17, "/nomem"},
                             {22, "C:\\PCB\\DENY.LST"},
                             {23, "reserved 23"},
                             {24, "&H03F8X1"},
                             {27, "Y"},
                             {28, "ZIP"},
                             {29, "N"},
                             {30, "C:\\PCB\\CMT.TXT"},
                             {31, "FOOTER"},
                             {32, "r32"},
                             {33, "r33"},
                             {34, "Y"},
                             {35, "640x480x256"},
                             {36, "F"},
                         })));
}

TEST_F(EditorTree, TypingIntoTheLastCellMovesOn) {
    for (const char* folder : {"PCB", "WORK", "VIRUS", "ZIP"}) tree.make_folder(folder);
    write_config(lines_with({{1, "C:\\PCB"},
                             {2, "C:\\WORK"},
                             {4, "C:\\VIRUS"},
                             {5, "C:\\ZIP\\"},
                             {6, "N"},
                             {7, "C:\\LHA\\"}}));
    // "y" into Accept ZIP Archives; the "n" after it lands in the next field.
    const EditorRun ran = run(key::intro + repeated(key::enter, 4) + "yn" + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"},
                                                 {2, "C:\\WORK"},
                                                 {4, "C:\\VIRUS"},
                                                 {5, "C:\\ZIP\\"},
                                                 {6, "Y"},
                                                 {7, "N:\\LHA\\"}})));
}

TEST_F(EditorTree, NumericFieldTakesOnlyNumberCharacters) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}, {19, "30"}, {26, "10"}}));
    // Up from the first field wraps to the last; four of them reach "Oldest File to Accept".
    const EditorRun ran = run(key::intro + repeated(key::up, 4) + "x1ye-z2" + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {19, "1E-2"}, {26, "10"}})));
}

TEST_F(EditorTree, InsertOverwriteAndTheEditingKeys) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}, {22, "hello world"}, {28, "abcd"}}));
    const std::string in_first_field = "ab" + key::ins + "cd" + key::end + "!" + key::home + "<" +
                                       key::del + key::backspace + key::left;
    // Left on the first cell moved on to the driver field; four Downs reach the format field,
    // full to its last cell: inserting there loses the last character.
    const std::string in_format_field = repeated(key::down, 4) + key::ins + "z";
    const EditorRun ran = run(key::intro + key::f2 + in_first_field + in_format_field + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(),
              config_text(lines_with({{1, "C:\\PCB"}, {22, "BCDLLO WORLD!"}, {28, "ZABC"}})));
}

TEST_F(EditorTree, AltRRestoresAndAltCBlanks) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}, {21, "c:\\ad.txt"}, {26, "75"}}));
    const std::string keys =
        key::intro + key::up + "zz" + key::alt_r + key::up + key::up + key::alt_c + "5" + save;
    const EditorRun ran = run(keys);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {21, "C:\\AD.TXT"}, {26, "5"}})));
}

TEST_F(EditorTree, NoConversionFormatForcesAndSkipsConvertOthers) {
    tree.make_folder("PCB");
    struct Case {
        std::string name;
        std::string format;  // line 28 before
        std::string keys;    // from page 2's first field
        std::string format_after;
        std::string others_after;   // line 29
        std::string comment_after;  // line 30
    };
    // Down five times reaches the format field.
    const std::string to_format = repeated(key::down, 5);
    const Case cases[] = {
        // Typed NONE: line 29 becomes N and the next key lands in the comment field.
        {"typed", "ARJ", to_format + "none" + "Q", "NONE", "N", "QMT"},
        // Down from NONE passes 29 by, setting it; Up from the comment field comes back to 28.
        {"back", "NONE", to_format + key::down + key::up + "q", "QONE", "N", "CMT"},
        // With a format, Up from the comment field lands on 29.
        {"format", "ZIP", to_format + key::down + key::down + key::up + "y", "ZIP", "Y", "CMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_config(lines_with({{1, "C:\\PCB"}, {28, c.format}, {29, "Y"}, {30, "CMT"}}));
        const EditorRun ran = run(key::intro + key::f2 + c.keys + save);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"},
                                                     {28, c.format_after},
                                                     {29, c.others_after},
                                                     {30, c.comment_after}})));
    }
}

TEST_F(EditorTree, NoConversionFormatShowsConvertOthersAsN) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}, {28, "NONE"}, {29, "Y"}}));
    const EditorRun ran = run(key::intro + key::f2 + repeated(key::down, 6));
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_EQ(ran.cells(12).substr(46, 2), "N ");
}

TEST_F(EditorTree, GifResolutionWithoutTwoXsBeepsAndOpensItsHelp) {
    tree.make_folder("PCB");
    const std::string refused_tones = "450 3\n250 2\n80 2\n";
    // Up from page 2's first field wraps to the GIF resolution.
    const std::string to_gif = key::intro + key::f2 + key::up;
    for (const char* value : {"640x480", "1000", "1x2x3x4"}) {
        SCOPED_TRACE(value);
        std::remove((tree.root() + "/speaker.log").c_str());
        write_config(lines_with({{1, "C:\\PCB"}, {35, value}}));
        const EditorRun ran = run(to_gif + key::enter);
        EXPECT_EQ(ran.exit_code, 3);  // waiting in the help
        EXPECT_EQ(tones(), refused_tones);
        EXPECT_TRUE(ran.shows("MINIMUM GIF RESOLUTION ALLOWED")) << ran.output;
    }

    // After the help the cursor is still in the field; a good value is then taken as typed.
    std::remove((tree.root() + "/speaker.log").c_str());
    write_config(lines_with({{1, "C:\\PCB"}, {35, "640x480"}}));
    EditorRun ran = run(to_gif + key::enter + " " + key::alt_c + "640X480X256" + key::enter + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(tones(), refused_tones);
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {35, "640X480X256"}})));

    // An empty value is accepted without a sound.
    std::remove((tree.root() + "/speaker.log").c_str());
    ran = run(to_gif + key::alt_c + key::enter + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(tones(), "");
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}})));
}

TEST_F(EditorTree, EscKeepsTheTypedTextUnchecked) {
    const EditorRun ran = run(key::intro + "pcb\\" + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "PCB\\"}})));
    EXPECT_FALSE(tree.exists("PCB"));
    EXPECT_EQ(tones(), "");
}

TEST_F(EditorTree, SavePrompt) {
    tree.make_folder("PCB");
    const std::string original =
        config_text(lines_with({{1, "C:\\PCB"}, {11, "eleven"}, {21, "ad"}}), false);

    // The prompt itself, over the help frame's title box.
    tree.write_file("SIEVER.CFG", original);
    EditorRun ran = run(key::intro + key::esc_to_prompt);
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_TRUE(ran.row(3).find("SIEVER - CONFIGURATION HELP") != std::string::npos);
    EXPECT_EQ(ran.row(12),
              "      (S)ave the Configuration, (C)ontinue Editing or (A)bort (S/c/a)? S");
    EXPECT_EQ(ran.row(25), "");

    // Tab, F1 and Up are no answer; "c" goes back to page 1's first field.
    ran = run(key::intro + key::esc_to_prompt + key::tab + key::f1 + key::up + "c" + key::alt_c +
              "C:\\PCB\\NEW" + key::enter + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB\\NEW"}, {21, "ad"}})));
    EXPECT_TRUE(tree.exists("PCB/NEW"));

    // "a" leaves the file as it was.
    tree.write_file("SIEVER.CFG", original);
    ran = run(key::intro + key::alt_c + "C:\\X" + key::esc_to_prompt + "a");
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(), original);
    EXPECT_TRUE(ran.shows("Aborted: nothing was saved.")) << ran.output;

    // "S", and any other answer, saves.
    for (const std::string answer : {"s", "x", " "}) {
        tree.write_file("SIEVER.CFG", original);
        ran = run(key::intro + key::esc_to_prompt + answer);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(written(), config_text(lines_with({{1, "C:\\PCB"}, {21, "ad"}})));
        EXPECT_TRUE(ran.shows("Configuration saved:"));
    }
}

TEST_F(EditorTree, F2SwitchesPagesAndUpWraps) {
    tree.make_folder("PCB");
    write_config(lines_with({{1, "C:\\PCB"}, {21, "ad"}, {22, "deny"}, {35, "1x2x3"}}));
    // F2 from page 1's first field starts page 2 at its first field; F2 from page 2's second
    // field starts page 1 at its first; Up there wraps to page 1's last field.
    const std::string keys =
        key::intro + key::f2 + "q" + key::down + key::f2 + key::up + "b" + save;
    EditorRun ran = run(keys);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(),
              config_text(lines_with({{1, "C:\\PCB"}, {21, "BD"}, {22, "QENY"}, {35, "1x2x3"}})));
    // Up on page 2's first field goes to its last field.
    ran = run(key::intro + key::f2 + key::up + key::alt_c + "9x9x9" + save);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(written(),
              config_text(lines_with({{1, "C:\\PCB"}, {21, "BD"}, {22, "QENY"}, {35, "9x9x9"}})));
    // The page drawn last is page 2.
    ran = run(key::intro + key::f2);
    EXPECT_TRUE(ran.shows("Page 2 of 2"));
    EXPECT_TRUE(ran.shows("(A=Async; F=Fossil)"));
}

}  // namespace
