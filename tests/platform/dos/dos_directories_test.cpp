// Folders, the current drive and directories, DOS_CWD and canonical names.

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;
namespace error = dos::error;

TEST(DosDirectories, MakeChangeAndRemove) {
    TempDrive tree;
    auto& files = tree.files();
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_EQ(files.current_directory().value, "C:\\");
    EXPECT_EQ(files.make_directory("C:\\Work"), error::None);
    EXPECT_TRUE(tree.exists("Work"));
    EXPECT_EQ(files.make_directory("C:\\WORK"), error::AccessDenied);
    EXPECT_EQ(files.make_directory("C:\\NONE\\SUB"), error::PathNotFound);
    EXPECT_EQ(files.make_directory("C:\\WORK\\SUB"), error::None);
    tree.write_file("Work/FILE.TXT", "x");
    EXPECT_EQ(files.make_directory("C:\\WORK\\FILE.TXT"), error::AccessDenied);

    EXPECT_EQ(files.change_directory("work\\sub"), error::None);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK\\SUB");
    EXPECT_EQ(files.change_directory(".."), error::None);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK");
    EXPECT_EQ(files.change_directory("FILE.TXT"), error::PathNotFound);
    EXPECT_EQ(files.change_directory("MISSING"), error::PathNotFound);
    EXPECT_EQ(files.change_directory("C:\\.."), error::PathNotFound);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK");

    EXPECT_EQ(files.remove_directory("C:\\WORK"), error::RemoveCurrentDirectory);
    EXPECT_EQ(files.remove_directory("."), error::RemoveCurrentDirectory);
    EXPECT_EQ(files.remove_directory("C:\\WORK\\FILE.TXT"), error::PathNotFound);
    EXPECT_EQ(files.remove_directory("C:\\WORK\\MISSING"), error::PathNotFound);
    EXPECT_EQ(files.change_directory("\\"), error::None);
    EXPECT_EQ(files.remove_directory("C:\\WORK"), error::AccessDenied);  // not empty
    EXPECT_EQ(files.remove_directory("C:\\WORK\\SUB"), error::None);
    EXPECT_FALSE(tree.exists("Work/SUB"));

    // Changing the directory of another drive leaves the current drive alone.
    tree.make_folder("SUB", 'D');
    EXPECT_EQ(files.change_directory("D:\\SUB"), error::None);
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_EQ(files.current_directory(3).value, "D:\\SUB");
    EXPECT_EQ(files.set_current_drive(3), error::None);
    EXPECT_EQ(files.current_directory().value, "D:\\SUB");
    EXPECT_EQ(files.set_current_drive(16), error::InvalidDrive);
    EXPECT_EQ(files.set_current_drive(99), error::InvalidDrive);
    EXPECT_EQ(files.current_directory(16).error, error::InvalidDrive);
    EXPECT_EQ(files.change_directory("Q:\\"), error::InvalidDrive);
}

TEST(DosDirectories, CanonicalNames) {
    TempDrive tree;
    tree.make_folder("Work/Sub");
    tree.make_folder("X", 'D');
    auto& files = tree.files();
    ASSERT_EQ(files.change_directory("C:\\WORK"), error::None);
    ASSERT_EQ(files.change_directory("D:\\X"), error::None);
    struct Case {
        const char* path;
        const char* canonical;
        int error;
    };
    const Case cases[] = {
        {"file.zip", "C:\\WORK\\FILE.ZIP", error::None},
        {"SUB\\..\\A.TXT", "C:\\WORK\\A.TXT", error::None},
        {"..\\a.txt", "C:\\A.TXT", error::None},
        {"\\x\\.\\y", "C:\\X\\Y", error::None},
        {"c:/a//b/", "C:\\A\\B", error::None},
        {"D:NAME", "D:\\X\\NAME", error::None},
        {"d:\\", "D:\\", error::None},
        {"C:", "C:\\WORK", error::None},
        {"..\\..\\A", "", error::PathNotFound},
        {"Q:\\A", "", error::InvalidDrive},
        {"", "", error::PathNotFound},
    };
    for (const Case& item : cases) {
        const auto got = files.canonical_name(item.path);
        EXPECT_EQ(got.error, item.error) << item.path;
        if (item.error == error::None) {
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
    EXPECT_EQ(files.set_cwd_setting("D:\\SUB;c:\\work\\deep"), error::None);
    EXPECT_EQ(files.current_drive(), 3);
    const std::string setting = files.cwd_setting();
    EXPECT_EQ(setting, "D:\\SUB;C:\\WORK\\DEEP;Z:\\");
    // A child given that setting stands where the parent stood.
    auto child = tree.another_view();
    EXPECT_EQ(child->start_directories(setting, "/"), error::None);
    EXPECT_EQ(child->cwd_setting(), setting);

    // A folder that is no DOS name travels under its alias and resolves back.
    ASSERT_EQ(files.set_cwd_setting("C:\\"), error::None);
    dos::FindData found;
    ASSERT_EQ(files.find_first("C:\\*.*", dos::attr::Directory, found), error::None);
    std::string alias;
    do {
        if (found.name.find('~') != std::string::npos) alias = found.name;
    } while (files.find_next(found) == error::None);
    ASSERT_FALSE(alias.empty());
    ASSERT_EQ(files.change_directory("\\" + alias + "\\INNER"), error::None);
    const std::string with_alias = files.cwd_setting();
    EXPECT_EQ(with_alias.substr(0, with_alias.find(';')), "C:\\" + alias + "\\INNER");
    auto other = tree.another_view();
    EXPECT_EQ(other->start_directories(with_alias, "/"), error::None);
    EXPECT_EQ(other->cwd_setting(), with_alias);
    EXPECT_EQ(other->host_path("X.TXT").value, tree.host("my dir/inner/X.TXT"));
}

TEST(DosDirectories, CwdSettingWithBadEntries) {
    TempDrive tree;
    tree.make_folder("WORK");
    struct Case {
        std::string setting;
        int error;
        std::string result;
    };
    const Case cases[] = {
        {"Q:\\;C:\\WORK", error::InvalidDrive, "C:\\WORK;D:\\;Z:\\"},
        {"C:\\MISSING;D:\\", error::PathNotFound, "C:\\;D:\\;Z:\\"},
        {"D:\\;C:\\WORK\\..\\..", error::PathNotFound, "D:\\;C:\\;Z:\\"},
        {" C:\\WORK ; ;", error::None, "C:\\WORK;D:\\;Z:\\"},
        {"WORK", error::InvalidDrive, "C:\\;D:\\;Z:\\"},
        {std::string("C:\\WO\0RK", 8), error::PathNotFound, "C:\\;D:\\;Z:\\"},
        {";;;" + std::string(100000, 'X'), error::InvalidDrive, "C:\\;D:\\;Z:\\"},
        {"\xFF\xFE:\\", error::InvalidDrive, "C:\\;D:\\;Z:\\"},
    };
    for (const Case& item : cases) {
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
    files->start_directories("D:\\SUB", tree.host("Work/Deep"));
    EXPECT_EQ(files->cwd_setting(), "D:\\SUB;C:\\;Z:\\");
}

}  // namespace
