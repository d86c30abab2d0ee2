// siever-check against uploads made to slip past it: a file area holding files named like
// siever-check's own temporary files, links out of the area, a link loop, a FIFO, folders too
// deep or closed to reading; host names that carry terminal controls into the one-line result;
// a caller's description that plays the tester's note of a resolution; holding folders filled
// to the brim, so that a failed upload cannot be copied there.

#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/check/check_site.h"
#include "tests/tester/gif_builder.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::JsonValue;
using check_test::Member;
using check_test::read_host;

class HostileToCheck : public CheckSite {
protected:
    // The rows of a JSON report by the file's name in the area.
    std::map<std::string, JsonValue> report_rows(const std::string& report) const {
        const JsonValue rows = check_test::parse_json(read_host(report));
        EXPECT_TRUE(rows.valid) << read_host(report);
        std::map<std::string, JsonValue> by_name;
        for (const JsonValue& row : rows.items)
            by_name[fs::path(row["file"].text).filename().string()] = row;
        return by_name;
    }
};

// Names that siever-check once gave its temporary files beside an upload: an upload named so is
// tested like any other, and only a temporary a living siever-check holds is left alone.
TEST_F(HostileToCheck, AFileNamedLikeATemporaryIsTestedInAWholeArea) {
    const std::string sick =
        read_host(archive("ZIP", "src/sick.zip", {{"EICAR.COM", check_test::eicar()}}));
    const fs::path area = fs::path(uploads) / "area";
    const std::vector<std::string> disguised = {".siever-check.1.1", ".siever-check.zip",
                                                ".siever-check."};
    for (const std::string& name : disguised) check_test::write_host(area / name, sick);
    check_test::write_host(area / "a.txt", "a\r\n");
    // A temporary in use: its maker holds its lock until it has taken the upload's name.
    const fs::path in_use = area / ".siever-check.4242.7";
    check_test::write_host(in_use, sick);
    const int lock = ::open(in_use.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    const std::string report = tree.root() + "/report.json";
    const test_support::ProgramResult ran =
        check({area.string(), "--jobs", "2", "--report", report});
    ::close(lock);
    EXPECT_EQ(ran.exit_code, 1) << ran.output;
    const std::map<std::string, JsonValue> rows = report_rows(report);
    EXPECT_EQ(rows.size(), disguised.size() + 1) << read_host(report);
    for (const std::string& name : disguised) {
        ASSERT_TRUE(rows.count(name)) << name << "\n" << read_host(report);
        EXPECT_EQ(rows.at(name)["failure"].text, "virus") << name;
        EXPECT_EQ(rows.at(name)["where"].text, "virus holding") << name;
        EXPECT_FALSE(fs::exists(area / name)) << name;
    }
    EXPECT_EQ(check_test::names_in(virus()).size(), disguised.size());
    EXPECT_EQ(rows.count(in_use.filename().string()), 0u);
    EXPECT_EQ(read_host(in_use), sick);
}

// What a link in a file area points to is served by the FTP server all the same: the batch
// neither follows it (a loop, a file outside) nor passes over it in silence, and never opens a
// FIFO.
TEST_F(HostileToCheck, LinksAndSpecialFilesInAnAreaAreReportedUntestedAndNotFollowed) {
    const std::string outside =
        archive("ZIP", "outside/sick.zip", {{"EICAR.COM", check_test::eicar()}});
    const std::string outside_bytes = read_host(outside);
    const fs::path area = fs::path(uploads) / "area";
    check_test::write_host(area / "a.txt", "a\r\n");
    fs::create_symlink(outside, area / "link.zip");
    fs::create_directory_symlink(area, area / "loop");
    fs::create_directory_symlink(fs::path(outside).parent_path(), area / "away");
    ASSERT_EQ(::mkfifo((area / "pipe.zip").c_str(), 0600), 0);

    const std::string report = tree.root() + "/report.json";
    const test_support::ProgramResult ran = check({area.string(), "--report", report});
    EXPECT_EQ(ran.exit_code, 2) << ran.output;
    const std::map<std::string, JsonValue> rows = report_rows(report);
    EXPECT_EQ(rows.size(), 5u) << read_host(report);
    ASSERT_TRUE(rows.count("a.txt")) << read_host(report);
    EXPECT_EQ(rows.at("a.txt")["verdict"].text, "passed");
    for (const std::string name : {"link.zip", "loop", "away", "pipe.zip"}) {
        ASSERT_TRUE(rows.count(name)) << name << "\n" << read_host(report);
        EXPECT_EQ(rows.at(name)["verdict"].text, "untested") << name;
        EXPECT_NE(rows.at(name)["reason"].text.find("not a plain file"), std::string::npos)
            << rows.at(name)["reason"].text;
        EXPECT_EQ(rows.at(name)["where"].text, "unchanged") << name;
    }
    EXPECT_NE(ran.output.find("link.zip: not tested"), std::string::npos) << ran.output;
    EXPECT_EQ(read_host(outside), outside_bytes);
    EXPECT_TRUE(fs::is_symlink(area / "link.zip"));
    EXPECT_TRUE(check_test::names_in(virus()).empty());
    EXPECT_TRUE(check_test::names_in(work()).empty());
}

// A folder an uploader makes too deep to walk, or closes to reading, stands in the report for
// what it holds: an infected file at its bottom is not passed over in silence.
TEST_F(HostileToCheck, AFolderTooDeepOrUnreadableIsReportedUntested) {
    const std::string sick =
        read_host(archive("ZIP", "src/sick.zip", {{"EICAR.COM", check_test::eicar()}}));
    const fs::path area = fs::path(uploads) / "area";
    fs::path bottom = area / "deep";
    for (int level = 0; level < 300; ++level) bottom /= "d";
    check_test::write_host(bottom / "sick.zip", sick);
    check_test::write_host(area / "a.txt", "a\r\n");
    const fs::path closed = area / "closed";
    check_test::write_host(closed / "sick.zip", sick);
    fs::permissions(closed, fs::perms::none);
    // Root reads every folder: there the closed one is walked and its file found.
    const bool closed_to_us = ::access(closed.c_str(), R_OK) != 0;

    const std::string report = tree.root() + "/report.json";
    const test_support::ProgramResult ran = check({area.string(), "--report", report});
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(ran.exit_code, 2) << ran.output;
    const std::map<std::string, JsonValue> rows = report_rows(report);
    EXPECT_EQ(rows.size(), 3u) << read_host(report);
    EXPECT_EQ(rows.count("a.txt"), 1u);
    std::size_t deep_rows = 0;
    for (const auto& [name, row] : rows) {
        if (!row["file"].text.starts_with((area / "deep").string())) continue;
        ++deep_rows;
        EXPECT_EQ(row["verdict"].text, "untested") << row["file"].text;
        EXPECT_NE(row["reason"].text.find("deep"), std::string::npos) << row["reason"].text;
    }
    EXPECT_EQ(deep_rows, 1u) << read_host(report);
    EXPECT_EQ(read_host(bottom / "sick.zip"), sick);
    if (closed_to_us) {
        ASSERT_TRUE(rows.count("closed")) << read_host(report);
        EXPECT_EQ(rows.at("closed")["verdict"].text, "untested");
        EXPECT_NE(rows.at("closed")["reason"].text.find("cannot be read"), std::string::npos)
            << rows.at("closed")["reason"].text;
    } else {
        ASSERT_TRUE(rows.count("sick.zip")) << read_host(report);
        EXPECT_EQ(rows.at("sick.zip")["where"].text, "virus holding");
    }
}

// A FIFO (a device, likewise) is reported untested without being opened: an open is what a
// writer at its other end, or a device, waits for. Named when nothing can be tested, or found
// in an area under a name like siever-check's temporary files.
TEST_F(HostileToCheck, AFifoIsNeverOpened) {
    const fs::path area = fs::path(uploads) / "area";
    fs::create_directories(area);
    const std::string missing = tree.root() + "/no-such-settings.conf";
    struct Case {
        fs::path fifo;
        std::vector<std::string> arguments;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {fs::path(uploads) / "pipe.zip",
         {"--settings", missing, "--json", uploads + "/pipe.zip"},
         2},
        {area / ".siever-check.1.2", {"--settings", settings, "--json", area.string()}, 2},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.fifo.string());
        ASSERT_EQ(::mkfifo(one.fifo.c_str(), 0600), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const int fd = ::open(one.fifo.c_str(), O_WRONLY);
            ::_exit(fd >= 0 ? 0 : 1);
        }
        const test_support::ProgramResult ran =
            check_test::standard_output_of(check_test::siever_check, one.arguments, environment);
        EXPECT_EQ(ran.exit_code, one.exit_code) << ran.output;
        const JsonValue row = check_test::parse_json(ran.output.substr(0, ran.output.find('\n')));
        EXPECT_EQ(row["file"].text, one.fifo.string()) << ran.output;
        EXPECT_EQ(row["verdict"].text, "untested") << ran.output;
        EXPECT_EQ(row["kind"].text, "other") << ran.output;
        // A writer that an open let through ends at once; give it the time to.
        int status = 0;
        pid_t ended = 0;
        for (int tries = 0; tries < 50 && ended == 0; ++tries) {
            ended = ::waitpid(writer, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(ended, 0) << "siever-check opened the FIFO";
        const int reader = ::open(one.fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        if (ended == 0) ::waitpid(writer, &status, 0);
        ::close(reader);
        fs::remove(one.fifo);
    }
}

// A siever-check killed in the middle of a test (kill -9) leaves its private node, with the
// upload's copy, in the work folder; the next check removes it, while the node of a check still
// running stays.
TEST_F(HostileToCheck, TheNodeOfAKilledCheckGoesWithTheNextCheck) {
    const std::string sick =
        read_host(archive("ZIP", "src/sick.zip", {{"EICAR.COM", check_test::eicar()}}));
    const std::string path = upload("sick.zip", sick);
    const std::string real_settings = read_host(settings);
    const fs::path marks = use_slow_siever("30");
    const auto started = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (check_test::names_in(marks).size() < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return check_test::names_in(marks).size() == count;
    };
    const std::string output = tree.root() + "/output";
    const pid_t killed = check_test::start_group_leader(
        {check_test::siever_check, "--settings", settings, path}, environment, output);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(started(1));
    const pid_t living = check_test::start_group_leader(
        {check_test::siever_check, "--settings", settings, path}, environment, output);
    ASSERT_GT(living, 0);
    ASSERT_TRUE(started(2));
    ::kill(killed, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    EXPECT_EQ(check_test::names_in(work()).size(), 2u);

    check_test::write_host(settings, real_settings, 0);
    const test_support::ProgramResult next = check({"--json", upload("other.txt", "text\r\n")});
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(check_test::names_in(work()).size(), 1u) << "the living check's node stays";
    EXPECT_EQ(read_host(path), sick) << "the upload is where it was";

    // The slow sievers of both runs (each leads the process group its mark is named by), and the
    // living check.
    for (const std::string& mark : check_test::names_in(marks)) ::kill(-std::stoi(mark), SIGKILL);
    ASSERT_EQ(::waitpid(living, &status, 0), living);
    EXPECT_TRUE(check_test::names_in(work()).empty());
}

// A caller's description ending like the tester's note of a GIF's resolution gives no upload
// a resolution: only a GIF's own test does, whatever the description says.
TEST_F(HostileToCheck, ACallersResolutionNoteIsNoResolution) {
    const std::string fake = "  Res: 9999x9999x256";
    const std::string long_fake = std::string(30, 'x') + fake;
    struct Case {
        std::string name, bytes, description, resolution;
    };
    std::vector<Case> cases;
    for (const std::string kind : {"ZIP", "ARJ", "LHA"}) {
        const std::string path = archive(kind, "src/pack." + kind, {{"README.TXT", "hi"}});
        cases.push_back({"pack." + kind, read_host(path), "a game" + fake, ""});
    }
    cases.push_back({"note.txt", "a note\r\n", "a note" + fake, ""});
    cases.push_back({"photo.gif", test_support::gif_bytes({}), long_fake, "640x480x16"});
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const std::string path = upload(one.name, one.bytes);
        const JsonValue result = check_json({path, "--desc", one.description});
        ASSERT_TRUE(result.valid) << last.output;
        EXPECT_EQ(result["verdict"].text, "passed") << last.output;
        EXPECT_EQ(result["gif_resolution"].text, one.resolution) << last.output;
        EXPECT_EQ(result["gif_resolution"].is_null(), one.resolution.empty()) << last.output;

        // Synchronet: the caller wrote the description file.
        const std::string description_file = tree.root() + "/sbbsfile.des";
        check_test::write_host(description_file, one.description + "\r\n", 0);
        const test_support::ProgramResult board = check({"--sbbs", path, description_file});
        EXPECT_EQ(board.exit_code, 0) << board.output;
        EXPECT_EQ(board.output.find("9999x9999x256)"), std::string::npos) << board.output;
        if (!one.resolution.empty()) {
            EXPECT_NE(board.output.find(", " + one.resolution + ")"), std::string::npos)
                << board.output;
        }
    }
}

// A host name holding C1 controls (CSI, OSC: in UTF-8, or as lone bytes for a terminal of an
// 8-bit code page) or bidirectional controls (which show a name in another order) reaches the
// terminal as "?", passed or failed, like ESC and the other C0 controls; a JSON object escapes
// the C0 and C1 controls.
TEST_F(HostileToCheck, AHostNameSendsNoControlToTheTerminal) {
    const std::string sound = read_host(archive("ZIP", "src/sound.zip", {{"README.TXT", "hi"}}));
    const std::string sick =
        read_host(archive("ZIP", "src/sick.zip", {{"EICAR.COM", check_test::eicar()}}));
    struct Case {
        std::string name;
        std::string shown;  // how the name stands in the line
    };
    const std::vector<Case> cases = {
        {"\xC2\x9B"
         "2Jwipe.zip",
         "?2Jwipe.zip"},
        {"\xC2\x9D"
         "0;owned\xC2\x9C.zip",
         "?0;owned?.zip"},
        {"\x9B"
         "31mred.zip",
         "?31mred.zip"},
        {"\x1B]0;title\x07.zip", "?]0;title?.zip"},
        {"caf\xC3\xA9 \xE2\x96\x91.zip", "caf\xC3\xA9 \xE2\x96\x91.zip"},
        // Bidirectional overrides and isolates: "game\u202Epiz.exe" reads "gameexe.zip".
        {"game\xE2\x80\xAEpiz.exe", "game?piz.exe"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD.zip", "????.zip"},
        {"\xE2\x81\xA6\xE2\x81\xA7"
         "a\xE2\x81\xA8\xE2\x81\xA9.zip",
         "??a??.zip"},
        // Their neighbours are no controls.
        {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5.zip", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5.zip"},
    };
    const std::vector<std::string> bidi = {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
                                           "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6",
                                           "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};
    for (const bool infected : {false, true}) {
        for (const Case& one : cases) {
            SCOPED_TRACE(one.shown + (infected ? " (infected)" : ""));
            const std::string path = upload(one.name, infected ? sick : sound);
            const test_support::ProgramResult ran = check({path});
            EXPECT_EQ(ran.exit_code, infected ? 1 : 0) << ran.output;
            for (const std::string control : {"\x1B", "\x07", "\x9B", "\x9C", "\x9D"})
                EXPECT_EQ(ran.output.find(control), std::string::npos) << ran.output;
            for (const std::string& control : bidi)
                EXPECT_EQ(ran.output.find(control), std::string::npos) << ran.output;
            if (!infected) {
                EXPECT_EQ(ran.output.substr(0, one.shown.size() + 2), one.shown + ": ")
                    << ran.output;
                EXPECT_NE(ran.output.find("kept: " + uploads + "/" + one.shown), std::string::npos)
                    << ran.output;
                EXPECT_EQ(read_host(path), sound);
                // A JSON object on the terminal escapes them, and says the name as it is.
                const test_support::ProgramResult json = check({"--json", path});
                for (const std::string control : {"\x1B", "\x07", "\x9B", "\x9C", "\x9D"})
                    EXPECT_EQ(json.output.find(control), std::string::npos) << json.output;
                const JsonValue object = check_test::parse_json(json.output);
                EXPECT_EQ(object["verdict"].text, "passed") << json.output;
                if (one.name !=
                    "\x9B"
                    "31mred.zip") {
                    EXPECT_EQ(object["name"].text, one.name);
                }
            } else {
                EXPECT_FALSE(fs::exists(path));
            }
            fs::remove(path);
        }
    }
}

// The holding folders on a file system of their own that an uploader has filled to the last
// byte, with a folder of uploads on it too; the other uploads lie on another file system.
class FullHolding : public HostileToCheck {
protected:
    void SetUp() override {
        HostileToCheck::SetUp();
        sick = archive("ZIP", "src/sick.zip", {{"EICAR.COM", check_test::eicar()}});
        broken = upload("src/broken.zip", "PK\x03\x04 is no archive after its signature");
        full = tree.host("full");
        fs::create_directories(full);
        if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        mounted = true;
        for (const char* folder : {"hold", "virus", "up"}) fs::create_directories(full / folder);
        // What an earlier upload left in holding: never replaced.
        check_test::write_host(full / "hold" / "BROKEN.ZIP", "an earlier broken upload");
        check_test::write_host(full / "virus" / "SICK.ZIP", "an earlier infected upload");
        fill();
        check_test::write_host(settings,
                               read_host(settings) + "HOLD=" + (full / "hold").string() +
                                   "\nVIRUS=" + (full / "virus").string() + "\n",
                               0);
    }
    void TearDown() override {
        if (mounted) ::umount2(full.c_str(), MNT_DETACH);
    }

    // Fills the file system to the last block.
    void fill() const {
        std::ofstream filler(full / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), std::streamsize(block.size()))) filler.flush();
    }

    // A failed upload as `name` in `folder`, infected or damaged; the full file system stays
    // full.
    std::string failing(const fs::path& folder, const std::string& name, bool infected) const {
        const fs::path path = folder / name;
        fs::create_directories(folder);
        const bool on_full = folder.string().starts_with(full.string());
        if (on_full) fs::resize_file(full / "filler", fs::file_size(full / "filler") / 2);
        fs::copy_file(infected ? sick : broken, path, fs::copy_options::overwrite_existing);
        if (on_full) fill();
        return path.string();
    }

    fs::path full;
    bool mounted = false;
    std::string sick, broken;
};

unsigned permission_bits(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 07777u;
}

// On the holding folders' file system, the failed upload moves into holding without a byte
// written, under a free name as siever gives one there; behind Synchronet the same, before the
// board's delete.
TEST_F(FullHolding, AFailedUploadOnTheSameFileSystemMovesIntoHolding) {
    struct Case {
        std::string name;
        bool infected;
        bool board;
        std::string held;  // the path it has now, below the full file system
    };
    const std::vector<Case> cases = {
        {"sick.zip", true, false, "virus/SICK1.ZIP"},
        {"broken.zip", false, false, "hold/BROKEN1.ZIP"},
        {"sick.zip", true, true, "virus/SICK2.ZIP"},
        {"broken.zip", false, true, "hold/BROKEN2.ZIP"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name + (one.board ? " (Synchronet)" : ""));
        const std::string path = failing(full / "up", one.name, one.infected);
        const std::string bytes = read_host(path);
        const std::string held = (full / one.held).string();
        if (one.board) {
            const std::string des = tree.root() + "/sbbsfile.des";
            check_test::write_host(des, "an upload\r\n", 0);
            const test_support::ProgramResult ran = check({"--sbbs", path, des});
            EXPECT_EQ(ran.exit_code, 1) << ran.output;
            EXPECT_NE(ran.output.find("Now in " +
                                      std::string(one.infected ? "virus holding" : "holding") +
                                      ": " + held),
                      std::string::npos)
                << ran.output;
        } else {
            const JsonValue result = check_json({path});
            EXPECT_EQ(last.exit_code, 1) << last.output;
            EXPECT_EQ(result["verdict"].text, "failed") << last.output;
            EXPECT_EQ(result["where"].text, one.infected ? "virus holding" : "holding");
            EXPECT_EQ(result["path"].text, held);
        }
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(read_host(held), bytes);
    }
    EXPECT_EQ(read_host(full / "hold" / "BROKEN.ZIP"), "an earlier broken upload");
    EXPECT_EQ(read_host(full / "virus" / "SICK.ZIP"), "an earlier infected upload");
}

// Elsewhere it cannot reach holding without a copy, for which there is no room: it stays where
// it was with no permission bits, so that no FTP server hands it out, and the exit code says it
// is not in holding. Synchronet deletes the file at the path it named: the upload has left that
// name for one beside it.
TEST_F(FullHolding, AFailedUploadThatCannotReachHoldingIsLockedWhereItWas) {
    for (const bool infected : {true, false}) {
        SCOPED_TRACE(infected ? "infected" : "damaged");
        const std::string path = failing(uploads, infected ? "sick.zip" : "broken.zip", infected);
        const std::string bytes = read_host(path);
        const JsonValue result = check_json({path});
        EXPECT_EQ(last.exit_code, 3) << last.output;
        EXPECT_EQ(result["verdict"].text, "failed") << last.output;
        EXPECT_EQ(result["where"].text, "locked") << last.output;
        EXPECT_EQ(result["path"].text, path);
        EXPECT_NE(result["note"].text.find("No space left on device"), std::string::npos)
            << last.output;
        EXPECT_EQ(read_host(path), bytes);
        EXPECT_EQ(permission_bits(path), 0u);
        const test_support::ProgramResult line = check({path});
        EXPECT_EQ(line.exit_code, 3) << line.output;
        EXPECT_NE(line.output.find("Locked at: " + path), std::string::npos) << line.output;
        fs::remove(path);

        // Synchronet, which deletes the file at %f after any exit code but 0.
        const std::string board_path = failing(uploads, "GAME.ZIP", infected);
        const std::string des = tree.root() + "/sbbsfile.des";
        check_test::write_host(des, "a game\r\n", 0);
        const test_support::ProgramResult board = check({"--sbbs", board_path, des});
        EXPECT_EQ(board.exit_code, 3) << board.output;
        fs::remove(board_path);
        const std::string kept = board_path + ".held";
        EXPECT_EQ(read_host(kept), bytes);
        EXPECT_EQ(permission_bits(kept), 0u);
        EXPECT_NE(board.output.find("Locked at: " + kept), std::string::npos) << board.output;
        fs::remove(kept);
    }
    EXPECT_TRUE(check_test::names_in(work()).empty());

    // A whole area: its exit code is the highest of its files'.
    const fs::path area = fs::path(uploads) / "area";
    const std::string locked = failing(area, "sick.zip", true);
    check_test::write_host(area / "a.txt", "a\r\n");
    const std::string report = tree.root() + "/report.csv";
    const test_support::ProgramResult ran = check({area.string(), "--report", report});
    EXPECT_EQ(ran.exit_code, 3) << ran.output;
    EXPECT_NE(read_host(report).find(",locked," + locked + ","), std::string::npos)
        << read_host(report);
    EXPECT_EQ(permission_bits(locked), 0u);
}

}  // namespace
