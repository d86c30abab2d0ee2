// siever-check end to end: uploads of every kind made by the host tools, tested by the real
// siever in private nodes, with the verdict, the reason, the kind, the counts and dates, and
// where the file is now, as the line and the JSON say; and the runs that cannot test (exit 2)
// leave everything as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "check/kind.h"
#include "platform/host/work_folder.h"
#include "tests/check/check_site.h"
#include "tests/tester/gif_builder.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::JsonValue;
using check_test::Member;
using check_test::names_in;
using check_test::read_host;

// Goes back in steps of 86400 seconds and formats the day in local time, as siever-check reports
// dates: local_date(0) is today, local_date(1) yesterday. The text takes ten characters and its
// end mark, well within the 16.
std::string local_date(int days_back) {
    const std::time_t when = std::time(nullptr) - std::time_t(days_back) * 86400;
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A byte in the middle of the packed data changed: the archiver's CRC check fails.
std::string damaged(const std::string& path) {
    // The file must not be empty, as its middle byte is used. The changed bytes are returned so
    // that a test can compare them with the copy found in holding.
    std::string bytes = read_host(path);
    // Exclusive or with a value other than zero changes the byte whatever it was, and the length
    // stays as it is.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    check_test::write_host(path, bytes);
    return bytes;
}

// Gives 300 numbered lines, 2890 bytes for the word "read". That leaves enough packed data for the
// middle byte that damaged changes to lie in a member and not in a header.
std::string long_text(const std::string& word) {
    std::string text;
    for (int n = 0; n < 300; ++n) text += word + " " + std::to_string(n) + "\r\n";
    return text;
}

// Builds the smallest image the tests need, 13 bytes in all. The length 10 is given because the
// text has zero bytes in it, and a string made from the bare literal would end at the first of
// them.
std::string teledisk_image(bool right_crc) {
    std::string image("TD\x00\x00\x15\x00\x02\x00\x00\x02", 10);
    // The two check values differ in their second byte alone, so the wrong one is the sole reason
    // for the bad image to fail.
    image += right_crc ? std::string("\xE2\x7B", 2) : std::string("\xE2\x7C", 2);
    image += '\xFF';
    return image;
}

// Runs each TEST_P below once for every archive kind named at the instantiation; the kind's name
// is the parameter.
class ArchiveKinds : public CheckSite, public ::testing::WithParamInterface<std::string> {
protected:
    // The extension comes with its dot, and in capitals: the tests put it behind "BAD" and expect
    // the DOS name found in holding.
    std::string extension() const { return check_test::kind_named(GetParam()).extension; }
};

TEST_P(ArchiveKinds, ASoundArchivePassesAndStaysAsItWas) {
    // The ages of three days and one day, in this order, show that the newest and oldest dates are
    // found by comparing and not taken from the first and last member.
    const std::string path =
        archive(GetParam(), "good" + extension(),
                {{"README.TXT", long_text("read"), 3}, {"PROG.DOC", "a program\r\n", 1}});
    const std::string before = read_host(path);
    const JsonValue result = check_json({path, "--desc", "A sound archive"});
    ASSERT_TRUE(result.valid) << last.output;
    EXPECT_EQ(last.exit_code, 0) << last.output;
    EXPECT_EQ(result["verdict"].text, "passed");
    // A passed file has a failure that is null in the JSON, not an empty text.
    EXPECT_TRUE(result["failure"].is_null());
    EXPECT_EQ(result["kind"].text, GetParam());
    EXPECT_EQ(result["files"].number, 2);
    EXPECT_EQ(result["newest"].text, local_date(1));
    EXPECT_EQ(result["oldest"].text, local_date(3));
    EXPECT_EQ(result["where"].text, "kept");
    EXPECT_EQ(result["path"].text, path);
    EXPECT_EQ(result["description"].strings(), std::vector<std::string>{"A sound archive"});
    // With no comment file and no conversion set, a passing archive is not packed again, so its
    // bytes must be the same.
    EXPECT_EQ(read_host(path), before);
    EXPECT_TRUE(names_in(hold()).empty());
    EXPECT_TRUE(names_in(work()).empty()) << "nothing of the private node is left";
    // Nothing else may appear beside the upload either, such as a copy under a temporary name.
    EXPECT_EQ(names_in(uploads), std::vector<std::string>{"good" + extension()});
}

TEST_P(ArchiveKinds, ADamagedArchiveGoesWholeToHolding) {
    const std::string path =
        archive(GetParam(), "bad" + extension(), {{"README.TXT", long_text("damaged")}});
    // Damage is done after packing, so the archive still looks like its kind and fails in the
    // archiver's own test.
    const std::string bytes = damaged(path);
    const JsonValue result = check_json({path});
    ASSERT_TRUE(result.valid) << last.output;
    EXPECT_EQ(last.exit_code, 1) << last.output;
    EXPECT_EQ(result["verdict"].text, "failed");
    EXPECT_EQ(result["failure"].text, "damaged");
    // The reason and the holding folder use the DOS name, in capitals, although the upload was
    // named in small letters.
    const std::string name = "BAD" + extension();
    EXPECT_EQ(
        result["reason"].text,
        "(" + name + ") has failed integrity testing and has been moved to the holding directory.");
    EXPECT_EQ(result["kind"].text, GetParam());
    EXPECT_EQ(result["where"].text, "holding");
    EXPECT_EQ(result["path"].text, hold() + "/" + name);
    EXPECT_FALSE(fs::exists(path));
    // Holding gets the damaged bytes as they were uploaded, neither repaired nor packed again.
    EXPECT_EQ(read_host(hold() + "/" + name), bytes);
    EXPECT_TRUE(names_in(work()).empty());
}

TEST_P(ArchiveKinds, AnInfectedArchiveGoesToVirusHolding) {
    // The clean member comes first, so that one infected file among others is enough for the
    // verdict.
    const std::string path =
        archive(GetParam(), "sick" + extension(),
                {{"README.TXT", "fine\r\n"}, {"EICAR.COM", check_test::eicar()}});
    const std::string bytes = read_host(path);
    const JsonValue result = check_json({path});
    ASSERT_TRUE(result.valid) << last.output;
    EXPECT_EQ(last.exit_code, 1) << last.output;
    EXPECT_EQ(result["failure"].text, "virus");
    // Only a part of the reason is compared, because the caller's name stands in front of it.
    EXPECT_NE(result["reason"].text.find("U/L'd a Virus-Infected Program!"), std::string::npos)
        << result["reason"].text;
    EXPECT_EQ(result["where"].text, "virus holding");
    EXPECT_EQ(result["path"].text, virus() + "/SICK" + extension());
    EXPECT_EQ(read_host(virus() + "/SICK" + extension()), bytes);
    EXPECT_FALSE(fs::exists(path));
    // An infected file goes to virus holding alone and leaves no second copy in the ordinary one.
    EXPECT_TRUE(names_in(hold()).empty());
}

TEST_P(ArchiveKinds, TooManyOldFilesFailTheAgeCheck) {
    set_config_line(19, "365");
    set_config_line(26, "10");
    const std::string path = archive(GetParam(), "old" + extension(),
                                     {{"NEW.TXT", "new\r\n", 1}, {"OLD.TXT", "old\r\n", 800}});
    const JsonValue result = check_json({path});
    EXPECT_EQ(last.exit_code, 1) << last.output;
    EXPECT_EQ(result["failure"].text, "too old");
    EXPECT_EQ(result["reason"].text, "(OLD" + extension() + ") has failed age restraints!");
    EXPECT_EQ(result["where"].text, "holding");
    EXPECT_TRUE(fs::exists(hold() + "/OLD" + extension()));
}

// Without a caller's description (pure-ftpd, a folder) the archive's own is read back whole.
TEST_P(ArchiveKinds, TheArchivesDescriptionIsWholeWithoutTheCallers) {
    const std::string path = archive(
        GetParam(), "tools" + extension(),
        {{"FILE_ID.DIZ", "ALICE TOOLS 1.0\r\nfor the DOS screen\r\n"}, {"TOOLS.EXE", "MZ tools"}});
    // Leaving out --desc and giving it an empty text must mean the same: no description from the
    // caller.
    for (const std::vector<std::string>& described :
         {std::vector<std::string>{}, std::vector<std::string>{"--desc", ""}}) {
        // The archive passes in the first round and stays in its place, so the second round can
        // test the same path.
        std::vector<std::string> arguments = {path};
        arguments.insert(arguments.end(), described.begin(), described.end());
        const JsonValue result = check_json(arguments);
        ASSERT_TRUE(result.valid) << last.output;
        EXPECT_EQ(last.exit_code, 0) << last.output;
        // The line ends of FILE_ID.DIZ separate the two strings and are not part of them.
        EXPECT_EQ(result["description"].strings(),
                  (std::vector<std::string>{"ALICE TOOLS 1.0", "for the DOS screen"}));
    }
}

// Three kinds and five tests make fifteen runs.
INSTANTIATE_TEST_SUITE_P(CheckKinds, ArchiveKinds, ::testing::Values("ZIP", "ARJ", "LHA"));

using CheckE2e = CheckSite;

// Files that are no archives have tests of their own. For each kind a sound file and one or two
// bad ones are checked for verdict, failure, kind, resolution and the place they end in.
TEST_F(CheckE2e, PicturesAndDiskImagesPassOrFailByTheirOwnTests) {
    // This is the smallest picture accepted: the default one of 640x480 is above it, the one of
    // 160x100 below.
    set_config_line(35, "320x200x16");
    test_support::GifPicture small;
    small.width = 160;
    small.height = 100;
    test_support::GifPicture broken;
    // Without the bytes that follow the image the picture is incomplete, which counts as damage
    // and not as a wrong size.
    broken.after_image.clear();
    struct Case {
        std::string name, bytes, verdict, failure, kind, resolution;
    } cases[] = {
        {"photo.gif", test_support::gif_bytes({}), "passed", "", "GIF", "640x480x16"},
        {"broken.gif", test_support::gif_bytes(broken), "failed", "GIF damaged", "GIF", ""},
        {"tiny.gif", test_support::gif_bytes(small), "failed", "GIF too small", "GIF", ""},
        {"disk.td0", teledisk_image(true), "passed", "", "TeleDisk", ""},
        {"bad.td0", teledisk_image(false), "failed", "TeleDisk damaged", "TeleDisk", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = upload(c.name, c.bytes);
        const JsonValue result = check_json({path});
        ASSERT_TRUE(result.valid) << last.output;
        EXPECT_EQ(result["verdict"].text, c.verdict);
        // A passed file has no failure, and the text of a null value reads as empty, so one
        // comparison serves both outcomes.
        EXPECT_EQ(result["failure"].text, c.failure);
        EXPECT_EQ(result["kind"].text, c.kind);
        // The resolution is reported for the picture that passes; the one that is too small gets
        // none, although its size was read.
        EXPECT_EQ(result["gif_resolution"].text, c.resolution);
        EXPECT_EQ(result["where"].text, c.verdict == "passed" ? "kept" : "holding");
        EXPECT_EQ(fs::exists(path), c.verdict == "passed");
    }
    // The three failures lie in holding under DOS names, while the two files that passed are not
    // there.
    EXPECT_EQ(names_in(hold()), (std::vector<std::string>{"BAD.TD0", "BROKEN.GIF", "TINY.GIF"}));
}

// The same note is tested twice, first with other kinds allowed and then with them refused. This
// works because a file that passes stays where it is.
TEST_F(CheckE2e, OtherFilesPassUnlessTheirKindIsRefused) {
    const std::string note = upload("note.txt", "a note\r\n", 2);
    JsonValue result = check_json({note});
    EXPECT_EQ(last.exit_code, 0) << last.output;
    EXPECT_EQ(result["kind"].text, "other");
    // A file that is no archive counts as one file, and its own date serves as the newest.
    EXPECT_EQ(result["files"].number, 1);
    EXPECT_EQ(result["newest"].text, local_date(2));

    set_config_line(20, "N");
    result = check_json({note});
    EXPECT_EQ(last.exit_code, 1) << last.output;
    EXPECT_EQ(result["failure"].text, "refused");
    EXPECT_EQ(
        result["reason"].text,
        "(NOTE.TXT) is not an allowed file type. It has been moved to the holding directory.");
    EXPECT_EQ(result["path"].text, hold() + "/NOTE.TXT");
    EXPECT_EQ(read_host(hold() + "/NOTE.TXT"), "a note\r\n");
}

// The description inside the archive wins over the one on the command line. The same upload is
// then tested with the summary line on and once more without --json, to compare the printed line
// as a whole.
TEST_F(CheckE2e, TheArchivesOwnDescriptionReplacesTheCallersAndTheLineSaysSo) {
    const std::string path =
        archive("ZIP", "game.zip",
                {{"FILE_ID.DIZ", "GAME 1.0 - a maze game\r\nfor two players\r\n"},
                 {"GAME.EXE", "MZ a game"}});
    const JsonValue result = check_json({path, "--desc", "my game"});
    EXPECT_EQ(last.exit_code, 0) << last.output;
    // Nothing of "my game" is kept beside the two lines from the archive.
    EXPECT_EQ(result["description"].strings(),
              (std::vector<std::string>{"GAME 1.0 - a maze game", "for two players"}));
    EXPECT_EQ(result["files"].number, 2);

    // The summary line is the sysop's choice: with it on, it is among the lines.
    set_config_line(34, "Y");
    // The two lines of FILE_ID.DIZ come first again, so the summary is the third.
    const JsonValue summed = check_json({path});
    const std::vector<std::string> lines = summed["description"].strings();
    ASSERT_EQ(lines.size(), 3u) << last.output;
    // The summary writes month/day/year with two digits each, so the parts are cut from the longer
    // form: the month at 5, the day at 8 and the last two digits of the year at 2. Both members
    // have the default age of one day, so newest and oldest agree.
    EXPECT_EQ(lines[2], "Files:2   Newest:" + local_date(1).substr(5, 2) + "/" +
                            local_date(1).substr(8, 2) + "/" + local_date(1).substr(2, 2) +
                            "   Oldest:" + local_date(1).substr(5, 2) + "/" +
                            local_date(1).substr(8, 2) + "/" + local_date(1).substr(2, 2));

    const test_support::ProgramResult line = check({path});
    EXPECT_EQ(line.exit_code, 0);
    // The whole output is compared, so a changed word, a second line or a missing note about the
    // test database fails here.
    EXPECT_EQ(line.output, "game.zip: passed (ZIP, 2 files, newest " + local_date(1) + ", oldest " +
                               local_date(1) + "), kept: " + path +
                               " (scanned with the EICAR test database only)\n");
}

// With a target kind set, the converted archive takes the upload's place and name. As game.zip is
// taken, the new one gets a number and the older file stays as it is.
TEST_F(CheckE2e, AConvertedUploadLandsBesideItUnderAFreeName) {
    set_config_line(28, "ZIP");
    const std::string taken = upload("game.zip", "someone else's game");
    const std::string path = archive("ARJ", "game.arj", {{"GAME.EXE", long_text("game")}});
    const JsonValue result = check_json({path});
    EXPECT_EQ(last.exit_code, 0) << last.output;
    // The kind is that of the upload, not of the archive made from it.
    EXPECT_EQ(result["kind"].text, "ARJ");
    EXPECT_EQ(result["where"].text, "converted");
    EXPECT_EQ(result["name"].text, "game-1.zip");
    EXPECT_EQ(result["path"].text, uploads + "/game-1.zip");
    // The ARJ goes once its ZIP is in place, so the caller's file is not there twice.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(read_host(taken), "someone else's game");
    // The new file is checked by its kind and its members too, since a mere change of name would
    // also give game-1.zip.
    EXPECT_EQ(check::kind_of_file(uploads + "/game-1.zip"), cfg::ArchiveKind::Zip);
    EXPECT_EQ(standin_test::host_members(check_test::kind_named("ZIP"), uploads + "/game-1.zip"),
              std::vector<std::string>{"GAME.EXE"});
}

// The test runs under a DOS name made from the host name. A file that passes is reported under its
// own name, while one that fails is held under the DOS name.
TEST_F(CheckE2e, HostNamesThatAreNoDosNamesAreTestedUnderOneAndKeepTheirOwn) {
    const std::string sound = archive("ZIP", "My Game.zip", {{"README.TXT", "read me\r\n"}});
    JsonValue result = check_json({sound});
    EXPECT_EQ(last.exit_code, 0) << last.output;
    EXPECT_EQ(result["name"].text, "My Game.zip");
    EXPECT_TRUE(fs::exists(sound));

    const std::string broken =
        archive("ZIP", "My broken game.zip", {{"README.TXT", long_text("x")}});
    damaged(broken);
    result = check_json({broken});
    EXPECT_EQ(last.exit_code, 1) << last.output;
    // The spaces are dropped, the letters made capitals and the name cut to eight characters: "My
    // broken game" becomes MYBROKENGAME and then MYBROKEN.
    EXPECT_EQ(result["path"].text, hold() + "/MYBROKEN.ZIP");
    EXPECT_FALSE(fs::exists(broken));
}

// Six processes use one site at once on uploads that share a name. Private nodes or work files
// shared between them would show as a wrong verdict or a wrong member.
TEST_F(CheckE2e, RunsAtOnceShareNothing) {
    // Uploads of one name in folders of their own, tested at the same time.
    constexpr int runs = 6;
    std::vector<std::string> paths;
    for (int n = 0; n < runs; ++n) {
        const std::string folder = uploads + "/" + std::to_string(n);
        paths.push_back(folder + "/GAME.ZIP");
        // Each archive has a member named after its run, N0.TXT to N5.TXT, so that an archive
        // mixed up with another can be told by its contents.
        archive("ZIP", std::to_string(n) + "/GAME.ZIP",
                {{"N" + std::to_string(n) + ".TXT", "run " + std::to_string(n)}});
    }
    // The size is fixed before the threads start, and each thread writes to its own element.
    std::vector<test_support::ProgramResult> results(runs);
    std::vector<std::thread> threads;
    for (int n = 0; n < runs; ++n)
        threads.emplace_back([&, n] {
            // This calls check and not check_json, which stores its result in the one member
            // `last` that the threads would then write together. The number n is captured by value
            // because the loop goes on changing it.
            results[std::size_t(n)] = check({"--json", paths[std::size_t(n)]});
        });
    for (std::thread& thread : threads) thread.join();
    for (int n = 0; n < runs; ++n) {
        const JsonValue result = check_test::parse_json(results[std::size_t(n)].output);
        EXPECT_EQ(result["verdict"].text, "passed") << results[std::size_t(n)].output;
        EXPECT_EQ(result["files"].number, 1);
        // The members are read after every run has ended, so a late run that wrote over another's
        // upload would be noticed.
        EXPECT_EQ(standin_test::host_members(check_test::kind_named("ZIP"), paths[std::size_t(n)]),
                  std::vector<std::string>{"N" + std::to_string(n) + ".TXT"});
    }
    EXPECT_TRUE(names_in(work()).empty());
}

// What cannot be tested is not: exit code 2, a message saying what to do, nothing changed.
TEST_F(CheckE2e, WhatCannotBeTestedChangesNothing) {
    const std::string path = archive("ZIP", "keep.zip", {{"README.TXT", long_text("keep")}});
    // The archive is damaged so that a real test would move it to holding. That it stays shows
    // that no test was made.
    damaged(path);
    const std::string bytes = read_host(path);
    // The cases are built from these saved texts, so none of them inherits the change of the one
    // before.
    const std::string original_config = read_host(site + "/SIEVER.CFG");
    const std::string original_settings = read_host(settings);
    // An existing folder without signature files has to be told from a path that does not exist:
    // the two cases expect different messages.
    fs::create_directories(tree.host("empty-db"));
    struct Case {
        std::string what;
        std::string settings_line;   // appended to the settings file
        std::string config_line_16;  // SIEVER.CFG line 16, when set
        bool short_config = false;
        std::string message;
    } cases[] = {
        {"an unknown setting", "HOLDING=/tmp", "", false, "is no setting"},
        {"a missing database", "DOS_SCAN_DB=" + tree.host("no-such.hdb"), "", false, "freshclam"},
        {"an empty database", "DOS_SCAN_DB=" + tree.host("empty-db"), "", false,
         "holds no signature files"},
        {"a missing scanner", "", "Z:\\NOSCAN.EXE", false, "line 16"},
        {"a configuration of 35 lines", "", "", true, "has 35 lines"},
        {"a missing holding folder", "HOLD=" + tree.host("gone"), "", false, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line is added at the end, where it overrides an earlier line of the same name, as
        // the cases for DOS_SCAN_DB and HOLD need.
        check_test::write_host(settings, original_settings + c.settings_line + "\n", 0);
        std::string config = original_config;
        if (!c.config_line_16.empty()) {
            cfg::ConfigLines lines = cfg::split_config_lines(config);
            lines[15] = c.config_line_16;
            config = cfg::format_config_lines(lines);
        }
        // Cuts off the last line. The search starts three characters before the end to pass over
        // the final CR LF, and the one it finds is kept: "a\r\nb\r\n" has six characters, the
        // search from 3 finds the pair at 1, and the first three characters remain.
        if (c.short_config) config = config.substr(0, config.rfind("\r\n", config.size() - 3) + 2);
        check_test::write_host(site + "/SIEVER.CFG", config, 0);
        const test_support::ProgramResult ran = check({path});
        EXPECT_EQ(ran.exit_code, 2) << ran.output;
        EXPECT_NE(ran.output.find(c.message), std::string::npos) << ran.output;
        // With --json, standard output says it too, as one object.
        const test_support::ProgramResult json = check_test::standard_output_of(
            check_test::siever_check, {"--settings", settings, "--json", path}, environment);
        EXPECT_EQ(json.exit_code, 2) << json.output;
        const JsonValue result = check_test::parse_json(json.output);
        ASSERT_TRUE(result.valid) << json.output;
        EXPECT_EQ(result["file"].text, path);
        EXPECT_EQ(result["verdict"].text, "untested");
        EXPECT_EQ(result["where"].text, "unchanged");
        // The plain message is the JSON reason with the program's name before it, so the two forms
        // cannot drift apart.
        EXPECT_EQ(ran.output, "siever-check: " + result["reason"].text + "\n");
        EXPECT_EQ(read_host(path), bytes);
        EXPECT_TRUE(names_in(hold()).empty());
    }
    // No settings file at all: a folder named stands for its files.
    for (const std::string& named : {path, uploads}) {
        SCOPED_TRACE(named);
        // No --settings is given and HOME names a folder that does not exist, so there is no
        // settings file to be found.
        const test_support::ProgramResult json = check_test::standard_output_of(
            check_test::siever_check, {"--json", named},
            {{"PATH", "/usr/bin:/bin"}, {"HOME", tree.host("nobody")}});
        EXPECT_EQ(json.exit_code, 2) << json.output;
        const JsonValue result = check_test::parse_json(json.output);
        ASSERT_TRUE(result.valid) << json.output;
        // A named folder gives one object with the folder's own name, not one for each file in it.
        EXPECT_EQ(result["file"].text, named);
        EXPECT_EQ(result["verdict"].text, "untested");
        // A search that starts at position 0 and must succeed there tests for the beginning of the
        // text; what follows it is left open.
        EXPECT_EQ(result["reason"].text.rfind("no settings file: make one with", 0), 0u)
            << result["reason"].text;
    }
    // The good settings are put back first, so that what comes next is refused because of the file
    // named and not because of the last case.
    check_test::write_host(settings, original_settings, 0);
    check_test::write_host(site + "/SIEVER.CFG", original_config, 0);

    const std::string missing = uploads + "/missing.zip";
    const JsonValue result = check_json({missing});
    EXPECT_EQ(last.exit_code, 2);
    EXPECT_EQ(result["verdict"].text, "untested");
    // The reason must name the path, so that the sysop can see which file was meant.
    EXPECT_NE(result["reason"].text.find(missing), std::string::npos);

    // A link is refused even though it leads to a plain file. Its target is the damaged archive,
    // which would have been moved if the link had been followed.
    fs::create_symlink(path, uploads + "/link.zip");
    const test_support::ProgramResult linked = check({uploads + "/link.zip"});
    EXPECT_EQ(linked.exit_code, 2) << linked.output;
    EXPECT_NE(linked.output.find("not a plain file"), std::string::npos) << linked.output;
    EXPECT_EQ(read_host(path), bytes);
    EXPECT_TRUE(names_in(hold()).empty());
    EXPECT_TRUE(names_in(work()).empty());
}

}  // namespace

namespace {

// What siever-check puts in place of an upload keeps the upload's owner and permission bits.
TEST_F(CheckE2e, WhatTakesTheUploadsPlaceKeepsItsOwnerAndBits) {
    set_config_line(21, "S:\\AD.TXT");
    check_test::write_host(site + "/AD.TXT", "Downloaded from our board\r\n");
    const std::string kept = archive("ZIP", "kept.zip", {{"README.TXT", "read me\r\n"}});
    set_config_line(28, "ZIP");
    const std::string converted = archive("ARJ", "conv.arj", {{"README.TXT", "read me\r\n"}});
    for (const std::string& path : {kept, converted}) {
        // The bits differ from the usual ones of a new file, so a replacement made with default
        // bits would be noticed.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // Only root may give a file to another owner, so this part is left out for other users,
        // here and in the check below.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
        }
    }
    // Without a target kind the ZIP is kept, though it is still written anew because AD.TXT is
    // added to it.
    set_config_line(28, "");
    JsonValue result = check_json({kept});
    EXPECT_EQ(result["where"].text, "kept") << last.output;
    set_config_line(28, "ZIP");
    result = check_json({converted});
    EXPECT_EQ(result["where"].text, "converted") << last.output;
    // The converted upload is looked up under its new name, since conv.arj is gone.
    for (const std::string& path : {kept, uploads + "/conv.zip"}) {
        SCOPED_TRACE(path);
        // AD.TXT in both archives proves that both were replaced; otherwise the owner and bits
        // would be kept simply because nothing was written.
        EXPECT_EQ(standin_test::host_members(check_test::kind_named("ZIP"), path),
                  (std::vector<std::string>{"AD.TXT", "README.TXT"}));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mode also holds the type of the file, which the mask 07777 takes out before the
        // comparison.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (::geteuid() == 0) {
            EXPECT_EQ(info.st_uid, 4321u);
            EXPECT_EQ(info.st_gid, 8765u);
        }
    }
}

// An upload written anew while its test runs, or a folder swapped for another, is left alone:
// the verdict is of the file as it was, and nothing of another folder is touched.
TEST_F(CheckE2e, WhatChangesDuringTheTestIsLeftAlone) {
    // The delay leaves a gap between the start of a test and its end, in which the upload can be
    // changed.
    const fs::path marks = use_slow_siever("0.5");
    // Runs siever-check in a thread, makes the change once a new mark shows that the test has
    // started, and returns the parsed result after the run has ended.
    const auto during_test = [&](const std::vector<std::string>& arguments,
                                 const std::function<void()>& change) {
        // The marks of earlier calls stay in the folder, so the wait is for a count other than the
        // one taken before this run.
        const std::size_t started = names_in(marks).size();
        std::thread run([&] { last = check(arguments); });
        while (names_in(marks).size() == started)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        change();
        // The thread writes `last`, so it may be read only after the join.
        run.join();
        return check_test::parse_json(last.output);
    };

    const std::string passing = upload("note.txt", "the first version\r\n");
    JsonValue result = during_test({"--json", passing},
                                   [&] { check_test::write_host(passing, "the second one\r\n"); });
    // A pass would speak for contents that are no longer there, so the file counts as untested.
    EXPECT_EQ(result["verdict"].text, "untested") << last.output;
    EXPECT_EQ(result["reason"].text, "the upload changed during its test: test it again");
    EXPECT_EQ(read_host(passing), "the second one\r\n");

    // The first bytes make it a ZIP by its looks, and the text after them is no archive, so both
    // versions would fail.
    const std::string failing = upload("bad.zip", "PK\x03\x04 the first version");
    result = during_test({"--json", failing},
                         [&] { check_test::write_host(failing, "PK\x03\x04 the second one"); });
    // Unlike a pass, a failure is still reported when the upload has changed, and the note says
    // why the file was not taken away.
    EXPECT_EQ(result["verdict"].text, "failed") << last.output;
    EXPECT_EQ(result["note"].text,
              "the upload changed during its test and stays where it is; scanned with the EICAR "
              "test database only");
    EXPECT_EQ(read_host(failing), "PK\x03\x04 the second one");
    // Holding gets the version that was tested, while the newer one stays in the upload folder.
    EXPECT_EQ(read_host(hold() + "/BAD.ZIP"), "PK\x03\x04 the first version");

    // The upload's folder renamed and a link to another's put in its place: that other's file
    // of the same name stays.
    const fs::path mine = fs::path(uploads) / "mine", theirs = fs::path(uploads) / "theirs";
    const std::string swapped = upload("mine/GAME.ZIP", "PK\x03\x04 mine");
    upload("theirs/GAME.ZIP", "PK\x03\x04 theirs, to keep");
    // After these two steps the path given on the command line leads to the other folder's
    // GAME.ZIP. Removing the failed upload by that path would delete the wrong file.
    result = during_test({"--json", swapped}, [&] {
        fs::rename(mine, fs::path(uploads) / "moved");
        fs::create_directory_symlink(theirs, mine);
    });
    EXPECT_EQ(result["verdict"].text, "failed") << last.output;
    EXPECT_EQ(read_host(theirs / "GAME.ZIP"), "PK\x03\x04 theirs, to keep");
    // The failed upload is removed from its own folder even under the new name, so the removal
    // follows the folder that was opened and not the path.
    EXPECT_FALSE(fs::exists(fs::path(uploads) / "moved/GAME.ZIP"));
}

}  // namespace

