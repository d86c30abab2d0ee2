// Control characters from a hostile upload: member names, an archive comment and a description
// holding ESC sequences (clear the screen, set the terminal's title, recolour, report the cursor,
// open a quoted text), CSI, BEL, back spaces and CR, in a ZIP, an ARJ and an LHA made by the
// real archivers. Whatever the archivers and the scanner print about them, nothing reaches the
// console raw (it would act on the sequences and ring the bell), the caller's terminal gets
// none of it, and the files siever writes keep the upload's bytes. A FILE_ID.DIZ or DESC.SDI
// goes into the description that PCBoard lists to every caller: it loses its control bytes.

#include <string>
#include <utility>
#include <vector>

#include "common/pcboard_layout.h"
#include "platform/visible_text.h"
#include "tests/hostile/hostile_fixture.h"
#include "tests/support/caller_terminal.h"

namespace {

using hostile::HostileUpload;

// Each name carries a marker the checks look for; none can be a DOS name, so siever's own
// screens only ever show their aliases.
std::vector<std::pair<std::string, std::string>> control_names() {
    return {
        {"clear\x1b[2J.txt", "x"},         {"title\x1b]0;owned\x07.txt", "x"},
        {"colour\x1b[5;31;47m.txt", "x"},  {"report\x1b[6n.txt", "x"},
        {"quote\x1b[\"swallow.txt", "x"},  {std::string("utf8csi\xc2\x9b") + "2J.txt", "x"},
        {"bell\x07\x07\x07\x07.txt", "x"}, {"back\x08\x08\x08\x08.txt", "x"},
        {"cr\rforged OK.txt", "x"},        {"eicar\x1b[8m.com", hostile::eicar},
    };
}

// A lone CSI byte: no UTF-8 text, which jlha cannot store.
const std::string lone_csi_name = std::string("csi\x9b") + "2J.txt";

// Control bytes the console acts on or that have no business in archiver output: everything
// below a blank but the line ends, the tab and the back space of progress counters.
bool raw_control(char c) {
    return pc::is_control_byte(static_cast<unsigned char>(c)) && c != '\r' && c != '\n' &&
           c != '\t' && c != '\b';
}

class HostileControls : public HostileUpload {
protected:
    HostileControls() {
        // Logs and the caller's socket in the node directory, which a run may change.
        node.environment["DOS_CONSOLE_LOG"] = c("PCB/CONSOLE.LOG");
        node.environment["DOS_SPEAKER_LOG"] = c("PCB/SPEAKER.LOG");
        node.environment["DOS_COM1"] = "unix:" + c("PCB/COM1.SOCK");
        node.environment["DOS_TIMER_SPEED"] = "200";
        // A colour caller with ANSI on COM1: the status screen goes to it as it is drawn.
        const std::string sys = pcb::sys_record(
            {.first_name = "JOHN", .full_name = "JOHN DOE", .port = '1', .ansi = 1});
        node.tree.write_file("PCB/pcboard.sys", sys);
    }

    // The upload's run with the caller on line; returns what the caller received.
    std::string run_with_caller(const std::string& upload) {
        ::unlink(c("PCB/PCBPASS.TXT").c_str());
        ::unlink(c("PCB/PCBFAIL.TXT").c_str());
        ::unlink(c("PCB/CONSOLE.LOG").c_str());
        ::unlink(c("PCB/SPEAKER.LOG").c_str());
        test_support::CallerTerminal caller(c("PCB/COM1.SOCK"), "");
        run_line("SVR.CFG C:\\UP\\" + upload + " UPLOAD UPDESC.1");
        EXPECT_TRUE(caller.called());
        return caller.received();
    }

    // What every run must show: the console got the children's output with every control
    // byte in a visible form, the speaker stayed silent, the caller got nothing of the names.
    void expect_nothing_raw(const std::string& caller) {
        const std::string console = node.tree.exists("PCB/CONSOLE.LOG")
                                        ? node.tree.read_file("PCB/CONSOLE.LOG")
                                        : std::string();
        EXPECT_FALSE(console.empty()) << "no child output was recorded";
        for (std::size_t at = 0; at < console.size(); ++at) {
            if (!raw_control(console[at])) continue;
            ADD_FAILURE() << "raw control byte on the console at " << at << ": "
                          << pc::visible_text(console.substr(at > 40 ? at - 40 : 0, 80));
            break;
        }
        EXPECT_FALSE(node.tree.exists("PCB/SPEAKER.LOG")) << node.tree.read_file("PCB/SPEAKER.LOG");
        for (const char* marker : {"owned", "swallow", "forged", "clear", "colour"}) {
            EXPECT_EQ(caller.find(marker), std::string::npos)
                << marker << ": " << pc::visible_text(caller);
        }
    }

