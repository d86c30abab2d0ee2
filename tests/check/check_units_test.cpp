// The pieces of siever-check that read and make texts: DOS names for host names, the
// description entry it writes and what it reads back out of the one siever left (a hostile
// FILE_ID.DIZ included), the kind of an upload, the report's JSON and CSV, the settings file and
// the command line.

#include <gtest/gtest.h>

#include "check/command_line.h"
#include "check/dos_name.h"
#include "check/kind.h"
#include "check/listing.h"
#include "check/report.h"
#include "check/settings.h"
#include "check/utf8_text.h"
#include "common/upload_kind.h"
#include "platform/dos/dos_names.h"
#include "tests/check/json_value.h"
#include "tests/support/temp_drive.h"

namespace {

using check::DescriptionRead;
using check::Failure;
using check::read_description;

// 31 blanks and the "| " that `line` adds make 33 characters, so the text of a continuation line
// starts in the same column as the text behind `head`.
const std::string indent(31, ' ');
std::string line(const std::string& text) {
    return indent + "| " + text + "\r\n";
}
// The name, the size ending at column 21, the date and two blanks fill exactly 33 characters; a
// first description line is appended directly.
const std::string head = "GAME.ZIP         1234  12-30-26  ";

TEST(CheckNames, DosNamesForHostNames) {
    // The last dot parts stem from extension, and they are cut to 8 and 3 characters:
    // "a-very-long-name.tar.gz" gives A-VERY-L and GZ. Blanks, semicolons and non-ASCII letters
    // are dropped, a name with nothing left becomes UPLOAD, and a DOS device name gets an
    // underscore so that it can't open the device.
    const std::pair<std::string, std::string> cases[] = {
        {"GAME.ZIP", "GAME.ZIP"},
        {"game.zip", "GAME.ZIP"},
        {"My Game.zip", "MYGAME.ZIP"},
        {"a-very-long-name.tar.gz", "A-VERY-L.GZ"},
        {"archive.jpeg", "ARCHIVE.JPE"},
        {"naïve.txt", "NAVE.TXT"},
        {"...", "UPLOAD"},
        {".profile", "PROFILE"},
        {"con.txt", "CON_.TXT"},
        {"COM1", "COM1_"},
        {"x;y z.zip", "XYZ.ZIP"},
        {"README", "README"},
    };
    for (const auto& [host, dos] : cases) EXPECT_EQ(check::dos_name_for(host), dos) << host;
}

TEST(CheckNames, ConvertedNamesAndFreeNames) {
    // The uploader's stem is kept and only the last extension is replaced, in lower case if the
    // old one was lower case. A name without an extension takes the new one as it stands.
    EXPECT_EQ(check::host_name_after("game.arj", "GAME.ZIP"), "game.zip");
    EXPECT_EQ(check::host_name_after("My Game.ARJ", "MYGAME.ZIP"), "My Game.ZIP");
    EXPECT_EQ(check::host_name_after("readme", "README.ZIP"), "readme.ZIP");
    EXPECT_EQ(check::host_name_after("pack.tar.lzh", "PACK.ZIP"), "pack.tar.zip");
    // Number 0 means the name is free and stays as it is; other numbers go before the extension,
    // behind a dash.
    EXPECT_EQ(check::numbered_name("GAME.ZIP", 0), "GAME.ZIP");
    EXPECT_EQ(check::numbered_name("GAME.ZIP", 3), "GAME-3.ZIP");
    EXPECT_EQ(check::numbered_name("README", 1), "README-1");
}

TEST(CheckListing, TheEntryIsLaidOutAsPcboardsAndHoldsOneLine) {
    std::tm when{};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 11 are December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 30;
    // `tm_isdst` stays 0, so mktime may shift the time by an hour in a zone with summer time; from
    // noon that can't change the date.
    when.tm_hour = 12;
    const std::string entry =
        check::listing_entry("GAME.ZIP", 1234, std::mktime(&when), "A game\r\nwith\ttabs");
    // CR, LF and tab each become one blank, which is why two blanks stand between "game" and
    // "with". A line break let through would split the entry.
    EXPECT_EQ(entry, "GAME.ZIP         1234  12-30-26  A game  with tabs\r\n");
    EXPECT_EQ(entry.find("A game"), 33u);
    // With no text (or only blanks) the head still runs through column 33: siever puts an
    // archive's own description behind its first 33 characters.
    for (const std::string_view text : {"", "   ", "\t"}) {
        EXPECT_EQ(check::listing_entry("X", 5, std::mktime(&when), text),
                  "X                   5  12-30-26  \r\n");
    }
    // The 12 characters of the name and the 13 digits of the size are 25 together, more than the
    // 21 columns they have, yet the text must still start at offset 33. The name is in capitals,
    // so the first small x is the description.
    EXPECT_EQ(
        check::listing_entry("A-VERY-L.ZIP", 1234567890123, std::mktime(&when), "x").find('x'),
        33u);
}

TEST(CheckListing, APassGivesTheLinesTheSummaryAndTheResolution) {
    const std::string summary = line("Files:3   Newest:12/30/26   Oldest:01/02/99");
    const std::string text =
        head + "FROM THE DIZ\r\n" + line("second") + summary + line("Res: 640x480x256");
    DescriptionRead read = read_description(text, false, false);
    // The summary line is taken out of the description, while the resolution line stays in it and
    // is also copied to `gif_resolution`.
    EXPECT_EQ(read.lines, (std::vector<std::string>{"FROM THE DIZ", "second", "Res: 640x480x256"}));
    ASSERT_TRUE(read.summary);
    EXPECT_EQ(read.summary->files, 3);
    // Two-digit years are put in their century: 26 is read as 2026 and 99 as 1999.
    EXPECT_EQ(check::iso_date(read.summary->newest), "2026-12-30");
    EXPECT_EQ(check::iso_date(read.summary->oldest), "1999-01-02");
    EXPECT_EQ(read.gif_resolution, "640x480x256");
    EXPECT_EQ(read.size, 1234u);

    // With the last argument true the "Files:" line is kept as description text, so the same entry
    // gives four lines instead of three.
    read = read_description(text, false, true);
    EXPECT_EQ(read.lines.size(), 4u) << "the sysop's own summary line stays";

    // A short first line carries the note at its end.
    const std::string noted =
        head + "Pictures" + std::string(23, ' ') + "  Res: 320x200x16\r\n" + summary;
    // Here the note has no line of its own: "Pictures" is padded to 31 characters and "Res:"
    // follows two blanks later, so the reader must look at line ends as well.
    read = read_description(noted, false, false);
    EXPECT_EQ(read.gif_resolution, "320x200x16");
    // An archive without dated files has empty dates.
    read = read_description(head + "x\r\n" + line("Files:0   Newest:   Oldest:"), false, false);
    // Empty dates must not make the line fail as a summary, or the file count of 0 would be lost
    // with them.
    ASSERT_TRUE(read.summary);
    EXPECT_EQ(read.summary->files, 0);
    EXPECT_EQ(read.summary->newest, "");
}

// Each case gives the notice as siever wraps it over the entry's lines, and the failure its
// wording stands for. The virus notice opens with a time instead of a name in brackets, so it
// needs an opener of its own.
TEST(CheckListing, TheNoticeIsTheLastOneAndTellsTheFailure) {
    struct Case {
        std::vector<std::string> notice;
        Failure failure;
    } cases[] = {
        {{"(GAME.ZIP) has failed integrity testing",
          "and has been moved to the holding directory."},
         Failure::Damaged},
        {{"(GAME.ZIP) has failed age restraints!", "Uploaded by:John Doe"}, Failure::TooOld},
        {{"(P.GIF) has failed GIF MIN resolution",
          "of 640x480x16!. It has been left in the holding", "directory."},
         Failure::GifTooSmall},
        {{"(P.GIF) has failed GIFTEST integrity", "testing!. It has been left in the holding",
          "directory."},
         Failure::GifDamaged},
        {{"(D.TD0) has failed TDCHECK integrity", "testing!. It has been moved to the holding",
          "directory."},
         Failure::TeleDiskDamaged},
        {{"21:05 (12/31/26)  'John Doe' U/L'd a", "Virus-Infected Program!"}, Failure::Virus},
        {{"(GAME.EXE) is not an allowed file type.", "It has been moved to the holding directory."},
         Failure::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.front());
        // The upload's own description tries to pass off another failure first.
        std::string text =
            head + "A game\r\n" + line("(GAME.ZIP) has failed age restraints!") + line("lies");
        // The real notice goes in last. The reader must start from the last opener; from the first
        // one it would report TooOld for each case and take "lies" into the notice.
        for (const std::string& part : c.notice) text += line(part);
        const DescriptionRead read = read_description(text, true, false);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.notice, c.notice);
        // The false opener and the line behind it stay in the description, so nothing the uploader
        // wrote is lost.
        EXPECT_EQ(read.lines, (std::vector<std::string>{
                                  "A game", "(GAME.ZIP) has failed age restraints!", "lies"}));
    }
    // Lines that only look like openers open nothing.
    const DescriptionRead none = read_description(
        head + "x\r\n" + line("(GAME.ZIP) failed") + line("1:05 (12/31/26)  'X' U/L'd a"), true,
        false);
    // "(GAME.ZIP) failed" lacks the word "has", and "1:05" has a one-digit hour where the virus
    // notice above has "21:05". A failed upload without a notice is Unknown, not an error.
    EXPECT_EQ(none.failure, Failure::Unknown);
    EXPECT_TRUE(none.notice.empty());
}