namespace {

// A caller named on the command line gets a pcboard.sys: the notices name the caller.
TEST_F(CheckE2e, ANamedCallerIsNamedInTheNotices) {
    // Three failing archives show the two notices with a caller's name and the one used when no
    // name is given.
    const std::string broken = archive("ZIP", "broken.zip", {{"README.TXT", long_text("broken")}});
    damaged(broken);
    JsonValue result = check_json({broken, "--caller", "john doe"});
    EXPECT_EQ(last.exit_code, 1) << last.output;
    // The name is given in small letters and appears with capitals at the start of each word, here
    // at the end of the notice for damage.
    EXPECT_EQ(
        result["reason"].text,
        "(BROKEN.ZIP) has failed integrity testing and has been moved to the holding directory. "
        "Uploaded By:John Doe");
    const std::string sick = archive("ZIP", "sick.zip", {{"EICAR.COM", check_test::eicar()}});
    result = check_json({sick, "--caller", "john doe"});
    // The virus notice puts the name first and in quotes, so the part compared begins with it.
    EXPECT_NE(result["reason"].text.find("'John Doe' U/L'd a Virus-Infected Program!"),
              std::string::npos)
        << result["reason"].text;
    // Without a name the run is the sysop's own.
    const std::string other = archive("ZIP", "other.zip", {{"EICAR.COM", check_test::eicar()}});
    result = check_json({other});
    EXPECT_NE(result["reason"].text.find("'The Sysop' U/L'd a"), std::string::npos)
        << result["reason"].text;
}

}  // namespace

