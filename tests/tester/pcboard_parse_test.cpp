// PCBoard's files as bytes: pcboard.dat lines, the pcboard.sys record and conference records.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tester/pcboard_files.h"

namespace {

using tester::PcbDatInfo;
using tester::PcbSysInfo;

// A pcboard.sys record of 145 bytes with the given fields, blank-padded.
struct SysFields {
    char colour = 'Y';
    std::string baud = "38400";
    // The exact text "Local" here marks a local session; a speed means a caller on line.
    std::string connection = "38400";
    std::string first_name = "JOHN";
    std::string full_name = "JOHN DOE";
    // The port is a digit character, whereas the ANSI flag below is a plain byte value, 1 and not
    // '1'.
    char port = '2';
    char ansi = 1;
    std::int16_t conference = 3;
};

// Cuts or pads the text to exactly the field's width before replacing as many bytes, so the record
// keeps its length and later offsets stay right. "JOHN" at width 15 becomes four letters and
// eleven blanks.
std::string put(std::string record, int offset, const std::string& text, int width) {
    std::string field = text.substr(0, static_cast<std::size_t>(width));
    field.resize(static_cast<std::size_t>(width), ' ');
    record.replace(static_cast<std::size_t>(offset), field.size(), field);
    return record;
}

// Written here from the offsets themselves, not from the layout the parser uses, so that a
// wrong offset there shows.
std::string make_sys(const SysFields& f) {
    std::string r(145, ' ');
    r[11] = f.colour;
    r = put(r, 13, f.baud, 5);
    r = put(r, 18, f.connection, 5);
    r = put(r, 25, f.first_name, 15);
    r = put(r, 84, f.full_name, 25);
    r[125] = f.port;
    r[128] = f.ansi;
    // The conference is a signed 16-bit word, low byte first: 3 is stored as 03 00 and -2 as FE
    // FF.
    r[142] = static_cast<char>(f.conference & 0xFF);
    r[143] = static_cast<char>((f.conference >> 8) & 0xFF);
    return r;
}

TEST(PcbNames, MixedCase) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // Only a blank or the start of the text begins a word, so the letter after a hyphen or an
    // apostrophe becomes small. Trailing blanks are dropped; leading and inner ones stay. The byte
    // 8Eh is no ASCII letter and passes unchanged, yet it counts as the start of its word, so "BC"
    // after it becomes "bc". Its literal is split because the hex escape would otherwise take in
    // the B and C.
    const Case cases[] = {
        {"JOHN DOE", "John Doe"},
        {"JOHN  SMITH-JONES   ", "John  Smith-jones"},
        {"THE SYSOP", "The Sysop"},
        {"o'BRIEN mcDONALD", "O'brien Mcdonald"},
        {"   ", ""},
        {"", ""},
        {" lead", " Lead"},
        {"\x8E"
         "BC",
         "\x8E"
         "bc"},
    };
    for (const Case& c : cases) EXPECT_EQ(tester::mixed_case_name(c.name), c.expected) << c.name;
}

TEST(PcbDat, Lines31And165) {
    std::string text;
    // Counting from 1 makes i the line number the parser goes by; the other lines hold text that
    // would show if a neighbour were read by mistake.
    for (int i = 1; i <= 170; ++i) {
        if (i == 31)
            text += "C:\\PCB\\CNAMES\r\n";
        else if (i == 165)
            text += "-1\r\n";
        else
            text += "line" + std::to_string(i) + "\r\n";
    }
    PcbDatInfo dat;
    tester::parse_pcboard_dat(text, dat);
    EXPECT_EQ(dat.conference_file, "C:\\PCB\\CNAMES.@@@");
    EXPECT_EQ(dat.name_in_notices, -1);
}

