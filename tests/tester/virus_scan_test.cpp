// The virus scan stage, with the scanner played by the test.

#include "tester/virus_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// The name field is 14 columns wide and the size field 7, and the size 5 matches the five bytes of
// "hello" that the plain uploads hold.
const std::string entry = "FILE.TXT      " + std::string("      5") + "  01-01-94  A file\r\n";
// A notice line is 31 blanks and then "| ", so its text starts at column 33 counted from zero,
// which is where "A file" starts in the entry above (14 + 7 + 2 + 8 + 2).
const std::string blanks(31, ' ');

// The switches "/A /SUB" go in only for a path ending in SCAN.EXE in capitals: MYSCAN.EXE gets
// them too, the lower-case scan.exe does not. The configured parameters come last, and when they
// are empty the blank before them stays, so the expected lines end in a space.
TEST(VirusScan, CommandLine) {
    struct Case {
        const char* scanner;
        const char* params;
        const char* line;
    };
    const Case cases[] = {
        {"C:\\SCAN\\SCAN.EXE", "/NOMEM", "C:\\SCAN\\SCAN.EXE C:\\WORK\\*.* /A /SUB /NOMEM"},
        {"C:\\SCAN\\SCAN.EXE", "", "C:\\SCAN\\SCAN.EXE C:\\WORK\\*.* /A /SUB "},
        {"C:\\AV\\CHECKER.EXE", "/X", "C:\\AV\\CHECKER.EXE C:\\WORK\\*.* /X"},
        {"c:\\scan\\scan.exe", "", "c:\\scan\\scan.exe C:\\WORK\\*.* "},
        {"C:\\AV\\MYSCAN.EXE", "", "C:\\AV\\MYSCAN.EXE C:\\WORK\\*.* /A /SUB "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tester::scanner_command_line(c.scanner, "C:\\WORK", c.params), c.line);
    }
}

// The stamps are packed the DOS way: years since 1980 from bit 9, month from bit 5, day in the low
// five bits; hours from bit 11, minutes from bit 5. For 1994 the year field is therefore 14, and
// the notice still has to show 94.
TEST(VirusScan, NoticeHead) {
    // 09:05 on 21 March 1994.
    const dos::DosDateTime stamp{std::uint16_t(((1994 - 1980) << 9) | (3 << 5) | 21),
                                 std::uint16_t((9 << 11) | (5 << 5))};
    EXPECT_EQ(tester::virus_notice_head(stamp, "Name"), "09:05 (03/21/94)  'Name' U/L'd a");
    // The year 2001 keeps its last two digits.
    const dos::DosDateTime later{std::uint16_t(((2001 - 1980) << 9) | (12 << 5) | 1),
                                 std::uint16_t((23 << 11) | (59 << 5))};
    EXPECT_EQ(tester::virus_notice_head(later, "A B"), "23:59 (12/01/01)  'A B' U/L'd a");
}

// The scanner file has to exist, since a scanner path that leads to no file skips the scan. Its
// content is never used, because the test answers for the program.
struct ScanFixture : StageFixture {
    ScanFixture() {
        tree.write_file("SCAN/SCAN.EXE", "scanner");
        tree.make_folder("VIRUS");
        run->config.scanner_path = "C:\\SCAN\\SCAN.EXE";
        run->config.virus_dir = "C:\\VIRUS";
        tree.write_file("PCB/UPDESC.1", entry);
    }
};

TEST(VirusScan, PlainUploadIsCopiedIntoTheWorkDirectoryForTheScan) {
    ScanFixture f;
    f.tree.write_file("UP/FILE.TXT", "hello");
    f.set_upload("C:\\UP\\FILE.TXT", ArchiveKind::None);
    f.enter_work_directory();
    std::string seen;
    // The copy exists only while the scanner runs, so it has to be looked at from inside the
    // command. Exit code 0 stands for no virus found.
    f.programs.on_command = [&](const std::string&) {
        seen = f.tree.exists("WORK/FILE.TXT") ? f.tree.read_file("WORK/FILE.TXT") : "missing";
        return 0;
    };
    EXPECT_TRUE(tester::scan_upload(*f.run));
    EXPECT_EQ(seen, "hello");
    // The copy is taken away after the scan, while the caller's upload stays.
    EXPECT_FALSE(f.tree.exists("WORK/FILE.TXT"));
    EXPECT_TRUE(f.tree.exists("UP/FILE.TXT"));
    ASSERT_EQ(f.programs.commands.size(), 1u);
    EXPECT_EQ(f.programs.commands[0], "C:\\SCAN\\SCAN.EXE C:\\WORK\\*.* /A /SUB ");
    EXPECT_TRUE(f.showed("Scanning for Viruses"));
    EXPECT_TRUE(f.showed("VIRUS Scanning Uneventful (No Viruses Detected!)"));
}

// Here the file in the work directory is the upload itself and not a copy, so the clean-up after
// the scan must leave it alone or the only upload would be lost.
TEST(VirusScan, UploadLyingInTheWorkDirectoryIsScannedWhereItIsAndKept) {
    ScanFixture f;
    f.enter_work_directory();
    f.tree.write_file("WORK/FILE.TXT", "hello");
    f.set_upload("C:\\WORK\\FILE.TXT", ArchiveKind::None);
    EXPECT_TRUE(tester::scan_upload(*f.run));
    EXPECT_EQ(f.programs.commands.size(), 1u);
    EXPECT_EQ(f.tree.read_file("WORK/FILE.TXT"), "hello");
}

