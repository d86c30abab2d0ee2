// Identification from the first 60 bytes, the archiver command prefixes and the admission rule.

#include "tester/identify.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tester::ArchiveKind;

// Builds a header from numbers, for bytes that are awkward in a string literal. The length is that
// of the list, so a 0 is kept as a byte instead of ending the text, and 0xEA becomes the byte EAh
// whether char is signed or not.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s += static_cast<char>(v);
    return s;
}

// Besides the single marks, the rows with two marks fix the order of the checks. ZIP wins over
// LHARC and over GIF, ARJ over "lh" and over TeleDisk, and LZH over GIF. Reordering the checks
// would change what such files are taken for.
TEST(Identify, KindsFromTheHeader) {
    struct Case {
        const char* what;
        std::string header;
        ArchiveKind expected;
    };
    // Makes a header longer than the 60 bytes that count. The letter q occurs in none of the
    // marks, so the padding can't produce a match of its own.
    const std::string pad(70, 'q');
    // The window's edge: 54 characters and "pkware" end exactly at byte 60 and match, while 55
    // characters push the last letter to byte 61 and the mark is missed. Positions in the row
    // names count from 1, so in 25h 10h "-lh5-" the dash is byte 3 and "lh" are bytes 4 and 5.
    const Case cases[] = {
        {"PK at the start", "PK\x03\x04" + pad, ArchiveKind::Zip},
        {"pk in lower case", "pk" + pad, ArchiveKind::Zip},
        {"PKWARE anywhere", "MZ" + std::string(40, '\0') + "PKWARE" + pad, ArchiveKind::Zip},
        {"pkware at the very end of 60 bytes", std::string(54, 'x') + "pkware", ArchiveKind::Zip},
        {"PKWARE past byte 60", std::string(55, 'x') + "PKWARE", ArchiveKind::None},
        {"0xEA as second byte", bytes({0x60, 0xEA}) + pad, ArchiveKind::Arj},
        {"0xEA whatever the first byte", bytes({0x00, 0xEA, 0x26}), ArchiveKind::Arj},
        {"0xEA as first byte only", bytes({0xEA, 0x60}) + pad, ArchiveKind::None},
        {"RJSX", "MZ" + std::string(20, ' ') + "RJSX", ArchiveKind::Arj},
        {"rjsx lower", "MZ  rjsx", ArchiveKind::Arj},
        {"lh at bytes 4 and 5", bytes({0x25, 0x10}) + "-lh5-" + pad, ArchiveKind::Lzh},
        {"LH upper at bytes 4 and 5", "abcLHx", ArchiveKind::Lzh},
        {"lh at bytes 3 and 4", "ablhxx", ArchiveKind::None},
        {"LHA'S", "MZ.....LHA'S SFX", ArchiveKind::Lzh},
        {"LHarc", "MZ.....LHarc's SFX", ArchiveKind::Lzh},
        {"td with the NUL", std::string("td\0", 3) + pad, ArchiveKind::TeleDisk},
        {"TD with the NUL", std::string("TD\0\x15", 4), ArchiveKind::TeleDisk},
        {"TD without the NUL", "TD\x01" + pad, ArchiveKind::None},
        {"TD and nothing else", "TD", ArchiveKind::None},  // byte 3 is a padding blank
        {"GIF87a", "GIF87a" + pad, ArchiveKind::Gif},
        {"gif89a", "gif89a", ArchiveKind::Gif},
        {"GIF7", "GIF7", ArchiveKind::None},
        {"empty file", "", ArchiveKind::None},
        {"text", "Hello, world\r\n", ArchiveKind::None},
        {"a single byte", "P", ArchiveKind::None},
        {"PK that is LHARC-tagged", "PK" + std::string(10, ' ') + "LHARC", ArchiveKind::Zip},
        {"0xEA with lh at 4 and 5", bytes({0x60, 0xEA, 0, 'l', 'h'}), ArchiveKind::Arj},
        {"lh at 4 and 5 of a GIF", "GIFlh8", ArchiveKind::Lzh},
        {"TD NUL with RJSX", std::string("TD\0RJSX", 7), ArchiveKind::Arj},
        {"GIF8 with PKWARE", "GIF8 PKWARE", ArchiveKind::Zip},
        {"high bytes stay",
         "\xe9\xea"
         "abc",
         ArchiveKind::Arj},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tester::identify_header(c.header), c.expected) << c.what;
    }
}