TEST(CheckListing, ASummaryOrNoteFromTheUploadDoesNotCount) {
    // A FILE_ID.DIZ line that looks like a summary comes before the real one, which counts.
    const std::string text = head + "x\r\n" +
                             line("Files:999   Newest:01/01/80   Oldest:01/01/80") +
                             line("Files:2   Newest:12/30/26   Oldest:12/29/26");
    const DescriptionRead read = read_description(text, false, false);
    ASSERT_TRUE(read.summary);
    // Of two lines shaped like a summary the last one counts, so 2 and not 999; the earlier one is
    // left among the description lines.
    EXPECT_EQ(read.summary->files, 2);
    EXPECT_EQ(read.lines,
              (std::vector<std::string>{"x", "Files:999   Newest:01/01/80   Oldest:01/01/80"}));
    EXPECT_EQ(read.gif_resolution, "");
    // The note is in the right place, but "AB" is not a number, so no resolution is taken from it.
    EXPECT_EQ(
        read_description(head + "x\r\n" + line("Files:2   Newest:12/30/26   Oldest:12/29/26") +
                             line("Res: 640xABx2"),
                         false, false)
            .gif_resolution,
        "");
}

TEST(CheckKind, TheKindOfTheFirstBytes) {
    // The TeleDisk header has its length given because it holds a zero byte, at which a plain
    // literal would end. The cases also fix positions: "-lh0-" counts at offset 2 but not at
    // offset 3, "PKWARE" is found behind other bytes, "TD" needs the zero byte after it, and GIF
    // may be in either case.
    const std::pair<std::string, cfg::ArchiveKind> cases[] = {
        {"PK\x03\x04", cfg::ArchiveKind::Zip},
        {"xxPKWARExx", cfg::ArchiveKind::Zip},
        {std::string("\x60\xEA", 2), cfg::ArchiveKind::Arj},
        {"\x1F\x20-lh5-", cfg::ArchiveKind::Lzh},
        {"ab-lh0-", cfg::ArchiveKind::Lzh},
        {"abc-lh0-", cfg::ArchiveKind::None},
        {std::string("TD\0\x15", 4), cfg::ArchiveKind::TeleDisk},
        {"TDX", cfg::ArchiveKind::None},
        {"GIF89a", cfg::ArchiveKind::Gif},
        {"gif87a", cfg::ArchiveKind::Gif},
        {"", cfg::ArchiveKind::None},
        {"hello", cfg::ArchiveKind::None},
    };
    for (const auto& [header, kind] : cases)
        EXPECT_EQ(cfg::identify_header(header), kind) << header;
}

