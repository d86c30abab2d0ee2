// siever-check on a whole folder: a few hundred files tested eight at a time agree, file by
// file, with runs of one file each; the report (JSON or CSV) has a row for every file and the
// summary counts them; Ctrl-C starts no further test, lets the tests in progress end, and the
// report names the files that were not tested.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "check/batch.h"
#include "check/report.h"
#include "tests/check/check_site.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::JsonValue;
using check_test::read_host;

// Pads the number to three digits, so that names sort in the order of their numbers:
// numbered("note", 7, ".txt") gives note007.txt. With the stems used here the name part has at
// most seven characters, which fits a DOS name unchanged.
std::string numbered(const std::string& stem, int n, const std::string& extension) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%03d%s", stem.c_str(), n, extension.c_str());
    return text;
}

// The fields that say what became of a file, its folder left out.
std::string gist(const JsonValue& row, const std::string& root) {
    // The root is cut off only where the path begins with it. A file moved to holding lies
    // elsewhere and keeps its full path here, which is why the path comes last: a caller can drop
    // it at the final bar.
    std::string path = row["path"].text;
    if (path.starts_with(root)) path = path.substr(root.size());
    return row["verdict"].text + "|" + row["failure"].text + "|" + row["kind"].text + "|" +
           std::to_string(int(row["files"].number)) + "|" + row["newest"].text + "|" +
           row["oldest"].text + "|" + row["where"].text + "|" + row["name"].text + "|" + path;
}

// Adds to the site of CheckSite a folder of 260 files with known verdicts: 225 that pass, 20
// damaged and 15 infected.
class Batch : public CheckSite {
protected:
    // A file area below `top`: plain files, sound, damaged and infected ZIPs and some ARJs, in
    // folders two deep. Names are unique, so that holding keeps each failure under its own.
    void fill_area(const fs::path& top) const {
        // The members and the packed originals are made beside the area, not in it, so that the
        // 260 placed files are the whole of what a test finds there.
        const fs::path source = fs::path(tree.root()) / "members";
        std::string text;
        // The text is long so that packed data, not headers, fills the middle of the archive,
        // where one byte is changed below.
        for (int n = 0; n < 200; ++n)
            text += "line " + std::to_string(n) + " of the text to read\r\n";
        // The last argument is the file's age in days. Two different ages give the sound archives
        // a newest and an oldest date that differ, so gist compares both.
        check_test::write_host(source / "sound/README.TXT", text, 2);
        check_test::write_host(source / "sound/GAME.EXE", "MZ a game", 5);
        check_test::write_host(source / "sick/EICAR.COM", check_test::eicar());
        const fs::path sound_zip = source / "sound.zip", sick_zip = source / "sick.zip",
                       sound_arj = source / "sound.arj";
        // A failing ASSERT leaves fill_area alone, not the test that called it; that test then
        // goes on to its own checks of the report.
        ASSERT_EQ(
            standin_test::host_pack(check_test::kind_named("ZIP"), source / "sound", sound_zip)
                .code,
            0);
        ASSERT_EQ(
            standin_test::host_pack(check_test::kind_named("ZIP"), source / "sick", sick_zip).code,
            0);
        ASSERT_EQ(
            standin_test::host_pack(check_test::kind_named("ARJ"), source / "sound", sound_arj)
                .code,
            0);
        // Exclusive or with a value other than zero is sure to change the byte, and the length
        // stays the same, so the damage is in the content and not in a file cut short.
        std::string broken = read_host(sound_zip);
        broken[broken.size() / 2] ^= 0x33;
        // One age for the placed files keeps the dates of plain files equal in two areas filled
        // one after the other.
        const auto place = [&](const fs::path& path, const std::string& bytes) {
            check_test::write_host(path, bytes, 3);
        };
        // The remainder spreads the 170 notes over area0, area1 and area2, with 57, 57 and 56
        // files.
        for (int n = 0; n < 170; ++n)
            place(top / ("area" + std::to_string(n % 3)) / numbered("note", n, ".txt"),
                  "note " + std::to_string(n) + "\r\n");
        for (int n = 0; n < 40; ++n)
            place(top / "zips" / numbered("good", n, ".zip"), read_host(sound_zip));
        // These lie two folders deep and the ARJs directly at the top, so the walk has files to
        // find at three depths.
        for (int n = 0; n < 20; ++n)
            place(top / "zips/deeper" / numbered("bad", n, ".zip"), broken);
        for (int n = 0; n < 15; ++n)
            place(top / "zips" / numbered("sick", n, ".zip"), read_host(sick_zip));
        for (int n = 0; n < 15; ++n) place(top / numbered("arch", n, ".arj"), read_host(sound_arj));
    }
};

