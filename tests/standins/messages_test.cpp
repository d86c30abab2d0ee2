// The stand-ins' own messages name archives, members and files that may come from an upload:
// control bytes in them are shown in caret form, so no message can drive the screen it lands on.

#include <sstream>

#include "platform/visible_text.h"
#include "tests/standins/standin_fixture.h"

namespace {

using standin_test::StandinTest;

// The lines of `output` that begin with "NAME: ": the stand-in's own messages.
std::vector<std::string> own_lines(const std::string& output, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ": ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

class StandinMessages : public StandinTest {};

TEST_F(StandinMessages, ControlBytesOfNamesAreShownInCaretForm) {
    // A file jlha cannot store (its name is no UTF-8 text): LHA.EXE names it as not added.
    standin_test::write_file(work("bad\x1b]0;owned\x07\x9b.txt"), "x\r\n");
    standin_test::write_file(work("ok.txt"), "y\r\n");
    struct Case {
        std::string program;
        std::vector<std::string> words;
        std::string message;  // the stand-in's message, without "NAME: "
    } const cases[] = {
        {"LHA.EXE", {"a", "-m", "-r", "C:\\UP\\T.LZH"}, "bad^[]0;owned^G\x9b.txt was not added"},
        {"PKUNZIP.EXE", {"-t", "C:\\UP\\x\x1b[2J.ZIP"}, "C:\\UP\\x^[[2J.ZIP: file not found"},
        {"ARJ.EXE",
         {"t", "-y", "C:\\UP\\cr\rforged.ARJ"},
         "C:\\UP\\cr^Mforged.ARJ: file not found"},
        {"PKUNZIP.EXE", {"-q\x1b[6n", "x"}, "command not understood: -q^[[6n x"},
        {"SCAN.EXE", {"C:\\x\x07\x7f\\*.*"}, "C:\\x^G^?\\*.*: path not found"},
        {"TDCHECK.EXE", {"C:\\UP\\\x1b[5mBLINK.TD0"}, "C:\\UP\\^[[5mBLINK.TD0: file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + pc::visible_text(c.message));
        const standin_test::Ran ran = dos(c.program, c.words);
        EXPECT_GT(ran.code, 0);
        const std::vector<std::string> lines = own_lines(ran.output, c.program);
        ASSERT_FALSE(lines.empty()) << pc::visible_text(ran.output);
        EXPECT_EQ(lines.back(), c.program + ": " + c.message);
        for (const std::string& line : lines) {
            for (const char ch : line) {
                EXPECT_FALSE(pc::is_control_byte(static_cast<unsigned char>(ch)))
                    << pc::visible_text(line);
            }
        }
    }
}

}  // namespace