// An archive upload is scanned itself as well as what it unpacked, from a copy: under its own
// name, or a free one when an unpacked file has that name.
TEST(VirusScan, ArchiveIsCopiedForTheScanBesideWhatItUnpacked) {
    struct Case {
        bool own_name_taken;
        const char* copy;
    };
    // The two files have different contents, so the test can tell the upload's copy from an
    // unpacked file of the same name, and can see that the clean-up removes the copy alone.
    for (const Case& c : {Case{false, "WORK/FILE.ZIP"}, Case{true, "WORK/SVRSCAN1.ZIP"}}) {
        SCOPED_TRACE(c.copy);
        ScanFixture f;
        f.tree.write_file("UP/FILE.ZIP", "PK upload");
        f.set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
        f.enter_work_directory();
        if (c.own_name_taken) f.tree.write_file("WORK/FILE.ZIP", "unpacked");
        std::string seen;
        f.programs.on_command = [&](const std::string&) {
            seen = f.tree.exists(c.copy) ? f.tree.read_file(c.copy) : "missing";
            return 0;
        };
        EXPECT_TRUE(tester::scan_upload(*f.run));
        EXPECT_EQ(seen, "PK upload");
        if (c.own_name_taken) {
            EXPECT_FALSE(f.tree.exists(c.copy));
            EXPECT_EQ(f.tree.read_file("WORK/FILE.ZIP"), "unpacked");
        } else {
            EXPECT_FALSE(f.tree.exists("WORK/FILE.ZIP"));
        }
        EXPECT_EQ(f.programs.commands.size(), 1u);
    }
}

TEST(VirusScan, InfectedUploadGoesToTheVirusHoldingDirectory) {
    // The setting must make no difference: both values have to give the same two-line notice with
    // the name in the first line.
    for (const int name_in_notices : {0, 1}) {
        ScanFixture f;
        f.run->pcb_dat.name_in_notices = static_cast<std::int16_t>(name_in_notices);
        f.tree.write_file("UP/FILE.TXT", "hello");
        f.set_upload("C:\\UP\\FILE.TXT", ArchiveKind::None);
        f.enter_work_directory();
        // Exit code 1 stands for a virus found.
        f.programs.on_command = [](const std::string&) { return 1; };
        EXPECT_FALSE(tester::scan_upload(*f.run));
        EXPECT_EQ(f.tree.read_file("VIRUS/FILE.TXT"), "hello");
        EXPECT_FALSE(f.tree.exists("UP/FILE.TXT"));
        EXPECT_TRUE(f.run->job.failed);
        EXPECT_EQ(f.run->job.erase_work_dir, tester::EraseWorkDir::Erase);
        for (const char* text : {"Virus Alert!", "Moving to VIRUS Holding Directory",
                                 "VIRUS Detected!  SIEVER Processing Terminating!"}) {
            EXPECT_TRUE(f.showed(text)) << text;
        }
        // Two lines, never the uploader line: the name is in the first one.
        const std::string text = f.tree.read_file("PCB/UPDESC.1");
        // The caller's own entry must stay unchanged in front of the notice.
        const std::string head = entry + blanks + "| ";
        ASSERT_EQ(text.substr(0, head.size()), head);
        const std::string rest = text.substr(head.size());
        // The time comes from the clock, so only its length can be checked, with a pattern of the
        // same width. The first line's blanks and bar are already in the head, which leaves 38 +
        // 31 + 27 = 96 characters and no room for a third line.
        EXPECT_EQ(rest.size(), std::string("HH:MM (MM/DD/YY)  'John Doe' U/L'd a\r\n").size() +
                                   blanks.size() +
                                   std::string("| Virus-Infected Program!\r\n").size());
        // The search starts at the bracket that closes the date, so it holds at whatever time the
        // test runs.
        EXPECT_NE(rest.find(")  'John Doe' U/L'd a\r\n" + blanks + "| Virus-Infected Program!\r\n"),
                  std::string::npos);
    }
}

TEST(VirusScan, NotScanned) {
    struct Case {
        ArchiveKind kind;
        const char* scanner;
    };
    // The first two cases are skipped for their kind although the scanner exists; the other three
    // have an archive but no usable scanner: an empty path, a missing file, and a folder.
    const Case cases[] = {
        {ArchiveKind::Gif, "C:\\SCAN\\SCAN.EXE"},
        {ArchiveKind::TeleDisk, "C:\\SCAN\\SCAN.EXE"},
        {ArchiveKind::Zip, ""},
        {ArchiveKind::Zip, "C:\\SCAN\\MISSING.EXE"},
        {ArchiveKind::Zip, "C:\\SCAN"},
    };
    for (const Case& c : cases) {
        ScanFixture f;
        f.tree.write_file("UP/FILE.X", "x");
        f.set_upload("C:\\UP\\FILE.X", c.kind);
        f.run->config.scanner_path = c.scanner;
        f.enter_work_directory();
        // Were the scanner started after all, this answer would report a virus and the upload
        // would not pass.
        f.programs.on_command = [](const std::string&) { return 1; };
        EXPECT_TRUE(tester::scan_upload(*f.run));
        EXPECT_TRUE(f.programs.commands.empty());
        EXPECT_FALSE(f.showed("Scanning for Viruses"));
    }
}

}  // namespace
