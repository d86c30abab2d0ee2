// The POSIX host file layer: nothing it does leaves the root or follows a link, not even while
// the tree changes under it.

#include "platform/host/host_fs_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;

// Each path is tried with stat, whose error number must match exactly, and with open, where only
// success or failure is compared because the two calls may report a refusal with different
// numbers.
TEST(HostFs, UnusableComponentsNameNothing) {
    TempDrive tree;
    tree.write_file("A/B.TXT", "b");
    // The link points at a real folder of the same tree that holds B.TXT, so a layer that followed
    // it would succeed. The ENOTDIR expected below can only come from refusing the link.
    ASSERT_EQ(::symlink(tree.host("A").c_str(), tree.host("LINK").c_str()), 0);
    dos::PosixHostFileSystem host;
    const std::string root = tree.host("");
    struct Case {
        dos::HostPath path;
        int error;
    };
    // Each string is one path component. "A/B.TXT" as a single component must therefore fail
    // although that file exists. The entry with a NUL is built with its length of 3; without it
    // the string would end at the NUL and become "A", which does exist.
    const Case cases[] = {
        {{"A", "B.TXT"}, 0},
        {{"..", "d"}, ENOENT},
        {{"A", ".."}, ENOENT},
        {{"."}, ENOENT},
        {{""}, ENOENT},
        {{"A/B.TXT"}, ENOENT},
        {{std::string("A\0B", 3)}, ENOENT},
        {{"LINK", "B.TXT"}, ENOTDIR},  // a link is never walked through
        {{"A", "B.TXT", "C"}, ENOTDIR},
        {{"MISSING", "X"}, ENOENT},
    };
    for (const Case& item : cases) {
        dos::HostStat info;
        EXPECT_EQ(host.stat(root, item.path, info), item.error) << item.path.back();
        std::unique_ptr<dos::HostFile> file;
        const int opened = host.open(root, item.path, false, file);
        EXPECT_EQ(opened == 0, item.error == 0) << item.path.back();
    }
    // The link itself is seen as a link, and cannot be opened.
    dos::HostStat info;
    // Asking about the link as the last component succeeds and describes the link, not the folder
    // it points to; only walking through it or opening it is refused.
    ASSERT_EQ(host.stat(root, {"LINK"}, info), 0);
    EXPECT_EQ(info.kind, dos::HostKind::Link);
    std::unique_ptr<dos::HostFile> file;
    EXPECT_EQ(host.open(root, {"LINK"}, false, file), EACCES);
    std::vector<dos::HostEntry> entries;
    // An empty path means the root itself. The two entries expected are A and LINK.
    ASSERT_EQ(host.list(root, {}, entries), 0);
    EXPECT_EQ(entries.size(), 2u);  // "." and ".." are not entries
}

TEST(HostFs, CreateRenameAndAttributes) {
    TempDrive tree;
    dos::PosixHostFileSystem host;
    const std::string root = tree.host("");
    std::unique_ptr<dos::HostFile> file;
    ASSERT_EQ(host.create(root, {"NEW.TXT"}, true, true, file), 0);
    int done = 0;
    // The first argument is the offset. Writing at 3 in an empty file leaves a gap that reads back
    // as three zero bytes, so the file is six bytes long: three zeros, then "abc".
    ASSERT_EQ(file->write_at(3, "abc", 3, done), 0);
    EXPECT_EQ(done, 3);
    file.reset();
    EXPECT_EQ(tree.read_file("NEW.TXT"), std::string("\0\0\0abc", 6));
    EXPECT_EQ(host.create(root, {"NEW.TXT"}, true, true, file), EEXIST);
    tree.write_file("OTHER.TXT", "o");
    // A rename onto a taken name must fail and leave both files as they were: the target still
    // reads "o", and the source is still there for the next rename to move.
    EXPECT_EQ(host.rename(root, {"NEW.TXT"}, {"OTHER.TXT"}), EEXIST);
    EXPECT_EQ(tree.read_file("OTHER.TXT"), "o");
    EXPECT_EQ(host.rename(root, {"NEW.TXT"}, {"MOVED.TXT"}), 0);
    EXPECT_EQ(host.set_dos_attrib(root, {"MOVED.TXT"}, 0x22), 0);
    int bits = 0;
    ASSERT_EQ(host.get_dos_attrib(root, {"MOVED.TXT"}, bits), 0);
    EXPECT_EQ(bits, 0x22);
    // Storing no_dos_attrib takes the stored attributes away. Reading them afterwards still
    // returns 0, and their absence is told through the value in bits, not through an error.
    EXPECT_EQ(host.set_dos_attrib(root, {"MOVED.TXT"}, dos::no_dos_attrib), 0);
    ASSERT_EQ(host.get_dos_attrib(root, {"MOVED.TXT"}, bits), 0);
    EXPECT_EQ(bits, dos::no_dos_attrib);
    // The empty path is the root, which neither form of removal may take away; each refuses with
    // its own error.
    EXPECT_EQ(host.remove(root, {}), EISDIR);
    EXPECT_EQ(host.remove_directory(root, {}), EBUSY);
}