namespace {

// Drops the lines that begin with the given text and keeps the others in their order: "A=1\nB=2\n"
// without "B=" gives "A=1\n". Each kept line gets a line end, even if the last one had none.
std::string without_line_starting(const std::string& text, const std::string& start) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(start)) kept += line + "\n";
    }
    return kept;
}

// No virus scan is no setting of SIEVER.CFG alone: with line 16 empty nothing is tested until
// the settings turn the scan off, and then every result says that it was not scanned.
TEST_F(CheckE2e, NoScannerRefusesToTestUnlessTheSettingsTurnTheScanOff) {
    // An infected archive makes the difference visible: scanned, it would go to virus holding; if
    // it passes, no scan was made.
    const std::string sick = archive("ZIP", "sick.zip", {{"EICAR.COM", check_test::eicar()}});
    const std::string bytes = read_host(sick);
    const std::string original_settings = read_host(settings);
    set_config_line(16, "");
    const test_support::ProgramResult refused = check({sick});
    EXPECT_EQ(refused.exit_code, 2) << refused.output;
    // The message has to name each way out: a scanner with its database, the commands that set it
    // up, and the setting that does without.
    for (const char* told : {"no virus scan", "DOS_SCAN_DB", "freshclam", "Z:\\SCAN.EXE",
                             "siever-check --edit", "siever-check --init", "SCAN=off"})
        EXPECT_NE(refused.output.find(told), std::string::npos) << told << ": " << refused.output;
    // The refusal comes before any test, so the infected file is neither moved nor changed.
    EXPECT_EQ(read_host(sick), bytes);
    EXPECT_TRUE(names_in(hold()).empty());
    EXPECT_TRUE(names_in(virus()).empty());

    // A value that is neither on nor off stops the run; it is not taken for one of the two.
    check_test::write_host(settings, original_settings + "SCAN=maybe\n", 0);
    const test_support::ProgramResult unknown = check({sick});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_NE(unknown.output.find("SCAN is on or off, not \"maybe\""), std::string::npos)
        << unknown.output;

    // SCAN=off, whatever line 16 says: the scan is not made, and the result says so.
    check_test::write_host(settings, original_settings + "SCAN=off\n", 0);
    for (const std::string& line_16 : {std::string(), std::string("Z:\\SCAN.EXE")}) {
        SCOPED_TRACE("line 16: " + line_16);
        set_config_line(16, line_16);
        const JsonValue result = check_json({sick});
        // Exit code 0 for a file with the EICAR text in it is the proof that the scanner did not
        // run.
        EXPECT_EQ(last.exit_code, 0) << last.output;
        EXPECT_EQ(result["note"].text, "not scanned for viruses");
        const test_support::ProgramResult line = check({sick});
        EXPECT_EQ(line.exit_code, 0);
        // The line end is part of the text searched for, so the note must close the line.
        EXPECT_NE(line.output.find("kept: " + sick + " (not scanned for viruses)\n"),
                  std::string::npos)
            << line.output;
    }
    // A failure says so too; what was not tested needs no such word.
    const std::string broken = upload("broken.zip", "PK\x03\x04 no archive after this");
    // The note depends on the scan setting and not on the verdict, so a failed archive carries it
    // as well.
    JsonValue result = check_json({broken});
    EXPECT_EQ(result["verdict"].text, "failed") << last.output;
    EXPECT_EQ(result["note"].text, "not scanned for viruses");
    result = check_json({uploads + "/missing.zip"});
    EXPECT_EQ(result["verdict"].text, "untested") << last.output;
    // A file that was not tested has no note at all, not an empty one.
    EXPECT_FALSE(result["note"].valid);
}

