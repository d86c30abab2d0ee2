// SCAN.EXE over the folder of the pattern it is given: through clamscan with the EICAR database
// shipped beside it, and through a running clamd (DOS_SCAN_CLAMD) loaded with the same files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "standins/scan_exe/md5_twins.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"
#include "tests/support/clamd_daemon.h"

namespace standin_test {
namespace {

using test_support::ClamdDaemon;
using test_support::ClamdSetup;

// The EICAR test file, put together at run time so that no scanner flags this source.
std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-" +
           "FILE!$H+H*";
}

std::string shipped(const std::string& name) {
    return std::string(SIEVER_DOS_DIR) + "/" + name;
}

// The signature files shipped beside SCAN.EXE: the EICAR test file, the rule for encrypted ARJ
// members and the signature of one of two files with the same MD5.
std::vector<std::string> shipped_signatures() {
    return {shipped("eicar.hdb"), shipped("garbled.cdb"), shipped("samemd5.hsb")};
}

// A daemon for a test: skipped when clamd is not installed, failed when it does not start.
#define START_DAEMON(daemon)                                                           \
    do {                                                                               \
        if (test_support::clamd_program().empty()) GTEST_SKIP() << (daemon).problem(); \
        ASSERT_TRUE((daemon).running()) << (daemon).problem();                         \
    } while (false)

enum class Scanner { Clamscan, Clamd };

// The same scans through either scanner.
class Scan : public StandinTest, public ::testing::WithParamInterface<Scanner> {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        if (GetParam() == Scanner::Clamd) {
            daemon_ = std::make_unique<ClamdDaemon>(ClamdSetup{shipped_signatures()});
            START_DAEMON(*daemon_);
            extra_environment_ = {"DOS_SCAN_CLAMD=" + daemon_->socket()};
        }
    }
    Ran scan(const std::string& pattern) const {
        return dos("SCAN.EXE", {pattern, "/A", "/SUB", "/NOMEM"});
    }
    std::unique_ptr<ClamdDaemon> daemon_;
};

INSTANTIATE_TEST_SUITE_P(Scanners, Scan, ::testing::Values(Scanner::Clamscan, Scanner::Clamd),
                         [](const auto& info) {
                             return info.param == Scanner::Clamd ? "Clamd" : "Clamscan";
                         });

TEST_P(Scan, FindsEicarInsideAnUnpackedZipAndPassesACleanOne) {
    make_source();
    write_file(root_ / "src" / "SUB" / "DEEP" / "TOOL.COM", eicar());
    ASSERT_EQ(host_pack(archive_kinds()[0], root_ / "src", c("UP/BAD.ZIP")).code, 0);
    ASSERT_EQ(dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\BAD.ZIP"}).code, 0);
    Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find(work("SUB/DEEP/TOOL.COM").string() + ": Test.EICAR"),
              std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("FOUND"), std::string::npos) << ran.output;

    fs::remove(work("SUB/DEEP/TOOL.COM"));
    ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_P(Scan, FindsEicarInsideAZipItself) {
    write_file(root_ / "src" / "TOOL.COM", eicar());
    ASSERT_EQ(host_tool("zip", {"-q", work("NEST.ZIP").string(), "TOOL.COM"}, root_ / "src").code,
              0);
    const Ran ran = dos("SCAN.EXE", {"C:\\WORK\\*.*"});
    EXPECT_GT(ran.code, 0);
    EXPECT_NE(ran.output.find("Test.EICAR"), std::string::npos) << ran.output;
}

// Folders nested far deeper than clamscan descends by itself are scanned to the bottom.
TEST_P(Scan, FindsEicarFortyFoldersDown) {
    fs::path deep = work("");
    for (int level = 0; level < 40; ++level) deep /= "L" + std::to_string(level);
    write_file(deep / "TOOL.COM", eicar());
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0) << ran.output;
}

