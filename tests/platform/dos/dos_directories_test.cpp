// Folders, the current drive and directories, DOS_CWD and canonical names.

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Error;
using test_support::TempDrive;

// The steps build on one another: folders made at the start are entered, refused for removal and
// removed later, so their order matters. Drives are numbered from A as 0, which makes C 2 and D 3.
TEST(DosDirectories, MakeChangeAndRemove) {
    TempDrive tree;
    auto& files = tree.files();
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_EQ(files.current_directory().value, "C:\\");
    EXPECT_EQ(files.make_directory("C:\\Work"), Error::None);
    EXPECT_TRUE(tree.exists("Work"));
    // The host folder is spelled Work, yet WORK counts as taken because names are compared without
    // regard to case.
    EXPECT_EQ(files.make_directory("C:\\WORK"), Error::AccessDenied);
    EXPECT_EQ(files.make_directory("C:\\NONE\\SUB"), Error::PathNotFound);
    EXPECT_EQ(files.make_directory("C:\\WORK\\SUB"), Error::None);
    tree.write_file("Work/FILE.TXT", "x");
    EXPECT_EQ(files.make_directory("C:\\WORK\\FILE.TXT"), Error::AccessDenied);

    EXPECT_EQ(files.change_directory("work\\sub"), Error::None);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK\\SUB");
    EXPECT_EQ(files.change_directory(".."), Error::None);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK");
    // A file in the place of a folder is reported as a missing path, like a name that does not
    // exist.
    EXPECT_EQ(files.change_directory("FILE.TXT"), Error::PathNotFound);
    EXPECT_EQ(files.change_directory("MISSING"), Error::PathNotFound);
    EXPECT_EQ(files.change_directory("C:\\.."), Error::PathNotFound);
    // None of the three failed changes moved the current directory.
    EXPECT_EQ(files.current_directory().value, "C:\\WORK");

    // The folder also has content at this point, so the check for the current directory comes
    // before the one for an empty folder.
    EXPECT_EQ(files.remove_directory("C:\\WORK"), Error::RemoveCurrentDirectory);
    EXPECT_EQ(files.remove_directory("."), Error::RemoveCurrentDirectory);
    EXPECT_EQ(files.remove_directory("C:\\WORK\\FILE.TXT"), Error::PathNotFound);
    EXPECT_EQ(files.remove_directory("C:\\WORK\\MISSING"), Error::PathNotFound);
    // Stepping out to the root first is what turns the refusal below into the one for a folder
    // that is not empty.
    EXPECT_EQ(files.change_directory("\\"), Error::None);
    EXPECT_EQ(files.remove_directory("C:\\WORK"), Error::AccessDenied);  // not empty
    EXPECT_EQ(files.remove_directory("C:\\WORK\\SUB"), Error::None);
    EXPECT_FALSE(tree.exists("Work/SUB"));

    // Changing the directory of another drive leaves the current drive alone.
    tree.make_folder("SUB", 'D');
    EXPECT_EQ(files.change_directory("D:\\SUB"), Error::None);
    EXPECT_EQ(files.current_drive(), 2);
    // Each drive keeps a current directory of its own, which takes effect once the drive is
    // selected.
    EXPECT_EQ(files.current_directory(3).value, "D:\\SUB");
    EXPECT_EQ(files.set_current_drive(3), Error::None);
    EXPECT_EQ(files.current_directory().value, "D:\\SUB");
    EXPECT_EQ(files.set_current_drive(16), Error::InvalidDrive);
    EXPECT_EQ(files.set_current_drive(99), Error::InvalidDrive);
    EXPECT_EQ(files.current_directory(16).error, Error::InvalidDrive);
    EXPECT_EQ(files.change_directory("Q:\\"), Error::InvalidDrive);
}

TEST(DosDirectories, CanonicalNames) {
    TempDrive tree;
    tree.make_folder("Work/Sub");
    tree.make_folder("X", 'D');
    auto& files = tree.files();
    ASSERT_EQ(files.change_directory("C:\\WORK"), Error::None);
    ASSERT_EQ(files.change_directory("D:\\X"), Error::None);
    struct Case {
        const char* path;
        const char* canonical;
        Error error;
    };
    // Names are worked out as text, with no look-up on the host: neither C:\X nor C:\A exists
    // here. A path without a drive or leading backslash starts at the current directory, and
    // D:NAME at the one of D, hence D:\X\NAME. Going up twice from C:\WORK would pass the root and
    // is an error.
    const Case cases[] = {
        {"file.zip", "C:\\WORK\\FILE.ZIP", Error::None},
        {"SUB\\..\\A.TXT", "C:\\WORK\\A.TXT", Error::None},
        {"..\\a.txt", "C:\\A.TXT", Error::None},
        {"\\x\\.\\y", "C:\\X\\Y", Error::None},
        {"c:/a//b/", "C:\\A\\B", Error::None},
        {"D:NAME", "D:\\X\\NAME", Error::None},
        {"d:\\", "D:\\", Error::None},
        {"C:", "C:\\WORK", Error::None},
        {"..\\..\\A", "", Error::PathNotFound},
        {"Q:\\A", "", Error::InvalidDrive},
        {"", "", Error::PathNotFound},
    };
    for (const Case& item : cases) {
        const auto got = files.canonical_name(item.path);
        EXPECT_EQ(got.error, item.error) << item.path;
        // On an error the canonical field is a mere filler and is not compared.
        if (item.error == Error::None) {
            EXPECT_EQ(got.value, item.canonical) << item.path;
        }
    }
}

