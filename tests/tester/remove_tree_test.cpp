// remove_tree and the work directory: deep trees with protected files, links, the limits, and
// the emptying rule.

#include "tester/remove_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "tester/work_directory.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;

// A failed ASSERT_EQ leaves only this helper, not the test that called it, so the test goes on
// after the failure is reported. The helper must return void, as GoogleTest's fatal assertions
// demand.
void protect(dos::DosFiles& files, const std::string& path, std::uint8_t attributes) {
    ASSERT_EQ(files.set_attributes(path, attributes), dos::Error::None) << path;
}

// Each protected file carries a different mix of attributes at a different depth, and the folder
// OTHER is hidden itself. A search that passes over hidden or system entries, or a delete that
// stops at a read-only file, would leave something behind and fail the test.
TEST(RemoveTree, DeepTreeWithProtectedFiles) {
    TempDrive tree;
    dos::DosFiles& files = tree.files();
    tree.write_file("KEEP.TXT", "k");
    tree.write_file("WORK/A.TXT", "a");
    tree.write_file("WORK/SUB/B.TXT", "b");
    tree.write_file("WORK/SUB/DEEP/DEEPER/C.TXT", "c");
    tree.write_file("WORK/SUB/DEEP/D.TXT", "d");
    tree.write_file("WORK/OTHER/E.TXT", "e");
    tree.make_folder("WORK/EMPTY");
    protect(files, "C:\\WORK\\A.TXT", dos::attr::ReadOnly);
    protect(files, "C:\\WORK\\SUB\\B.TXT", dos::attr::Hidden);
    protect(files, "C:\\WORK\\SUB\\DEEP\\DEEPER\\C.TXT", dos::attr::System | dos::attr::Hidden);
    protect(files, "C:\\WORK\\SUB\\DEEP\\D.TXT", dos::attr::ReadOnly | dos::attr::System);
    protect(files, "C:\\WORK\\OTHER", dos::attr::Hidden);
    ASSERT_EQ(files.change_directory("C:\\WORK\\SUB"), dos::Error::None);
    ASSERT_EQ(files.change_directory("\\"), dos::Error::None);

    EXPECT_EQ(tester::remove_tree(files, "C:\\WORK"), 0);
    EXPECT_FALSE(tree.exists("WORK"));
    EXPECT_TRUE(tree.exists("KEEP.TXT"));
    // Drives count from 0 for A:, so 2 is C:. Together with the next line this shows that the
    // removal ends where it started.
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_EQ(files.current_directory().value, "C:\\");
}

// Files and folders named like the aliases of long names beside them: each removal moves a long
// name to the alias just freed, so the names listed before it go stale. Whether the services
// hold their listings or read the host afresh, the whole tree goes.
TEST(RemoveTree, NamesLikeTheAliasesOfOthers) {
    for (const bool sole_user : {false, true}) {
        SCOPED_TRACE(sole_user ? "held listings" : "fresh listings");
        TempDrive tree;
        dos::DosFiles& files = tree.files();
        for (const std::string folder : {"WORK", "WORK/SUB"}) {
            std::string dos_folder = "C:\\" + folder;
            std::replace(dos_folder.begin(), dos_folder.end(), '/', '\\');
            for (const std::string name : {"long name 1.txt", "long name 2.txt", "long folder"}) {
                // The alias the long name gets while alone in the folder. An entry really named
                // like that is then written beside it, which forces the long name on to another
                // alias.
                const std::string alias = dos::folder_dos_names({name})[0];
                if (name.ends_with(".txt")) {
                    tree.write_file(folder + "/" + name, "long");
                    tree.write_file(folder + "/" + alias, "named like its alias");
                    // Listed now under the alias numbered 2; read-only, so it is cleared first.
                    const std::string second = dos::folder_dos_names({alias, name})[1];
                    // The list given to folder_dos_names holds the alias first, so index 1 is the
                    // long file's present DOS name, and the attribute is meant for that file and
                    // not for its namesake.
                    protect(files, dos_folder + "\\" + second, dos::attr::ReadOnly);
                } else {
                    tree.write_file(folder + "/" + name + "/IN.TXT", "in");
                    tree.write_file(folder + "/" + alias + "/IN.TXT", "in");
                }
            }
        }
        files.set_sole_user(sole_user);
        EXPECT_EQ(tester::remove_tree(files, "C:\\WORK"), 0);
        EXPECT_FALSE(tree.exists("WORK"));
    }
}