TEST_P(Scan, AnEmptyFolderIsClean) {
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_P(Scan, AMissingFolderOrNoFolderIsAFailure) {
    EXPECT_GT(scan("C:\\NONE\\*.*").code, 0);
    EXPECT_GT(dos("SCAN.EXE", {"/A", "/SUB"}).code, 0) << "nothing to scan";
}

// What the scanner cannot look into is never taken for clean: an encrypted archive (the tester
// unpacks none in a folder), an encrypted ARJ member (which ClamAV skips without a word unless
// garbled.cdb is loaded), archives nested deeper than ClamAV follows. The same archives
// unlocked, or nested less deep, are clean.
TEST_P(Scan, NothingItCannotLookIntoIsTakenForClean) {
    write_file(root_ / "src" / "README.TXT", "read me\r\n");
    const fs::path src = root_ / "src";
    struct Case {
        const char* what;
        std::vector<std::string> command;  // a host tool and its arguments, run in src
        bool found;
    };
    const std::string sub = work("SUB").string();
    fs::create_directories(sub);
    const Case cases[] = {
        {"an encrypted ZIP",
         {"zip", "-q", "-P", "secret", sub + "/LOCKED.ZIP", "README.TXT"},
         true},
        {"a plain ZIP", {"zip", "-q", sub + "/PLAIN.ZIP", "README.TXT"}, false},
        {"an encrypted ARJ",
         {"arj", "a", "-y", "-gsecret", sub + "/LOCKED.ARJ", "README.TXT"},
         true},
        {"a plain ARJ", {"arj", "a", "-y", sub + "/PLAIN.ARJ", "README.TXT"}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        fs::remove_all(sub);
        fs::create_directories(sub);
        const std::vector<std::string> arguments(item.command.begin() + 1, item.command.end());
        ASSERT_EQ(host_tool(item.command[0], arguments, src).code, 0);
        const Ran ran = scan("C:\\WORK\\*.*");
        EXPECT_EQ(ran.code > 0, item.found) << ran.output;
        EXPECT_EQ(ran.output.find("FOUND") != std::string::npos, item.found) << ran.output;
    }
    // ZIPs in ZIPs: 10 deep is looked through, 20 deep is past what the scanner follows.
    for (const int depth : {10, 20}) {
        SCOPED_TRACE(depth);
        fs::remove_all(sub);
        fs::create_directories(sub);
        std::string inner = "README.TXT";
        fs::copy_file(src / inner, fs::path(sub) / inner);
        for (int level = 1; level <= depth; ++level) {
            const std::string archive = "N" + std::to_string(level) + ".ZIP";
            ASSERT_EQ(host_tool("zip", {"-q", "-0", "-m", archive, inner}, sub).code, 0);
            inner = archive;
        }
        const Ran ran = scan("C:\\WORK\\*.*");
        EXPECT_EQ(ran.code > 0, depth == 20) << ran.output;
        if (depth == 20) {
            EXPECT_NE(ran.output.find("Heuristics.Limits.Exceeded"), std::string::npos)
                << ran.output;
        }
    }
}

// A link is not followed and a special file is not opened, so neither a link to a device that
// never ends nor a FIFO nobody writes to can hold the scan; what a link names outside the
// folder is not scanned.
TEST_P(Scan, LinksAndSpecialFilesAreLeftAlone) {
    write_file(root_ / "outside" / "TOOL.COM", eicar());
    write_file(work("A.TXT"), "clean\r\n");
    fs::create_symlink("/dev/zero", work("ZERO.DAT"));
    fs::create_symlink(root_ / "outside" / "TOOL.COM", work("TOOL.COM"));
    ASSERT_EQ(::mkfifo(work("PIPE.DAT").c_str(), 0644), 0);
    extra_environment_.push_back("DOS_CHILD_TIMEOUT=20");
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

// A file is scanned even when a clean file with the same MD5 and size came before it: in a ZIP
// left packed in a folder, the clean twin first. (clamscan, and clamd unless told otherwise, keep
// the MD5 of every file found clean and skip any later file that has it.)
TEST_P(Scan, AFileWithTheMd5OfACleanOneIsScannedAllTheSame) {
    if (GetParam() == Scanner::Clamscan) {
        fs::create_directories(root_ / "db");
        for (const char* name : {"eicar.hdb", "samemd5.hsb"}) {
            fs::copy_file(shipped(name), root_ / "db" / name);
        }
        extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "db").string()};
    }
    write_file(root_ / "src" / "CLEAN.BIN", scan_exe::md5_twin(false));
    write_file(root_ / "src" / "KNOWN.BIN", scan_exe::md5_twin(true));
    fs::create_directories(work("SUB"));
    ASSERT_EQ(
        host_tool("zip", {"-q", "-0", work("SUB/TWINS.ZIP").string(), "CLEAN.BIN", "KNOWN.BIN"},
                  root_ / "src")
            .code,
        0);
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_NE(ran.output.find("Siever.Probe.SameMd5"), std::string::npos) << ran.output;
}

// ARJ and LHA archives the scanner would read only in part, and the archives around them.
class ScanReach : public Scan {
protected:
    // The archive `name` that `command` (a host archiver and its words, the archive among
    // them) makes of `files` in a folder of its own.
    std::string made(const std::vector<std::string>& command, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path folder = root_ / ("made" + std::to_string(++made_));
        for (const auto& [file, bytes] : files) write_file(folder / file, bytes);
        fs::create_directories(folder);
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        const Ran ran = host_tool(command[0], arguments, folder);
        EXPECT_EQ(ran.code, 0) << ran.output;
        return read_file(folder / name);
    }
    std::string zipped(const std::vector<std::pair<std::string, std::string>>& files,
                       bool stored = false) {
        std::vector<std::string> command = {"zip", "-q", "-r"};
        if (stored) command.push_back("-0");
        command.push_back("OUT.ZIP");
        for (const auto& file : files) command.push_back(file.first);
        return made(command, "OUT.ZIP", files);
    }
    std::string arj(const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& method = "-m1") {
        std::vector<std::string> command = {"arj", "a", "-y", method, "OUT.ARJ"};
        for (const auto& file : files) command.push_back(file.first);
        return made(command, "OUT.ARJ", files);
    }
    std::string lzh(const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& options = "a") {
        std::vector<std::string> command = {"jlha", options, "OUT.LZH"};
        for (const auto& file : files) {
            const std::string top = file.first.substr(0, file.first.find('/'));
            if (std::find(command.begin(), command.end(), top) == command.end()) {
                command.push_back(top);
            }
        }
        return made(command, "OUT.LZH", files);
    }

    struct Case {
        std::string what;
        std::string path;  // below the work directory
        std::string bytes;
        bool found;  // as what the scanner cannot look into
    };
    void expect_each(const std::vector<Case>& cases) {
        for (const Case& item : cases) {
            SCOPED_TRACE(item.what);
            fs::remove_all(work());
            write_file(work(item.path), item.bytes);
            const Ran ran = scan("C:\\WORK\\*.*");
            const bool unread = ran.output.find(work(item.path).string() +
                                                ": cannot be looked into: ") != std::string::npos;
            EXPECT_EQ(unread, item.found) << ran.output;
            EXPECT_EQ(ran.code, item.found ? 1 : 0) << ran.output;
        }
    }

    const std::string clean = "hello clean\r\n";
    // Text that each method packs.
    const std::string text = [] {
        std::string out;
        for (int line = 0; line < 120; ++line) {
            out += "line " + std::to_string(line * 7919 % 1000) + " of a clean text file\r\n";
        }
        return out;
    }();

private:
    int made_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Scanners, ScanReach, ::testing::Values(Scanner::Clamscan, Scanner::Clamd),
                         [](const auto& info) {
                             return info.param == Scanner::Clamd ? "Clamd" : "Clamscan";
                         });

std::string lha_stored(const std::string& name, const std::string& data,
                       const std::string& method = "-lh0-") {
    return lha_level0_member(method, name, data, data);
}

// An LHA archive whose first member is packed by a method the scanner does not know is not one
// to the scanner at all, and it skips any member packed by a method it does not unpack; lhasa
// unpacks the rest all the same. It stops at a damaged header, and never looks for an archive
// behind a self-extractor's program, where lhasa finds one.
TEST_P(ScanReach, LhaArchivesItReadsOnlyInPartAreFound) {
    const std::string lz5_eicar =
        lha_level0_member("-lz5-", "EICAR.COM", lz5_literals(eicar()), eicar());
    const std::string unknown_first =
        lha_level0({lha_level0_member("-lhX-", "CLEAN.TXT", clean, clean), lz5_eicar});
    std::string damaged = lha_stored("NEXT.TXT", clean);
    damaged[1] = char(damaged[1] ^ 0x01);  // its header checksum
    std::vector<Case> cases = {
        {"the first member packed by -lhX-", "SUB/X.LZH", unknown_first, true},
        {"the same under another name", "SUB/README.TXT", unknown_first, true},
        {"the same at the top", "X.LHA", unknown_first, true},
        {"a damaged header before the EICAR file", "SUB/X.LZH",
         lha_level0({lha_stored("CLEAN.TXT", clean), damaged, lha_stored("EICAR.COM", eicar())}),
         true},
        {"behind a self-extractor's program", "SUB/X.EXE",
         "MZ" + std::string(300, '\x90') + lha_level0({lha_stored("EICAR.COM", eicar())}), true},
        {"a member header behind the end mark", "SUB/X.LZH",
         lha_level0({lha_stored("CLEAN.TXT", clean)}) +
             lha_level0({lha_stored("EICAR.COM", eicar())}),
         true},
        {"members stored by -lh0-, -lz4-, -pm0- and packed by -lz5-", "SUB/X.LZH",
         lha_level0({lha_stored("A.TXT", clean), lha_stored("B.TXT", clean, "-lz4-"),
                     lha_stored("C.TXT", clean, "-pm0-"),
                     lha_level0_member("-lz5-", "D.TXT", lz5_literals(text), text)}),
         false},
        // A sound archive stored in a ZIP lies there behind the ZIP's own bytes: the scanner
        // reads it as the ZIP's member.
        {"a sound LHA archive stored in a ZIP", "SUB/X.ZIP",
         zipped({{"README.TXT", clean}, {"X.LZH", lha_level0({lha_stored("A.TXT", text)})}}, true),
         false},
        {"a text that names a method", "SUB/README.TXT",
         "Pack it with -lh5- or -lh0-, then ...\r\n", false},
    };
    for (const char* method : {"-lh2-", "-lh3-", "-lhx-", "-pm1-", "-pm2-", "-lh8-", "-ab1-"}) {
        cases.push_back({std::string("a member packed by ") + method, "SUB/X.LZH",
                         lha_level0({lha_stored("CLEAN.TXT", clean),
                                     lha_level0_member(method, "OTHER.TXT", text, text),
                                     lha_stored("LAST.TXT", clean)}),
                         true});
    }
    expect_each(cases);
}

// The scanner stops reading an ARJ archive at the first member packed by a method it does not
// know, or whose data it cannot unpack; arj unpacks the rest. It finds a self-extractor's
// archive behind its program, but none behind a damaged ARJ header at the start, which arj
// passes over.
TEST_P(ScanReach, ArjArchivesItReadsOnlyInPartAreFound) {
    const std::string two = arj({{"CLEAN.TXT", clean}, {"EICAR.COM", eicar()}});
    const std::string sound = arj({{"CLEAN.TXT", clean}, {"TEXT.TXT", text}});
    const std::string program = "MZ" + std::string(300, '\x90');
    std::vector<Case> cases = {
        {"the first member's data not what its method unpacks", "SUB/X.ARJ",
         arj_with_method(two, 1, 1), true},
        {"a self-extractor whose first member is packed by method 5", "SUB/X.EXE",
         program + arj_with_method(two, 1, 5), true},
        {"behind a damaged header at the start", "SUB/X.ARJ",
         std::string("\x60\xEA\x10\x00", 4) + std::string(200, 'j') + two, true},
        {"a header behind the end mark", "SUB/X.ARJ", sound + two.substr(two.find("\x60\xEA", 4)),
         true},
        {"a sound self-extractor", "SUB/X.EXE", program + sound, false},
    };
    for (const int method : {5, 6, 7, 255}) {
        const std::string what = "the first member packed by method " + std::to_string(method);
        cases.push_back({what, "SUB/X.ARJ", arj_with_method(two, 1, std::uint8_t(method)), true});
    }
    cases.push_back({"the same under another name", "SUB/X.DAT", arj_with_method(two, 1, 5), true});
    expect_each(cases);
}

// Inside the archives it unpacks, as deep as they nest: a ZIP left packed, an ARJ or LHA archive
// in one, whatever their names.
TEST_P(ScanReach, UnreadArchivesInsideArchivesAreFound) {
    const std::string bad_arj =
        arj_with_method(arj({{"CLEAN.TXT", clean}, {"EICAR.COM", eicar()}}), 1, 5);
    const std::string bad_lzh = lha_level0(
        {lha_level0_member("-lhX-", "CLEAN.TXT", clean, clean), lha_stored("EICAR.COM", eicar())});
    const std::vector<Case> cases = {
        {"an ARJ archive in a ZIP", "SUB/OUTER.ZIP",
         zipped({{"README.TXT", text}, {"DOCS/X.ARJ", bad_arj}}), true},
        {"an LHA archive in a ZIP under another name", "OUTER.ZIP",
         zipped({{"README.TXT", text}, {"DATA.BIN", bad_lzh}}), true},
        {"an LHA archive in an ARJ archive in a ZIP", "SUB/OUTER.ZIP",
         zipped({{"MIDDLE.ARJ", arj({{"README.TXT", text}, {"X.LZH", bad_lzh}})}}), true},
        {"an ARJ archive in an LHA archive", "SUB/OUTER.LZH",
         lzh({{"README.TXT", text}, {"X.ARJ", bad_arj}}), true},
        {"an LHA archive in a ZIP in a ZIP", "SUB/OUTER.ZIP",
         zipped({{"INNER.ZIP", zipped({{"README.TXT", text}, {"X.LZH", bad_lzh}})}}), true},
        {"sound archives in archives", "SUB/OUTER.ZIP",
         zipped({{"A.ARJ", arj({{"README.TXT", text}})},
                 {"B.LZH", lzh({{"C.ZIP", zipped({{"D.ARJ", arj({{"E.TXT", text}})}})}})}}),
         false},
    };
    expect_each(cases);
}

// An archive whose name the archiver would read as a pattern ("X[J].ARJ" matches XJ.ARJ) is the
// one looked into, not the sound one beside it that the pattern matches.
TEST_P(ScanReach, AnArchiveNamedLikeAPatternIsTheOneLookedInto) {
    const std::string bad_lzh = lha_level0(
        {lha_level0_member("-lhX-", "CLEAN.TXT", clean, clean), lha_stored("EICAR.COM", eicar())});
    struct Pair {
        std::string named;  // holds the unread archive
        std::string matched;
        std::string named_bytes;
        std::string matched_bytes;
    };
    for (const Pair& pair :
         {Pair{"SUB/X[J].ARJ", "SUB/XJ.ARJ", arj({{"README.TXT", text}, {"X.LZH", bad_lzh}}),
               arj({{"README.TXT", text}})},
          Pair{"SUB/X[J].LZH", "SUB/XJ.LZH", lzh({{"README.TXT", text}, {"X.ARJ", bad_lzh}}),
               lzh({{"README.TXT", text}})}}) {
        SCOPED_TRACE(pair.named);
        fs::remove_all(work());
        write_file(work(pair.named), pair.named_bytes);
        write_file(work(pair.matched), pair.matched_bytes);
        const Ran ran = scan("C:\\WORK\\*.*");
        EXPECT_NE(ran.output.find(work(pair.named).string() + ": cannot be looked into: "),
                  std::string::npos)
            << ran.output;
        EXPECT_EQ(ran.output.find(work(pair.matched).string() + ": cannot be looked into: "),
                  std::string::npos)
            << ran.output;
        EXPECT_EQ(ran.code, 1) << ran.output;
    }
}

// Every method arj and jlha write, with folders, at every header level jlha writes, is read
// whole, on its own and inside a ZIP.
TEST_P(ScanReach, SoundArchivesOfEveryMethodPass) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"README.TXT", clean}, {"DOCS/TEXT.TXT", text}, {"DOCS/DEEP/MORE.TXT", text + text}};
    std::vector<Case> cases;
    std::vector<std::pair<std::string, std::string>> all;
    for (const char* method : {"-m0", "-m1", "-m2", "-m3", "-m4"}) {
        std::vector<std::string> command = {"arj", "a", "-y", "-r", method, "OUT.ARJ"};
        const std::string made_arj = made(command, "OUT.ARJ", files);
        const std::string name = std::string("SUB/M") + method[2] + ".ARJ";
        cases.push_back({std::string("arj ") + method, name, made_arj, false});
        all.emplace_back(name, made_arj);
    }
    for (const char* options : {"a0z", "a1z", "a2z", "a0", "a1", "a2", "a2o6", "a1o7", "a0o7"}) {
        const std::string made_lzh = lzh(files, options);
        const std::string name = std::string("SUB/") + options + ".LZH";
        cases.push_back({std::string("jlha ") + options, name, made_lzh, false});
        all.emplace_back(name, made_lzh);
    }
    cases.push_back({"all of them in a ZIP", "ALL.ZIP", zipped(all), false});
    expect_each(cases);
}