TEST(DosDirectories, CwdSettingRoundTrip) {
    TempDrive tree;
    tree.make_folder("Work/Deep");
    tree.make_folder("my dir/inner");
    tree.make_folder("Sub", 'D');
    auto& files = tree.files();
    // The first entry selects the current drive. The setting read back lists that drive first,
    // then the others by letter, in upper case and with the drives nobody named at their root.
    EXPECT_EQ(files.set_cwd_setting("D:\\SUB;c:\\work\\deep"), Error::None);
    EXPECT_EQ(files.current_drive(), 3);
    const std::string setting = files.cwd_setting();
    EXPECT_EQ(setting, "D:\\SUB;C:\\WORK\\DEEP;Z:\\");
    // A child given that setting stands where the parent stood.
    auto child = tree.another_view();
    EXPECT_EQ(child->start_directories(setting, "/"), Error::None);
    EXPECT_EQ(child->cwd_setting(), setting);

    // A folder that is no DOS name travels under its alias and resolves back.
    ASSERT_EQ(files.set_cwd_setting("C:\\"), Error::None);
    dos::FindData found;
    ASSERT_EQ(files.find_first("C:\\*.*", dos::attr::Directory, found), Error::None);
    std::string alias;
    do {
        // "my dir" contains a blank and is listed under a made-up name, recognised by its tilde.
        // The loop looks at the first match before asking for the next, since find_first has
        // already filled it in.
        if (found.name.find('~') != std::string::npos) alias = found.name;
    } while (files.find_next(found) == Error::None);
    ASSERT_FALSE(alias.empty());
    ASSERT_EQ(files.change_directory("\\" + alias + "\\INNER"), Error::None);
    const std::string with_alias = files.cwd_setting();
    // The entry up to the first semicolon is the one of the current drive.
    EXPECT_EQ(with_alias.substr(0, with_alias.find(';')), "C:\\" + alias + "\\INNER");
    auto other = tree.another_view();
    EXPECT_EQ(other->start_directories(with_alias, "/"), Error::None);
    EXPECT_EQ(other->cwd_setting(), with_alias);
    // Behind the alias stands the true host folder, in its own spelling.
    EXPECT_EQ(other->host_path("X.TXT").value, tree.host("my dir/inner/X.TXT"));
}

TEST(DosDirectories, CwdSettingWithBadEntries) {
    TempDrive tree;
    tree.make_folder("WORK");
    struct Case {
        std::string setting;
        Error error;
        std::string result;
    };
    const Case cases[] = {
        {"Q:\\;C:\\WORK", Error::InvalidDrive, "C:\\WORK;D:\\;Z:\\"},
        {"C:\\MISSING;D:\\", Error::PathNotFound, "C:\\;D:\\;Z:\\"},
        {"D:\\;C:\\WORK\\..\\..", Error::PathNotFound, "D:\\;C:\\;Z:\\"},
        {" C:\\WORK ; ;", Error::None, "C:\\WORK;D:\\;Z:\\"},
        {"WORK", Error::InvalidDrive, "C:\\;D:\\;Z:\\"},
        {std::string("C:\\WO\0RK", 8), Error::PathNotFound, "C:\\;D:\\;Z:\\"},
        {";;;" + std::string(100000, 'X'), Error::InvalidDrive, "C:\\;D:\\;Z:\\"},
        {"\xFF\xFE:\\", Error::InvalidDrive, "C:\\;D:\\;Z:\\"},
    };
    for (const Case& item : cases) {
        // A new view for each row starts with all drives at their root, so results do not add up.
        auto files = tree.another_view();
        EXPECT_EQ(files->set_cwd_setting(item.setting), item.error) << item.setting.substr(0, 20);
        EXPECT_EQ(files->cwd_setting(), item.result) << item.setting.substr(0, 20);
    }
}

TEST(DosDirectories, DefaultFromTheHostWorkingDirectory) {
    TempDrive tree;
    tree.make_folder("Work/Deep");
    tree.make_folder("Sub", 'D');
    struct Case {
        std::string host_cwd;
        std::string setting;
    };
    // A host directory inside a drive's tree becomes that drive's current directory and makes the
    // drive current. Anywhere else, even in the folder that holds the drive trees, the default is
    // the root of C.
    const Case cases[] = {
        {tree.host("Work/Deep"), "C:\\WORK\\DEEP;D:\\;Z:\\"},
        {tree.host("Work/Deep/"), "C:\\WORK\\DEEP;D:\\;Z:\\"},
        {tree.host(""), "C:\\;D:\\;Z:\\"},
        {tree.host("Sub", 'D'), "D:\\SUB;C:\\;Z:\\"},
        {tree.root(), "C:\\;D:\\;Z:\\"},  // outside every drive
        {"/", "C:\\;D:\\;Z:\\"},
    };
    for (const Case& item : cases) {
        auto files = tree.another_view();
        files->start_directories("", item.host_cwd);
        EXPECT_EQ(files->cwd_setting(), item.setting) << item.host_cwd;
    }
    // DOS_CWD, when set, wins over the host's directory.
    auto files = tree.another_view();
    // The host directory is ignored altogether here: C stays at its root and does not take
    // Work/Deep.
    files->start_directories("D:\\SUB", tree.host("Work/Deep"));
    EXPECT_EQ(files->cwd_setting(), "D:\\SUB;C:\\;Z:\\");
}

}  // namespace