TEST(PcbDat, FewerLinesLeaveTheMissingOnesEmpty) {
    struct Case {
        int lines;
        std::string conference_file;
    };
    const Case cases[] = {{0, ".@@@"}, {30, ".@@@"}, {31, "L31.@@@"}, {164, "L31.@@@"}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 1; i <= c.lines; ++i) text += "L" + std::to_string(i) + "\r\n";
        PcbDatInfo dat;
        // A value no case expects: the 0 checked below must have been written by the parser.
        dat.name_in_notices = 9;
        tester::parse_pcboard_dat(text, dat);
        EXPECT_EQ(dat.conference_file, c.conference_file) << c.lines;
        EXPECT_EQ(dat.name_in_notices, 0) << c.lines;
    }
}

TEST(PcbDat, PathFromPcbdatOrTheNodeDirectory) {
    EXPECT_EQ(tester::pcboard_dat_path("C:\\PCB\\PCBOARD.DAT", "C:\\NODE1"),
              "C:\\PCB\\PCBOARD.DAT");
    // Without a path from PCBDAT, the node directory gets a backslash and the file name added.
    EXPECT_EQ(tester::pcboard_dat_path("", "C:\\NODE1"), "C:\\NODE1\\pcboard.dat");
}

TEST(PcbSys, CallerOnLine) {
    PcbSysInfo sys;
    const tester::PcbSysOutcome outcome = tester::parse_pcboard_sys(make_sys({}), sys);
    EXPECT_FALSE(outcome.local);
    EXPECT_TRUE(outcome.caller_valid);
    EXPECT_TRUE(sys.colour_terminal);
    EXPECT_TRUE(sys.ansi_terminal);
    EXPECT_EQ(sys.baud_text, "38400");
    EXPECT_EQ(sys.first_name, "JOHN");
    // Only the full name is put into mixed case; the first name keeps the record's capitals.
    EXPECT_EQ(sys.caller_name, "John Doe");
    EXPECT_EQ(sys.port, 2);
    EXPECT_EQ(sys.conference, 3);
}

TEST(PcbSys, FieldVariants) {
    struct Case {
        const char* what;
        SysFields fields;
        bool local;
        bool caller_valid;
        int port;
        std::int16_t conference;
        bool colour;
        bool ansi;
    };
    SysFields local_connection;
    local_connection.connection = "Local";
    SysFields local_lower;
    // The comparison heeds case, so this counts as a caller on line.
    local_lower.connection = "LOCAL";
    SysFields blank_name;
    blank_name.full_name = "";
    SysFields lower_name;
    lower_name.full_name = "john doe";
    SysFields no_port;
    no_port.port = '0';
    SysFields letter_port;
    letter_port.port = 'X';
    SysFields negative;
    negative.conference = -2;
    SysFields plain;
    plain.colour = 'N';
    plain.ansi = 0;
    SysFields ansi_other;
    // A blank is 20h, not zero, and so switches ANSI on.
    ansi_other.ansi = ' ';
    // A full name that is blank or begins with a small letter makes the session local with no
    // valid caller. Port, conference and ANSI then end as 0 and false although the record holds
    // '2', 3 and 1, while the colour flag is still taken from the record. A local connection with
    // a valid name keeps all its fields.
    const Case cases[] = {
        {"Local connection", local_connection, true, true, 2, 3, true, true},
        {"LOCAL is not Local", local_lower, false, true, 2, 3, true, true},
        {"blank name", blank_name, true, false, 0, 0, true, false},
        {"lower-case name", lower_name, true, false, 0, 0, true, false},
        {"port 0", no_port, false, true, 0, 3, true, true},
        {"port not a digit", letter_port, false, true, 0, 3, true, true},
        {"negative conference", negative, false, true, 2, -2, true, true},
        {"no colour, no ANSI", plain, false, true, 2, 3, false, false},
        {"ANSI byte other than 0", ansi_other, false, true, 2, 3, true, true},
    };
    for (const Case& c : cases) {
        PcbSysInfo sys;
        // Set beforehand so that a port of 0 proves the parser wrote it, both for bad digits and
        // for a session without a valid name.
        sys.port = 7;
        const tester::PcbSysOutcome outcome = tester::parse_pcboard_sys(make_sys(c.fields), sys);
        EXPECT_EQ(outcome.local, c.local) << c.what;
        EXPECT_EQ(outcome.caller_valid, c.caller_valid) << c.what;
        EXPECT_EQ(sys.port, c.port) << c.what;
        EXPECT_EQ(sys.conference, c.conference) << c.what;
        EXPECT_EQ(sys.colour_terminal, c.colour) << c.what;
        EXPECT_EQ(sys.ansi_terminal, c.ansi) << c.what;
    }
}