// The targets lie in a second drive tree, so a removal that followed either link would show there.
// Only the links may go: WORK vanishes as a whole while the file outside keeps its text.
TEST(RemoveTree, LinkToAFolderOutsideGoesAlone) {
    TempDrive tree;
    TempDrive outside;
    outside.write_file("PRECIOUS/FILE.TXT", "keep me");
    tree.write_file("WORK/A.TXT", "a");
    tree.make_folder("WORK/SUB");
    ASSERT_EQ(::symlink(outside.host("PRECIOUS").c_str(), tree.host("WORK/SUB/link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.host("PRECIOUS/FILE.TXT").c_str(), tree.host("WORK/f").c_str()), 0);

    EXPECT_EQ(tester::remove_tree(tree.files(), "C:\\WORK"), 0);
    EXPECT_FALSE(tree.exists("WORK"));
    EXPECT_EQ(outside.read_file("PRECIOUS/FILE.TXT"), "keep me");
}

TEST(RemoveTree, RestoresTheCurrentDriveAndDirectory) {
    TempDrive tree;
    dos::DosFiles& files = tree.files();
    tree.make_folder("STAY/HERE");
    tree.write_file("WORK/X/Y.TXT", "y");
    // The current directory lies outside the tree, and the removal must come back to it rather
    // than to the root.
    ASSERT_EQ(files.change_directory("C:\\STAY\\HERE"), dos::Error::None);
    EXPECT_EQ(tester::remove_tree(files, "C:\\WORK"), 0);
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_EQ(files.current_directory().value, "C:\\STAY\\HERE");

    // From another drive: that drive becomes current again.
    tree.write_file("WORK/X/Y.TXT", "y");
    ASSERT_EQ(files.set_current_drive(25), dos::Error::None);  // Z:
    EXPECT_EQ(tester::remove_tree(files, "c:\\work"), 0);
    EXPECT_EQ(files.current_drive(), 25);
    EXPECT_FALSE(tree.exists("WORK"));
}

// The result tells the kinds of failure apart: -1 for a path that is empty or too long, 256 plus
// the DOS error for a directory that is not there, and the bare DOS error when a deletion is
// refused.
TEST(RemoveTree, Failures) {
    TempDrive tree;
    dos::DosFiles& files = tree.files();
    EXPECT_EQ(tester::remove_tree(files, ""), -1);
    EXPECT_EQ(tester::remove_tree(files, "C:\\" + std::string(62, 'A')), -1);  // 65 characters
    EXPECT_EQ(tester::remove_tree(files, "C:\\NOWHERE"),
              256 + dos::error_code(dos::Error::PathNotFound));
    tree.write_file("WORK/A.TXT", "a", 'D');
    EXPECT_EQ(tester::remove_tree(files, "D:\\WORK"), dos::error_code(dos::Error::WriteProtected));
    EXPECT_TRUE(tree.exists("WORK/A.TXT", 'D'));
}

TEST(RemoveTree, SixtyFourCharactersAreAllowed) {
    TempDrive tree;
    const std::string name(61, 'A');  // C:\ + 61 = 64 characters, a host name aliased by DOS
    tree.write_file(name + "/F.TXT", "f");
    dos::FindData found;
    // The folder is the one entry the test writes to the root, so the first match delivers its
    // alias.
    ASSERT_EQ(tree.files().find_first("C:\\*.*", dos::attr::Directory, found), dos::Error::None);
    const std::string alias = "C:\\" + found.name;
    // Trailing backslashes fill the path up to exactly 64 characters: an alias path of 11
    // characters gets 53 of them. One more would be refused, like the 65 characters in the
    // Failures test.
    EXPECT_EQ(tester::remove_tree(tree.files(), alias + std::string(64 - alias.size(), '\\')), 0);
    EXPECT_FALSE(tree.exists(name));
}

// The setting's length decides: C:\WK has five characters and its contents stay, C:\WKX has six
// and is emptied. The call returns true in all four cases, so true does not mean that something
// was deleted.
TEST(WorkDirectory, EmptiedWithTopLevelEntriesAndALongSetting) {
    struct Case {
        const char* what;
        std::string setting;
        bool top_file;
        bool emptied;
    };
    // A work directory holding folders alone is emptied too: what an upload unpacked into
    // folders must not be left to the next run.
    const Case cases[] = {
        {"files at the top", "C:\\WORK", true, true},
        {"only sub-directories", "C:\\WORK", false, true},
        {"five characters", "C:\\WK", true, false},
        {"six characters", "C:\\WKX", true, true},
    };
    for (const Case& c : cases) {
        TempDrive tree;
        const std::string folder = c.setting.substr(3);
        tree.write_file(folder + "/SUB/DEEP.TXT", "d");
        if (c.top_file) tree.write_file(folder + "/TOP.TXT", "t");
        EXPECT_TRUE(tester::empty_work_directory(tree.files(), c.setting)) << c.what;
        EXPECT_TRUE(tree.exists(folder)) << c.what;
        // The deep file must be there exactly when the case expects no emptying. The directory
        // itself stays and becomes current in either case.
        EXPECT_EQ(tree.exists(folder + "/SUB/DEEP.TXT"), !c.emptied) << c.what;
        EXPECT_EQ(tree.files().current_directory().value, c.setting) << c.what;
    }
}

TEST(WorkDirectory, HiddenFilesCountAtTheTop) {
    TempDrive tree;
    tree.write_file("WORK/H.TXT", "h");
    protect(tree.files(), "C:\\WORK\\H.TXT", dos::attr::Hidden | dos::attr::System);
    EXPECT_TRUE(tester::empty_work_directory(tree.files(), "C:\\WORK"));
    EXPECT_FALSE(tree.exists("WORK/H.TXT"));
}

// A missing directory, a missing drive and an empty setting each give false, and the last check
// shows that the missing directory is not created on the way.
TEST(WorkDirectory, MissingDirectoryOrDriveIsLeftAlone) {
    TempDrive tree;
    EXPECT_FALSE(tester::empty_work_directory(tree.files(), "C:\\NOWORK"));
    EXPECT_FALSE(tester::empty_work_directory(tree.files(), "Q:\\WORK"));
    EXPECT_FALSE(tester::empty_work_directory(tree.files(), ""));
    EXPECT_FALSE(tree.exists("NOWORK"));
}

}  // namespace
