// siever-check behind Synchronet's testable file types, with a harness that does what the board
// does: it writes sbbsfile.nam and sbbsfile.des into the node directory, substitutes %f and %s
// in the command line, runs it, deletes the upload when the exit code is not 0, and (up to
// version 3.18) reads both files back after a pass; later versions read neither.

#include <functional>

#include "check/kind.h"
#include "check/sbbs.h"
#include "tests/check/check_site.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::read_host;

struct BoardUpload {
    int exit_code = -1;
    std::string output;
    bool file_left = false;
    std::string name;         // the name the board lists the file under
    std::string description;  // the description the board keeps
};

// One Synchronet node, with the testable file type's command line as SCFG holds it.
class Board {
public:
    Board(fs::path node, std::string command, bool reads_back)
        : node_(std::move(node)), command_(std::move(command)), reads_back_(reads_back) {
        fs::create_directories(node_);
    }

    BoardUpload upload(const std::string& path, const std::string& description) const {
        BoardUpload result;
        result.name = fs::path(path).filename().string();
        result.description = description;
        const std::string nam = (node_ / "sbbsfile.nam").string(),
                          des = (node_ / "sbbsfile.des").string();
        check_test::write_host(nam, result.name, 0);
        check_test::write_host(des, description, 0);
        std::string line = command_;
        for (const auto& [code, value] :
             {std::pair<std::string, std::string>{"%f", path}, {"%s", des}}) {
            for (std::size_t at; (at = line.find(code)) != std::string::npos;)
                line.replace(at, 2, value);
        }
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;) words.push_back(word);
        const test_support::ProgramResult ran = test_support::run_program(
            words.front(), std::vector<std::string>(words.begin() + 1, words.end()),
            {{"PATH", "/usr/bin:/bin"}}, 60);
        result.exit_code = ran.exit_code;
        result.output = ran.output;
        if (ran.exit_code != 0) {
            fs::remove(path);
        } else if (reads_back_) {
            result.name = read_host(nam).substr(0, 12);
            std::string text = read_host(des).substr(0, check::synchronet_description_length);
            result.description = text.substr(0, text.find_first_of("\r\n"));
        }
        result.file_left = fs::exists(path);
        return result;
    }

private:
    fs::path node_;
    std::string command_;
    bool reads_back_;
};

// The first `count` lines of a configuration, written as the file.
void write_host_lines(const std::string& path, const cfg::ConfigLines& lines, std::size_t count) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n) text += lines[n] + "\r\n";
    check_test::write_host(path, text, 0);
}

class Synchronet : public CheckSite, public ::testing::WithParamInterface<bool> {
protected:
    Board board() const {
        return Board(fs::path(tree.root()) / "sbbs/node1",
                     check_test::siever_check + " --settings " + settings + " --sbbs %f %s",
                     GetParam());
    }
    bool reads_back() const { return GetParam(); }
};

TEST_P(Synchronet, APassKeepsTheUploadAtItsPathAndOldBoardsTakeTheArchivesDescription) {
    const std::string diz_line =
        "CLOCK 2.1 - a resident clock for the DOS screen, with alarms and chimes";
    const std::string path =
        archive("ZIP", "CLOCK.ZIP",
                {{"FILE_ID.DIZ", diz_line + "\r\nSecond line.\r\n"}, {"CLOCK.COM", "a clock"}});
    const std::string bytes = read_host(path);
    const BoardUpload result = board().upload(path, "my clock prog");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(result.file_left);
    EXPECT_EQ(read_host(path), bytes);
    EXPECT_EQ(result.name, "CLOCK.ZIP");
    EXPECT_EQ(result.description, reads_back() ? diz_line.substr(0, 58) : "my clock prog");
}

// A caller who gave no description: the board's file is empty, and an old board takes the
// archive's first line whole.
TEST_P(Synchronet, WithNoDescriptionOldBoardsTakeTheArchivesWhole) {
    const std::string path = archive(
        "LHA", "ALICE.LZH", {{"FILE_ID.DIZ", "ALICE TOOLS 1.0\r\n"}, {"A.EXE", "MZ tools"}});
    const BoardUpload result = board().upload(path, "");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(result.file_left);
    EXPECT_EQ(result.description, reads_back() ? "ALICE TOOLS 1.0" : "");
}

TEST_P(Synchronet, AFailureIsInHoldingWholeBeforeTheBoardDeletesTheUpload) {
    std::string bytes = "PK\x03\x04 is no archive after its signature";
    const std::string path = upload("BROKEN.ZIP", bytes);
    const BoardUpload result = board().upload(path, "a broken archive");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_FALSE(result.file_left);
    EXPECT_EQ(read_host(hold() + "/BROKEN.ZIP"), bytes);
    EXPECT_NE(result.output.find("has failed integrity testing"), std::string::npos)
        << result.output;
}