// A nested archive is unpacked only when it begins as its name's kind: nothing may stand before
// the archive, which its archiver would skip.
TEST(BeginsAsArchive, TheFirstHeaderAtTheFirstByte) {
    // Stricter than identify_header: a self-extracting program with PKWARE, RJSX or LHA's
    // somewhere in its first bytes is identified by that mark, but it does not begin as an
    // archive.
    struct Case {
        ArchiveKind kind;
        std::string header;
        bool begins;
    };
    // For ZIP, "PK" needs one of the record marks that can open an archive: 3 4, 5 6, 7 8, or "00"
    // with a second "PK". The pair 1 2 marks a central directory entry, which never comes first.
    // LZH needs the whole method name with both dashes from byte 3 to 7, so "-lh5" without its
    // closing dash fails. GIF and None are false whatever the bytes are.
    const Case cases[] = {
        {ArchiveKind::Zip, bytes({'P', 'K', 3, 4}), true},
        {ArchiveKind::Zip, bytes({'P', 'K', 5, 6}), true},
        {ArchiveKind::Zip, bytes({'P', 'K', 7, 8}), true},
        {ArchiveKind::Zip, "PK00PK", true},
        {ArchiveKind::Zip, bytes({'P', 'K', 1, 2}), false},
        {ArchiveKind::Zip, "PK", false},
        {ArchiveKind::Zip, "MZ....PKWARE", false},
        {ArchiveKind::Zip, bytes({0x60, 0xEA}), false},
        {ArchiveKind::Arj, bytes({0x60, 0xEA}), true},
        {ArchiveKind::Arj, bytes({0x60}), false},
        {ArchiveKind::Arj, "MZ RJSX", false},
        {ArchiveKind::Lzh, bytes({0x20, 0}) + "-lh5-", true},
        {ArchiveKind::Lzh, bytes({0x1F, 0}) + "-lzs-", true},
        {ArchiveKind::Lzh, bytes({0x20, 0}) + "-lh5", false},
        {ArchiveKind::Lzh, "MZ LHA's SFX", false},
        {ArchiveKind::Lzh, bytes({'P', 'K', 3, 4}), false},
        {ArchiveKind::Gif, "GIF89a", false},
        {ArchiveKind::None, bytes({'P', 'K', 3, 4}), false},
    };
    for (const Case& c : cases) {
        // Prints the kind as a number and the raw header, since the rows have no name to show.
        EXPECT_EQ(tester::begins_as_archive(c.kind, c.header), c.begins)
            << static_cast<int>(c.kind) << " " << c.header;
    }
}

// The two filled settings end in a backslash, because the program name is joined straight onto
// them. The empty one for ARJ leaves the bare "ARJ.EXE", without a directory.
cfg::TesterConfig config_with_locations() {
    cfg::TesterConfig config;
    config.zip_dir = "C:\\UTIL\\";
    config.arj_dir = "";
    config.lha_dir = "D:\\LHA\\";
    return config;
}

TEST(ArchiverCommands, PrefixesOfEachKind) {
    struct Case {
        ArchiveKind kind;
        tester::ArchiverCommands expected;
    };
    // Each row lists extract, add, test and remove in that order. Each prefix ends in a blank, so
    // that an archive name can follow directly. "-d" appears with two meanings: for PKUNZIP it
    // restores the stored folders, for PKZIP it deletes from the archive.
    const Case cases[] = {
        {ArchiveKind::Zip,
         {"C:\\UTIL\\PKUNZIP.EXE -o -d ", "C:\\UTIL\\PKZIP.EXE -ex -a -k -p -r ",
          "C:\\UTIL\\PKUNZIP.EXE -t ", "C:\\UTIL\\PKZIP.EXE -d "}},
        {ArchiveKind::Arj,
         {"ARJ.EXE x -y ", "ARJ.EXE a -y -s1 -r ", "ARJ.EXE t -y ", "ARJ.EXE d -y "}},
        {ArchiveKind::Lzh,
         {"D:\\LHA\\LHA.EXE x -m1 ", "D:\\LHA\\LHA.EXE a -m -r ", "D:\\LHA\\LHA.EXE t -m ",
          "D:\\LHA\\LHA.EXE d -m "}},
    };
    for (const Case& c : cases) {
        // A new job for each kind, so that a command left unset can't pass with the value from the
        // row before.
        tester::UploadJob job;
        tester::build_archiver_commands(job, c.kind, config_with_locations());
        EXPECT_EQ(job.commands.extract, c.expected.extract);
        EXPECT_EQ(job.commands.add, c.expected.add);
        EXPECT_EQ(job.commands.test, c.expected.test);
        EXPECT_EQ(job.commands.remove, c.expected.remove);
    }
}

