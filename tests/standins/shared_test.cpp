// The pieces the stand-ins share: settings, command forms, member names, the ZIP comment text
// and the host program runner.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "platform/dos/dos_names.h"
#include "standins/shared/command_forms.h"
#include "standins/shared/host_runner.h"
#include "standins/shared/host_tree.h"
#include "standins/shared/members.h"
#include "standins/shared/settings.h"
#include "standins/shared/zip_comment.h"
#include "tests/support/temp_drive.h"

namespace {

// The whole text has to be one count: digits, then at most one suffix letter, where K, M and G
// step by powers of 1024, so "64K" is 64 << 10 = 65536. Anything left over, such as a fraction, a
// sign or a blank before the suffix, gives no value instead of a partial reading.
TEST(StandinSettings, ByteCountsWithSuffixes) {
    struct Case {
        const char* text;
        // No value means the text is refused, which differs from a valid count of 0.
        std::optional<std::uint64_t> bytes;
    };
    for (const Case& item :
         {Case{"1000", 1000}, Case{"64K", 64 << 10}, Case{"64k", 64 << 10}, Case{"3M", 3 << 20},
          Case{"1G", std::uint64_t(1) << 30}, Case{"0", 0}, Case{"", std::nullopt},
          Case{"K", std::nullopt}, Case{"1.5M", std::nullopt}, Case{"-1", std::nullopt},
          Case{"1T", std::nullopt}, Case{"12 M", std::nullopt}}) {
        EXPECT_EQ(pc::parse_byte_count(item.text), item.bytes) << item.text;
    }
    // Seconds take plain digits only, and unlike byte counts they refuse zero.
    EXPECT_EQ(pc::parse_seconds("600"), 600);
    EXPECT_EQ(pc::parse_seconds("0"), std::nullopt);
    EXPECT_EQ(pc::parse_seconds("10s"), std::nullopt);
}

TEST(StandinCommandForms, ExactSwitchSetsInAnyOrderAndCase) {
    // Each form gives the command word (empty when there is none), the switches that must all be
    // present, and the least and most operands, -1 meaning no upper limit. The star in "-z*"
    // stands for text glued to the switch. A parsed command names its form by index in this list.
    const std::vector<standin::CommandForm> forms = {
        {"", {"-o", "-d"}, 1, 1}, {"", {"-t"}, 1, 1}, {"c", {"-z*"}, 1, 1}, {"a", {"-r"}, 1, -1}};
    struct Case {
        std::vector<std::string> words;
        int form;  // -1: not understood
        std::vector<std::string> operands;
        std::string glued;
    };
    // Switches match with '-' or '/' and in either case, but the set has to be exact: a repeated,
    // missing or extra switch refuses the command. Glued text and operands keep their own
    // spelling, so "-zC:\Cmt.Txt" yields "C:\Cmt.Txt", while a bare "-z" has nothing glued and is
    // refused.
    const std::vector<Case> cases = {
        {{"-o", "-d", "C:\\A.ZIP"}, 0, {"C:\\A.ZIP"}, ""},
        {{"/D", "-O", "C:\\A.ZIP"}, 0, {"C:\\A.ZIP"}, ""},
        {{"-t", "C:\\A.ZIP"}, 1, {"C:\\A.ZIP"}, ""},
        {{"-t", "-t", "C:\\A.ZIP"}, -1, {}, ""},
        {{"-o", "C:\\A.ZIP"}, -1, {}, ""},
        {{"-o", "-d", "-x", "C:\\A.ZIP"}, -1, {}, ""},
        {{"-t"}, -1, {}, ""},
        {{"-t", "C:\\A.ZIP", "C:\\B.ZIP"}, -1, {}, ""},
        {{"C", "-zC:\\Cmt.Txt", "C:\\A.ARJ"}, 2, {"C:\\A.ARJ"}, "C:\\Cmt.Txt"},
        {{"c", "-z", "C:\\A.ARJ"}, -1, {}, ""},
        // After the archive every word is an operand, a leading '-' included.
        {{"a", "-r", "C:\\A.ARJ", "-X.TXT", "/Y"}, 3, {"C:\\A.ARJ", "-X.TXT", "/Y"}, ""},
        {{}, -1, {}, ""},
    };
    for (const Case& item : cases) {
        standin::ParsedCommand parsed;
        std::string problem;
        const bool ok = standin::parse_command(item.words, forms, parsed, problem);
        // A refusal is folded into -1, so parsed is looked at only after success.
        EXPECT_EQ(ok ? parsed.form : -1, item.form) << ::testing::PrintToString(item.words);
        if (ok) {
            EXPECT_EQ(parsed.operands, item.operands);
            EXPECT_EQ(parsed.glued, item.glued);
        } else {
            // A refused command must come with a reason in words.
            EXPECT_FALSE(problem.empty());
        }
    }
}

TEST(StandinMembers, DosNamesFindTheStoredMember) {
    using standin::Landing;
    // A hit returns the name exactly as stored, not the DOS spelling asked for, so the result can
    // be matched against the archive's own list.
    const std::vector<standin::Member> members = {
        {"readme.txt"}, {"Sub/Inner.Doc"}, {"sub/"}, {"long file name.text"}, {"FILE_ID.DIZ"}};
    EXPECT_EQ(standin::find_member(members, "README.TXT", Landing::Unzip), "readme.txt");
    EXPECT_EQ(standin::find_member(members, "SUB\\INNER.DOC", Landing::Unzip), "Sub/Inner.Doc");
    EXPECT_EQ(standin::find_member(members, "file_id.diz", Landing::Unzip), "FILE_ID.DIZ");
    EXPECT_EQ(standin::find_member(members, "INNER.DOC", Landing::Unzip), std::nullopt)
        << "folders count";
    EXPECT_EQ(standin::find_member(members, "SUB", Landing::Unzip), std::nullopt)
        << "a folder is no file";
    EXPECT_EQ(standin::find_member(members, "NONE.TXT", Landing::Unzip), std::nullopt);
    // A name that is no DOS name is known by the alias its unpacked file is listed under.
    const std::vector<std::string> top = {"readme.txt", "long file name.text", "FILE_ID.DIZ"};
    // Aliases come back in the order of the names passed in, so index 1 belongs to the long name.
    // Taking the alias from dos_names ties find_member to the same naming that a folder listing
    // uses.
    const std::string alias = dos::folder_dos_names(top)[1];
    // Guards the next check: without a '~' the name would not have been shortened and the lookup
    // would prove nothing about aliases.
    EXPECT_NE(alias.find('~'), std::string::npos) << alias;
    EXPECT_EQ(standin::find_member(members, alias, Landing::Unzip), "long file name.text");
}

// A member is found by where it landed, in the form DOS gave its name: what the tester lists in
// the work directory is what it asks an archiver to delete.
TEST(StandinMembers, MembersAreFoundWhereTheyLanded) {
    using standin::Landing;
    struct Case {
        const char* stored;
        Landing rule;
        const char* dos_name;  // as listed once unpacked; empty: found under no DOS name
    };
    // The same stored name is asked for differently by rule: "SUB/../EVIL.COM" is EVIL.COM where
    // ".." is followed, but SUB\EVIL.COM under unzip, which drops the step. The request is
    // normalised too, so ".\-X.EXE" finds a member that landed as "-X.EXE".
    const Case cases[] = {
        {"SUB/../EVIL.COM", Landing::Arj, "EVIL.COM"},
        {"SUB/../EVIL.COM", Landing::Lhasa, "EVIL.COM"},
        {"SUB/../EVIL.COM", Landing::Unzip, "SUB\\EVIL.COM"},
        {"../../EVIL.COM", Landing::Arj, "EVIL.COM"},
        {"./-X.EXE", Landing::Lhasa, ".\\-X.EXE"},
        {"A/B/../../EVIL.COM", Landing::Arj, "EVIL.COM"},
        {"EVIL .COM", Landing::Unzip, "EVIL.COM"},
        {"EVIL.COM ", Landing::Arj, "EVIL.COM"},
        {"evil.", Landing::Lhasa, "EVIL"},
        {"SUB /EVIL.COM", Landing::Unzip, "SUB\\EVIL.COM"},
        {"A/../../EVIL.COM", Landing::Arj, ""},  // lands outside: nowhere to find
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The unrelated member comes first, so a lookup that simply returned the first entry would
        // fail.
        const std::vector<standin::Member> members = {{"OTHER.TXT"}, {c.stored}};
        // For a member that lands outside, the lookup asks for EVIL.COM, the last part of its
        // stored name, and must still come back with nothing.
        const std::optional<std::string> found =
            standin::find_member(members, *c.dos_name ? c.dos_name : "EVIL.COM", c.rule);
        if (*c.dos_name) {
            EXPECT_EQ(found, c.stored);
            // The count includes the member itself, so 1 means that no other member shares its
            // place.
            EXPECT_EQ(standin::count_landing_with(members, c.stored, c.rule), 1);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

// Where each archiver writes a member, as measured: unzip drops the ".." steps, arj hands the
// name to the system past a leading run of "/", "./" and "../", lhasa folds them.
TEST(StandinMembers, EachArchiverLandsNamesItsOwnWay) {
    using standin::Landing;
    struct Case {
        const char* stored;
        // No value means the member would land outside the current directory; an empty string
        // means it lands on the current directory itself.
        std::optional<std::string> unzip, arj, lhasa;
    };
    // Take "A/../../X". Unzip drops both ".." steps and leaves A/X. For arj there is no leading
    // run to strip, so the steps go into A, out again and then above the start: no place. Lhasa
    // folds them but stops at the top, giving X. Under unzip a closing ".." with no slash after it
    // becomes "__", whereas "H/../" loses the step. A backslash is an ordinary character at this
    // stage.
    const Case cases[] = {
        {"A/../X", "A/X", "X", "X"},
        {"./X", "X", "X", "X"},
        {"A/./X", "A/X", "A/X", "A/X"},
        {"A//X", "A/X", "A/X", "A/X"},
        {"../X", "X", "X", "X"},
        {"/X", "X", "X", "X"},
        {"A/../../X", "A/X", std::nullopt, "X"},
        {"B/C/../../../X", "B/C/X", std::nullopt, "X"},
        {"D/..", "D/__", "", ""},
        {"..", "__", std::nullopt, ""},
        {"H/../", "H", "", ""},
        {"E\\F", "E\\F", "E\\F", "E\\F"},
        {"SUB/", "SUB", "SUB", "SUB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standin::landed_path(c.stored, Landing::Unzip), c.unzip) << c.stored;
        EXPECT_EQ(standin::landed_path(c.stored, Landing::Arj), c.arj) << c.stored;
        EXPECT_EQ(standin::landed_path(c.stored, Landing::Lhasa), c.lhasa) << c.stored;
    }
    // dos_place turns a landed path into the form DOS compares: upper case, both slashes as
    // separators, blanks and dots at the end of a part removed, as well as blanks before the
    // extension. Since the backslash separates here, "A/B\..\C" folds to A\C, although the landing
    // rules left backslashes alone.
    EXPECT_EQ(standin::dos_place("sub /Evil .com"), "SUB\\EVIL.COM");
    EXPECT_EQ(standin::dos_place("A\\b/x."), "A\\B\\X");
    EXPECT_EQ(standin::dos_place("A/B\\..\\C"), "A\\C");
}

// Members that cannot each land on a place of their own: the first of them named.
TEST(StandinMembers, MembersThatCannotLandOnTheirOwn) {
    using standin::Landing;
    struct Case {
        std::vector<std::string> names;
        Landing rule;
        // Empty when every member gets a place of its own.
        std::string problem;
    };
    const std::size_t room = 100;
    // 60 + 1 + 40 = 101 characters, one more than the room of 100. Dropping the first character
    // gives exactly 100, which still fits.
    const std::string long_name = std::string(60, 'D') + "/" + std::string(40, 'x');
    // For a clash the message names the later member in its stored spelling. For a member inside a
    // non-folder it names the inner one, whichever comes first in the archive. Length is measured
    // on the landed path: "A/../" plus 100 characters is 105 as stored, yet passes under arj
    // because it lands as 100.
    const Case cases[] = {
        {{"A.TXT", "B.TXT", "SUB/A.TXT"}, Landing::Unzip, ""},
        {{"A.TXT", "A.TXT"}, Landing::Unzip, "holds A.TXT more than once"},
        {{"EVIL.COM", "evil.com"}, Landing::Unzip, "holds evil.com more than once"},
        {{"SUB/", "SUB/", "SUB/X"}, Landing::Unzip, ""},  // a folder listed twice
        {{"./EVIL.COM", "EVIL.COM"}, Landing::Unzip, "holds EVIL.COM more than once"},
        {{"../EVIL.COM", "EVIL.COM"}, Landing::Unzip, "holds EVIL.COM more than once"},
        {{"A/../EVIL.COM", "A/EVIL.COM"}, Landing::Unzip, "holds A/EVIL.COM more than once"},
        {{"A/../EVIL.COM", "A/EVIL.COM"}, Landing::Arj, ""},
        {{"EVIL.COM", "SUB/../EVIL.COM"}, Landing::Arj, "holds SUB/../EVIL.COM more than once"},
        {{"EVIL.COM", "SUB/../EVIL.COM"}, Landing::Unzip, ""},
        {{"EVIL.COM", "A/B/../../EVIL.COM"},
         Landing::Lhasa,
         "holds A/B/../../EVIL.COM more than once"},
        {{"A//EVIL.COM", "A/./EVIL.COM"}, Landing::Unzip, "holds A/./EVIL.COM more than once"},
        {{"A\\EVIL.COM", "a/evil.com"}, Landing::Unzip, "holds a/evil.com more than once"},
        // Names DOS takes for one.
        {{"EVIL.COM ", "EVIL.COM"}, Landing::Unzip, "holds EVIL.COM more than once"},
        {{"EVIL.COM", "EVIL .COM"}, Landing::Arj, "holds EVIL .COM more than once"},
        {{"EVIL", "evil."}, Landing::Lhasa, "holds evil. more than once"},
        {{"SUB /A.TXT", "sub/a.txt"}, Landing::Unzip, "holds sub/a.txt more than once"},
        {{"EVIL.COM", "EVIL.CO M"}, Landing::Unzip, ""},
        // Out of the current directory.
        {{"A/../../UP.TXT"},
         Landing::Arj,
         "A/../../UP.TXT would land outside the current directory"},
        // Inside a member that is no folder, in either order; a folder there is no problem.
        {{"L", "L/X"}, Landing::Unzip, "L/X would land inside L, which is no folder"},
        {{"L/X", "l"}, Landing::Lhasa, "L/X would land inside l, which is no folder"},
        {{"L", "L/"}, Landing::Unzip, "L/ would land where L lands, which is no folder"},
        {{"L/", "L/X", "L/Y/Z"}, Landing::Unzip, ""},
        {{"L", "SUB/../L/X"}, Landing::Arj, "SUB/../L/X would land inside L, which is no folder"},
        // Past the scanner's reach.
        {{long_name},
         Landing::Unzip,
         long_name + ": its path is too long for the scanner to reach"},
        {{long_name.substr(1)}, Landing::Unzip, ""},
        {{"A/../" + long_name.substr(1)}, Landing::Arj, ""},
    };
    for (const Case& c : cases) {
        std::vector<standin::Member> members;
        for (const std::string& name : c.names) members.push_back({name});
        EXPECT_EQ(standin::landing_problem(members, c.rule, room), c.problem)
            << ::testing::PrintToString(c.names);
    }
    // A link is no folder either.
    std::vector<standin::Member> linked = {{"L"}, {"L/X"}};
    linked[0].is_link = true;
    EXPECT_NE(standin::landing_problem(linked, Landing::Lhasa, room), "");
}

TEST(StandinMembers, ListingsOfTheHostArchivers) {
    // A member begins at a line with a number and ")", and the rest of that line is its name, even
    // one that starts with '-'. The second entry has no detail line and still counts.
    const std::string arj =
        "Sequence/Pathname/Comment/Chapters\n"
        "------------ ---------- ---------- -----\n"
        "001) sub/B.TXT\n 11 UNIX   2   2 1.000 26-12-22 13:56:32 -rw-r--r-- ---  +0\n"
        "002) -minus\n";
    const std::vector<standin::Member> arj_members = standin::parse_arj_listing(arj);
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(arj_members.size(), 2u);
    EXPECT_EQ(arj_members[0].name, "sub/B.TXT");
    EXPECT_EQ(arj_members[1].name, "-minus");

    // Members are the rows between the two dashed lines, so the title and the total are not taken
    // for files. Names may contain blanks, and a link's name ends before the " -> ".
    const std::string lhasa =
        " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
        "---------- ----------- ------- ------ ------------ --------------------\n"
        "lrwxrwxrwx                   0 ****** Nov 14  2023 lnk -> _tmp_x\n"
        "[generic]                    6 100.0% Dec 22 13:56 my file.txt\n"
        "-rwxr-xr-x                  10 100.0% Nov 14  2023 sub/x.sh\n"
        "---------- ----------- ------- ------ ------------ --------------------\n"
        " Total         3 files      16 100.0% Dec 22 13:57\n";
    const std::vector<standin::Member> lha_members = standin::parse_lhasa_listing(lhasa);
    ASSERT_EQ(lha_members.size(), 3u);
    EXPECT_TRUE(lha_members[0].is_link);
    EXPECT_EQ(lha_members[0].name, "lnk");
    EXPECT_EQ(lha_members[1].name, "my file.txt");
    EXPECT_FALSE(lha_members[1].is_link);
    EXPECT_EQ(lha_members[2].name, "sub/x.sh");
}

// arj's listing of an archive made on UNIX shows each member's mode: folders, and special files,
// of which links show their target.
TEST(StandinMembers, ArjListingTellsFoldersLinksAndSpecialFiles) {
    // The first letter of the mode tells the kind: 'd' is a folder, 'u' a special file whose exact
    // kind follows on a later line. The DTA and DTC lines may stand between, so the SymLink text
    // still has to reach the member above it. An MS-DOS entry has no mode at all and counts as a
    // plain file.
    const std::string arj =
        "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
        "001) D\n"
        " 11 UNIX              0          0 0.000 16-11-07 22:28:16 drwxr-xr-x ---   0  \n"
        "002) S\n"
        " 11 UNIX              0          0 0.000 26-12-31 20:27:32 urw-r--r-- ---   0  \n"
        "                                   DTA   26-12-31 20:27:32\n"
        "                                   DTC   26-12-31 20:27:32\n"
        "    SymLink -> /etc/passwd\n"
        "003) P\n"
        " 11 UNIX              0          0 0.000 26-12-31 20:33:22 urw-r--r-- ---   0  \n"
        "    FIFO pipe\n"
        "004) D/F\n"
        " 11 UNIX              2          2 1.000 26-12-31 20:33:22 -rw-r--r-- ---  +0  \n"
        "005) H\n"
        " 11 UNIX              0          0 0.000 26-12-31 20:28:35 urw-r--r-- ---   0  \n"
        "    HardLink -> D/F\n"
        "006) DOS.TXT\n"
        " 11 MS-DOS            4          4 1.000 24-01-01 00:00:00                  0  \n"
        "------------ ---------- ---------- -----\n"
        "     6 files          2          2 1.000 \n";
    const std::vector<standin::Member> members = standin::parse_arj_listing(arj);
    ASSERT_EQ(members.size(), 6u);
    // The listing shows a bare "D"; the slash is added from the mode, so the landing checks can
    // tell a folder from a file by its name.
    EXPECT_EQ(members[0].name, "D/");
    EXPECT_TRUE(members[1].is_link && !members[1].special);
    EXPECT_EQ(members[1].target, std::nullopt) << "the listing's text is for the eye only";
    EXPECT_TRUE(members[2].special && !members[2].is_link);
    EXPECT_EQ(members[3].name, "D/F");
    EXPECT_FALSE(members[3].is_link || members[3].special);
    // A hard link counts as a link even though the entry it points to, D/F, is an ordinary file.
    EXPECT_TRUE(members[4].is_link);
    EXPECT_EQ(members[5].name, "DOS.TXT");
    EXPECT_FALSE(members[5].is_link || members[5].special);
}

// zip takes a line holding only "." as the end of the comment. Such a line is passed on as
// ".\r\n", so that it is no longer a lone dot, while other line ends shrink to "\n". One more "\n"
// closes any text that isn't empty: "one\r\ntwo\r\n" becomes "one\ntwo\n" plus "\n".
TEST(StandinZipComment, DosLinesAreHandedToZipSoTheyComeOutUnchanged) {
    EXPECT_EQ(standin::zip_comment_input("one\r\ntwo\r\n"), "one\ntwo\n\n");
    EXPECT_EQ(standin::zip_comment_input("one\r\n.\r\nthree"), "one\n.\r\nthree\n");
    EXPECT_EQ(standin::zip_comment_input(".\n"), ".\r\n\n");
    EXPECT_EQ(standin::zip_comment_input(""), "");
}

// Runs a program from "/" with its output captured and no input given, which is the setting the
// session and input checks below rely on.
standin::HostOutcome run(const std::string& program, const std::vector<std::string>& arguments,
                         int timeout_s = 30) {
    standin::HostCommand command = standin::host_command(program, arguments);
    command.working_dir = "/";
    command.capture_output = true;
    command.timeout_s = timeout_s;
    return standin::run_host_command(command);
}

TEST(StandinHostRunner, OwnSessionNoTerminalNullInputAndAFixedEnvironment) {
    ::setenv("ZIPOPT", "-e", 1);
    // /proc/self is resolved by cat itself, so the line describes the started program and not the
    // test.
    const standin::HostOutcome stat = run("cat", {"/proc/self/stat"});
    // Stops here on failure, since the parsing below needs a complete line with its ')'.
    ASSERT_TRUE(standin::host_succeeded(stat));
    // Fields after the command name: state, parent, group, session, terminal.
    std::istringstream fields(stat.output.substr(stat.output.rfind(')') + 2));
    std::string state;
    // The terminal starts at -1, so a field that could not be read does not pass for 0, which
    // means no terminal.
    long parent = 0, group = 0, session = 0, terminal = -1;
    fields >> state >> parent >> group >> session >> terminal;
    EXPECT_EQ(group, session) << "leads a session of its own";
    EXPECT_EQ(terminal, 0) << "no controlling terminal";
    // The line opens with the process id, and stol stops at the blank after it. An id equal to the
    // session's marks the session leader.
    const long pid = std::stol(stat.output);
    EXPECT_EQ(pid, session);

    // Without arguments cat copies its standard input until the end, so it returns at once only if
    // that input is already at its end.
    const standin::HostOutcome input = run("cat", {});
    EXPECT_TRUE(standin::host_succeeded(input));
    EXPECT_EQ(input.output, "") << "standard input is /dev/null";

    // Built by hand because run() has no way to pass input.
    standin::HostCommand echo = standin::host_command("cat", {});
    echo.working_dir = "/";
    echo.capture_output = true;
    echo.input = std::string("handed over\n");
    EXPECT_EQ(standin::run_host_command(echo).output, "handed over\n");

    const standin::HostOutcome env = run("env", {});
    EXPECT_NE(env.output.find("LC_ALL=C\n"), std::string::npos);
    // ZIPOPT, which zip reads for default options, was set in the test's own process above; the
    // child must not inherit it, or a user's settings would change what the archivers do.
    EXPECT_EQ(env.output.find("ZIPOPT"), std::string::npos) << env.output;
    ::unsetenv("ZIPOPT");
}

// Only a bare name is looked up. Anything with a slash gives an empty path, even the full path of
// a program that exists.
TEST(StandinHostRunner, OnlyProgramsOfTheSystemFolders) {
    EXPECT_EQ(standin::find_host_program("zip"), "/usr/bin/zip");
    EXPECT_EQ(standin::find_host_program("/usr/bin/zip"), "");
    EXPECT_EQ(standin::find_host_program("../bin/zip"), "");
    // A missing program is an outcome of its own, kept apart from a program that ran and failed.
    EXPECT_EQ(run("no-such-program-here", {}).end, standin::HostEnd::NotFound);
    EXPECT_FALSE(standin::host_succeeded(run("no-such-program-here", {})));
}

TEST(StandinHostRunner, CrashesAndTheTimeLimitAreFailures) {
    // The shell sends the signal to itself, so the program that was started is the one that dies
    // by it.
    const standin::HostOutcome crash = run("sh", {"-c", "kill -SEGV $$"});
    EXPECT_EQ(crash.end, standin::HostEnd::Signalled);
    EXPECT_FALSE(standin::host_succeeded(crash));
    EXPECT_EQ(run("sh", {"-c", "exit 3"}).exit_code, 3);

    // The limit ends the program and whatever it started in its session.
    const auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the shell's output and would outlive it if only the shell were
    // killed. Ending the whole session is what lets the call return soon after 1 second and not
    // after 30.
    const standin::HostOutcome slow = run("sh", {"-c", "sleep 30 & sleep 30"}, 1);
    EXPECT_EQ(slow.end, standin::HostEnd::TimedOut);
    EXPECT_FALSE(standin::host_succeeded(slow));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The watch is handed the program's process id, by which its bytes written can be followed.
TEST(StandinHostRunner, TheWatchFollowsTheBytesTheProgramWrites) {
    // The shell stays alive for 20 seconds after the writing, which gives the watch time to see
    // the total. The bytes are written by head, a child of the shell, yet must show up under the
    // process id handed to the watch.
    standin::HostCommand command =
        standin::host_command("sh", {"-c", "head -c 300000 /dev/zero > /dev/null; sleep 20"});
    command.working_dir = "/";
    std::uint64_t most = 0;
    command.watch = [&](int pid) {
        // Keeps the highest reading, and counts a failed one as 0, so a late failure cannot lower
        // the total.
        most = std::max(most, standin::bytes_written(pid).value_or(0));
        // Returning false makes the runner end the program.
        return most < 300000;
    };
    const auto start = std::chrono::steady_clock::now();
    const standin::HostOutcome outcome = standin::run_host_command(command);
    // Stopped tells an end asked for by the watch from one forced by the time limit.
    EXPECT_EQ(outcome.end, standin::HostEnd::Stopped);
    EXPECT_GE(most, 300000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(standin::bytes_written(-1), std::nullopt);
}

}  // namespace

namespace {

// Unpacked files land over the folder as DOS would have them land: a name equal but for case
// replaces a writable file, names new to the folder arrive under their own spelling, and of
// two new names equal but for case the second replaces the first.
TEST(StandinHostTree, MergeMatchesNamesCaseInsensitively) {
    test_support::TempDrive tree;
    tree.write_file("TO/readme.txt", "old");
    tree.write_file("TO/LOCKED.TXT", "kept");
    // Renaming over a file needs write permission on the folder, not on the file, so the host
    // alone would let this one be replaced. The merge has to look at the mode itself.
    ASSERT_EQ(::chmod(tree.host("TO/LOCKED.TXT").c_str(), 0444), 0);
    tree.write_file("TO/Sub/one.txt", "1");
    tree.write_file("FROM/README.TXT", "new");
    tree.write_file("FROM/locked.txt", "replacement");
    tree.write_file("FROM/SUB/TWO.TXT", "2");
    // Enough entries to show that none is skipped while files are moved out of the folder being
    // read, and that the one refused file does not stop the rest.
    for (int i = 0; i < 50; ++i) tree.write_file("FROM/N" + std::to_string(i) + ".TXT", "n");
    // The read-only file stays, and the merge says so.
    EXPECT_FALSE(standin::merge_tree(tree.host("FROM"), tree.host("TO")));
    // The content is replaced but the spelling already in the folder stays, so no second file
    // README.TXT appears beside it.
    EXPECT_EQ(tree.read_file("TO/readme.txt"), "new");
    EXPECT_FALSE(tree.exists("TO/README.TXT"));
    EXPECT_EQ(tree.read_file("TO/LOCKED.TXT"), "kept");
    EXPECT_EQ(tree.read_file("FROM/locked.txt"), "replacement");  // left where it was
    // Folders match regardless of case as well: SUB merges into Sub, and the file already there is
    // kept.
    EXPECT_EQ(tree.read_file("TO/Sub/TWO.TXT"), "2");
    EXPECT_EQ(tree.read_file("TO/Sub/one.txt"), "1");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(tree.exists("TO/N" + std::to_string(i) + ".TXT"));

    tree.write_file("AGAIN/x.txt", "first");
    EXPECT_TRUE(standin::merge_tree(tree.host("AGAIN"), tree.host("TO")));
    // The first merge moved x.txt away, so the source now holds only the upper-case spelling.
    tree.write_file("AGAIN/X.TXT", "second");
    EXPECT_TRUE(standin::merge_tree(tree.host("AGAIN"), tree.host("TO")));
    EXPECT_EQ(tree.read_file("TO/x.txt"), "second");
    EXPECT_FALSE(tree.exists("TO/X.TXT"));

    // Both spellings in one unpacking: one file arrives, the other lands on it.
    tree.write_file("BOTH/dup.txt", "a");
    tree.write_file("BOTH/DUP.TXT", "b");
    EXPECT_TRUE(standin::merge_tree(tree.host("BOTH"), tree.host("TO")));
    // Exactly one of the two spellings may exist. Which one is left open, because the order in
    // which a folder's entries are read is not fixed.
    EXPECT_NE(tree.exists("TO/dup.txt"), tree.exists("TO/DUP.TXT"));
    EXPECT_FALSE(tree.exists("BOTH/dup.txt") || tree.exists("BOTH/DUP.TXT"));
}

// An unpacking goes straight into a folder only when it holds nothing at all, whatever its
// entries are named and however many there are.
TEST(StandinHostTree, AnEmptyFolderIsOneWithoutEntries) {
    test_support::TempDrive tree;
    tree.make_folder("EMPTY");
    EXPECT_TRUE(standin::folder_is_empty(tree.host("EMPTY")));
    // A folder that doesn't exist is not reported as empty, so true also means that the folder is
    // there.
    EXPECT_FALSE(standin::folder_is_empty(tree.host("NOWHERE")));
    // 255 bytes is the longest file name common Linux file systems allow.
    tree.write_file("LONG/" + std::string(255, 'n'), "");
    EXPECT_FALSE(standin::folder_is_empty(tree.host("LONG")));
    // Both "..." and "..x" are ordinary names; only "." and ".." themselves may be passed over
    // when looking for entries.
    tree.make_folder("DOTS/.../..x");
    // This path leads back to the "..." folder, whose single entry is "..x".
    EXPECT_FALSE(standin::folder_is_empty(tree.host("DOTS/.../..x/..")));
    EXPECT_TRUE(standin::folder_is_empty(tree.host("DOTS/.../..x")));
    for (int i = 0; i < 2000; ++i) tree.write_file("MANY/F" + std::to_string(i), "");
    EXPECT_FALSE(standin::folder_is_empty(tree.host("MANY")));
    tree.write_file("FILE", "");
    EXPECT_FALSE(standin::folder_is_empty(tree.host("FILE")));
}

}  // namespace
