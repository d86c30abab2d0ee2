// Nested archives: unpacked pass after pass, with the archivers played by the test.

#include "tester/nested_archives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// The first bytes of an archive of each kind, as far as the tester looks at them.
const std::string zip_start("PK\x03\x04", 4);
// The length is given because lha_start has a zero byte as its second character; built from a
// plain literal, the string would end after the first byte, the blank.
const std::string arj_start("\x60\xEA", 2);
const std::string lha_start("\x20\x00-lh5-", 7);

struct NestedFixture : StageFixture {
    NestedFixture() {
        tree.write_file("UP/FILE.ZIP", zip_start);
        set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
        run->config.zip_dir = "Z:\\";
        run->config.arj_dir = "C:\\ARJ\\";
        run->config.lha_dir = "";
        enter_work_directory();
    }
    // Counts passes by the heading on the screen, which the tests expect once a pass, also for a
    // pass that finds nothing. The search resumes one character after the last match, otherwise it
    // would find the same heading for ever.
    int passes() const {
        int count = 0;
        for (std::size_t at = shown().find("Checking for Embedded Archives");
             at != std::string::npos; at = shown().find("Checking for Embedded Archives", at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST(NestedArchiveKind, LastFourCharacters) {
    struct Case {
        const char* name;
        ArchiveKind kind;
    };
    // The dot is part of the four characters compared. XP.AR ends in "P.AR" and A.ZIPX in "ZIPX",
    // so neither counts; "ZIP" has only three characters; ".ZIP" counts with nothing before the
    // dot. LHA's archives are known by .LZH alone, not by .LHA.
    const Case cases[] = {
        {"INNER.ZIP", ArchiveKind::Zip},  {"INNER.ARJ", ArchiveKind::Arj},
        {"INNER.LZH", ArchiveKind::Lzh},  {"XP.AR", ArchiveKind::None},
        {"XIP.A", ArchiveKind::None},     {"ZIP", ArchiveKind::None},
        {"INNER.LHA", ArchiveKind::None}, {"A.ZIPX", ArchiveKind::None},
        {".ZIP", ArchiveKind::Zip},
    };
    for (const Case& c : cases) EXPECT_EQ(tester::nested_archive_kind(c.name), c.kind) << c.name;
}

TEST(CheckNestedArchives, ZipHoldingAZipHoldingAnArjTakesThreePasses) {
    NestedFixture f;
    f.tree.write_file("WORK/README.TXT", "r");
    f.tree.write_file("WORK/INNER.ZIP", zip_start);
    // Plays both archivers: it writes what each archive holds and returns 0 for success. It
    // deletes nothing, so the archives missing afterwards were removed by the tester itself.
    f.programs.on_command = [&](const std::string& line) {
        if (line.ends_with("INNER.ZIP")) f.tree.write_file("WORK/DEEP.ARJ", arj_start);
        if (line.ends_with("DEEP.ARJ")) {
            f.tree.write_file("WORK/A.TXT", "a");
            f.tree.write_file("WORK/B.TXT", "b");
        }
        return 0;
    };
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    const std::vector<std::string> expected{"Z:\\PKUNZIP.EXE -o -d INNER.ZIP",
                                            "C:\\ARJ\\ARJ.EXE x -y DEEP.ARJ"};
    EXPECT_EQ(f.programs.commands, expected);
    // Pass 1 unpacks INNER.ZIP, pass 2 finds the DEEP.ARJ that came out of it, and pass 3 finds no
    // archive and ends the loop.
    EXPECT_EQ(f.passes(), 3);
    EXPECT_FALSE(f.tree.exists("WORK/INNER.ZIP"));
    EXPECT_FALSE(f.tree.exists("WORK/DEEP.ARJ"));
    // README.TXT, A.TXT and B.TXT; the two archives are gone by the time the files are counted.
    EXPECT_EQ(f.run->job.file_count, 3);
    EXPECT_TRUE(f.showed("Embedded Archive Found"));
    EXPECT_TRUE(f.showed("Extracting Files From Embedded Archive"));
}

TEST(CheckNestedArchives, ShortExtensionsRunNothing) {
    NestedFixture f;
    f.tree.write_file("WORK/XP.AR", "x");
    f.tree.write_file("WORK/XIP.A", "x");
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    EXPECT_TRUE(f.programs.commands.empty());
    // The one pass that finds nothing is also the last, and both files are still counted.
    EXPECT_EQ(f.passes(), 1);
    EXPECT_EQ(f.run->job.file_count, 2);
    EXPECT_FALSE(f.showed("Embedded Archive Found"));
}

TEST(CheckNestedArchives, LowerCaseAndLongHostNamesReachTheArchiverAsDosNames) {
    NestedFixture f;
    f.tree.write_file("WORK/inner.lzh", lha_start);
    f.tree.write_file("WORK/a name -r.zip", zip_start);
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    ASSERT_EQ(f.programs.commands.size(), 2u);
    // Sorting keeps the checks below independent of which archive is unpacked first; "LHA" sorts
    // before "Z:".
    std::vector<std::string> sorted = f.programs.commands;
    std::sort(sorted.begin(), sorted.end());
    // With an empty directory setting the program is named alone, with no backslash before it.
    EXPECT_EQ(sorted[0], "LHA.EXE x -m1 INNER.LZH");
    // The host name with blanks is listed under its alias, which keeps the extension.
    EXPECT_TRUE(sorted[1].starts_with("Z:\\PKUNZIP.EXE -o -d ")) << sorted[1];
    // A blank left in the operand would split it in two, and the second half, "-r.zip", would read
    // as a switch.
    const std::string operand = sorted[1].substr(std::string("Z:\\PKUNZIP.EXE -o -d ").size());
    EXPECT_EQ(operand.find(' '), std::string::npos) << operand;
    EXPECT_TRUE(operand.ends_with(".ZIP")) << operand;
    EXPECT_FALSE(f.tree.exists("WORK/a name -r.zip"));
    EXPECT_FALSE(f.tree.exists("WORK/inner.lzh"));
}

TEST(CheckNestedArchives, NameLikeASwitchIsGivenAsAPath) {
    NestedFixture f;
    f.tree.write_file("WORK/-d.zip", zip_start);
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    const std::vector<std::string> expected{"Z:\\PKUNZIP.EXE -o -d .\\-D.ZIP"};
    EXPECT_EQ(f.programs.commands, expected);
    EXPECT_FALSE(f.tree.exists("WORK/-d.zip"));
}

// What a nested archive keeps back would go unscanned: the upload is held as a damaged one.
TEST(CheckNestedArchives, FailedExtractionHoldsTheUpload) {
    NestedFixture f;
    // The content begins as a ZIP does, so the check of the first bytes lets it through and the
    // archiver is run; here the failure comes from the exit code 2.
    f.tree.write_file("WORK/BROKEN.ZIP", zip_start + "junk");
    // A second archive waiting in the same pass. It shows that the first failure ends the pass at
    // once and not just the loop of passes: one command is run, not two.
    f.tree.write_file("WORK/LATER.ZIP", zip_start);
    f.programs.on_command = [](const std::string&) { return 2; };
    EXPECT_FALSE(tester::unpack_nested_archives(*f.run));
    EXPECT_EQ(f.programs.commands.size(), 1u);  // the passes end there
    EXPECT_EQ(f.passes(), 1);
    EXPECT_TRUE(f.showed("Failed Integrity Test. Moving File to Holding DIR"));
    // The upload itself is moved, not the nested archive that failed.
    EXPECT_FALSE(f.tree.exists("UP/FILE.ZIP"));
    EXPECT_TRUE(f.tree.exists("HOLD/FILE.ZIP"));
    EXPECT_TRUE(f.run->job.failed);
    EXPECT_EQ(f.run->job.erase_work_dir, tester::EraseWorkDir::Erase);
}

// A nested archive that does not begin as its name's kind is held unpacked: its archiver would
// unpack nothing of it, or only an archive found past its first bytes, and it would be deleted.
TEST(CheckNestedArchives, AnArchiveNotBeginningAsItsKindIsHeldUnpacked) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The start must be that of the name's own kind and lie at the very first byte. A right start
    // after a blank, after "MZ" or after another kind's start is refused, and so is one cut short:
    // "PK" has two of four bytes, the last LZH case six of seven. An empty file is refused as
    // well.
    const Case cases[] = {
        {"INNER.LZH", "plain text and no archive"},
        {"INNER.LZH", zip_start + lha_start},
        {"INNER.ARJ", zip_start + arj_start},
        {"INNER.ARJ", "MZ" + arj_start},
        {"INNER.ZIP", arj_start},
        {"INNER.ZIP", " " + zip_start},
        {"INNER.ZIP", "PK"},
        {"INNER.LZH", std::string("\x20\x00-lh5", 6)},
        {"INNER.ZIP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " holding " + c.content);
        // Each case needs its own fixture, since the one before has moved its upload to HOLD and
        // marked its job as failed.
        NestedFixture f;
        f.tree.write_file(std::string("WORK/") + c.name, c.content);
        EXPECT_FALSE(tester::unpack_nested_archives(*f.run));
        // The refusal comes before any archiver runs, and the nested archive is left in place.
        EXPECT_TRUE(f.programs.commands.empty());
        EXPECT_TRUE(f.tree.exists(std::string("WORK/") + c.name));
        EXPECT_TRUE(f.showed("Failed Integrity Test. Moving File to Holding DIR"));
        EXPECT_TRUE(f.tree.exists("HOLD/FILE.ZIP"));
        EXPECT_TRUE(f.run->job.failed);
    }
}

TEST(CheckNestedArchives, NestedArchivesInSubDirectoriesAreNotLookedFor) {
    NestedFixture f;
    f.tree.write_file("WORK/SUB/INNER.ZIP", zip_start);
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    EXPECT_TRUE(f.programs.commands.empty());
    // Files below the top level are left out of the count as well.
    EXPECT_EQ(f.run->job.file_count, 0);
}

TEST(CheckNestedArchives, ChainDeeperThanTheBoundEnds) {
    NestedFixture f;
    // Every archive holds the next one: L1.ZIP holds L2.ZIP, and so on without end.
    f.tree.write_file("WORK/L1.ZIP", zip_start);
    f.programs.on_command = [&](const std::string& line) {
        // The operand follows the last " L" of the command, and stoi stops at the dot: "... -d
        // L7.ZIP" gives 7, so L8.ZIP is written.
        const std::size_t at = line.rfind(" L");
        const int level = std::stoi(line.substr(at + 2));
        f.tree.write_file("WORK/L" + std::to_string(level + 1) + ".ZIP", zip_start);
        return 0;
    };
    // Reaching the bound is no failure: the upload goes on to the later stages.
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    EXPECT_EQ(static_cast<int>(f.programs.commands.size()), tester::nested_pass_limit);
    // Each pass up to the limit unpacks one archive; one more pass lists the files without
    // unpacking.
    EXPECT_EQ(f.passes(), tester::nested_pass_limit + 1);
    // The archive left over stays for the virus scan and is counted.
    const std::string left = "WORK/L" + std::to_string(tester::nested_pass_limit + 1) + ".ZIP";
    EXPECT_TRUE(f.tree.exists(left));
    EXPECT_EQ(f.run->job.file_count, 1);
}

TEST(CheckNestedArchives, ArchiveHoldingItselfEnds) {
    NestedFixture f;
    f.tree.write_file("WORK/A.ZIP", zip_start);
    f.programs.on_command = [&](const std::string& line) {
        // The two names take turns, so every pass finds one archive again. Only the bound on
        // passes ends this, as no pass ever comes up empty.
        f.tree.write_file(line.ends_with("A.ZIP") ? "WORK/B.ZIP" : "WORK/A.ZIP", zip_start);
        return 0;
    };
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    EXPECT_EQ(static_cast<int>(f.programs.commands.size()), tester::nested_pass_limit);
}

TEST(CheckNestedArchives, UnpackingsEndAtTheirBound) {
    NestedFixture f;
    // Twenty more than the bound, all in the work directory from the start, so that the bound on
    // unpackings is met within the first pass, long before the one on passes.
    const int archives = tester::nested_archive_limit + 20;
    const auto archive_name = [](int i) {
        char name[16];
        // The zero padding makes name order equal number order, on which the check of the last
        // command relies. A name such as N0007.ZIP takes nine characters and its end byte, well
        // within 16.
        std::snprintf(name, sizeof name, "N%04d.ZIP", i);
        return std::string(name);
    };
    for (int i = 0; i < archives; ++i) f.tree.write_file("WORK/" + archive_name(i), zip_start);
    f.programs.on_command = [&](const std::string& line) {
        // Each holds a text file of its own name.
        const std::string archive = line.substr(line.rfind(' ') + 1);
        // Cuts the four characters of ".ZIP": N0007.ZIP leaves N0007.TXT.
        f.tree.write_file("WORK/" + archive.substr(0, archive.size() - 4) + ".TXT", "t");
        return 0;
    };
    EXPECT_TRUE(tester::unpack_nested_archives(*f.run));
    ASSERT_EQ(static_cast<int>(f.programs.commands.size()), tester::nested_archive_limit);
    const std::string last = archive_name(tester::nested_archive_limit - 1);
    EXPECT_EQ(f.programs.commands.back(), "Z:\\PKUNZIP.EXE -o -d " + last);
    EXPECT_EQ(f.passes(), 2);  // the second only lists
    EXPECT_FALSE(f.tree.exists("WORK/" + last));
    // The rest stay for the virus scan, and the files are counted.
    EXPECT_TRUE(f.tree.exists("WORK/" + archive_name(tester::nested_archive_limit)));
    // Each unpacked archive was replaced by one text file and the other 20 are still there, so the
    // sum equals the number of archives at the start.
    EXPECT_EQ(f.run->job.file_count, archives);
}

}  // namespace
