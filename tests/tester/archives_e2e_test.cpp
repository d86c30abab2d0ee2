// SIEVER end to end with real archives made by the host archivers, the archiver stand-ins and
// the real scanner: integrity test, extraction and virus scan.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/tester/archive_node.h"

namespace {

namespace fs = std::filesystem;
using test_support::ArchiveNode;
using test_support::eicar;
using test_support::indent;
using test_support::ProgramResult;
using test_support::result_line;

// ValuesIn turns these names into test parameters, and each one is then handed to archive_kind and
// pack_upload, so a name added here must be one that both of them know.
const std::string kinds[] = {"ZIP", "ARJ", "LHA"};

// The extension has to bring its own dot, since none is put between it and "FILE"; for ZIP the
// result is FILE.ZIP.
std::string upload_name(const std::string& kind) {
    return "FILE" + test_support::archive_kind(kind).extension;
}

class Archives : public ArchiveNode {};

// The same checks for each archive kind, one test each.
class ArchivesOfKind : public ArchiveNode, public ::testing::WithParamInterface<std::string> {};

// Three kinds with two TEST_P bodies give six tests.
INSTANTIATE_TEST_SUITE_P(Kinds, ArchivesOfKind, ::testing::ValuesIn(kinds));

// A sound archive has to pass with all its members counted, and the upload itself must stay where
// it was.
TEST_P(ArchivesOfKind, SoundArchivePassesAndIsUnpackedWithItsSubDirectories) {
    config[33] = "Y";  // the summary line counts the files unpacked
    member("README.TXT", "read me\r\n");
    member("DOCS/GUIDE.TXT", "guide\r\n");
    member("DOCS/MORE.TXT", "more\r\n");
    const std::string name = upload_name(GetParam());
    pack_upload(GetParam(), name);
    // Read before the run, so that the upload can be compared byte for byte afterwards: a pass
    // with these settings must not rewrite the archive.
    const std::string packed = tree.read_file("UP/" + name);
    const ProgramResult result = run(upload_line_for(name));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    EXPECT_FALSE(tree.exists("PCB/PCBFAIL.TXT"));
    EXPECT_EQ(tree.read_file("UP/" + name), packed);
    // One file at the top, two in the sub-directory: all three were unpacked.
    EXPECT_NE(tree.read_file("PCB/UPDESC.1").find("| Files:3   Newest:"), std::string::npos)
        << tree.read_file("PCB/UPDESC.1");
    // What was unpacked for the checks has to be cleared away by the end of the run.
    EXPECT_FALSE(tree.exists("SIEVER/WORK/README.TXT"));
}

// Changes up to 16 bytes from one third of the way in and keeps the length. For 900 bytes these
// are offsets 300 to 315. XOR with a mask that is not zero changes each byte it touches, and the
// second bound keeps the loop inside a short or empty string.
std::string flipped(std::string bytes) {
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 16 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    }
    return bytes;
}

