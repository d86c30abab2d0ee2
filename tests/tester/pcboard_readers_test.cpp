// PCBoard's files read from a drive: pcboard.dat, pcboard.sys and the conference records.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tester/pcboard_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;
using tester::PcbDatInfo;

// Blank-pads to the 26 bytes of a path field, so that replacing 26 bytes of a record keeps its
// size.
std::string path_field(const std::string& text) {
    std::string field = text;
    field.resize(26, ' ');
    return field;
}

// A conference data file: record size word, then `count` records of `size` bytes, record n
// holding C:\CONF<n>\ as upload directory and C:\HOLD<n>\X as holding path (written from
// the offsets themselves, not from the layout the reader uses).
std::string conference_file(int size, int count) {
    std::string file;
    // The size word is stored low byte first: 300 is 012Ch and becomes 2C 01. Record n then begins
    // at 2 + n * size.
    file += static_cast<char>(size & 0xFF);
    file += static_cast<char>((size >> 8) & 0xFF);
    for (int n = 0; n < count; ++n) {
        std::string record(static_cast<std::size_t>(size), ' ');
        const std::string n_text = std::to_string(n);
        // A record too small for both fields stays blank, since the second one ends at byte 267.
        if (size >= 267) {
            record.replace(185, 26, path_field("C:\\CONF" + n_text + "\\"));
            record.replace(241, 26, path_field("C:\\HOLD" + n_text + "\\X"));
        }
        file += record;
    }
    return file;
}

TEST(PcbReaders, PcboardDatOnTheDrive) {
    TempDrive tree;
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += (i == 31 ? "C:\\PCB\\CNAMES" : i == 165 ? "1" : "x") + std::string("\r\n");
    tree.write_file("PCB/PCBOARD.DAT", text);
    PcbDatInfo dat;
    // The path is asked for in small letters although the file was written in capitals: DOS names
    // do not heed case.
    EXPECT_EQ(tester::read_pcboard_dat_file(tree.files(), "C:\\PCB\\pcboard.dat", dat),
              dos::Error::None);
    EXPECT_EQ(dat.conference_file, "C:\\PCB\\CNAMES.@@@");
    EXPECT_EQ(dat.name_in_notices, 1);

    tree.write_file("PCB/SHORT.DAT", "a\r\nb\r\n");
    PcbDatInfo short_dat;
    // A file with too few lines is no error; the fields just take their empty values. Only a
    // missing file is reported.
    EXPECT_EQ(tester::read_pcboard_dat_file(tree.files(), "C:\\PCB\\SHORT.DAT", short_dat),
              dos::Error::None);
    EXPECT_EQ(short_dat.conference_file, ".@@@");
    EXPECT_EQ(short_dat.name_in_notices, 0);

    EXPECT_EQ(tester::read_pcboard_dat_file(tree.files(), "C:\\PCB\\NONE.DAT", short_dat),
              dos::Error::FileNotFound);
}

TEST(PcbReaders, PcboardSysFirst145Bytes) {
    TempDrive tree;
    struct Case {
        std::size_t size;
        std::size_t expected;
    };
    // At most 145 bytes are taken, and a shorter file gives what it has, down to nothing.
    const Case cases[] = {{0, 0}, {10, 10}, {145, 145}, {5000, 145}};
    for (const Case& c : cases) {
        tree.write_file("PCBOARD.SYS", std::string(c.size, 'A'));
        // Old content must be replaced, not added to, even when the file is empty.
        std::string bytes = "old";
        EXPECT_EQ(tester::read_pcboard_sys_bytes(tree.files(), "C:\\PCBOARD.SYS", bytes),
                  dos::Error::None);
        EXPECT_EQ(bytes.size(), c.expected) << c.size;
    }
    std::string bytes;
    EXPECT_EQ(tester::read_pcboard_sys_bytes(tree.files(), "C:\\NONE.SYS", bytes),
              dos::Error::FileNotFound);
    EXPECT_TRUE(bytes.empty());
}

TEST(PcbReaders, ConferenceRecords) {
    TempDrive tree;
    struct Case {
        const char* what;
        std::string file;
        int conference;
        std::string upload_dir;
        std::string holding_dir;
    };
    std::string cut = conference_file(300, 3);
    cut.resize(cut.size() - 1);  // the last record lacks its last byte
    // With three records of 300 bytes the file ends at 902, just where record 3 would begin. The
    // cut file lacks one byte of record 2, well behind both fields, yet the whole record is passed
    // over. A record size of 0 would put every conference at the same offset, so nothing is taken.
    // 65535 only works if the size word is read as unsigned. A single byte is half a size word.
    const Case cases[] = {
        {"conference 0", conference_file(300, 3), 0, "C:\\CONF0\\", "C:\\HOLD0"},
        {"conference 2", conference_file(300, 3), 2, "C:\\CONF2\\", "C:\\HOLD2"},
        {"past the last record", conference_file(300, 3), 3, "", ""},
        {"far past the end", conference_file(300, 3), 32767, "", ""},
        {"negative conference", conference_file(300, 3), -1, "", ""},
        {"record size 0", conference_file(0, 0) + std::string(600, 'x'), 1, "", ""},
        {"last record cut short", cut, 2, "", ""},
        {"record too small for the fields", conference_file(200, 2), 1, "", ""},
        {"largest record size", conference_file(65535, 1), 0, "C:\\CONF0\\", "C:\\HOLD0"},
        {"one byte only", std::string(1, '\x2c'), 0, "", ""},
        {"empty file", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        tree.write_file("CNAMES.@@@", c.file);
        PcbDatInfo dat;
        // A conference without a usable record is not an error: both directories stay empty and
        // the result is still None. The missing file at the end is the one case that reports an
        // error.
        EXPECT_EQ(tester::read_conference_record(tree.files(), "C:\\CNAMES.@@@", c.conference, dat),
                  dos::Error::None)
            << c.what;
        EXPECT_EQ(dat.conference_upload_dir, c.upload_dir) << c.what;
        EXPECT_EQ(dat.holding_dir, c.holding_dir) << c.what;
    }
    PcbDatInfo dat;
    EXPECT_EQ(tester::read_conference_record(tree.files(), "C:\\NONE.@@@", 0, dat),
              dos::Error::FileNotFound);
}

}  // namespace
