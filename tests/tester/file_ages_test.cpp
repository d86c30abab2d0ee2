// The age check: the date check of one file, the dating of the extracted files, the verdict.

#include "tester/file_ages.h"

#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "tester/identify.h"
#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// Checks how files are judged by age, from a packed date up to the fate of the upload. A date is
// compared with today to raise the job's count of old files and to widen its newest and oldest
// dates; date_extracted_files does this over the work directory, and judge_file_ages then turns
// the counts into a pass or a failure, so it must run second. This helper packs years since 1980
// above four bits of month and five of day, without checking them, which lets the tests build
// impossible dates such as month 13.
std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

TEST(FileDate, DateTextAndDayNumbers) {
    EXPECT_EQ(tester::dos_date_text(dos_date(1994, 3, 21)), "03/21/94");
    EXPECT_EQ(tester::dos_date_text(dos_date(2001, 1, 2)), "01/02/01");
    // Day numbers count from 1 January 1970 as day 0: ten years of 365 days plus the leap days of
    // 1972 and 1976 give 3652. The next two checks need 2000 to be a leap year, although it is a
    // century year.
    EXPECT_EQ(tester::dos_day_number(dos_date(1980, 1, 1)), 3652);
    EXPECT_EQ(tester::dos_day_number(dos_date(2000, 3, 1)) -
                  tester::dos_day_number(dos_date(2000, 2, 28)),
              2);
    EXPECT_EQ(
        tester::dos_day_number(dos_date(2001, 1, 1)) - tester::dos_day_number(dos_date(2000, 1, 1)),
        366);
}

// A file is old when its date lies before today minus the limit, so the limit day itself still
// passes. For 1100 days: 22 December 2023 is 1096 days back, counting 29 February 2024, and four
// more give 18 December. An impossible date counts as old, a future one does not.
TEST(FileDate, TooOldOrNot) {
    const std::uint16_t today = dos_date(2026, 12, 22);
    struct Case {
        const char* what;
        int max_age_days;
        std::uint16_t date;
        int old;
    };
    const Case cases[] = {
        {"today", 0, today, 0},
        {"yesterday with 0 days", 0, dos_date(2026, 12, 21), 1},
        {"exactly the limit day", 365, dos_date(2025, 12, 22), 0},
        {"one day before the limit", 365, dos_date(2025, 12, 21), 1},
        {"1100 days back, across a leap day", 1100, dos_date(2023, 12, 18), 0},
        {"1100 days and one back", 1100, dos_date(2023, 12, 17), 1},
        {"in the future", 10, dos_date(2030, 1, 1), 0},
        {"no valid date", 365, 0, 1},
        {"month 13", 365, dos_date(2026, 13, 1), 1},
        {"30 February", 365, dos_date(2024, 2, 30), 1},
    };
    // A new job for each case, because old_count adds up from call to call.
    for (const Case& c : cases) {
        tester::UploadJob job;
        tester::check_file_stamp(job, c.max_age_days, c.date, today);
        EXPECT_EQ(job.old_count, c.old) << c.what;
    }
}

// Compared as text, "12/31/99" would beat "05/06/01" as the newest date, so the order has to come
// from the full dates. 31 December 1999 is 9853 days before the given today, inside the limit of
// 10000, so the one old file counted is the invalid date.
TEST(FileDate, NewestAndOldestAcrossCenturies) {
    tester::UploadJob job;
    const std::uint16_t today = dos_date(2026, 12, 22);
    tester::check_file_stamp(job, 10000, dos_date(2001, 5, 6), today);
    tester::check_file_stamp(job, 10000, dos_date(1999, 12, 31), today);
    tester::check_file_stamp(job, 10000, 0, today);  // invalid: kept out
    tester::check_file_stamp(job, 10000, dos_date(2000, 1, 1), today);
    EXPECT_EQ(job.newest_date, "05/06/01");
    EXPECT_EQ(job.oldest_date, "12/31/99");
    EXPECT_EQ(job.old_count, 1);
}

