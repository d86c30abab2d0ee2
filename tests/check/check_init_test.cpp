// siever-check --init makes a ready folder (SIEVER.CFG a board can use as it is, the folders,
// the commented settings file naming the scanner's database and a clamd that answers), refuses
// to make one over another; the settings file is found where the search order says; --edit runs
// sievecfg on the folder's SIEVER.CFG.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "check/init.h"
#include "check/settings.h"
#include "platform/host/scan_database.h"
#include "tests/check/check_site.h"
#include "tests/support/clamd_daemon.h"

namespace {

namespace fs = std::filesystem;
using check_test::read_host;
using test_support::run_program;

// A clamd stand-in on a Unix socket: it answers PING with PONG, as many times as asked.
class FakeClamd {
public:
    explicit FakeClamd(const std::string& path) : path_(path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        server_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0 || stop_) {
                    if (client >= 0) ::close(client);
                    return;
                }
                char request[16] = {};
                if (::recv(client, request, sizeof request, 0) > 0 &&
                    std::string(request) == "zPING")
                    ::send(client, "PONG", 5, MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~FakeClamd() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        check::clamd_answers(path_);
        server_.join();
        ::close(listener_);
    }

private:
    std::string path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

class Init : public ::testing::Test {
protected:
    test_support::ProgramResult init(const std::vector<std::string>& extra) {
        std::vector<std::string> arguments = {"--init", folder};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run_program(check_test::siever_check, arguments, {{"PATH", "/usr/bin:/bin"}});
    }
    // A run of the folder's settings on a small text upload, up/note.txt.
    test_support::ProgramResult test_a_note() {
        check_test::write_host(tree.host("up/note.txt"), "a note\r\n");
        return run_program(check_test::siever_check,
                           {"--settings", folder + "/siever-check.conf", tree.host("up/note.txt")},
                           {{"PATH", "/usr/bin:/bin"}});
    }
    test_support::TempDrive tree;
    const std::string folder = tree.host("site");
};

TEST_F(Init, MakesAFolderABoardCanUseAsItIs) {
    const std::string database = SIEVER_DOS_DIR "/eicar.hdb";
    const test_support::ProgramResult made = init({"--scan-db", database});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    EXPECT_NE(made.output.find("Virus scan: with the EICAR test database only"), std::string::npos)
        << made.output;
    for (const char* below : {"hold", "virus", "work"})
        EXPECT_TRUE(fs::is_directory(folder + "/" + below)) << below;

    const std::string bytes = read_host(folder + "/SIEVER.CFG");
    EXPECT_EQ(cfg::count_config_lines_in(bytes), 36);
    const cfg::TesterConfig config = cfg::interpret_config_lines(cfg::split_config_lines(bytes));
    EXPECT_TRUE(config.accept_zip && config.accept_arj && config.accept_lha && config.accept_gif &&
                config.accept_teledisk && config.accept_others);
    EXPECT_EQ(config.zip_dir, "Z:\\");
    EXPECT_EQ(config.arj_dir, "Z:\\");
    EXPECT_EQ(config.lha_dir, "Z:\\");
    EXPECT_EQ(config.scanner_path, "Z:\\SCAN.EXE");
    EXPECT_EQ(config.tdcheck_path, "Z:\\TDCHECK.EXE");
    EXPECT_EQ(config.max_old_percent, 100) << "the age check is off";
    EXPECT_EQ(config.convert_to, cfg::ArchiveKind::None);

    check::Settings settings;
    std::string problem;
    check_test::write_host(
        folder + "/siever-check.conf",
        read_host(folder + "/siever-check.conf") + "SIEVER=" SIEVER_BIN_DIR "/siever\n", 0);
    ASSERT_TRUE(check::load_settings(folder + "/siever-check.conf", settings, problem)) << problem;
    EXPECT_EQ(check::dos_variable(settings, "DOS_SCAN_DB"), database);
    EXPECT_EQ(check::dos_variable(settings, "DOS_TIMER_SPEED"), "1000");
    EXPECT_EQ(settings.hold_dir, fs::canonical(folder).string() + "/hold");

    // Made once: a second --init changes nothing.
    check_test::write_host(folder + "/SIEVER.CFG", "edited", 0);
    const test_support::ProgramResult again = init({});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
    EXPECT_EQ(read_host(folder + "/SIEVER.CFG"), "edited");
}

TEST_F(Init, TheScannerIsOnOnlyWithADatabaseThatCanBeUsed) {
    fs::create_directories(tree.host("empty"));
    const test_support::ProgramResult refused = init({"--scan-db", tree.host("empty")});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.output.find("holds no signature files"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(folder));

    // Without one named, freshclam's database is taken when it can be used.
    const test_support::ProgramResult made = init({});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const bool freshclam = host::scan_database_problem("/var/lib/clamav").empty();
    const cfg::TesterConfig config =
        cfg::interpret_config_lines(cfg::split_config_lines(read_host(folder + "/SIEVER.CFG")));
    EXPECT_EQ(config.scanner_path, freshclam ? "Z:\\SCAN.EXE" : "");
    EXPECT_EQ(read_host(folder + "/siever-check.conf").find("\nDOS_SCAN_DB=/var/lib/clamav\n") !=
                  std::string::npos,
              freshclam);
    if (freshclam) return;
    // Without one the folder is made, and says that nothing is tested until there is one.
    EXPECT_NE(made.output.find("Virus scan: none"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("refuses to test"), std::string::npos) << made.output;
    const test_support::ProgramResult tested = test_a_note();
    EXPECT_EQ(tested.exit_code, 2) << tested.output;
    EXPECT_NE(tested.output.find("no virus scan"), std::string::npos) << tested.output;
    EXPECT_EQ(read_host(tree.host("up/note.txt")), "a note\r\n");
}

// A clamd that answers but that SCAN.EXE cannot trust (this one knows no virus) is not named:
// every upload would fail through it. The line says why.
TEST_F(Init, AClamdThatAnswersButCannotBeTrustedIsNotNamed) {
    const std::string socket_path = tree.host("clamd.ctl");
    const FakeClamd clamd(socket_path);
    EXPECT_TRUE(check::clamd_answers(socket_path));
    EXPECT_FALSE(check::clamd_answers(tree.host("no-such.ctl")));
    EXPECT_EQ(check::find_clamd(socket_path), socket_path);
    EXPECT_FALSE(check::clamd_unfit(socket_path).empty());
    const test_support::ProgramResult made =
        init({"--scan-db", SIEVER_DOS_DIR "/eicar.hdb", "--clamd", socket_path});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    EXPECT_NE(made.output.find("the clamd on " + socket_path + " is not used: "), std::string::npos)
        << made.output;
    const std::string settings = read_host(folder + "/siever-check.conf");
    EXPECT_EQ(settings.find("\nDOS_SCAN_CLAMD="), std::string::npos) << settings;

    // Runs go on through clamscan.
    const test_support::ProgramResult tested = test_a_note();
    EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

// A clamd that SCAN.EXE can trust is named, and the folder's runs scan through it: with the
// daemon stopped, an upload is not tested (exit 2) and stays where it is.
TEST_F(Init, AClamdThatCanBeTrustedIsNamedAndUsed) {
    const std::string dos = SIEVER_DOS_DIR;
    test_support::ClamdDaemon daemon(
        {{dos + "/eicar.hdb", dos + "/garbled.cdb", dos + "/samemd5.hsb"}});
    if (test_support::clamd_program().empty()) GTEST_SKIP() << daemon.problem();
    ASSERT_TRUE(daemon.running()) << daemon.problem();
    const test_support::ProgramResult made =
        init({"--scan-db", dos + "/eicar.hdb", "--clamd", daemon.socket()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    EXPECT_NE(made.output.find("clamd: " + daemon.socket()), std::string::npos) << made.output;
    const std::string settings = read_host(folder + "/siever-check.conf");
    EXPECT_NE(settings.find("\nDOS_SCAN_CLAMD=" + daemon.socket() + "\n"), std::string::npos)
        << settings;

    const test_support::ProgramResult tested = test_a_note();
    EXPECT_EQ(tested.exit_code, 0) << tested.output;
    // A daemon that is gone does not make the upload a virus: it is not tested at all.
    daemon.stop();
    const test_support::ProgramResult without = test_a_note();
    EXPECT_EQ(without.exit_code, 2) << without.output;
    EXPECT_NE(without.output.find("does not answer on " + daemon.socket()), std::string::npos)
        << without.output;
    EXPECT_EQ(read_host(tree.host("up/note.txt")), "a note\r\n");
    EXPECT_TRUE(fs::is_empty(folder + "/virus"));
}

// A folder the search finds needs no --settings, and --init says so; any other folder is named.
TEST_F(Init, TheCommandToTestAnUploadNamesTheSettingsOnlyWhenNeeded) {
    const std::string xdg = tree.host("xdg");
    fs::create_directories(xdg);
    const test_support::ProgramResult found =
        run_program(check_test::siever_check,
                    {"--init", xdg + "/siever", "--scan-db", SIEVER_DOS_DIR "/eicar.hdb"},
                    {{"PATH", "/usr/bin:/bin"}, {"XDG_CONFIG_HOME", xdg}});
    ASSERT_EQ(found.exit_code, 0) << found.output;
    EXPECT_NE(found.output.find("Test an upload: siever-check FILE\n"), std::string::npos)
        << found.output;
    const test_support::ProgramResult named = init({"--scan-db", SIEVER_DOS_DIR "/eicar.hdb"});
    ASSERT_EQ(named.exit_code, 0) << named.output;
    EXPECT_NE(named.output.find("Test an upload: siever-check --settings "), std::string::npos)
        << named.output;
}

TEST_F(Init, TheSettingsFileIsFoundInItsOrder) {
    ASSERT_EQ(init({"--scan-db", SIEVER_DOS_DIR "/eicar.hdb"}).exit_code, 0);
    const std::string good = read_host(folder + "/siever-check.conf");
    const std::string home = tree.host("home"), xdg = tree.host("xdg");
    // Files that would make the run fail with their own name, were they used.
    check_test::write_host(home + "/.config/siever/siever-check.conf", "HOME_FILE=1\n", 0);
    check_test::write_host(xdg + "/siever/siever-check.conf", "XDG_FILE=1\n", 0);
    check_test::write_host(tree.host("up/note.txt"), "a note\r\n");
    const auto run_with = [&](std::map<std::string, std::string> environment) {
        environment["PATH"] = "/usr/bin:/bin";
        return run_program(check_test::siever_check, {tree.host("up/note.txt")}, environment);
    };
    EXPECT_NE(run_with({{"HOME", home}}).output.find("HOME_FILE"), std::string::npos);
    EXPECT_NE(run_with({{"HOME", home}, {"XDG_CONFIG_HOME", xdg}}).output.find("XDG_FILE"),
              std::string::npos);
    const test_support::ProgramResult chosen =
        run_with({{"HOME", home},
                  {"XDG_CONFIG_HOME", xdg},
                  {"SIEVER_CHECK_SETTINGS", folder + "/siever-check.conf"}});
    EXPECT_EQ(chosen.exit_code, 0) << chosen.output;
    const test_support::ProgramResult none = run_with({{"HOME", tree.host("nobody")}});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_NE(none.output.find("siever-check --init"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find(tree.host("nobody") + "/.config/siever/siever-check.conf"),
              std::string::npos)
        << none.output;
    EXPECT_EQ(read_host(folder + "/siever-check.conf"), good);
}

TEST_F(Init, EditRunsSievecfgOnTheConfigurationWithTheDrivesOfARun) {
    ASSERT_EQ(init({"--scan-db", SIEVER_DOS_DIR "/eicar.hdb"}).exit_code, 0);
    // Line 11 is one the editor always writes as a single blank.
    const std::string before = read_host(folder + "/SIEVER.CFG");
    cfg::ConfigLines lines = cfg::split_config_lines(before);
    std::string marked;
    for (std::size_t n = 0; n < lines.size(); ++n) marked += (n == 10 ? "MARK" : lines[n]) + "\r\n";
    check_test::write_host(folder + "/SIEVER.CFG", marked, 0);
    // The opening key, Esc, and after a pause S: save.
    const test_support::ProgramResult edited = run_program(
        "/bin/sh",
        {"-c", "{ printf ' \\033'; sleep 0.3; printf 'S'; } | " + check_test::siever_check +
                   " --settings " + folder + "/siever-check.conf --edit"},
        {{"PATH", "/usr/bin:/bin"}, {"DOS_TIMER_SPEED", "100"}});
    EXPECT_EQ(edited.exit_code, 0) << edited.output;
    EXPECT_NE(edited.output.find("Configuration saved:"), std::string::npos) << edited.output;
    EXPECT_NE(edited.output.find("S:\\SIEVER.CFG"), std::string::npos) << edited.output;
    EXPECT_EQ(read_host(folder + "/SIEVER.CFG"), before);
    EXPECT_TRUE(check_test::names_in(folder + "/work").empty());
}

// A sysop made a folder with no database and fills in the scanner: every field from line 1 on is
// left with Enter down to line 16 (lines 1, 2 and 4 as --init wrote them pass sievecfg's
// checks), the scanner is typed in and saved. Leaving the fields creates no folder anywhere.
TEST_F(Init, EditReachesTheScannerLineThroughFieldsAsInitWroteThem) {
    ASSERT_EQ(init({"--scan-db", SIEVER_DOS_DIR "/eicar.hdb"}).exit_code, 0);
    cfg::ConfigLines lines = cfg::split_config_lines(read_host(folder + "/SIEVER.CFG"));
    lines[15].clear();
    check_test::write_host(folder + "/SIEVER.CFG", cfg::format_config_lines(lines), 0);
    const auto tree_names = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = tree_names();
    // Twelve fields (lines 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15) before the scanner's.
    std::string keys;
    for (int n = 0; n < 12; ++n) keys += "\\r";
    const test_support::ProgramResult edited =
        run_program("/bin/sh",
                    {"-c", "{ printf ' '; sleep 0.3; printf '" + keys +
                               "Z:\\\\SCAN.EXE\\r\\033'; sleep 0.3; printf 'S'; } | " +
                               check_test::siever_check + " --settings " + folder +
                               "/siever-check.conf --edit"},
                    {{"PATH", "/usr/bin:/bin"}, {"DOS_TIMER_SPEED", "100"}});
    EXPECT_EQ(edited.exit_code, 0) << edited.output;
    EXPECT_EQ(edited.output.find("MUST be at least"), std::string::npos) << edited.output;
    EXPECT_EQ(edited.output.find("Created!"), std::string::npos) << edited.output;
    EXPECT_NE(edited.output.find("Configuration saved:"), std::string::npos) << edited.output;
    const cfg::ConfigLines saved = cfg::split_config_lines(read_host(folder + "/SIEVER.CFG"));
    EXPECT_EQ(saved[15], "Z:\\SCAN.EXE");
    for (const std::size_t at : {0u, 1u, 3u}) EXPECT_EQ(saved[at], lines[at]) << "line " << at + 1;
    EXPECT_EQ(tree_names(), before);

    // A run takes the configuration as saved.
    const test_support::ProgramResult tested = test_a_note();
    EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

}  // namespace
