// The dates and attributes of a folder's entries in one visit: the POSIX form gives what the
// entry-by-entry form gives, links and special files never followed or opened.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/host_fs_posix.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/forwarding_host.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;

// The layer with stat_entries as the interface itself does it, entry by entry.
class EntryByEntry : public test_support::ForwardingHost {
public:
    // No method is overridden here, so stat_entries runs as the base layer has it, with each
    // single-entry call going on to the real host.
    explicit EntryByEntry(dos::HostFileSystem& real) : ForwardingHost(real) {}
};

TEST(HostStatEntries, OneVisitGivesWhatEachEntryGives) {
    TempDrive tree;
    tree.write_file("F/PLAIN.TXT", "plain");
    tree.write_file("F/HIDDEN.TXT", "hidden");
    tree.make_folder("F/SUB");
    ASSERT_EQ(::symlink("/etc/passwd", tree.host("F/LINK").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.host("F/FIFO").c_str(), 0600), 0);
    dos::PosixHostFileSystem posix;
    const std::string root = tree.host("");
    // Storing the attribute doubles as a probe: a file system without extended attributes refuses
    // it, and then only the attribute expectations are dropped while the rest of the test still
    // runs.
    const bool xattrs = posix.set_dos_attrib(root, {"F", "HIDDEN.TXT"}, 0x22) == 0;
    if (xattrs) {
        ASSERT_EQ(posix.set_dos_attrib(root, {"F", "SUB"}, 0x02), 0);
    }

    // The order matters, because the checks after the loop use fixed positions: 3 is the link, 4
    // the FIFO, and 5 to 7 the three names that must fail.
    const std::vector<std::string> names{"PLAIN.TXT", "HIDDEN.TXT", "SUB", "LINK",
                                         "FIFO",      "GONE",       "..",  ""};
    EntryByEntry by_entry(posix);
    std::vector<dos::HostEntryState> fast;
    std::vector<dos::HostEntryState> slow;
    // The return value speaks for the folder alone. It is 0 although three names fail, since each
    // of those failures sits in its own element's error.
    ASSERT_EQ(posix.stat_entries(root, {"F"}, names, fast), 0);
    ASSERT_EQ(by_entry.stat_entries(root, {"F"}, names, slow), 0);
    // One result per name, failed ones included, is what makes indexing by the position in names
    // valid.
    ASSERT_EQ(fast.size(), names.size());
    ASSERT_EQ(slow.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fast[i].error, slow[i].error);
        // After an error the other fields carry no promised value, so they are not compared.
        if (fast[i].error != 0) continue;
        EXPECT_EQ(fast[i].stat.kind, slow[i].stat.kind);
        EXPECT_EQ(fast[i].stat.modified_s, slow[i].stat.modified_s);
        EXPECT_EQ(fast[i].stat.size_bytes, slow[i].stat.size_bytes);
        EXPECT_EQ(fast[i].dos_attrib, slow[i].dos_attrib);
    }
    // Agreement alone would also hold if both forms were wrong in the same way, so fixed answers
    // follow. The host itself would resolve ".." to the parent folder, but here it counts as
    // missing.
    EXPECT_EQ(fast[5].error, ENOENT);
    EXPECT_EQ(fast[6].error, ENOENT);
    EXPECT_EQ(fast[7].error, ENOENT);
    // The target exists and is a plain file, so a Link kind shows that the link itself was looked
    // at.
    EXPECT_EQ(fast[3].stat.kind, dos::HostKind::Link);
    EXPECT_EQ(fast[3].dos_attrib, dos::no_dos_attrib);
    // Opening a FIFO for reading can block until a writer comes, so merely getting here matters
    // too.
    EXPECT_EQ(fast[4].stat.kind, dos::HostKind::Special);
    EXPECT_EQ(fast[0].dos_attrib, dos::no_dos_attrib);
    if (xattrs) {
        // 0x22 is archive (0x20) plus hidden (0x02), and the value comes back unchanged.
        EXPECT_EQ(fast[1].dos_attrib, 0x22);
        EXPECT_EQ(fast[2].dos_attrib, 0x02);
    }
}

TEST(HostStatEntries, FolderThatCannotBeReached) {
    TempDrive tree;
    tree.write_file("FILE", "x");
    // LOOP leads to the tree's own root, a folder that can be read, so a call that followed the
    // link would succeed and fail the test.
    ASSERT_EQ(::symlink(tree.host("").c_str(), tree.host("LOOP").c_str()), 0);
    dos::PosixHostFileSystem posix;
    EntryByEntry by_entry(posix);
    const std::string root = tree.host("");
    for (const dos::HostPath& folder :
         {dos::HostPath{"MISSING"}, dos::HostPath{"LOOP"}, dos::HostPath{"FILE"}}) {
        std::vector<dos::HostEntryState> out;
        // A folder that is missing, a link or a plain file fails the whole call, unlike a missing
        // name inside a good folder.
        EXPECT_NE(posix.stat_entries(root, folder, {"X"}, out), 0) << folder.back();
        EXPECT_NE(by_entry.stat_entries(root, folder, {"X"}, out), 0) << folder.back();
    }
}

TEST(HostStatEntries, FindReportsHiddenEntriesOnlyWhenAsked) {
    TempDrive tree;
    tree.write_file("F/SHOWN.TXT", "s");
    tree.write_file("F/SECRET.TXT", "h");
    dos::DosFiles& files = tree.files();
    if (files.set_attributes("C:\\F\\SECRET.TXT", dos::attr::Hidden) != dos::Error::None) {
        GTEST_SKIP() << "no extended attributes here";
    }
    std::vector<std::string> plain;
    std::vector<std::string> all;
    dos::FindData found;
    // A search attribute of 0 asks for ordinary entries, and the loop ends at the first result
    // other than None.
    for (dos::Error r = files.find_first("C:\\F\\*.*", 0, found); r == dos::Error::None;
         r = files.find_next(found)) {
        plain.push_back(found.name);
    }
    for (dos::Error r = files.find_first("C:\\F\\*.*", dos::attr::Hidden, found);
         r == dos::Error::None; r = files.find_next(found)) {
        all.push_back(found.name);
        if (found.name == "SECRET.TXT") {
            EXPECT_TRUE(found.attributes & dos::attr::Hidden);
        }
    }
    EXPECT_EQ(plain, std::vector<std::string>{"SHOWN.TXT"});
    // Asking for hidden entries adds them to the ordinary ones instead of selecting them alone.
    // The comparison also fixes the order, SECRET before SHOWN, although SHOWN was written first.
    EXPECT_EQ(all, (std::vector<std::string>{"SECRET.TXT", "SHOWN.TXT"}));
}

}  // namespace
