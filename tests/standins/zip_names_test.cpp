// ZIP member names as DOS archivers stored them: "DOCS\README.TXT" in an archive marked as made
// on MS-DOS. unzip takes the backslash for a folder separator there and warns about it (exit
// code 1); that warning alone is no damage, any other is.

#include <gtest/gtest.h>

#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

using ZipNames = StandinTest;

ZipLayout made_on(int system) {
    ZipLayout layout;
    layout.made_by = system;
    return layout;
}

TEST_F(ZipNames, BackslashesOfDosArchiversAreFolderSeparatorsAndOnlyThatWarningIsHarmless) {
    const ZipLayout on_dos = made_on(0);
    const ZipLayout on_unix = made_on(3);
    const std::vector<CraftedMember> docs = {{"DOCS\\README.TXT", "read me\r\n"},
                                             {"DOCS\\GUIDE.TXT", "guide\r\n"},
                                             {"TOP.TXT", "top\r\n"}};
    std::string bad_crc = crafted_zip(docs, on_dos);
    bad_crc[bad_crc.find("read me")] = 'R';
    std::string empty;
    put_le(empty, 0x06054b50, 4);
    empty += std::string(18, '\0');

    struct Case {
        const char* what;
        std::string bytes;
        bool tested;
        std::vector<std::string> unpacked;  // none: the unpacking fails
    };
    const Case cases[] = {
        {"made on MS-DOS",
         crafted_zip(docs, on_dos),
         true,
         {"DOCS/GUIDE.TXT", "DOCS/README.TXT", "TOP.TXT"}},
        {"made on Unix, where a backslash is part of a name",
         crafted_zip(docs, on_unix),
         true,
         {"DOCS\\GUIDE.TXT", "DOCS\\README.TXT", "TOP.TXT"}},
        {"a name climbing out",
         crafted_zip({{"..\\..\\ESCAPE.TXT", "up\r\n"}}, on_dos),
         true,
         {"ESCAPE.TXT"}},
        {"a name landing on another after its climb",
         crafted_zip({{"EVIL.COM", "bad\r\n"}, {"..\\EVIL.COM", "good\r\n"}}, on_dos),
         true,
         {}},
        {"a name landing on another of other case",
         crafted_zip({{"DOCS\\R.TXT", "bad\r\n"}, {"docs/r.txt", "good\r\n"}}, on_dos),
         true,
         {}},
        {"a member of a method unzip skips",
         crafted_zip(
             {{"DOCS\\README.TXT", "read me\r\n"}, {"SKIP.TXT", "skipped\r\n", 0100644, 99}},
             on_dos),
         false,
         {}},
        // DOS archivers know no Unicode path fields: a member lands under its stored name, the
        // name every check of the tester and the deny list meet, and the one a caller's
        // PKUNZIP writes.
        {"a Unicode path field naming another file",
         crafted_zip({{"EVIL.EXE", "MZ\r\n", 0100644, 0, zip_unicode_path("EVIL.EXE", "OK.TXT")}},
                     on_dos),
         true,
         {"EVIL.EXE"}},
        {"two members whose Unicode path fields name one file",
         crafted_zip({{"A.TXT", "a\r\n", 0100644, 0, zip_unicode_path("A.TXT", "C.TXT")},
                      {"B.TXT", "b\r\n", 0100644, 0, zip_unicode_path("B.TXT", "C.TXT")}},
                     on_dos),
         true,
         {"A.TXT", "B.TXT"}},
        {"a damaged member", bad_crc, false, {}},
        {"no members at all", empty, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(this->c("UP/NAMES.ZIP"), c.bytes);
        const Ran tested = dos("PKUNZIP.EXE", {"-t", "C:\\UP\\NAMES.ZIP"});
        EXPECT_EQ(tested.code == 0, c.tested) << tested.output;
        const Ran unpacked = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\NAMES.ZIP"});
        EXPECT_EQ(unpacked.code == 0, !c.unpacked.empty()) << unpacked.output;
        if (!c.unpacked.empty()) {
            EXPECT_EQ(files_below(work()), c.unpacked);
        }
        // Nothing lands outside the current directory.
        EXPECT_EQ(files_below(this->c("UP")), std::vector<std::string>{"NAMES.ZIP"});
        fs::remove_all(work());
        fs::create_directories(work());
    }
}

}  // namespace
}  // namespace standin_test