TEST(FileDate, OfAFileOnTheDrive) {
    StageFixture f;
    f.tree.write_file("UP/FILE.TXT", "x");
    // 400 days is well past the limit of 365, so the result does not hang on the hour at which the
    // test runs.
    const std::time_t when = std::time(nullptr) - 400 * 86400;
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(f.tree.host("UP/FILE.TXT").c_str(), &times), 0);
    f.run->config.max_age_days = 365;
    tester::check_file_date(f.run->job, f.run->config, f.run->files(), "C:\\UP\\FILE.TXT");
    EXPECT_EQ(f.run->job.old_count, 1);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%y", std::localtime(&when));
    EXPECT_EQ(f.run->job.newest_date, text);
    EXPECT_EQ(f.run->job.oldest_date, text);
    // A file that is not there has no date: it counts as old and changes no date.
    tester::check_file_date(f.run->job, f.run->config, f.run->files(), "C:\\UP\\GONE.TXT");
    EXPECT_EQ(f.run->job.old_count, 2);
    EXPECT_EQ(f.run->job.newest_date, text);
}

// The share is a whole percentage with the fraction dropped: 3 of 7 is 300 / 7 = 42.86, giving 42.
// No files at all gives 0 instead of a division by zero. For 500 of 1000 the product 50000 no
// longer fits a signed 16-bit number.
TEST(FileAges, Share) {
    EXPECT_EQ(tester::old_file_share(2, 20), 10);
    EXPECT_EQ(tester::old_file_share(3, 20), 15);
    EXPECT_EQ(tester::old_file_share(3, 7), 42);
    EXPECT_EQ(tester::old_file_share(0, 0), 0);
    EXPECT_EQ(tester::old_file_share(500, 1000), 50);
}

// An upload in the work directory stage with a limit of 365 days and at most 10 percent old files.
// Tests add files with put, then date them, then judge them.
struct AgeFixture : StageFixture {
    AgeFixture() {
        tree.write_file("UP/FILE.ZIP", "PK");
        tree.write_file("PCB/UPDESC.1", "FILE.ZIP      " + std::string("      2") + "  x\r\n");
        set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
        run->config.max_age_days = 365;
        run->config.max_old_percent = 10;
        enter_work_directory();
    }
    // A file below the work directory dated `days_old` days ago.
    void put(const std::string& relative, int days_old) {
        tree.write_file("WORK/" + relative, "x");
        const std::time_t when = std::time(nullptr) - std::time_t(days_old) * 86400;
        const utimbuf times{when, when};
        // The time is set after the write, which would otherwise leave the file dated now. A
        // failed assertion here ends put but not the test that called it.
        ASSERT_EQ(::utime(tree.host("WORK/" + relative).c_str(), &times), 0);
    }
};

// The share must exceed the limit to fail: 2 of 20 is exactly 10 percent and passes, 3 of 20 is 15
// and fails. An empty archive has a share of 0 and passes.
TEST(FileAges, TheTableOfShares) {
    struct Case {
        const char* what;
        int files;
        int old;
        bool passes;
    };
    const Case cases[] = {
        {"2 old of 20", 20, 2, true},
        {"3 old of 20", 20, 3, false},
        {"3 old of 7", 7, 3, false},
        {"empty archive", 0, 0, true},
    };
    for (const Case& c : cases) {
        AgeFixture f;
        // Half of the files one level down.
        for (int i = 0; i < c.files; ++i) {
            const std::string dir = i % 2 ? "SUB/" : "";
            // The old files come first in the numbering, so with two or more of them both the top
            // level and SUB hold one.
            f.put(dir + "F" + std::to_string(i) + ".TXT", i < c.old ? 400 : 10);
        }
        tester::date_extracted_files(*f.run);
        EXPECT_EQ(f.run->job.file_count, c.files) << c.what;
        EXPECT_EQ(f.run->job.old_count, c.old) << c.what;
        EXPECT_EQ(tester::judge_file_ages(*f.run), c.passes) << c.what;
        EXPECT_EQ(f.run->job.failed, !c.passes) << c.what;
    }
}

