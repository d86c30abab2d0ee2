// What the stand-ins and COMMAND.COM see of the PC when they start: a drive map that cannot
// work ends each of them before anything else, and drive Z: is the folder they live in unless
// DOS_DRIVES names it.

#include <gmock/gmock.h>

#include "tests/standins/standin_fixture.h"

namespace {

using standin_test::Ran;
using standin_test::StandinTest;
using testing::HasSubstr;

class StandinStart : public StandinTest {};

TEST_F(StandinStart, ADriveMapThatCannotWorkEndsEveryProgramFirst) {
    const std::string missing = c("MISSING").string();
    struct Case {
        const char* program;
        std::vector<std::string> words;
    } const cases[] = {
        {"PKZIP.EXE", {"-ex", "-a", "-k", "-p", "-r", "C:\\UP\\A.ZIP"}},
        {"PKUNZIP.EXE", {"-t", "C:\\UP\\A.ZIP"}},
        {"ARJ.EXE", {"t", "-y", "C:\\UP\\A.ARJ"}},
        {"LHA.EXE", {"t", "C:\\UP\\A.LZH"}},
        {"SCAN.EXE", {"C:\\UP\\*.*"}},
        {"TDCHECK.EXE", {"C:\\UP\\A.TD0"}},
        {"COMMAND.COM", {"/C", "ECHO", "ran"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Ran ran = standin_test::run_program(
            std::string(SIEVER_DOS_DIR) + "/" + c.program, c.words, work().string(),
            {"DOS_DRIVES=C=" + missing, "PATH=/usr/bin:/bin"});
        EXPECT_EQ(ran.code, 2);
        EXPECT_EQ(ran.output, std::string(c.program) + ": DOS_DRIVES: drive C: folder \"" +
                                  missing + "\" does not exist\n");
    }
}

TEST_F(StandinStart, DriveZIsTheFolderTheProgramsLiveIn) {
    // The fixture's DOS_DRIVES names C: alone.
    const Ran checked = dos("TDCHECK.EXE", {"Z:\\EICAR.HDB"});
    EXPECT_THAT(checked.output, HasSubstr("TDCHECK.EXE: Z:\\EICAR.HDB: not a TeleDisk image"));

    const Ran listed = dos("COMMAND.COM", {"/C", "DIR", "Z:\\"});
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_THAT(listed.output, HasSubstr("\r\nCOMMAND  COM "));
    EXPECT_THAT(listed.output, HasSubstr("\r\nEICAR    HDB "));

    // And it is read-only.
    const Ran written = dos("COMMAND.COM", {"/C", "ECHO", "x", ">", "Z:\\OUT.TXT"});
    EXPECT_GT(written.code, 0);
    EXPECT_FALSE(standin_test::fs::exists(std::string(SIEVER_DOS_DIR) + "/OUT.TXT"));
}

}  // namespace