// A kind without an archiver neither clears nor replaces the commands. The job is first given the
// ZIP prefixes, so there is something to lose; the test command stands for the four.
TEST(ArchiverCommands, OtherKindsLeaveTheCommandsAlone) {
    for (const ArchiveKind kind : {ArchiveKind::None, ArchiveKind::Gif, ArchiveKind::TeleDisk}) {
        tester::UploadJob job;
        tester::build_archiver_commands(job, ArchiveKind::Zip, config_with_locations());
        const std::string before = job.commands.test;
        tester::build_archiver_commands(job, kind, config_with_locations());
        EXPECT_EQ(job.commands.test, before);
    }
}

// A file is admitted when any one of three things holds: the accept setting of its own kind,
// accept_others, or conversion. So "others" lets in even a ZIP whose own setting is off, and a
// kind of None has no setting of its own.
TEST(Admission, Table) {
    struct Case {
        const char* what;
        ArchiveKind kind;
        bool own_setting;  // the accept setting of the kind
        bool accept_others;
        bool convert_others;
        bool admitted;
    };
    const Case cases[] = {
        {"ZIP accepted", ArchiveKind::Zip, true, false, false, true},
        {"ZIP refused", ArchiveKind::Zip, false, false, false, false},
        {"ZIP N, others Y", ArchiveKind::Zip, false, true, false, true},
        {"ARJ refused", ArchiveKind::Arj, false, false, false, false},
        {"ARJ accepted", ArchiveKind::Arj, true, false, false, true},
        {"LHA refused", ArchiveKind::Lzh, false, false, false, false},
        {"LHA accepted", ArchiveKind::Lzh, true, false, false, true},
        {"GIF refused", ArchiveKind::Gif, false, false, false, false},
        {"GIF accepted", ArchiveKind::Gif, true, false, false, true},
        {"TeleDisk refused", ArchiveKind::TeleDisk, false, false, false, false},
        {"TeleDisk accepted", ArchiveKind::TeleDisk, true, false, false, true},
        {"other file refused", ArchiveKind::None, false, false, false, false},
        {"other file, others Y", ArchiveKind::None, false, true, false, true},
        {"other file converted", ArchiveKind::None, false, false, true, true},
        {"refused ZIP converted", ArchiveKind::Zip, false, false, true, true},
    };
    for (const Case& c : cases) {
        cfg::TesterConfig config;
        // Switches on at most one accept setting, the one of the row's kind, and writes false to
        // the rest. The result therefore doesn't depend on the defaults of the configuration.
        config.accept_zip = c.kind == ArchiveKind::Zip && c.own_setting;
        config.accept_arj = c.kind == ArchiveKind::Arj && c.own_setting;
        config.accept_lha = c.kind == ArchiveKind::Lzh && c.own_setting;
        config.accept_gif = c.kind == ArchiveKind::Gif && c.own_setting;
        config.accept_teledisk = c.kind == ArchiveKind::TeleDisk && c.own_setting;
        config.accept_others = c.accept_others;
        // Conversion is passed as an argument of its own and not read from the configuration.
        EXPECT_EQ(tester::upload_admitted(c.kind, c.convert_others, config), c.admitted) << c.what;
    }
}

TEST(Admission, AnotherKindsSettingDoesNotAdmit) {
    cfg::TesterConfig config;
    // The reverse of the table: the other four kinds are on, and ARJ stays out. accept_arj and
    // accept_others keep their defaults, which have to be off for the two checks below to hold.
    config.accept_zip = config.accept_lha = config.accept_gif = config.accept_teledisk = true;
    EXPECT_FALSE(tester::upload_admitted(ArchiveKind::Arj, false, config));
    EXPECT_FALSE(tester::upload_admitted(ArchiveKind::None, false, config));
}

}  // namespace