TEST_F(Batch, EightAtATimeAgreesWithOneByOne) {
    // Two equal areas are needed because a test moves failing files away: after the batch, its
    // area no longer has the 35 files that failed.
    const fs::path area = fs::path(uploads) / "area", single = fs::path(tree.root()) / "single";
    fill_area(area);
    fill_area(single);
    const std::string report = tree.root() + "/report.json";

    const test_support::ProgramResult batch =
        check({area.string(), "--jobs", "8", "--report", report}, 120);
    // One failing file is enough for exit code 1, although 225 others passed.
    EXPECT_EQ(batch.exit_code, 1) << batch.output;
    EXPECT_NE(batch.output.find("Tested 260 of 260 files"), std::string::npos) << batch.output;
    const JsonValue rows = check_test::parse_json(read_host(report));
    ASSERT_TRUE(rows.valid);
    // The rows are indexed by file number below, so a wrong count must end the test here.
    ASSERT_EQ(rows.items.size(), 260u);

    // The same files one by one, with a site of their own (its holding is another folder).
    const std::string other = tree.host("site2");
    // The second site also keeps the counts of the first right: the same 35 files fail once more,
    // and in a shared holding folder they would meet their own names and spoil the 20 and 15
    // expected at the end.
    ASSERT_EQ(test_support::run_program(check_test::siever_check,
                                        {"--init", other, "--scan-db", SIEVER_DOS_DIR "/eicar.hdb"},
                                        environment)
                  .exit_code,
              0);
    std::vector<std::string> files;
    // The iterator gives files in no particular order and gives folders too, so folders are left
    // out and the paths sorted afterwards.
    for (const auto& entry : fs::recursive_directory_iterator(single)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    // Row n of the report is compared with path n, so the report has to be in plain string order
    // as well: zips/deeper/bad000.zip comes before zips/good000.zip.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 260u);
    // The vector has its full size before the threads start. Each result goes to a slot of its
    // own, so the threads need no lock.
    std::vector<std::string> one_by_one(files.size());
    // Hands out the file numbers: the increment is atomic, so no two threads get the same one. A
    // thread ends with the first number past the list, which leaves the counter at 268 after 260
    // files and 8 threads.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (std::size_t at; (at = next++) < files.size();) {
                // Each file gets a process of its own. Eight such processes run side by side,
                // which shortens the test but still makes every run a run of one file.
                one_by_one[at] =
                    test_support::run_program(
                        check_test::siever_check,
                        {"--settings", other + "/siever-check.conf", "--json", files[at]},
                        environment, 60)
                        .output;
            }
        });
    }
    // The threads hold references to the locals above, and the results are complete only after the
    // last join.
    for (std::thread& thread : threads) thread.join();

    std::map<std::string, std::size_t> verdicts;
    for (std::size_t n = 0; n < files.size(); ++n) {
        const JsonValue row = rows.items[n];
        const JsonValue alone = check_test::parse_json(one_by_one[n]);
        ASSERT_TRUE(alone.valid) << one_by_one[n];
        // With the two roots cut off, both sides read like /zips/good000.zip, which proves that
        // the row and the single run are about the same file.
        EXPECT_EQ(row["file"].text.substr(area.string().size()),
                  files[n].substr(single.string().size()));
        // The path, the last field of gist, is dropped on both sides: failed files lie in the
        // holding folders of two different sites, so their paths cannot agree.
        EXPECT_EQ(gist(row, area.string()).substr(0, gist(row, area.string()).rfind('|')),
                  gist(alone, single.string()).substr(0, gist(alone, single.string()).rfind('|')))
            << row["file"].text;
        // A file that passed has no failure text, so its key is "passed " with the space at the
        // end.
        ++verdicts[row["verdict"].text + " " + row["failure"].text];
    }
    // 170 notes, 40 ZIPs and 15 ARJs pass, which makes 225.
    EXPECT_EQ(verdicts, (std::map<std::string, std::size_t>{
                            {"passed ", 225}, {"failed damaged", 20}, {"failed virus", 15}}));
    EXPECT_EQ(check_test::names_in(hold()).size(), 20u);
    EXPECT_EQ(check_test::names_in(virus()).size(), 15u);
    // Eight private nodes at a time were made below this folder, and none of them may be left.
    EXPECT_TRUE(check_test::names_in(work()).empty());
}