TEST(PcbSys, NoValidNameKeepsTheFirstNameAndNoCallerName) {
    SysFields f;
    // The first byte of the field decides: a leading blank makes the name invalid even with
    // capitals after it.
    f.full_name = " JOHN";
    PcbSysInfo sys;
    tester::parse_pcboard_sys(make_sys(f), sys);
    EXPECT_EQ(sys.first_name, "JOHN");
    EXPECT_EQ(sys.caller_name, "");
}

TEST(PcbSys, ShortAndEmptyFilesReadAsZeroBytes) {
    const std::string full = make_sys({});
    struct Case {
        std::size_t size;
        bool caller_valid;
        std::int16_t conference;
        bool ansi;
    };
    // Each size stops near a field. 85 bytes just take in the first letter of the full name at
    // offset 84, which is enough for a valid caller; 129 take in the ANSI byte at 128. 143 take in
    // only the low byte of the conference at 142; the missing high byte reads as zero, so 3 still
    // comes out right.
    const Case cases[] = {
        {0, false, 0, false}, {12, false, 0, false}, {85, true, 0, false}, {126, true, 0, false},
        {129, true, 0, true}, {143, true, 3, true},  {145, true, 3, true},
    };
    for (const Case& c : cases) {
        PcbSysInfo sys;
        const tester::PcbSysOutcome outcome =
            tester::parse_pcboard_sys(full.substr(0, c.size), sys);
        EXPECT_EQ(outcome.caller_valid, c.caller_valid) << c.size;
        EXPECT_EQ(sys.conference, c.conference) << c.size;
        EXPECT_EQ(sys.ansi_terminal, c.ansi) << c.size;
    }
    PcbSysInfo sys;
    // 126 bytes end with the port at offset 125, and 125 bytes end just before it. The same object
    // is parsed twice, so the second result also shows that the earlier 2 does not linger.
    tester::parse_pcboard_sys(full.substr(0, 126), sys);
    EXPECT_EQ(sys.port, 2);
    tester::parse_pcboard_sys(full.substr(0, 125), sys);
    EXPECT_EQ(sys.port, 0);  // a 00h byte is no digit
}

TEST(PcbSys, BytesPast145AreNotRead) {
    std::string record = make_sys({}) + std::string(1000, 'Z');
    PcbSysInfo sys;
    tester::parse_pcboard_sys(record, sys);
    EXPECT_EQ(sys.caller_name, "John Doe");
}

std::string make_record(std::size_t size, const std::string& upload, const std::string& holding) {
    std::string record(size, ' ');
    // A field is written only when it fits whole: 185 + 26 = 211 and 241 + 26 = 267. Otherwise it
    // is left out, as put would make the record longer than asked.
    if (size >= 211) record = put(record, 185, upload, 26);
    if (size >= 267) record = put(record, 241, holding, 26);
    return record;
}

