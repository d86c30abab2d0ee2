// The tester's command line: normalising, the local switch, the acceptance check, the
// tokenizer, the upload path split and the description path.

#include "tester/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using tester::UploadJob;

// Each row runs one tail through apply_command_line and checks the verdict, the two flags and the
// paths left in the job. The rows pin edge cases too: TOAST counts as a test run just as TEST
// does, and "/L" followed by a blank is not taken as the local switch.
TEST(CommandLine, StartUpCases) {
    struct Case {
        std::string tail;
        // The rows agree on one rule: once leading blanks and tabs are dropped, the first blank
        // must have at least three characters before it. "ABC C:\UP\FILE.ZIP" has three and is
        // accepted, "AB C:\UP\FILE.ZIP UPLOAD X /L" has two and is refused, and a tail without a
        // blank is refused as well.
        bool accepted;
        // Set apart from acceptance: the refused row that ends in "/L" still expects true here.
        bool local;
        bool test_only;
        // Refused rows leave all four empty, which means that the job's paths must stay empty too.
        std::array<std::string, 4> tokens;  // config, upload, mode, description
    };
    const Case cases[] = {
        {"SVR.CFG C:\\UP\\FILE.ZIP UPLOAD C:\\PCB\\UPDESC.1",
         true,
         false,
         false,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "C:\\PCB\\UPDESC.1"}},
        {"SVR.CFG C:\\UP\\FILE.ZIP TEST C:\\PCB\\UPDESC.1",
         true,
         false,
         true,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "TEST", "C:\\PCB\\UPDESC.1"}},
        {"svr.cfg c:\\up\\file.zip test c:\\pcb\\updesc.1",
         true,
         false,
         true,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "TEST", "C:\\PCB\\UPDESC.1"}},
        {"SVR.CFG C:\\UP\\FILE.ZIP TOAST X",
         true,
         false,
         true,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "TOAST", "X"}},
        {"SVR.CFG C:\\UP\\FILE.ZIP UPLOAD C:\\PCB\\UPDESC.1 /L",
         true,
         true,
         false,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "C:\\PCB\\UPDESC.1"}},
        {"SVR.CFG C:\\UP\\FILE.ZIP UPLOAD C:\\PCB\\UPDESC.1 /l",
         true,
         true,
         false,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "C:\\PCB\\UPDESC.1"}},
        {"SVR.CFG C:\\UP\\FILE.ZIP UPLOAD C:\\PCB\\UPDESC.1 /L ",
         true,
         false,
         false,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "C:\\PCB\\UPDESC.1"}},
        {"SVR.CFG  C:\\UP\\FILE.ZIP UPLOAD X",
         true,
         false,
         false,
         {"SVR.CFG", " C:\\UP\\FILE.ZIP", "UPLOAD", "X"}},
        {" \t SVR.CFG C:\\UP\\FILE.ZIP UPLOAD X",
         true,
         false,
         false,
         {"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "X"}},
        {"ABC C:\\UP\\FILE.ZIP", true, false, false, {"ABC", "C:\\UP\\FILE.ZIP", "", ""}},
        {"SVR.CFG;C:\\UP\\F.ZIP;;X Y", true, false, false, {"SVR.CFG", "C:\\UP\\F.ZIP", "", "X"}},
        {"SVR.CFG C:\\A\tB TEST X", true, false, true, {"SVR.CFG", "C:\\A\tB", "TEST", "X"}},
        {"SVR.CFG \t\tF.ZIP TEST", true, false, true, {"SVR.CFG", "\t\tF.ZIP", "TEST", ""}},
        {"A C:\\UP\\FILE.ZIP UPLOAD X", false, false, false, {}},
        {"ABCC:\\UP\\FILE.ZIP", false, false, false, {}},
        {"AB C:\\UP\\FILE.ZIP UPLOAD X /L", false, true, false, {}},
        {"SVR.CFG;C:\\UP\\FILE.ZIP", false, false, false, {}},
        {"", false, false, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh job for each row, so that no flag or path is carried over from the row before.
        UploadJob job;
        EXPECT_EQ(tester::apply_command_line(c.tail, job), c.accepted) << c.tail;
        EXPECT_EQ(job.local, c.local) << c.tail;
        EXPECT_EQ(job.test_only, c.test_only) << c.tail;
        EXPECT_EQ(job.config_path, c.tokens[0]) << c.tail;
        EXPECT_EQ(job.upload_path, c.tokens[1]) << c.tail;
        EXPECT_EQ(job.description_path, c.tokens[3]) << c.tail;
        // The mode is not compared through the job, so normalising and splitting are repeated here
        // to see it. Refused rows are left out, since their tails can still split into a mode: "AB
        // C:\UP\FILE.ZIP UPLOAD X /L" has UPLOAD, while its row expects nothing.
        if (c.accepted) {
            EXPECT_EQ(tester::split_command_tokens(tester::normalise_command_line(c.tail))[2],
                      c.tokens[2])
                << c.tail;
        }
    }
}

TEST(CommandLine, TokenizerKeepsLeadingBlanksTabsAndNuls) {
    // The length is given because a plain literal would end at the first NUL. A blank at the start
    // of a token is kept, as in " B", while a semicolon there gives an empty token. The fourth
    // token ends at the next blank, so the E is dropped.
    const std::string line("A  B;;C\0\0D E", 12);
    const std::array<std::string, 4> tokens = tester::split_command_tokens(line);
    EXPECT_EQ(tokens[0], "A");
    EXPECT_EQ(tokens[1], " B");
    EXPECT_EQ(tokens[2], "");
    EXPECT_EQ(tokens[3], std::string("C\0\0D", 4));
}

TEST(CommandLine, UpperCasesOnlyPlainLetters) {
    // The byte 0x82 and "{", which follows "z" in ASCII, lie outside the letters a to z and stay
    // as they are; the leading tab and blank are removed.
    EXPECT_EQ(tester::normalise_command_line("\t a\x82z{"), "A\x82Z{");
}

// The directory keeps its closing backslash, so directory and name put together give the path
// again in each row. A colon does not split: C:FILE.ZIP is all name.
TEST(CommandLine, UploadPathSplitsAtTheLastBackslash) {
    struct Case {
        std::string path;
        std::string dir;
        std::string name;
    };
    const Case cases[] = {
        {"C:\\UP\\FILE.ZIP", "C:\\UP\\", "FILE.ZIP"},
        {"FILE.ZIP", "", "FILE.ZIP"},
        {"C:FILE.ZIP", "", "C:FILE.ZIP"},
        {"\\FILE.ZIP", "\\", "FILE.ZIP"},
        {"C:\\UP\\", "C:\\UP\\", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        UploadJob job;
        job.upload_path = c.path;
        tester::split_upload_path(job);
        EXPECT_EQ(job.upload_dir, c.dir) << c.path;
        EXPECT_EQ(job.upload_name, c.name) << c.path;
    }
}

TEST(CommandLine, DescriptionPathMadeAbsolute) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"UPDESC.1", "C:\\PCB\\UPDESC.1"},
        {"\\TMP\\UPDESC.1", "\\TMP\\UPDESC.1"},
        {"D:UPDESC.1", "D:UPDESC.1"},
        {"D:\\X\\UPDESC.1", "D:\\X\\UPDESC.1"},
        {"SUB\\UPDESC.1", "C:\\PCB\\SUB\\UPDESC.1"},
        {"", "C:\\PCB\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tester::absolute_description_path(c.path, "C:\\PCB"), c.expected) << c.path;
    }
}

}  // namespace