TEST(CheckReport, JsonAndCsvCarryEveryFieldAndEscapeWhatTheyMust) {
    check::CheckOutcome outcome;
    outcome.file = "/srv/up/a \"b\".zip";
    outcome.verdict = check::Verdict::Failed;
    outcome.failure = Failure::Damaged;
    outcome.reason = "(A.ZIP) has failed\tintegrity";
    outcome.kind = "ZIP";
    outcome.name = "A.ZIP";
    outcome.path = "/srv/hold/A.ZIP";
    outcome.place = check::Place::Holding;
    // Descriptions are held in CP437, where byte 0x82 is é; both the JSON and the CSV must give it
    // out as UTF-8.
    outcome.description = {"caf\x82", "two, lines"};
    const check_test::JsonValue json = check_test::parse_json(check::outcome_json(outcome));
    ASSERT_TRUE(json.valid) << check::outcome_json(outcome);
    EXPECT_EQ(json["file"].text, outcome.file);
    EXPECT_EQ(json["failure"].text, "damaged");
    EXPECT_EQ(json["reason"].text, outcome.reason);
    // The outcome has no file count set, and JSON shows that as null, not as 0.
    EXPECT_TRUE(json["files"].is_null());
    EXPECT_EQ(json["where"].text, "holding");
    EXPECT_EQ(json["description"].strings(), (std::vector<std::string>{"café", "two, lines"}));
    EXPECT_FALSE(json["note"].valid);
    // 0xFF can't occur in UTF-8, so it is replaced by the escape for U+FFFD; copied as it is, it
    // would make the JSON invalid.
    EXPECT_EQ(check::json_string("\xFF"
                                 "ok"),
              "\"\\ufffdok\"");

    // A field is quoted when it holds a quote, a comma or a line break, and inner quotes are
    // doubled; the tab in the reason needs no quotes. Values that are not set are empty fields,
    // and the description lines are joined by LF into one field.
    const std::string row = check::outcome_csv(outcome);
    EXPECT_EQ(
        row,
        "\"/srv/up/a \"\"b\"\".zip\",failed,damaged,(A.ZIP) has failed\tintegrity,ZIP,,,,,A.ZIP,"
        "holding,/srv/hold/A.ZIP,\"café\ntwo, lines\",\r\n");
    EXPECT_EQ(check::csv_header().substr(0, 13), "file,verdict,");

    // What the uploader names and writes never becomes a formula nor reaches a terminal raw.
    outcome.name = "=HYPERLINK(\"x\")\x1b[2J.zip";
    outcome.description = {"@SUM(1)", "-2", "plain"};
    const std::string hostile = check::outcome_csv(outcome);
    // An apostrophe before the sign makes a spreadsheet take the field as text. The ESC byte stays
    // in the CSV; it is `outcome_line` that shows it as a question mark.
    EXPECT_NE(hostile.find(",\"'=HYPERLINK(\"\"x\"\")\x1b[2J.zip\","), std::string::npos)
        << hostile;
    // Only the start of the whole field matters, so "-2" on the second line gets no apostrophe.
    EXPECT_NE(hostile.find("\"'@SUM(1)\n-2\nplain\""), std::string::npos) << hostile;
    const std::string line = check::outcome_line(outcome);
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_EQ(line.substr(0, 24), "=HYPERLINK(\"x\")?[2J.zip:");

    // A spreadsheet takes a formula after blanks too; a sign inside a field is none.
    struct Cell {
        std::string value, field;
    };
    // The first character that is not a blank decides: "  =1+1" gets the apostrophe before its
    // blanks, while "  x-1" and a field of blanks alone stay unchanged.
    const std::vector<Cell> cells = {
        {"  =1+1", "'  =1+1"}, {" +1", "' +1"},    {"   -2", "'   -2"}, {" @SUM(A1)", "' @SUM(A1)"},
        {"a=b", "a=b"},        {"  x-1", "  x-1"}, {"   ", "   "},
    };
    for (const Cell& cell : cells) {
        outcome.note = cell.value;
        const std::string csv = check::outcome_csv(outcome);
        // The note is the last column and none of these values holds a comma, so the text behind
        // the last comma is the whole field.
        EXPECT_EQ(csv.substr(csv.rfind(',') + 1), cell.field + "\r\n") << cell.value;
    }
}