TEST(PcbConference, DirectoriesFromTheRecord) {
    struct Case {
        std::string upload;
        std::string holding;
        std::string upload_dir;
        std::string holding_dir;
    };
    // The upload directory runs up to and including the last backslash; the holding directory
    // drops that backslash. Results that are too short are discarded: "ABC\" and "ABCD" are kept,
    // but "C:\", "AB\" and the "C:" left of "C:\X" become empty. A text without a backslash gives
    // nothing. Trailing blanks are padding, blanks inside a path belong to it.
    const Case cases[] = {
        {"C:\\PCB\\UPLOAD\\", "C:\\PCB\\UPLOAD\\PRIV.LST", "C:\\PCB\\UPLOAD\\", "C:\\PCB\\UPLOAD"},
        {"C:\\PCB\\UP\\DIR.LST", "C:\\X", "C:\\PCB\\UP\\", ""},
        {"C:\\X", "C:\\HO\\", "", "C:\\HO"},
        {"C:\\", "", "", ""},
        {"ABC\\", "ABCD\\E", "ABC\\", "ABCD"},
        {"AB\\", "NOSLASH", "", ""},
        {"", "", "", ""},
        {"C:\\A B\\  ", "C:\\A B\\C  ", "C:\\A B\\", "C:\\A B"},
    };
    for (const Case& c : cases) {
        PcbDatInfo dat;
        // 300 bytes hold both fields whole, so only their content decides here.
        tester::parse_conference_record(make_record(300, c.upload, c.holding), dat);
        EXPECT_EQ(dat.conference_upload_dir, c.upload_dir) << c.upload;
        EXPECT_EQ(dat.holding_dir, c.holding_dir) << c.holding;
    }
}

TEST(PcbConference, FieldsOutsideTheRecordStayEmpty) {
    const std::string upload = "C:\\PCB\\UP\\";
    const std::string holding = "C:\\PCB\\HOLD\\X";
    struct Case {
        std::size_t size;
        bool upload_set;
        bool holding_set;
    };
    // 210 and 266 are one byte short of the end of a field, 211 and 267 reach it exactly.
    const Case cases[] = {{0, false, false},  {100, false, false}, {210, false, false},
                          {211, true, false}, {266, true, false},  {267, true, true}};
    for (const Case& c : cases) {
        PcbDatInfo dat;
        tester::parse_conference_record(make_record(c.size, upload, holding), dat);
        EXPECT_EQ(dat.conference_upload_dir, c.upload_set ? upload : "") << c.size;
        EXPECT_EQ(dat.holding_dir, c.holding_set ? "C:\\PCB\\HOLD" : "") << c.size;
    }
}

TEST(PcbBadInput, JunkNeverReadsOutOfBounds) {
    // The fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 399, on both sides of the 145 bytes of the sys record and of the
        // field ends at 211 and 267.
        std::string junk(random() % 400, '\0');
        for (char& c : junk) c = static_cast<char>(random() % 256);
        PcbSysInfo sys;
        const tester::PcbSysOutcome outcome = tester::parse_pcboard_sys(junk, sys);
        // Whatever the bytes, a session without a valid caller must not carry a caller name.
        EXPECT_TRUE(outcome.caller_valid || sys.caller_name.empty());
        PcbDatInfo dat;
        tester::parse_conference_record(junk, dat);
        tester::parse_pcboard_dat(junk, dat);
        // Both directories are cut from fields of 26 bytes and can only get shorter.
        EXPECT_LE(dat.holding_dir.size(), 26u);
        EXPECT_LE(dat.conference_upload_dir.size(), 26u);
    }
}

TEST(PcbLocal, DefaultsOfALocalRun) {
    PcbSysInfo sys;
    // Left over as if from an earlier caller; the local defaults must overwrite both with 0.
    sys.port = 2;
    sys.conference = 5;
    tester::set_local_sys_info(sys);
    EXPECT_TRUE(sys.colour_terminal);
    EXPECT_TRUE(sys.ansi_terminal);
    EXPECT_EQ(sys.caller_name, "The Sysop");
    EXPECT_EQ(sys.first_name, "Sysop");
    EXPECT_EQ(sys.conference, 0);
    EXPECT_EQ(sys.port, 0);
}

}  // namespace
