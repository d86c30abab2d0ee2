// Whole-file operations: whether two names are one file, or one name.

#include "tester/copy_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/tester/run_fixture.h"

namespace {

using test_support::RunFixture;

TEST(SameFile, OnlyFilesThatExistAreTheSameFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same_file;
        bool same_name;
    };
    const Case cases[] = {
        {"C:\\UP\\FILE.TXT", "C:\\UP\\FILE.TXT", true, true},
        {"C:\\UP\\FILE.TXT", "c:\\up\\.\\file.txt", true, true},
        {"C:\\UP\\FILE.TXT", "C:\\PCB\\..\\UP\\FILE.TXT", true, true},
        {"C:\\UP\\FILE.TXT", "FILE.TXT", true, true},  // C:\UP is current
        {"C:\\UP\\FILE.TXT", "C:\\UP\\OTHER.TXT", false, false},
        {"C:\\UP\\FILE.TXT", "C:\\HOLD\\FILE.TXT", false, false},
        // Two names of no file read alike, but name nothing that copying could harm.
        {"C:\\UP\\NONE.TXT", "C:\\UP\\NONE.TXT", false, true},
        {"C:\\WORK\\FILE.TXT", "FILE.TXT", false, false},
        {"C:\\UP", "C:\\UP", false, true},  // a folder is no file
    };
    RunFixture f;
    f.tree.write_file("UP/FILE.TXT", "file");
    f.tree.write_file("UP/OTHER.TXT", "other");
    f.tree.make_folder("WORK");
    dos::DosFiles& files = f.run->files();
    ASSERT_EQ(files.change_directory("C:\\UP"), dos::Error::None);
    for (const Case& c : cases) {
        EXPECT_EQ(tester::same_file(files, c.a, c.b), c.same_file) << c.a << " " << c.b;
        EXPECT_EQ(tester::same_file(files, c.b, c.a), c.same_file) << c.b << " " << c.a;
        EXPECT_EQ(tester::same_name(files, c.a, c.b), c.same_name) << c.a << " " << c.b;
    }
}

}  // namespace