// Where rename cannot refuse to replace, a hard link claims the name: of threads claiming one
// name at once exactly one gets it, and every other file stays whole under its own name.
TEST(HostFs, RenameByLinkNeverReplaces) {
    TempDrive tree;
    constexpr int claimants = 8;
    for (int i = 0; i < claimants; ++i) {
        tree.write_file("SRC" + std::to_string(i), "file " + std::to_string(i));
    }
    // The names given to rename_by_link are relative to an open folder descriptor. One descriptor
    // serves all the threads and stays open until the end of the test.
    const int folder = ::open(tree.host("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The threads spin on this flag so that they start claiming together. Without it the first
    // could finish before the last is even created, and there would be no race to test.
    std::atomic<bool> go{false};
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed; the joins make the results visible here. The initial -1 is neither success nor
    // EEXIST, so a slot left unwritten fails the checks.
    std::vector<int> results(claimants, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < claimants; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        // Everything else is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            const std::string name = "SRC" + std::to_string(i);
            results[std::size_t(i)] = dos::rename_by_link(folder, name.c_str(), folder, "TARGET");
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    // If thread 3 wins, SRC3 is gone and TARGET reads "file 3", while the other seven get EEXIST
    // and keep their own text. A second success would find winner already set.
    int winner = -1;
    for (int i = 0; i < claimants; ++i) {
        const std::string name = "SRC" + std::to_string(i);
        if (results[std::size_t(i)] == 0) {
            EXPECT_EQ(winner, -1) << "two claimed the name";
            winner = i;
            EXPECT_FALSE(tree.exists(name));
        } else {
            EXPECT_EQ(results[std::size_t(i)], EEXIST);
            EXPECT_EQ(tree.read_file(name), "file " + std::to_string(i));
        }
    }
    ASSERT_NE(winner, -1);
    EXPECT_EQ(tree.read_file("TARGET"), "file " + std::to_string(winner));

    // A folder has no hard link: it is renamed unless the name is taken.
    tree.make_folder("DIR/SUB");
    // TARGET is the file left by the race, so the name is taken. The refusal must leave DIR in
    // place, since the next call renames it with its contents.
    EXPECT_EQ(dos::rename_by_link(folder, "DIR", folder, "TARGET"), EEXIST);
    EXPECT_EQ(dos::rename_by_link(folder, "DIR", folder, "MOVED"), 0);
    EXPECT_TRUE(tree.exists("MOVED/SUB"));
    EXPECT_EQ(dos::rename_by_link(folder, "NONE", folder, "OTHER"), ENOENT);
    ::close(folder);
}

// Writing gives "0x" and at least two digits, so 6 becomes "0x06". Reading takes either case of
// the prefix and of the digits, stops at a NUL, and wants at least one hex digit after the prefix.
// Of "0x12345" only the low eight bits, 0x45, are kept.
TEST(HostFs, SambaAttributeText) {
    EXPECT_EQ(dos::format_dos_attrib(0x20), "0x20");
    EXPECT_EQ(dos::format_dos_attrib(0x06), "0x06");
    struct Case {
        std::string text;
        int bits;
    };
    const Case cases[] = {
        {"0x20", 0x20},
        {"0x2", 0x02},
        {"0X22", 0x22},
        {"0xa", 0x0A},
        {std::string("0x21\0\x01\x02", 7), 0x21},
        {"0x", dos::no_dos_attrib},
        {"20", dos::no_dos_attrib},
        {"", dos::no_dos_attrib},
        {"0xzz", dos::no_dos_attrib},
        {"0x12345", 0x45},
    };
    for (const Case& item : cases) {
        // The length is passed along with the pointer because one case carries bytes after a NUL,
        // which a plain C string would lose.
        EXPECT_EQ(dos::parse_dos_attrib(item.text.data(), int(item.text.size())), item.bits)
            << item.text;
    }
}

// A folder swapped for a link to another drive again and again while files are opened
// through it: every open finds the real folder's file or nothing, never the other drive's.
// Once at the root, once two folders deep, where the layer keeps folder descriptors.
class HostFsSwap : public ::testing::TestWithParam<std::string> {};

// A second thread keeps swapping the folder while this one opens the file 3000 times through the
// host layer and 3000 times through DOS names. No fatal assertion may stand between starting the
// thread and joining it: an early return would destroy a running std::thread, which ends the
// program.
TEST_P(HostFsSwap, SwappingAFolderForALinkNeverLeadsOutside) {
    TempDrive tree;
    const std::string folder = GetParam();  // "SWAP" or "DEEP/SWAP"
    const std::string dos_folder = folder == "SWAP" ? "C:\\SWAP" : "C:\\DEEP\\SWAP";
    dos::HostPath host_file = {"SWAP", "A.TXT"};
    // For "DEEP/SWAP" the components become "DEEP", "SWAP", "A.TXT", the same file that dos_folder
    // leads to.
    if (folder != "SWAP") host_file.insert(host_file.begin(), "DEEP");
    tree.write_file(folder + "/A.TXT", "inside");
    // Drive D: has a file of the same name at its root, where the link points. An open that
    // followed the link would thus succeed and give itself away by reading "outside".
    tree.write_file("A.TXT", "outside", 'D');
    const std::string swap = tree.host(folder);
    const std::string parked = tree.host("PARKED");
    const std::string outside = tree.host("", 'D');
    std::atomic<bool> stop{false};
    // One round moves the folder away, puts the link in its place, removes the link and moves the
    // folder back. The flag is looked at only between rounds, so a started round is always carried
    // through.
    std::thread swapper([&] {
        while (!stop) {
            ::rename(swap.c_str(), parked.c_str());
            ::symlink(outside.c_str(), swap.c_str());
            ::unlink(swap.c_str());
            ::rename(parked.c_str(), swap.c_str());
        }
    });
    // The host layer alone, then through the DOS names.
    dos::PosixHostFileSystem host;
    int read_inside = 0;
    bool escaped = false;
    for (int i = 0; i < 3000; ++i) {
        std::unique_ptr<dos::HostFile> file;
        // A failed open is expected whenever the name is missing or is a link at that moment; only
        // what a successful open reads is judged.
        if (host.open(tree.host(""), host_file, false, file) != 0) continue;
        char text[16] = {};
        int done = 0;
        file->read_at(0, text, sizeof text, done);
        // Anything but the full text "inside" counts as an escape, so an empty or short read fails
        // the test too.
        if (std::string(text, std::size_t(done)) != "inside") escaped = true;
        ++read_inside;
    }
    auto& files = tree.files();
    for (int i = 0; i < 3000; ++i) {
        const auto handle = files.open(dos_folder + "\\A.TXT", dos::Access::Read);
        if (!handle.ok()) continue;
        char text[16] = {};
        const auto got = files.read(handle.value, text, sizeof text);
        files.close(handle.value);
        if (std::string(text, std::size_t(got.value)) != "inside") escaped = true;
        ++read_inside;
    }
    stop = true;
    swapper.join();
    EXPECT_FALSE(escaped) << "a file of drive D: was read through C:";
    // Without at least one successful read the check above would pass while proving nothing.
    EXPECT_GT(read_inside, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, HostFsSwap, ::testing::Values("SWAP", "DEEP/SWAP"));

// A folder descriptor kept from an earlier walk serves only while its path still leads to that
// very folder.
TEST(HostFs, AKeptFolderServesOnlyWhileItsPathLeadsToIt) {
    struct Case {
        const char* what;
        // The assertions inside these functions return only from the function itself, so after a
        // failed one the rest of the case still runs.
        std::function<void(TempDrive&)> change;
        int old_file;  // what a stat of the file in the folder first seen gives now
        int new_file;  // and of a file in the folder the path leads to now
    };
    const Case cases[] = {
        {"renamed away, another made in its place",
         [](TempDrive& t) {
             // An open descriptor follows a folder through a rename. FIRST.TXT could still be
             // reached through one kept for A/B, yet the path now leads to a new folder without
             // that file, hence ENOENT.
             ASSERT_EQ(::rename(t.host("A/B").c_str(), t.host("A/OLD").c_str()), 0);
             t.write_file("A/B/NEW.TXT", "n");
         },
         ENOENT, 0},
        {"its parent renamed away, another made in its place",
         [](TempDrive& t) {
             // Here B keeps its place inside its old parent, and only the parent has moved.
             // Comparing B with its parent alone would show no change; the path has to be judged
             // from the root.
             ASSERT_EQ(::rename(t.host("A").c_str(), t.host("OLD").c_str()), 0);
             t.write_file("A/B/NEW.TXT", "n");
         },
         ENOENT, 0},
        {"swapped for a link to another drive",
         [](TempDrive& t) {
             ASSERT_EQ(::rename(t.host("A/B").c_str(), t.host("A/OLD").c_str()), 0);
             // NEW.TXT is put where the link leads, so following it would give 0 instead of the
             // expected ENOTDIR.
             t.write_file("NEW.TXT", "outside", 'D');
             ASSERT_EQ(::symlink(t.host("", 'D').c_str(), t.host("A/B").c_str()), 0);
         },
         ENOTDIR, ENOTDIR},
        {"removed", [](TempDrive& t) { std::filesystem::remove_all(t.host("A/B")); }, ENOENT,
         ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDrive tree;
        tree.write_file("A/B/FIRST.TXT", "f");
        // A fresh layer for each case starts with no folders kept from the case before.
        dos::PosixHostFileSystem host;
        const std::string root = tree.host("");
        dos::HostStat info;
        // This first walk gives the layer the chance to keep a descriptor for A/B. Without it the
        // later calls would have nothing outdated to misuse.
        ASSERT_EQ(host.stat(root, {"A", "B", "FIRST.TXT"}, info), 0);
        c.change(tree);
        EXPECT_EQ(host.stat(root, {"A", "B", "FIRST.TXT"}, info), c.old_file);
        EXPECT_EQ(host.stat(root, {"A", "B", "NEW.TXT"}, info), c.new_file);
        std::unique_ptr<dos::HostFile> made;
        // Creating must succeed exactly when the path leads to a real folder, and the file must
        // land in that folder: not in the one first seen, nor at the root of D:, where the link
        // points.
        const int created = host.create(root, {"A", "B", "MADE.TXT"}, true, true, made);
        EXPECT_EQ(created == 0, c.new_file == 0);
        if (created == 0) {
            EXPECT_TRUE(tree.exists("A/B/MADE.TXT"));
        }
        EXPECT_FALSE(tree.exists("MADE.TXT", 'D'));
    }
}

// The folder iterator holds a descriptor of its own while it counts, so each result includes it.
// That cancels out when two counts are compared.
int open_descriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Every path through the layer, failing ones included, gives back its descriptors.
TEST(HostFs, NoDescriptorIsLeft) {
    TempDrive tree;
    tree.write_file("A/B.TXT", "b");
    tree.write_file("A/DEEP/C.TXT", "c");
    tree.make_folder("EMPTY");
    ASSERT_EQ(::symlink("/etc", tree.host("LINK").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.host("FIFO").c_str(), 0666), 0);
    auto& files = tree.files();
    // Results are mostly ignored, since what matters is the number of descriptors afterwards. A
    // round removes again the file and folder it makes, so that the next one meets the same tree.
    auto exercise = [&] {
        dos::FindData found;
        for (dos::Error more = files.find_first("C:\\*.*", 0x16, found); more == dos::Error::None;
             more = files.find_next(found)) {
        }
        // These two searches are dropped after their first entry. A search that held a descriptor
        // until its end would leave one behind here in every round.
        files.find_first("C:\\A\\*.*", 0x16, found);
        files.find_first("C:\\A\\DEEP\\*.*", 0x16, found);
        // The list covers plain files, a link, a FIFO, a folder, a missing name, a path through a
        // link and a path through a file, so that both successful and failing ways out are taken.
        for (const char* path : {"C:\\A\\B.TXT", "C:\\A\\DEEP\\C.TXT", "C:\\LINK", "C:\\FIFO",
                                 "C:\\A", "C:\\NONE", "C:\\LINK\\PASSWD", "C:\\A\\B.TXT\\X"}) {
            const auto handle = files.open(path, dos::Access::ReadWrite);
            if (handle.ok()) files.close(handle.value);
            files.get_attributes(path);
            files.set_attributes(path, dos::attr::Hidden);
            files.set_attributes(path, dos::attr::Archive);
            files.host_path(path);
            files.change_directory(path);
            // Returns to the root, so that no path leaves its folder as the current one for the
            // steps that follow.
            files.change_directory("C:\\");
        }
        const auto made = files.create("C:\\A\\NEW.TXT", dos::attr::ReadOnly);
        if (made.ok()) files.close(made.value);
        files.set_attributes("C:\\A\\NEW.TXT", 0);
        files.rename("C:\\A\\NEW.TXT", "C:\\EMPTY\\NEW.TXT");
        // B.TXT already exists, so this takes the refusing way through rename; NEW.TXT stays in
        // EMPTY and is removed next.
        files.rename("C:\\EMPTY\\NEW.TXT", "C:\\A\\B.TXT");
        files.remove("C:\\EMPTY\\NEW.TXT");
        files.make_directory("C:\\EMPTY\\SUB");
        files.remove_directory("C:\\EMPTY\\SUB");
        files.remove_directory("C:\\A");
    };
    exercise();  // the first round opens the descriptors that are kept (root, deep folders)
    const int before = open_descriptors();
    // A single descriptor lost per round would raise the count by five.
    for (int round = 0; round < 5; ++round) exercise();
    EXPECT_EQ(open_descriptors(), before);
    // However many folders are walked, only a bounded number of descriptors is kept.
    dos::PosixHostFileSystem host;
    // Each of the 200 folders is different. Keeping a descriptor for every one would add at least
    // 200, far past the 40 allowed below.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "F" + std::to_string(i);
        tree.write_file("MANY/" + name + "/X.TXT", "x");
        dos::HostStat info;
        ASSERT_EQ(host.stat(tree.host(""), {"MANY", name, "X.TXT"}, info), 0);
    }
    EXPECT_LT(open_descriptors(), before + 40);
}

}  // namespace

namespace {

// Removing only what the owner may write, in one walk: the POSIX form and the interface's own
// (stat, then remove) agree on every kind of entry.
TEST(HostFs, RemoveWritableLeavesReadOnlyFilesAndFolders) {
    for (const bool posix_form : {true, false}) {
        SCOPED_TRACE(posix_form ? "posix" : "stat then remove");
        TempDrive tree;
        tree.write_file("DIR/PLAIN.TXT", "p");
        tree.write_file("DIR/LOCKED.TXT", "l");
        tree.write_file("TARGET.TXT", "t");
        // On POSIX, removing a file depends on the permissions of its folder, not on those of the
        // file. A plain unlink would succeed here, so the EACCES expected below must come from the
        // layer's own check of the mode.
        ASSERT_EQ(::chmod(tree.host("DIR/LOCKED.TXT").c_str(), 0444), 0);
        tree.make_folder("DIR/SUB");
        ASSERT_EQ(::symlink(tree.host("TARGET.TXT").c_str(), tree.host("DIR/LINK").c_str()), 0);
        ASSERT_EQ(::mkfifo(tree.host("DIR/FIFO").c_str(), 0666), 0);
        dos::PosixHostFileSystem host;
        const std::string root = tree.host("");
        auto remove = [&](const dos::HostPath& path) {
            // The qualified name bypasses the virtual call and runs the interface's own version on
            // the same object, so both forms are held to the same expectations.
            return posix_form ? host.remove_writable(root, path)
                              : host.dos::HostFileSystem::remove_writable(root, path);
        };
        EXPECT_EQ(remove({"DIR", "LINK", "X"}), ENOTDIR);  // never walked through
        EXPECT_EQ(remove({"DIR", "PLAIN.TXT"}), 0);
        EXPECT_FALSE(tree.exists("DIR/PLAIN.TXT"));
        EXPECT_EQ(remove({"DIR", "LOCKED.TXT"}), EACCES);
        EXPECT_EQ(tree.read_file("DIR/LOCKED.TXT"), "l");
        EXPECT_EQ(remove({"DIR", "SUB"}), EISDIR);
        EXPECT_TRUE(tree.exists("DIR/SUB"));
        // Removing a link takes away the link alone; the file it points to must keep its text.
        EXPECT_EQ(remove({"DIR", "LINK"}), 0);
        EXPECT_EQ(tree.read_file("TARGET.TXT"), "t");
        EXPECT_EQ(remove({"DIR", "FIFO"}), 0);
        EXPECT_EQ(remove({"DIR", "GONE.TXT"}), ENOENT);
    }
}

}  // namespace

namespace {

// DOS remove by every kind of name: the exact host spelling, another case, an alias; what is
// read-only, a folder or on a read-only drive stays.
TEST(HostFs, DosRemoveByExactNameCaseAndAlias) {
    TempDrive tree;
    tree.write_file("EXACT.TXT", "e");
    tree.write_file("lower.txt", "l");
    tree.write_file("my file.zip", "m");
    tree.write_file("LOCKED.TXT", "k");
    // One locked file is spelled in upper case and one in lower case, so the refusal is checked
    // both for the exact name and for a name found by case.
    ASSERT_EQ(::chmod(tree.host("LOCKED.TXT").c_str(), 0444), 0);
    tree.write_file("locked2.txt", "k");
    ASSERT_EQ(::chmod(tree.host("locked2.txt").c_str(), 0444), 0);
    tree.make_folder("FOLDER");
    tree.write_file("FILE.TXT", "d", 'D');
    auto& files = tree.files();
    dos::FindData found;
    // "my file.zip" holds a space and cannot appear under that name in DOS. The test takes the
    // alias from the search result instead of assuming how it is formed.
    ASSERT_EQ(files.find_first("C:\\*.ZIP", 0, found), dos::Error::None);
    const std::string alias = "C:\\" + found.name;
    EXPECT_EQ(files.remove("C:\\EXACT.TXT"), dos::Error::None);
    EXPECT_EQ(files.remove("C:\\LOWER.TXT"), dos::Error::None);
    EXPECT_EQ(files.remove(alias), dos::Error::None);
    EXPECT_FALSE(tree.exists("EXACT.TXT") || tree.exists("lower.txt") ||
                 tree.exists("my file.zip"));
    EXPECT_EQ(files.remove("C:\\LOCKED.TXT"), dos::Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\LOCKED2.TXT"), dos::Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\FOLDER"), dos::Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\NONE.TXT"), dos::Error::FileNotFound);
    // The file on D: is an ordinary one, so the refusal comes from the drive and has an error of
    // its own.
    EXPECT_EQ(files.remove("D:\\FILE.TXT"), dos::Error::WriteProtected);
    EXPECT_TRUE(tree.exists("LOCKED.TXT") && tree.exists("locked2.txt") && tree.exists("FOLDER"));
    EXPECT_TRUE(tree.exists("FILE.TXT", 'D'));
}

}  // namespace

namespace {

// Folders found through a deep path spelled exactly, spelled in another case, or with a link or
// a file on the way: the same folder, or none.
TEST(HostFs, DeepFoldersResolveByExactNameCaseButNeverThroughALink) {
    TempDrive tree;
    std::string exact = "DEEP";
    std::string mixed = "mixed";
    // Forty levels give "DEEP/L0/L1/.../L39", 154 characters, or 157 with the drive in front. The
    // lower-case tree has the same shape.
    for (int level = 0; level < 40; ++level) {
        exact += "/L" + std::to_string(level);
        mixed += "/l" + std::to_string(level);
    }
    tree.write_file(exact + "/FILE.TXT", "f");
    tree.write_file(mixed + "/FILE.TXT", "m");
    ASSERT_EQ(::symlink(tree.host("DEEP").c_str(), tree.host("LINKED").c_str()), 0);
    tree.write_file("PLAIN", "p");
    auto dos_path = [](std::string host) {
        for (char& c : host) c = c == '/' ? '\\' : c;
        return "C:\\" + host;
    };
    auto& files = tree.files();
    ASSERT_EQ(files.change_directory(dos_path(exact)), dos::Error::None);
    EXPECT_EQ(files.current_directory().value, dos_path(exact));
    // The name has no folder, so it is resolved against the current directory just set. The byte
    // read tells the trees apart: "f" for the exact one, "m" for the lower-case one.
    const auto handle = files.open("FILE.TXT", dos::Access::Read);
    ASSERT_TRUE(handle.ok());
    char byte = 0;
    EXPECT_EQ(files.read(handle.value, &byte, 1).value, 1);
    EXPECT_EQ(byte, 'f');
    files.close(handle.value);
    // Upper case finds the lower-case tree by case.
    std::string upper = mixed;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(files.change_directory(dos_path(upper)), dos::Error::None);
    EXPECT_EQ(files.current_directory().value, dos_path(upper));  // DOS names, upper-cased
    const auto other = files.open("FILE.TXT", dos::Access::Read);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(files.read(other.value, &byte, 1).value, 1);
    EXPECT_EQ(byte, 'm');
    files.close(other.value);
    // LINKED points to DEEP, where L0 does exist, so only the refusal to follow links makes this
    // path fail. In the next call the obstacle is a plain file used as a folder.
    EXPECT_EQ(files.change_directory("C:\\LINKED\\L0"), dos::Error::PathNotFound);
    EXPECT_EQ(files.change_directory("C:\\PLAIN\\X"), dos::Error::PathNotFound);
}

}  // namespace