TEST_F(Batch, TheCsvReportTheSummaryAndTheExitCode) {
    const fs::path area = fs::path(uploads) / "few";
    check_test::write_host(area / "a.txt", "a\r\n");
    check_test::write_host(area / "b.txt", "b, with a comma\r\n");
    const std::string report = tree.root() + "/report.csv";
    test_support::ProgramResult ran = check({area.string(), "--report", report});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    // The run of spaces is the padding of the summary's column, so a change of its width has to be
    // made here too.
    EXPECT_NE(ran.output.find("passed                      2"), std::string::npos) << ran.output;
    const std::string csv = read_host(report);
    // The header function returns its line with CR LF at the end; the two characters are cut off
    // because the line taken from the report comes without them.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              check::csv_header().substr(0, check::csv_header().size() - 2));
    // The two empty fields after the verdict are those that only a failure fills.
    EXPECT_NE(csv.find(area.string() + "/a.txt,passed,,,other,1,"), std::string::npos) << csv;
    // The header and two rows make three line ends, the last row having one as well.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

    // A folder holding siever-check's own folders: they are left out.
    ran = check({tree.host(""), "--json"});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(ran.output.find("/site/"), std::string::npos) << ran.output;
    // A file that fails is moved to holding, so taking the site's configuration for an upload
    // could have removed it.
    EXPECT_TRUE(fs::exists(site + "/SIEVER.CFG"));

    // JSON lines on standard output, one per file, the summary on standard error.
    ran = check({"--json", area.string()});
    EXPECT_EQ(ran.exit_code, 0);
    // The objects hold no inner objects, so two opening braces mean two files.
    EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '{'), 2) << ran.output;
}

TEST_F(Batch, CtrlCLetsTheTestsInProgressEndAndReportsTheRestUntested) {
    // The slow siever leaves one mark in this folder for each test it starts, which lets the test
    // see from outside how far the batch has come.
    const fs::path marks = use_slow_siever("1.5");
    const fs::path area = fs::path(uploads) / "area";
    std::map<std::string, std::string> contents;
    for (int n = 0; n < 10; ++n) {
        const std::string name = numbered("note", n, ".txt");
        contents[name] = "note " + std::to_string(n);
        check_test::write_host(area / name, contents[name]);
    }
    const std::string report = tree.root() + "/report.json", output = tree.root() + "/output";
    // The program leads a process group of its own, so the signal sent to the negative number
    // reaches it and its children together, as Ctrl-C at a terminal does, without reaching this
    // test.
    const pid_t job =
        check_test::start_group_leader({check_test::siever_check, "--settings", settings,
                                        area.string(), "--jobs", "2", "--report", report},
                                       environment, output);
    ASSERT_GT(job, 0);
    // The deadline keeps a batch that starts nothing from hanging the test; the count asserted
    // after the loop then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (check_test::names_in(marks).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With two jobs, two marks mean that both places are taken and eight files still wait when the
    // signal is sent.
    ASSERT_EQ(check_test::names_in(marks).size(), 2u);
    ::kill(-job, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(job, &status, 0), job);
    // The program must end by its own exit and not be killed by the signal; the exit status has a
    // meaning only then.
    ASSERT_TRUE(WIFEXITED(status)) << read_host(output);
    // Files left untested make the exit code 2, although the two tests that ran both passed.
    EXPECT_EQ(WEXITSTATUS(status), 2) << read_host(output);
    EXPECT_NE(read_host(output).find("stopping"), std::string::npos) << read_host(output);

    const JsonValue rows = check_test::parse_json(read_host(report));
    // Files that had no test still get a row, so the report has ten rows and not two.
    ASSERT_EQ(rows.items.size(), 10u) << read_host(output);
    std::size_t passed = 0, stopped = 0;
    for (const JsonValue& row : rows.items) {
        if (row["verdict"].text == "passed") ++passed;
        if (row["verdict"].text == "untested" && row["reason"].text == "stopped before its test")
            ++stopped;
    }
    EXPECT_EQ(passed, 2u) << "the tests in progress ended as they would";
    EXPECT_EQ(stopped, 8u);
    EXPECT_EQ(check_test::names_in(marks).size(), 2u) << "no test was started after Ctrl-C";
    // Tested or not, the uploads must hold what was written to them.
    for (const auto& [name, content] : contents) EXPECT_EQ(read_host(area / name), content) << name;
    EXPECT_TRUE(check_test::names_in(work()).empty());
}

}  // namespace