// More files than a 16-bit count holds: the share is still that of the files found.
TEST(FileAges, CountsPastSixteenBits) {
    AgeFixture f;
    constexpr int old_files = 30000;
    // Just above 32767, the largest signed 16-bit number; a count of that width would turn
    // negative and spoil the share.
    constexpr int all_files = 32800;
    for (int i = 0; i < all_files; ++i) {
        f.put((i % 2 ? "SUB/F" : "F") + std::to_string(i), i < old_files ? 400 : 10);
    }
    tester::date_extracted_files(*f.run);
    EXPECT_EQ(f.run->job.file_count, all_files);
    EXPECT_EQ(f.run->job.old_count, old_files);
    EXPECT_FALSE(tester::judge_file_ages(*f.run));  // 90 percent are too old
}

// FILE_ID.DIZ is far past the limit, so a count of 0 old files shows that the name in
// description_name was left out of the dating.
TEST(FileAges, DescriptionFileIsCountedButNotDated) {
    AgeFixture f;
    f.put("FILE_ID.DIZ", 4000);
    f.put("A.TXT", 10);
    f.run->job.description_name = "FILE_ID.DIZ";
    tester::date_extracted_files(*f.run);
    EXPECT_EQ(f.run->job.file_count, 2);
    EXPECT_EQ(f.run->job.old_count, 0);
}

TEST(FileAges, DeeperLevelsAreNeitherDatedNorCounted) {
    AgeFixture f;
    f.put("A.TXT", 10);
    f.put("SUB/B.TXT", 10);
    f.put("SUB/DEEP/C.TXT", 4000);
    tester::date_extracted_files(*f.run);
    EXPECT_EQ(f.run->job.file_count, 2);
    EXPECT_EQ(f.run->job.old_count, 0);
}

// One old file of two is 50 percent, over the limit of 10. The loop runs once without and once
// with the uploader's name, which adds a second line to the notice in the description.
TEST(FileAges, FailureMovesTheUploadWithItsNotice) {
    const std::string blanks(31, ' ');
    for (const int name_in_notices : {0, 1}) {
        AgeFixture f;
        f.run->pcb_dat.name_in_notices = static_cast<std::int16_t>(name_in_notices);
        f.put("OLD.TXT", 400);
        f.put("NEW.TXT", 10);
        tester::date_extracted_files(*f.run);
        EXPECT_FALSE(tester::judge_file_ages(*f.run));
        EXPECT_TRUE(f.showed("(FILE.ZIP) has failed age Constraints!"));
        // The two BELs reach the caller.
        EXPECT_NE(std::find(f.link.sends.begin(), f.link.sends.end(), "\a\a"), f.link.sends.end());
        EXPECT_TRUE(f.tree.exists("HOLD/FILE.ZIP"));
        std::string notice = blanks + "| (FILE.ZIP) has failed age restraints!\r\n";
        if (name_in_notices) notice += blanks + "| Uploaded by:John Doe\r\n";
        EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"),
                  "FILE.ZIP      " + std::string("      2") + "  x\r\n" + notice);
        EXPECT_EQ(f.run->job.erase_work_dir, tester::EraseWorkDir::Erase);
    }
}

}  // namespace

namespace {

// The kind is found from the first bytes, since the name FILE.X is the same in all three cases.
// Plain text is dated at once; for the ZIP and GIF signatures both dates stay empty.
TEST(IdentifyUpload, DatesAPlainUploadOnly) {
    struct Case {
        const char* content;
        bool dated;
    };
    const Case cases[] = {{"plain text", true}, {"PK\x03\x04", false}, {"GIF89a", false}};
    for (const Case& c : cases) {
        StageFixture f;
        f.tree.write_file("UP/FILE.X", c.content);
        f.set_upload("C:\\UP\\FILE.X", ArchiveKind::None);
        f.run->config.max_age_days = 365;
        tester::identify_upload(f.run->job, f.run->config, f.run->files());
        EXPECT_EQ(f.run->job.newest_date.empty(), !c.dated) << c.content;
        EXPECT_EQ(f.run->job.oldest_date.empty(), !c.dated) << c.content;
        EXPECT_EQ(f.run->job.old_count, 0) << c.content;
    }
}

}  // namespace