// Keeps the first two thirds, rounded down: 1000 bytes become 666. The end of the archive is lost,
// while what remains is unchanged.
std::string truncated(std::string bytes) {
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

// A damaged archive must leave the upload directory, arrive in the holding directory with the same
// bytes and get a notice under its listing entry. The run itself still ends with exit code 0, so
// the verdict is read from PCBFAIL.TXT.
TEST_P(ArchivesOfKind, DamagedArchiveFailsIntoTheHoldingDirectory) {
    std::string content;
    for (int i = 0; i < 400; ++i) content += "line " + std::to_string(i) + " of a text\r\n";
    member("TEXT.TXT", content);
    member("SUB/DATA.TXT", content);
    struct Damage {
        const char* what;
        // Both functions take the string by value, so each works on its own copy of the packed
        // bytes.
        std::string (*damage)(std::string);
        // Written to pcboard_dat[164] as "1" or "0", and used again below to decide whether the
        // uploader line is expected.
        int name_in_notices;
    };
    // The two rows also cover both values of the name switch: flipped bytes with the uploader
    // line, truncation without it.
    const Damage damages[] = {{"bytes flipped", flipped, 1}, {"truncated", truncated, 0}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string name = upload_name(GetParam());
        // Packed anew in each round, because the run before has moved the upload out of UP.
        pack_upload(GetParam(), name);
        const std::string damaged = d.damage(tree.read_file("UP/" + name));
        tree.write_file("UP/" + name, damaged);
        pcboard_dat[164] = std::to_string(d.name_in_notices);
        const ProgramResult result = run(upload_line_for(name));
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
        EXPECT_FALSE(tree.exists("UP/" + name));
        EXPECT_EQ(tree.read_file("PCB/HOLD0/" + name), damaged);
        std::string expected = listing_entry(name, "A caller's description");
        const std::string size = std::to_string(damaged.size());
        // The size is set right-aligned into the seven columns from offset 14, so 1234 becomes
        // three blanks and four digits. The subtraction is unsigned, so the size may have seven
        // digits at most.
        expected.replace(14, 7, std::string(7 - size.size(), ' ') + size);
        expected += indent + "| (" + name + ") has failed integrity testing\r\n" + indent +
                    "| and has been moved to the holding directory.\r\n";
        if (d.name_in_notices) expected += indent + "| Uploaded By:The Sysop\r\n";
        // The whole file is compared, so the caller's entry must still be there and nothing may
        // follow the notice.
        EXPECT_EQ(tree.read_file("PCB/UPDESC.1"), expected);
        ::unlink(tree.host("PCB/HOLD0/" + name).c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

// The upload path already points into the holding directory, so source and target of the move are
// one file. Copying it onto itself and then deleting the source would lose it; the bytes must come
// through unchanged.
TEST_F(Archives, UploadAlreadyInTheHoldingDirectoryIsNotCopiedOntoItself) {
    member("TEXT.TXT", std::string(3000, 't'));
    pack("ZIP", tree.host("PCB/HOLD0/FILE.ZIP"));
    const std::string damaged = truncated(tree.read_file("PCB/HOLD0/FILE.ZIP"));
    tree.write_file("PCB/HOLD0/FILE.ZIP", damaged);
    tree.write_file("PCB/UPDESC.1", listing_entry("FILE.ZIP", "Again"));
    // UPDESC.1 is given without a directory here, yet the notice has to end up in PCB/UPDESC.1,
    // which is read back below.
    const ProgramResult result = run("SVR.CFG C:\\PCB\\HOLD0\\FILE.ZIP UPLOAD UPDESC.1 /L");
    EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
    EXPECT_EQ(tree.read_file("PCB/HOLD0/FILE.ZIP"), damaged);
    EXPECT_NE(tree.read_file("PCB/UPDESC.1").find("| (FILE.ZIP) has failed integrity testing"),
              std::string::npos);
}

// A refused file fails in either case, but the scan still has to run first, because its result
// decides which holding directory the file goes to.
TEST_F(Archives, RefusedTypeIsScannedThenMoved) {
    config[19] = "N";  // files that are no archive are refused
    struct Case {
        const char* what;
        std::string content;
        // The clean text belongs in PCB/HOLD0 and the infected one in PCB/VIRUS; the path is used
        // both to check the file and to remove it before the next round.
        const char* held_in;
    };
    const Case cases[] = {
        {"clean", "a plain text\r\n", "PCB/HOLD0/FILE.TXT"},
        {"infected", eicar(), "PCB/VIRUS/FILE.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write_file("UP/FILE.TXT", c.content);
        const ProgramResult result = run(upload_line() + " /L");
        EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT"));
        EXPECT_EQ(tree.read_file(c.held_in), c.content) << result.output;
        EXPECT_FALSE(tree.exists("UP/FILE.TXT"));
        // The copy made for the scan is gone with the work directory's content.
        EXPECT_FALSE(tree.exists("SIEVER/WORK/FILE.TXT"));
        ::unlink(tree.host(c.held_in).c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

// Here config[19] stays as the fixture sets it. The upload is no archive, so the scanner has to
// find the test string in the file itself and not in an unpacked member.
TEST_F(Archives, PlainUploadIsScannedItself) {
    tree.write_file("UP/FILE.TXT", eicar());
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT"));
    EXPECT_EQ(tree.read_file("PCB/VIRUS/FILE.TXT"), eicar()) << result.output;
}

TEST_F(Archives, EicarInsideAZipGoesToTheVirusHoldingDirectory) {
    member("CLEAN.TXT", "clean\r\n");
    member("SUB/EICAR.COM", eicar());
    // A virus is handled alike in both modes: even a TEST run moves the upload and writes the
    // notice. Each round packs again, because the run before took the archive away.
    for (const std::string mode : {"UPLOAD", "TEST"}) {
        SCOPED_TRACE(mode);
        pack_upload("ZIP", "FILE.ZIP");
        const std::string packed = tree.read_file("UP/FILE.ZIP");
        const ProgramResult result = run(upload_line_for("FILE.ZIP", mode));
        EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
        EXPECT_FALSE(tree.exists("UP/FILE.ZIP"));
        // The archive is held whole and unaltered, with its clean member and the infected one.
        EXPECT_EQ(tree.read_file("PCB/VIRUS/FILE.ZIP"), packed);
        EXPECT_NE(result.output.find("VIRUS Detected!  SIEVER Processing Terminating!"),
                  std::string::npos)
            << result.output;
        const std::string text = tree.read_file("PCB/UPDESC.1");
        const std::string entry = listing_entry("FILE.ZIP", "A caller's description");
        // This has to be a fatal assertion: with a text shorter than the entry, the substr below
        // would throw instead of reporting a failed check.
        ASSERT_GT(text.size(), entry.size());
        const std::string notice = text.substr(entry.size());
        // Two lines, the first with the time and date of the find, no uploader line.
        const std::regex two_lines(
            " {31}\\| [0-2][0-9]:[0-5][0-9] \\([01][0-9]/[0-3][0-9]/[0-9][0-9]\\)  "
            "'The Sysop' U/L'd a\r\n {31}\\| Virus-Infected Program!\r\n");
        // regex_match must take up the whole notice, so a third line or a missing line end fails
        // the test.
        EXPECT_TRUE(std::regex_match(notice, two_lines)) << notice;
        ::unlink(tree.host("PCB/VIRUS/FILE.ZIP").c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

// The command line is not compared as text; the proof is that with each scanner setting a clean
// file passes and an infected one is caught. The last setting repeats the first in lower case.
TEST_F(Archives, ScannerCommandLineWithAndWithoutScanExe) {
    // The same stand-in under another name gets the pattern without "/A /SUB"; both scan.
    fs::create_directories(tree.host("AV"));
    fs::copy_file(std::string(SIEVER_DOS_DIR) + "/SCAN.EXE", tree.host("AV/CHECKER.EXE"));
    // The copy must be executable to be started as the scanner; this call replaces its mode with
    // full rights for the owner alone.
    fs::permissions(tree.host("AV/CHECKER.EXE"), fs::perms::owner_all);
    for (const std::string scanner : {"Z:\\SCAN.EXE", "C:\\AV\\CHECKER.EXE", "z:\\scan.exe"}) {
        SCOPED_TRACE(scanner);
        config[15] = scanner;
        config[16] = "/NOMEM";
        tree.write_file("UP/FILE.TXT", "clean\r\n");
        EXPECT_FALSE(run(upload_line() + " /L").output.empty());
        EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT"));
        ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
        // The pass marker was removed just above, so whatever marker is found after the infected
        // run comes from that run.
        tree.write_file("UP/FILE.TXT", eicar());
        run(upload_line() + " /L");
        EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT"));
        EXPECT_TRUE(tree.exists("PCB/VIRUS/FILE.TXT"));
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
        ::unlink(tree.host("PCB/VIRUS/FILE.TXT").c_str());
    }
}

// The counterpart of the infected archive: members at the top and in a sub-directory raise no
// false alarm, and a TEST run leaves the upload in place.
TEST_F(Archives, CleanArchivePassesTheRealScanner) {
    member("A.TXT", "a\r\n");
    member("B/C.TXT", "c\r\n");
    pack_upload("ARJ", "FILE.ARJ");
    const ProgramResult result = run(upload_line_for("FILE.ARJ", "TEST"));
    EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
    EXPECT_TRUE(tree.exists("UP/FILE.ARJ"));
}

}  // namespace