// The shipped EICAR test database finds the EICAR test file and nothing else: a scan with it
// alone is noted on every result, whether DOS_SCAN_DB names it or is not set.
TEST_F(CheckE2e, AScanWithTheEicarTestDatabaseOnlyIsNoted) {
    const std::string note = upload("note.txt", "a note\r\n");
    const std::string original_settings = read_host(settings);
    // The copy has another name and folder, so the test database must be known by its contents and
    // not by its path.
    const std::string copied = tree.host("signatures/test.hdb");
    check_test::write_host(copied, read_host(SIEVER_DOS_DIR "/eicar.hdb"), 0);
    const std::string real = tree.host("signatures/real.hdb");
    // The same signature with one more after it is a different database, so the note must go
    // although EICAR is still found.
    check_test::write_host(real,
                           read_host(SIEVER_DOS_DIR "/eicar.hdb") +
                               "0123456789abcdef0123456789abcdef:5:Another.Test\n",
                           0);
    // An empty note stands for a result without one. The settings text of each case is complete,
    // so the order of the cases does not matter.
    struct Case {
        std::string what, settings_text, note;
    } cases[] = {
        {"named", original_settings, "scanned with the EICAR test database only"},
        {"unset", without_line_starting(original_settings, "DOS_SCAN_DB="),
         "scanned with the EICAR test database only"},
        {"a copy", original_settings + "DOS_SCAN_DB=" + copied + "\n",
         "scanned with the EICAR test database only"},
        {"another database", original_settings + "DOS_SCAN_DB=" + real + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is replaced as a whole, which removes the line that the case before had added.
        check_test::write_host(settings, c.settings_text, 0);
        const JsonValue result = check_json({note});
        EXPECT_EQ(last.exit_code, 0) << last.output;
        // Whether there is a note is checked before its text, so that an empty note does not pass
        // for a missing one.
        EXPECT_EQ(result["note"].valid, !c.note.empty()) << last.output;
        if (!c.note.empty()) {
            EXPECT_EQ(result["note"].text, c.note);
        }
    }
}

// A run killed while it copied into the shared holding folder left a work folder with a part of
// the copy there, and its journal went with its private node: the next check removes it, but
// never a work folder another run still holds.
TEST_F(CheckE2e, WorkFoldersLeftInTheHoldingFoldersGoButNotOnesInUse) {
    // A plain folder with the name of a work folder stands for what the killed run left: no
    // process holds it.
    const std::string left = hold() + "/SVRAB12C.$$$";
    check_test::write_host(left + "/BIG.ZIP", std::string(4096, 'Z'));
    std::unique_ptr<dos::WorkFolder> in_use;
    // This test process holds the second folder for as long as the pointer lives, so siever-check
    // meets it as one in use by another process. A result of 0 means that it was made.
    ASSERT_EQ(dos::WorkFolder::make(virus(), "SVRQQ77Z.$$$", in_use), 0);
    check_test::write_host(in_use->path() + "/PART.ZIP", "being copied");
    // An ordinary check of an unrelated file is enough to set off the cleaning.
    const test_support::ProgramResult ran = check({upload("note.txt", "a note\r\n")});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_FALSE(fs::exists(left));
    // The part copied so far must survive as well; an emptied folder would break the run that
    // holds it just as much as a removed one.
    EXPECT_EQ(read_host(in_use->path() + "/PART.ZIP"), "being copied");
}

// A file named relative to the current folder, as a sysop at a shell names one, is reported
// where it is, as an absolute path.
TEST_F(CheckE2e, AFileNamedRelativeIsReportedByItsFullPath) {
    // The upload's full path is what the report must give, though the command line names the file
    // alone.
    const std::string note = upload("note.txt", "a note\r\n");
    const std::string folder = note.substr(0, note.rfind('/'));
    test_support::ProgramOptions options;
    // The folder is changed for the started program alone, so other paths used by this test
    // process keep their meaning.
    options.working_directory = folder;
    const test_support::ProgramResult ran = test_support::run_program(
        check_test::siever_check, {"--settings", settings, "--json", "note.txt"}, environment,
        options);
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    const JsonValue result = check_test::parse_json(ran.output);
    // Both fields are made absolute: the name as it was asked for, and the place where the file is
    // now.
    EXPECT_EQ(result["file"].text, note);
    EXPECT_EQ(result["path"].text, note);
}

}  // namespace