TEST_P(Synchronet, NoConversionRenamesTheUploadButWhatIsAddedToItStays) {
    set_config_line(28, "ZIP");
    set_config_line(29, "Y");
    set_config_line(21, "S:\\AD.TXT");
    check_test::write_host(site + "/AD.TXT", "Downloaded from our board\r\n");
    const std::string path = archive("ARJ", "GAME.ARJ", {{"GAME.EXE", "MZ the game"}});
    const BoardUpload result = board().upload(path, "a game");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(result.file_left);
    EXPECT_EQ(check::kind_of_file(path), cfg::ArchiveKind::Arj);
    EXPECT_EQ(standin_test::host_members(check_test::kind_named("ARJ"), path),
              (std::vector<std::string>{"AD.TXT", "GAME.EXE"}));
    EXPECT_FALSE(fs::exists(uploads + "/GAME.ZIP"));
    EXPECT_EQ(result.name, "GAME.ARJ");
    // What --init wrote says so.
    EXPECT_NE(read_host(settings).find("keeps its path"), std::string::npos);
}

// An upload that cannot be tested (settings that cannot be used, a tester that breaks down) is
// in holding, whole, before the board deletes the file at %f, so that the sysop can test it
// again; with no holding folder known it leaves %f for a name beside it, with no permission
// bits. Outside --sbbs nothing changes.
TEST_P(Synchronet, AnUploadThatCannotBeTestedIsInHoldingBeforeTheBoardDeletesIt) {
    const fs::path broken_siever = fs::path(tree.root()) / "broken";
    fs::create_directories(broken_siever);
    fs::create_directory_symlink(SIEVER_DOS_DIR, broken_siever / "dos");
    check_test::write_host(broken_siever / "siever", "#!/bin/sh\nexit 7\n", 0);
    fs::permissions(broken_siever / "siever", fs::perms::owner_all);
    const std::string good_settings = read_host(settings);
    const std::string good_config = read_host(site + "/SIEVER.CFG");
    struct Case {
        std::string why;
        std::function<void()> break_it;
        std::string settings_named;  // the settings the command line names
        std::string message;         // in the line the board shows
        std::string held;            // where the upload is now
    };
    const std::string missing = tree.root() + "/no-such.conf";
    const std::vector<Case> cases = {
        {"a configuration of 35 lines",
         [&] {
             cfg::ConfigLines lines = cfg::split_config_lines(good_config);
             write_host_lines(site + "/SIEVER.CFG", lines, 35);
         },
         settings, "not 36", hold() + "/GAME.ZIP"},
        {"a tester that breaks down",
         [&] {
             check_test::write_host(
                 settings, good_settings + "SIEVER=" + (broken_siever / "siever").string() + "\n",
                 0);
         },
         settings, "siever ended with exit code 7", hold() + "/GAME1.ZIP"},
        {"no settings", [] {}, missing, "cannot be read", uploads + "/GAME.ZIP.held"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.why);
        one.break_it();
        const std::string path = archive("ZIP", "GAME.ZIP", {{"GAME.EXE", "MZ the game"}});
        const std::string bytes = read_host(path);

        // At a shell nothing changes.
        const test_support::ProgramResult shell = test_support::run_program(
            check_test::siever_check, {"--settings", one.settings_named, path}, environment);
        EXPECT_EQ(shell.exit_code, 2) << shell.output;
        EXPECT_EQ(read_host(path), bytes);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));

        const BoardUpload result =
            Board(fs::path(tree.root()) / "sbbs/node1",
                  check_test::siever_check + " --settings " + one.settings_named + " --sbbs %f %s",
                  reads_back())
                .upload(path, "a game");
        EXPECT_EQ(result.exit_code, 2) << result.output;
        EXPECT_FALSE(result.file_left);
        EXPECT_NE(result.output.find(one.message), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(one.held), std::string::npos) << result.output;
        EXPECT_EQ(read_host(one.held), bytes);
        if (one.held.starts_with(uploads)) {
            EXPECT_EQ(fs::status(one.held).permissions(), fs::perms::none);
        }
        check_test::write_host(settings, good_settings, 0);
        check_test::write_host(site + "/SIEVER.CFG", good_config, 0);
    }
    EXPECT_TRUE(check_test::names_in(work()).empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, Synchronet, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("UpTo318") : std::string("Later");
                         });

}  // namespace