// The one-line result says where a failed or untested upload is now, and what the exit code is.
TEST(CheckReport, TheLineAndTheExitCodeSayWhereAFailedUploadIs) {
    check::CheckOutcome outcome;
    outcome.verdict = check::Verdict::Failed;
    outcome.failure = Failure::Virus;
    outcome.reason = "a virus";
    struct Case {
        check::Verdict verdict;
        check::Place place;
        std::string says;
        int exit_code;
    };
    // A failed upload gives 1 if it was moved to a holding folder and 3 if it is still where it
    // was, locked or not. An untested one gives 2 wherever it is, and if it was left unchanged the
    // line ends with the reason and names no place.
    const std::vector<Case> cases = {
        {check::Verdict::Failed, check::Place::VirusHolding, " Now in virus holding: /p", 1},
        {check::Verdict::Failed, check::Place::Holding, " Now in holding: /p", 1},
        {check::Verdict::Failed, check::Place::Locked, " Locked at: /p", 3},
        {check::Verdict::Failed, check::Place::Unchanged, " Still at: /p", 3},
        {check::Verdict::Untested, check::Place::Holding, " Now in holding: /p", 2},
        {check::Verdict::Untested, check::Place::Locked, " Locked at: /p", 2},
        {check::Verdict::Untested, check::Place::Unchanged, "a virus", 2},
        {check::Verdict::Passed, check::Place::Kept, "kept: /p", 0},
    };
    for (const Case& one : cases) {
        outcome.verdict = one.verdict;
        outcome.place = one.place;
        outcome.path = "/p";
        outcome.name = "X.ZIP";
        const std::string line = check::outcome_line(outcome);
        EXPECT_TRUE(line.ends_with(one.says)) << line;
        EXPECT_EQ(check::exit_code_of(outcome), one.exit_code) << line;
    }
    EXPECT_EQ(check::place_name(check::Place::Locked), "locked");
}

