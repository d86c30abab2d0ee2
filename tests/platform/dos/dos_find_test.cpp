// Find-first / find-next over a temporary drive tree.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;
namespace attr = dos::attr;
using dos::Error;

// Runs one search to its end and returns the names in the order they were delivered. An empty
// result can mean any failure of find_first, so callers that care about the reason pass
// first_error, which is written on each call, with Error::None on success.
std::vector<std::string> find_all(dos::DosFiles& files, std::string_view pattern,
                                  std::uint8_t attributes, Error* first_error = nullptr) {
    std::vector<std::string> names;
    dos::FindData found;
    const dos::Error problem = files.find_first(pattern, attributes, found);
    if (first_error != nullptr) *first_error = problem;
    if (problem != Error::None) return names;
    // find_first has already filled found with the first match, so the name is stored before
    // find_next overwrites it.
    do {
        names.push_back(found.name);
    } while (files.find_next(found) == Error::None);
    // A finished search must stay finished: one more call after the loop has ended still reports
    // NoMoreFiles.
    EXPECT_EQ(files.find_next(found), Error::NoMoreFiles);
    return names;
}

// GoogleTest builds a new fixture for each test, so attributes set here and a current directory
// changed in one test do not reach the next.
class DosFind : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write_file("WORK/PLAIN.TXT", "12345");
        // Lower case on the host, yet addressed as RO.TXT below and expected in listings under
        // that name.
        tree.write_file("WORK/ro.txt", "r");
        tree.write_file("WORK/HIDDEN.TXT", "h");
        tree.write_file("WORK/SYSTEM.SYS", "s");
        tree.write_file("WORK/ARCHIVE", "");
        tree.make_folder("WORK/SUB");
        tree.make_folder("WORK/HIDDIR");
        auto& files = tree.files();
        // set_attributes replaces the whole set rather than adding to it, so this file loses its
        // archive bit. SYSTEM.SYS keeps its own only because Archive is passed along with System.
        ASSERT_EQ(files.set_attributes("C:\\WORK\\RO.TXT", attr::ReadOnly), Error::None);
        ASSERT_EQ(files.set_attributes("C:\\WORK\\HIDDEN.TXT", attr::Hidden), Error::None);
        ASSERT_EQ(files.set_attributes("C:\\WORK\\SYSTEM.SYS", attr::System | attr::Archive),
                  Error::None);
        // Only Hidden is passed, but the entry remains a directory: the searches below list it
        // only when both Hidden and Directory are asked for.
        ASSERT_EQ(files.set_attributes("C:\\WORK\\HIDDIR", attr::Hidden), Error::None);
    }
    TempDrive tree;
};