// The database and garbled.cdb are clamscan's only: a daemon has its own.
class ScanThroughClamscan : public StandinTest {
protected:
    Ran scan(const std::string& pattern) const {
        return dos("SCAN.EXE", {pattern, "/A", "/SUB", "/NOMEM"});
    }
};

TEST_F(ScanThroughClamscan, AMissingDatabaseIsAFailure) {
    write_file(work("A.TXT"), "clean\r\n");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "none.hdb").string()};
    EXPECT_GT(scan("C:\\WORK\\*.*").code, 0);
}

// A database that is missing, empty or a folder without signatures (ClamAV's own folder before
// freshclam has run) is named in one line: no upload is scanned, and the sysop learns why.
TEST_F(ScanThroughClamscan, ADatabaseWithoutSignaturesIsNamed) {
    write_file(work("A.TXT"), "clean\r\n");
    fs::create_directories(root_ / "emptydb");
    write_file(root_ / "emptydb" / "freshclam.dat", "state");
    write_file(root_ / "empty.hdb", "");
    const std::pair<std::string, std::string> cases[] = {
        {(root_ / "none.hdb").string(), "does not exist"},
        {(root_ / "empty.hdb").string(), "is empty"},
        {(root_ / "emptydb").string(), "holds no signature files"},
    };
    for (const auto& [database, problem] : cases) {
        SCOPED_TRACE(database);
        extra_environment_ = {"DOS_SCAN_DB=" + database};
        const Ran ran = scan("C:\\WORK\\*.*");
        EXPECT_GT(ran.code, 0);
        EXPECT_NE(ran.output.find("no virus signatures: the database " + database + " " + problem),
                  std::string::npos)
            << ran.output;
        EXPECT_EQ(ran.output.find("LibClamAV"), std::string::npos) << "clamscan never ran";
    }
    // A folder holding a signature file scans.
    fs::copy_file(fs::path(SIEVER_DOS_DIR) / "eicar.hdb", root_ / "emptydb" / "eicar.hdb");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "emptydb").string()};
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_EQ(ran.code, 0) << ran.output;
}