// Unlike `check::numbered_name` this one puts no dash before the number and cuts the stem to keep
// it within 8 characters: GAMEFILE with 12 keeps six letters, and an eight-digit number replaces
// the stem entirely.
TEST(CheckNames, HeldNamesAreNumberedAsSieverNumbersThem) {
    EXPECT_EQ(dos::numbered_name("GAME.ZIP", 0), "GAME.ZIP");
    EXPECT_EQ(dos::numbered_name("GAME.ZIP", 1), "GAME1.ZIP");
    EXPECT_EQ(dos::numbered_name("GAMEFILE.ZIP", 1), "GAMEFIL1.ZIP");
    EXPECT_EQ(dos::numbered_name("GAMEFILE.ZIP", 12), "GAMEFI12.ZIP");
    EXPECT_EQ(dos::numbered_name("README", 3), "README3");
    EXPECT_EQ(dos::numbered_name("A.B", 12345678), "12345678.B");
}

TEST(CheckReport, BidiControlsShowAsQuestionMarks) {
    // The three bytes are U+202E, which turns the text after it right to left, so that "piz.exe"
    // would show as "exe.zip". One question mark stands for the whole character.
    EXPECT_EQ(check::printable("a\xE2\x80\xAEpiz.exe"), "a?piz.exe");
    EXPECT_EQ(check::printable("\xE2\x80\xAA\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA9"), "????");
    // These are the neighbours just outside the two ranges, U+2029 and U+202F, U+2065 and U+206A;
    // they must pass unchanged.
    EXPECT_EQ(check::printable("\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"),
              "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA");
}

TEST(CheckText, Utf8BecomesCp437) {
    // The euro sign has no place in CP437 and becomes one question mark, not one for each of its
    // three bytes.
    EXPECT_EQ(check::utf8_to_cp437("café ░ €"), "caf\x82 \xB0 ?");
    // A lead byte with nothing after it must not make the decoder read past the end of the text.
    EXPECT_EQ(check::utf8_to_cp437("\xC3"), "?");
}

TEST(CheckSettings, LinesThatAreNotUnderstoodAreRefusedWithTheirPlace) {
    test_support::TempDrive tree;
    struct Case {
        std::string text, message;
    } cases[] = {
        {"HOLD=hold\nWHAT=x\n", "line 2: \"WHAT\" is no setting"},
        {"HOLD\n", "line 1 is not NAME=value"},
        {"DOS_DRIVES=C=/\n", "set by siever-check for each run"},
        {"HOLD=hold\nVIRUS=virus\nWORK=work\nDRIVES=N=/tmp\n", "N, H, V, S and Z are taken"},
        {"HOLD=nowhere\n", "the HOLD folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The folders exist in each case, so HOLD=nowhere is the only one refused for a missing
        // folder.
        for (const char* folder : {"hold", "virus", "work"}) tree.make_folder(folder);
        tree.write_file("settings.conf", c.text);
        check::Settings settings;
        std::string problem;
        EXPECT_FALSE(check::load_settings(tree.host("settings.conf"), settings, problem));
        EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
    }
}

TEST(CheckCommandLine, ModesAndTheirMistakes) {
    check::CommandLine line;
    std::string problem;
    ASSERT_TRUE(check::parse_command_line({"--json", "a.zip", "--desc", "text", "--caller", "Jo"},
                                          line, problem));
    EXPECT_TRUE(line.json);
    EXPECT_EQ(line.operands, std::vector<std::string>{"a.zip"});
    EXPECT_EQ(line.description, "text");
    // A fresh CommandLine, so that `json` and the operand of the first parse can't carry over into
    // this one.
    line = {};
    ASSERT_TRUE(
        check::parse_command_line({"--sbbs", "/x/a.zip", "/node/sbbsfile.des"}, line, problem));
    EXPECT_TRUE(line.sbbs);
    // The number of operands depends on the mode: a plain run takes one, so none and two are both
    // wrong, while --sbbs needs two and fails with one. --init needs its folder and accepts no
    // upload besides it.
    const std::vector<std::string> wrong[] = {
        {},
        {"a", "b"},
        {"--sbbs", "a"},
        {"--jobs", "0", "dir"},
        {"--report", "r.txt", "dir"},
        {"--bogus", "a"},
        {"--init"},
        {"--init", "x", "a.zip"},
        {"--edit", "a.zip"},
    };
    for (const std::vector<std::string>& words : wrong) {
        line = {};
        // Cleared for each case, so that a message left by the one before can't satisfy the last
        // check.
        problem.clear();
        EXPECT_FALSE(check::parse_command_line(words, line, problem))
            << (words.empty() ? "" : words[0]);
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