// Requested attributes widen a search and do not narrow it: plain files are listed in each row,
// while hidden, system and directory entries need their bit. ReadOnly and Archive filter nothing.
// An entry with two such bits needs both, so HIDDIR is missing from the Hidden row and the
// Directory row and appears first in the row that combines them.
TEST_F(DosFind, AttributeFilterAsDos) {
    using Names = std::vector<std::string>;
    struct Case {
        std::uint8_t attributes;
        Names names;
    };
    // Vectors are compared element by element, so the rows also fix the order: the dot entries
    // first, then names sorted.
    const Case cases[] = {
        {attr::Normal, {"ARCHIVE", "PLAIN.TXT", "RO.TXT"}},
        {attr::ReadOnly | attr::Archive, {"ARCHIVE", "PLAIN.TXT", "RO.TXT"}},
        {attr::Hidden, {"ARCHIVE", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT"}},
        {attr::System, {"ARCHIVE", "PLAIN.TXT", "RO.TXT", "SYSTEM.SYS"}},
        {attr::Directory, {".", "..", "ARCHIVE", "PLAIN.TXT", "RO.TXT", "SUB"}},
        {attr::Directory | attr::Hidden,
         {".", "..", "ARCHIVE", "HIDDEN.TXT", "HIDDIR", "PLAIN.TXT", "RO.TXT", "SUB"}},
        {attr::Hidden | attr::System | attr::Directory,
         {".", "..", "ARCHIVE", "HIDDEN.TXT", "HIDDIR", "PLAIN.TXT", "RO.TXT", "SUB",
          "SYSTEM.SYS"}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(find_all(tree.files(), "C:\\WORK\\*.*", item.attributes), item.names)
            << "attributes " << int(item.attributes);
    }
    // No drive has a volume label.
    Error problem = Error::None;
    // find_all returns an empty list for any error, so the code is checked separately to tell
    // "nothing found" from a bad path or drive.
    EXPECT_TRUE(find_all(tree.files(), "C:\\*.*", attr::Volume, &problem).empty());
    EXPECT_EQ(problem, Error::NoMoreFiles);
}

TEST_F(DosFind, EntriesCarryAttributesSizeAndStamp) {
    dos::FindData found;
    // A pattern without wildcards is a search too: it yields its one match and the next find_next
    // ends it.
    ASSERT_EQ(tree.files().find_first("C:\\WORK\\PLAIN.TXT", 0, found), Error::None);
    EXPECT_EQ(found.name, "PLAIN.TXT");
    EXPECT_EQ(found.size, 5u);
    // No attributes were set on this file, so a newly written one is expected to carry the archive
    // bit by itself.
    EXPECT_EQ(found.attributes, attr::Archive);
    // The date depends on when the test runs, so only its presence can be checked.
    EXPECT_NE(found.stamp.date, 0);
    EXPECT_EQ(tree.files().find_next(found), Error::NoMoreFiles);
    ASSERT_EQ(tree.files().find_first("C:\\WORK\\RO.TXT", 0, found), Error::None);
    // Set to read-only alone: the archive bit was cleared with it.
    EXPECT_EQ(found.attributes, attr::ReadOnly);
    ASSERT_EQ(tree.files().find_first("C:\\WORK\\SUB", attr::Directory, found), Error::None);
    EXPECT_EQ(found.attributes, attr::Directory);
    EXPECT_EQ(found.size, 0u);
    // A directory is not found without asking for directories.
    EXPECT_EQ(tree.files().find_first("C:\\WORK\\SUB", 0, found), Error::NoMoreFiles);
}

TEST_F(DosFind, PatternsAndDotsBelowTheRootOnly) {
    auto& files = tree.files();
    EXPECT_EQ(find_all(files, "C:\\WORK\\*.TXT", 0),
              (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"}));
    // Without a dot the star matches only names that have no extension, so PLAIN.TXT is left out
    // here although "*.*" lists both kinds.
    EXPECT_EQ(find_all(files, "C:\\WORK\\*", attr::Directory),
              (std::vector<std::string>{".", "..", "ARCHIVE", "SUB"}));
    // Case is ignored in the drive, folder and pattern, and the question mark stands for the
    // single letter L.
    EXPECT_EQ(find_all(files, "c:\\work\\p?ain.*", 0), (std::vector<std::string>{"PLAIN.TXT"}));
    // The root lists no "." or "..".
    EXPECT_EQ(find_all(files, "C:\\*.*", attr::Directory), (std::vector<std::string>{"WORK"}));
    // Three failures must stay distinct: an existing folder without a match, a folder that does
    // not exist, and a drive that is not mapped.
    Error problem = Error::None;
    find_all(files, "C:\\WORK\\*.ZIP", 0, &problem);
    EXPECT_EQ(problem, Error::NoMoreFiles);
    find_all(files, "C:\\NONE\\*.*", 0, &problem);
    EXPECT_EQ(problem, Error::PathNotFound);
    find_all(files, "Q:\\*.*", 0, &problem);
    EXPECT_EQ(problem, Error::InvalidDrive);
    // Relative to the current directory.
    ASSERT_EQ(files.change_directory("C:\\WORK\\SUB"), Error::None);
    EXPECT_EQ(find_all(files, "..\\*.TXT", 0), (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"}));
    // SUB holds no files, so only its two dot entries remain.
    EXPECT_EQ(find_all(files, "*.*", attr::Directory), (std::vector<std::string>{".", ".."}));
    // A search goes on with find-next regardless of other searches.
    dos::FindData first;
    dos::FindData second;
    // The second search starts between the first one's find_first and find_next. If the position
    // were held in files and not in each FindData, the last call would carry on the *.SYS search
    // and RO.TXT would not come up.
    ASSERT_EQ(files.find_first("C:\\WORK\\*.TXT", 0, first), Error::None);
    ASSERT_EQ(files.find_first("C:\\WORK\\*.SYS", attr::System, second), Error::None);
    ASSERT_EQ(files.find_next(first), Error::None);
    EXPECT_EQ(first.name, "RO.TXT");
    EXPECT_EQ(second.name, "SYSTEM.SYS");
    dos::FindData never_started;
    // A FindData that no find_first has filled counts as an exhausted search.
    EXPECT_EQ(files.find_next(never_started), Error::NoMoreFiles);
}

TEST(DosFindNames, NamesUpperCasedAndAliasesResolveBack) {
    TempDrive tree;
    // Each name strains the mapping differently: blanks, two names that differ only in case,
    // device names with and without an extension, several dots, and bytes outside ASCII. The
    // README pair needs a host file system that tells case apart.
    const std::vector<std::string> host_names = {"my file.zip",
                                                 "readme.txt",
                                                 "README.TXT",
                                                 "con",
                                                 "Nul.Txt",
                                                 "ok.txt",
                                                 "long name with blanks.tar.gz",
                                                 "caf\xC3\xA9"};
    // Every file contains its own host name, so reading it back shows which host file a listed
    // name leads to.
    for (const auto& name : host_names) tree.write_file("DIR/" + name, name);
    auto& files = tree.files();
    const std::vector<std::string> listed = find_all(files, "C:\\DIR\\*.*", 0);
    ASSERT_EQ(listed.size(), host_names.size());
    std::set<std::string> seen(listed.begin(), listed.end());
    EXPECT_EQ(seen.size(), listed.size()) << "two entries under one name";
    EXPECT_TRUE(seen.count("OK.TXT"));
    EXPECT_TRUE(seen.count("README.TXT"));
    // Every listed name, alias or not, is upper case and opens the file it stands for.
    std::set<std::string> contents;
    for (const auto& name : listed) {
        EXPECT_EQ(name, [&] {
            std::string upper = name;
            // toupper is undefined for negative values other than EOF, and a plain char above 127
            // may be negative, hence the cast.
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        }());
        const auto handle = files.open("C:\\DIR\\" + name, dos::Access::Read);
        ASSERT_TRUE(handle.ok()) << name;
        // The longest content is 28 bytes, so one read of up to 64 takes a whole file. The string
        // is built from the returned count, not from a terminator.
        char text[64] = {};
        const auto got = files.read(handle.value, text, sizeof text);
        files.close(handle.value);
        contents.insert(std::string(text, std::size_t(got.value)));
    }
    // With as many listed names as host files, equal sets mean that each name opens a different
    // file and none is left out.
    EXPECT_EQ(contents, std::set<std::string>(host_names.begin(), host_names.end()));
    // The name with a blank gets an alias with a tilde but keeps its extension, so a pattern such
    // as *.ZIP can still match it. For a name with several dots, the last part is the one kept.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const std::string& name) {
        return name.size() > 4 && name.substr(name.size() - 4) == ".ZIP" &&
               name.find('~') != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const std::string& name) {
        return name.size() > 3 && name.substr(name.size() - 3) == ".GZ";
    }));
    // Device names never appear as themselves.
    EXPECT_FALSE(seen.count("CON"));
    EXPECT_FALSE(seen.count("NUL.TXT"));
}

// Aliases must follow from the folder's contents alone. If they depended on state within one
// instance, a name listed by one process could open a different file, or none, in another.
TEST(DosFindNames, AliasesAreTheSameInAnotherProcess) {
    TempDrive tree;
    for (const char* name :
         {"my file.zip", "Other File.ZIP", "aux", "x.y.z", "Mixed.txt", "MIXED.TXT"}) {
        tree.write_file(std::string("D1/") + name, name);
    }
    const std::vector<std::string> here = find_all(tree.files(), "C:\\D1\\*.*", 0);
    ASSERT_EQ(here.size(), 6u);
    // Another instance over the same tree lists exactly the same names.
    EXPECT_EQ(find_all(*tree.another_view(), "C:\\D1\\*.*", 0), here);
    // And so does a separate process: the names travel back through a pipe.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // The child builds its own drive map, host and DosFiles, so its names do not come from the
        // instance the parent has already used.
        std::string problem;
        auto map = dos::DriveMap::parse(tree.drives_setting(), "", "", problem);
        dos::PosixHostFileSystem host;
        dos::DosFiles files(*map, host);
        std::string text;
        for (const auto& name : find_all(files, "C:\\D1\\*.*", 0)) text += name + "\n";
        // The child leaves through _exit, which skips destructors and exit handlers, so its copy
        // of tree is not torn down while the parent still uses the folder.
        const bool sent = ::write(channel[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string text;
    char block[256];
    // read returns 0 only once every write end is closed, so the parent had to close its own copy
    // first or this loop would wait forever. Draining the pipe before waitpid also keeps the child
    // from blocking on a full one.
    for (ssize_t got; (got = ::read(channel[0], block, sizeof block)) > 0;) {
        text.append(block, std::size_t(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string expected;
    for (const auto& name : here) expected += name + "\n";
    EXPECT_EQ(text, expected);
}

TEST(DosFindNames, SeesWhatAnotherProcessWrote) {
    TempDrive tree;
    tree.make_folder("W");
    auto& files = tree.files();
    // Listing the folder while it is empty means that a result wrongly kept from this call would
    // show up in the checks below.
    EXPECT_TRUE(find_all(files, "C:\\W\\*.*", 0).empty());
    tree.write_file("W/new file.txt", "n");
    tree.write_file("W/A.TXT", "a");
    // Only the count is checked, since the name with a blank is listed under an alias.
    EXPECT_EQ(find_all(files, "C:\\W\\*.*", 0).size(), 2u);
    EXPECT_TRUE(files.open("C:\\W\\a.txt", dos::Access::Read).ok());
    ::unlink(tree.host("W/A.TXT").c_str());
    // The file was removed directly on the host, so an open that relied on the earlier listing
    // would go wrong here.
    EXPECT_EQ(files.open("C:\\W\\A.TXT", dos::Access::Read).error, Error::FileNotFound);
}

TEST(DosFindNames, ListingOfASettledFolderStillSeesLaterChanges) {
    TempDrive tree;
    tree.write_file("W/one.txt", "1");
    // Past the moment from which the folder's listing may be kept.
    ::usleep(300000);
    auto& files = tree.files();
    // The folder has been unchanged for 0.3 seconds, so this listing may be kept, and each later
    // step must notice that it is out of date.
    EXPECT_EQ(find_all(files, "C:\\W\\*.*", 0), (std::vector<std::string>{"ONE.TXT"}));
    EXPECT_TRUE(files.open("C:\\W\\ONE.TXT", dos::Access::Read).ok());
    // Another process changes the folder: added, renamed and removed entries all show.
    tree.write_file("W/two.txt", "2");
    EXPECT_EQ(find_all(files, "C:\\W\\*.*", 0), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
    ASSERT_EQ(::rename(tree.host("W/one.txt").c_str(), tree.host("W/three.txt").c_str()), 0);
    // No listing runs between the rename and these opens, so open itself has to notice the change.
    EXPECT_EQ(files.open("C:\\W\\ONE.TXT", dos::Access::Read).error, Error::FileNotFound);
    EXPECT_TRUE(files.open("C:\\W\\THREE.TXT", dos::Access::Read).ok());
    ::usleep(300000);
    // The second pause lets the folder settle again, so the removal below is also tested against a
    // listing that may have been kept.
    EXPECT_EQ(find_all(files, "C:\\W\\*.*", 0), (std::vector<std::string>{"THREE.TXT", "TWO.TXT"}));
    ASSERT_EQ(::unlink(tree.host("W/two.txt").c_str()), 0);
    EXPECT_EQ(find_all(files, "C:\\W\\*.*", 0), (std::vector<std::string>{"THREE.TXT"}));
}

}  // namespace