TEST_F(ScanThroughClamscan, DosScanDbNamesAnotherDatabase) {
    write_file(work("A.TXT"), "harmless text\n");
    // A database that knows this file by its MD5 and size.
    const std::string md5 =
        host_tool("md5sum", {work("A.TXT").string()}, work()).output.substr(0, 32);
    write_file(root_ / "mine.hdb", md5 + ":14:Test.Mine\n");
    extra_environment_ = {"DOS_SCAN_DB=" + (root_ / "mine.hdb").string()};
    const Ran ran = scan("C:\\WORK\\*.*");
    EXPECT_GT(ran.code, 0);
    EXPECT_NE(ran.output.find("Test.Mine"), std::string::npos) << ran.output;
}

// Stands between SCAN.EXE and a real daemon on a socket of its own and passes everything on,
// until what SCAN.EXE sends holds `marker`: then it does what its fault says.
enum class Fault {
    Dies,     // closes the connection at once, without an answer
    Hangs,    // keeps the connection open and never reads or answers again
    Garbles,  // answers something clamd never says
};

class FaultyDaemon {
public:
    FaultyDaemon(std::string upstream, std::string socket, std::string marker, Fault fault)
        : upstream_(std::move(upstream)),
          socket_(std::move(socket)),
          marker_(std::move(marker)),
          fault_(fault) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = address_of(socket_);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~FaultyDaemon() {
        if (thread_.joinable()) {
            const char byte = 0;
            ssize_t ignored = ::write(wake_[1], &byte, 1);
            (void)ignored;
            thread_.join();
        }
        for (const int fd : {listener_, wake_[0], wake_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    bool listening() const { return thread_.joinable(); }
    int faults() const { return faults_; }

private:
    static sockaddr_un address_of(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }
    // Waits until `fd` is readable; false once the proxy is to end. With -1, waits for the end.
    bool wait_for(int fd) const {
        pollfd ready[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        for (;;) {
            if (::poll(ready, fd < 0 ? 1 : 2, -1) < 0) continue;
            if (ready[0].revents & POLLIN) return false;
            if (ready[1].revents != 0) return true;
        }
    }
    // Reads what the client still sends for a moment, so it can read an answer before the end.
    static void drain(int client) {
        char buffer[4096];
        pollfd ready{client, POLLIN, 0};
        while (::poll(&ready, 1, 200) > 0 && ::read(client, buffer, sizeof buffer) > 0) {
        }
    }
    void serve() {
        while (wait_for(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int daemon = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = address_of(upstream_);
            if (::connect(daemon, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                0) {
                relay(client, daemon);
            }
            ::close(daemon);
            ::close(client);
        }
    }
    void relay(int client, int daemon) {
        std::string sent;
        char buffer[65536];
        for (;;) {
            pollfd ready[3] = {{client, POLLIN, 0}, {daemon, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(ready, 3, -1) < 0) continue;
            if (ready[2].revents & POLLIN) return;
            if (ready[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) return;
                sent.append(buffer, std::size_t(n));
                if (sent.find(marker_) != std::string::npos) {
                    ++faults_;
                    if (fault_ == Fault::Hangs) {
                        wait_for(-1);
                    } else if (fault_ == Fault::Garbles) {
                        static constexpr char answer[] = "stream: perhaps";
                        ::send(client, answer, sizeof answer, MSG_NOSIGNAL);
                        drain(client);
                    }
                    return;
                }
                if (::send(daemon, buffer, std::size_t(n), MSG_NOSIGNAL) != n) return;
            }
            if (ready[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(daemon, buffer, sizeof buffer);
                if (n <= 0) return;
                if (::send(client, buffer, std::size_t(n), MSG_NOSIGNAL) != n) return;
            }
        }
    }

    std::string upstream_, socket_, marker_;
    Fault fault_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<int> faults_{0};
    std::thread thread_;
};

class ScanThroughClamd : public StandinTest {
protected:
    Ran scan(const std::string& socket, std::vector<std::string> environment = {}) {
        extra_environment_ = std::move(environment);
        extra_environment_.push_back("DOS_SCAN_CLAMD=" + socket);
        return dos("SCAN.EXE", {"C:\\WORK\\*.*", "/A", "/SUB", "/NOMEM"});
    }
    static bool says(const Ran& ran, const std::string& text) {
        return ran.output.find(text) != std::string::npos;
    }
};

// DOS_SCAN_DB is clamscan's: with a daemon, a database that is not there changes nothing.
TEST_F(ScanThroughClamd, TheDatabaseIsTheDaemonsOwn) {
    ClamdDaemon daemon(ClamdSetup{shipped_signatures()});
    START_DAEMON(daemon);
    write_file(work("A.TXT"), "clean\r\n");
    const std::string none = "DOS_SCAN_DB=" + (root_ / "none.hdb").string();
    Ran ran = scan(daemon.socket(), {none});
    EXPECT_EQ(ran.code, 0) << ran.output;
    write_file(work("TOOL.COM"), eicar());
    ran = scan(daemon.socket(), {none});
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_TRUE(says(ran, work("TOOL.COM").string() + ": Test.EICAR")) << ran.output;
}

// A daemon that would answer OK where clamscan as SCAN.EXE runs it reports something is refused,
// with what it lacks; nothing is scanned with it, not even a folder of clean files.
TEST_F(ScanThroughClamd, ADaemonThatWouldMissWhatClamscanReportsIsRefused) {
    const std::string eicar_db = shipped("eicar.hdb");
    const std::string garbled = shipped("garbled.cdb");
    const std::string twin = shipped("samemd5.hsb");
    const std::vector<std::string> all = shipped_signatures();
    struct Case {
        const char* what;
        std::vector<std::string> signatures;
        std::vector<std::string> settings;
        const char* message;
    };
    const Case cases[] = {
        {"no virus signatures",
         {garbled, twin},
         test_support::fit_clamd_settings,
         "does not report the EICAR test file (it needs virus signatures in its "
         "DatabaseDirectory)"},
        {"no garbled.cdb",
         {eicar_db, twin},
         test_support::fit_clamd_settings,
         "does not report an encrypted ARJ member (it needs garbled.cdb in its "
         "DatabaseDirectory)"},
        {"encrypted archives not reported",
         all,
         {"AlertExceedsMax yes", "DisableCache yes"},
         "does not report an encrypted ZIP member (it needs AlertEncryptedArchive yes)"},
        {"limits not reported",
         all,
         {"AlertEncryptedArchive yes", "DisableCache yes"},
         "does not report archives nested 64 deep (it needs AlertExceedsMax yes and a "
         "MaxRecursion of at most 64)"},
        {"looks deeper than can be checked",
         all,
         {"AlertExceedsMax yes", "AlertEncryptedArchive yes", "DisableCache yes",
          "MaxRecursion 65"},
         "does not report archives nested 64 deep"},
        {"a cache of clean files",
         all,
         {"AlertExceedsMax yes", "AlertEncryptedArchive yes"},
         "does not report a file with the MD5 of a clean one it saw before (it needs "
         "DisableCache yes, and samemd5.hsb in its DatabaseDirectory)"},
        {"no samemd5.hsb",
         {eicar_db, garbled},
         test_support::fit_clamd_settings,
         "does not report a file with the MD5 of a clean one it saw before"},
        // Debian's own settings for clamav-daemon leave both alerts off.
        {"Debian's defaults",
         all,
         {"MaxFileSize 25M", "MaxRecursion 16"},
         "does not report an encrypted ZIP member"},
    };
    write_file(work("A.TXT"), "clean\r\n");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        ClamdDaemon daemon(ClamdSetup{item.signatures, item.settings});
        START_DAEMON(daemon);
        const Ran ran = scan(daemon.socket());
        EXPECT_EQ(ran.code, 2) << ran.output;
        EXPECT_TRUE(says(ran, "SCAN.EXE: clamd at " + daemon.socket() + " " + item.message))
            << ran.output;
        EXPECT_TRUE(says(ran, "no upload is scanned with it")) << ran.output;
    }
    // With MaxRecursion at 64 the probe still reaches past it.
    std::vector<std::string> deepest = test_support::fit_clamd_settings;
    deepest.push_back("MaxRecursion 64");
    ClamdDaemon daemon(ClamdSetup{all, deepest});
    START_DAEMON(daemon);
    const Ran ran = scan(daemon.socket());
    EXPECT_EQ(ran.code, 0) << ran.output;
}

// No daemon to answer is a failed scan, never a clean one.
TEST_F(ScanThroughClamd, ADaemonThatIsNotThereFailsTheScan) {
    ClamdDaemon daemon(ClamdSetup{shipped_signatures()});
    START_DAEMON(daemon);
    write_file(work("A.TXT"), "clean\r\n");
    write_file(root_ / "plain.file", "not a socket");
    const std::string gone = daemon.socket();
    daemon.kill();  // its socket file stays, with nothing listening
    ASSERT_TRUE(fs::exists(gone));
    const std::pair<std::string, std::string> cases[] = {
        {gone, "cannot reach clamd at " + gone + ": no clamd listens on it"},
        {(root_ / "none.sock").string(), "there is no such socket"},
        {(root_ / "plain.file").string(),
         "cannot reach clamd at " + (root_ / "plain.file").string()},
        {"clamd.sock", "DOS_SCAN_CLAMD=clamd.sock: it must be a full path"},
        {"/" + std::string(200, 'x'), "longer than a socket's path can be"},
    };
    for (const auto& [socket, message] : cases) {
        SCOPED_TRACE(socket);
        const Ran ran = scan(socket);
        EXPECT_EQ(ran.code, 2) << ran.output;
        EXPECT_TRUE(says(ran, message)) << ran.output;
    }
}

TEST_F(ScanThroughClamd, ADaemonThatFailsMidScanFailsTheScan) {
    ClamdDaemon daemon(ClamdSetup{shipped_signatures()});
    START_DAEMON(daemon);
    const std::string marker = "no scanner gets past this line";
    write_file(work("A.TXT"), "clean\r\n");
    write_file(work("SUB/FAULT.TXT"), marker + "\r\n");
    struct Case {
        const char* what;
        Fault fault;
        const char* message;
    };
    const Case cases[] = {
        {"dies", Fault::Dies, "clamd: the connection ended without an answer"},
        {"hangs", Fault::Hangs, "clamd: no answer within DOS_CHILD_TIMEOUT"},
        {"garbles", Fault::Garbles, "clamd: an answer it does not give: stream: perhaps"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const std::string socket = (root_ / ("faulty-" + std::string(item.what))).string();
        FaultyDaemon faulty(daemon.socket(), socket, marker, item.fault);
        ASSERT_TRUE(faulty.listening());
        const auto started = std::chrono::steady_clock::now();
        const Ran ran = scan(socket, {"DOS_CHILD_TIMEOUT=2"});
        EXPECT_EQ(ran.code, 2) << ran.output;
        EXPECT_EQ(faulty.faults(), 1);
        EXPECT_TRUE(says(ran, work("SUB/FAULT.TXT").string() + ": " + item.message)) << ran.output;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    }
    // The same tree through the daemon itself is clean.
    EXPECT_EQ(scan(daemon.socket()).code, 0);
}

// Past the daemon's limits a file is found (its AlertExceedsMax), and a stream longer than it
// takes fails the scan: neither is clean.
TEST_F(ScanThroughClamd, AFilePastTheDaemonsLimitsIsNeverClean) {
    write_file(work("BIG.DAT"), std::string(3 << 20, 'b'));
    std::vector<std::string> settings = test_support::fit_clamd_settings;
    settings.insert(settings.end(), {"MaxFileSize 1M", "MaxScanSize 1M", "StreamMaxLength 8M"});
    {
        ClamdDaemon daemon(ClamdSetup{shipped_signatures(), settings});
        START_DAEMON(daemon);
        const Ran ran = scan(daemon.socket());
        EXPECT_EQ(ran.code, 1) << ran.output;
        EXPECT_TRUE(says(ran, "Heuristics.Limits.Exceeded")) << ran.output;
    }
    settings.back() = "StreamMaxLength 2M";
    ClamdDaemon daemon(ClamdSetup{shipped_signatures(), settings});
    START_DAEMON(daemon);
    const Ran ran = scan(daemon.socket());
    EXPECT_EQ(ran.code, 2) << ran.output;
    EXPECT_TRUE(says(ran, work("BIG.DAT").string() + ": clamd: INSTREAM size limit exceeded"))
        << ran.output;
}

// The daemon reads nothing of the tree itself: started by root it runs as nobody, who cannot
// enter the test's folders, and still finds what they hold.
TEST_F(ScanThroughClamd, TheDaemonNeedsNoAccessToTheFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the daemon as another user";
    ClamdDaemon daemon(ClamdSetup{shipped_signatures()});
    START_DAEMON(daemon);
    write_file(work("SUB/TOOL.COM"), eicar());
    const std::string own_scan =
        test_support::clamd_request(daemon.socket(), "zSCAN " + work("SUB/TOOL.COM").string());
    EXPECT_NE(own_scan.find("Permission denied. ERROR"), std::string::npos) << own_scan;
    const Ran ran = scan(daemon.socket());
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_TRUE(says(ran, work("SUB/TOOL.COM").string() + ": Test.EICAR")) << ran.output;
}

}  // namespace
}  // namespace standin_test