    // The description rewritten from the archive's own holds `visible` and, but for its
    // CR LF line ends, no control byte and no DEL.
    void expect_description_safe(const std::string& visible) {
        const std::string description = node.tree.read_file("PCB/UPDESC.1");
        EXPECT_NE(description.find(visible), std::string::npos) << pc::visible_text(description);
        for (std::size_t at = 0; at < description.size(); ++at) {
            const char byte = description[at];
            const bool line_end = description.compare(at, 2, "\r\n") == 0 ||
                                  (byte == '\n' && at > 0 && description[at - 1] == '\r');
            if (line_end ||
                (!pc::is_control_byte(static_cast<unsigned char>(byte)) && byte != '\x7f')) {
                continue;
            }
            ADD_FAILURE() << "control byte in the description at " << at << ": "
                          << pc::visible_text(description);
            break;
        }
    }
};

// Description text meant for every caller's terminal: clear it, retitle it, make it answer,
// end the listing early with Ctrl-Z; PCBoard's @ colour codes stay.
const std::string hostile_description =
    "\x1b[2J@X1FOwned\x1b]0;title\x07 by \x1b[6nme\x1a\x7f\tnow\r\nsecond\x1b[H line\r\n";
const std::string hostile_description_visible = "[2J@X1FOwned]0;title by [6nme now";

TEST_F(HostileControls, ZipMembersAndDescriptionWithControlBytes) {
    auto members = control_names();
    members.emplace_back(lone_csi_name, "x");
    members.emplace_back("FILE_ID.DIZ", hostile_description);
    write_members("MEMBERS", members);
    zip_folder("CONTROLS.ZIP", "MEMBERS");
    const std::string caller = run_with_caller("CONTROLS.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/CONTROLS.ZIP"));
    expect_nothing_raw(caller);
    // unzip leaves the control bytes out of the names it writes; the scanner's report is there.
    EXPECT_NE(node.tree.read_file("PCB/CONSOLE.LOG").find("eicar[8m.com: "), std::string::npos)
        << pc::visible_text(node.tree.read_file("PCB/CONSOLE.LOG"));
    expect_description_safe(hostile_description_visible);
    expect_description_safe("| second[H line\r\n");
}

// arj prints every name it tests or unpacks as stored, and the archive's comment.
TEST_F(HostileControls, ArjMembersAndCommentWithControlBytes) {
    auto members = control_names();
    members.emplace_back(lone_csi_name, "x");
    members.emplace_back("DESC.SDI", hostile_description);
    write_members("MEMBERS", members);
    node.tree.write_file("COMMENT.TXT", "\x1b[2J\x1b]0;owned by the comment\x07\x1b[6n\r\n");
    std::vector<std::string> arj = {"/usr/bin/arj", "a", "-y", c("UP/CONTROLS.ARJ"), "--"};
    for (const auto& member : members) arj.push_back(member.first);
    host_tool(arj, "MEMBERS");
    host_tool({"/usr/bin/arj", "c", "-y", "-z" + c("COMMENT.TXT"), "--", c("UP/CONTROLS.ARJ")});
    const std::string caller = run_with_caller("CONTROLS.ARJ");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/CONTROLS.ARJ"));
    expect_nothing_raw(caller);
    const std::string console = node.tree.read_file("PCB/CONSOLE.LOG");
    EXPECT_NE(console.find("title^[]0;owned^G.txt"), std::string::npos)
        << pc::visible_text(console);
    EXPECT_NE(console.find("bell^G^G^G^G.txt"), std::string::npos) << pc::visible_text(console);
    expect_description_safe(hostile_description_visible);
}

// The LHA upload goes without the lone CSI, which jlha cannot store.
TEST_F(HostileControls, LhaMembersWithControlBytes) {
    auto members = control_names();
    members.emplace_back("FILE_ID.DIZ", hostile_description);
    write_members("MEMBERS", members);
    std::vector<std::string> lha = {"/usr/bin/jlha", "a", c("UP/CONTROLS.LZH")};
    for (const auto& member : members) lha.push_back(member.first);
    host_tool(lha, "MEMBERS");
    const std::string caller = run_with_caller("CONTROLS.LZH");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/CONTROLS.LZH"));
    expect_nothing_raw(caller);
    expect_description_safe(hostile_description_visible);
}

}  // namespace
