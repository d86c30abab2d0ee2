// What the host file layer gives for changing files safely: faults on purpose for the tests
// (SIEVER_FAULT), work folders whose leftovers are told from folders in use by their lock, and
// one file put in another's place in one step.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/host/fault_injection.h"
#include "platform/host/work_folder.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDrive;

TEST(FaultSetting, Parsing) {
    struct Case {
        const char* text;
        bool ok;
        dos::FaultOp op;
        long nth;
        bool onward;
        int error;
        bool kill;
    };
    const Case cases[] = {
        {"write:3:ENOSPC", true, dos::FaultOp::Write, 3, false, ENOSPC, false},
        {"rename:1:EIO", true, dos::FaultOp::Rename, 1, false, EIO, false},
        {"unlink:12:kill", true, dos::FaultOp::Unlink, 12, false, 0, true},
        {"write:2+:ENOSPC", true, dos::FaultOp::Write, 2, true, ENOSPC, false},
        {"write:0:EIO", false, dos::FaultOp::Write, 0, false, 0, false},
        {"write::EIO", false, dos::FaultOp::Write, 0, false, 0, false},
        {"write:x:EIO", false, dos::FaultOp::Write, 0, false, 0, false},
        {"write:1:EPERM", false, dos::FaultOp::Write, 0, false, 0, false},
        {"mkdir:1:EIO", false, dos::FaultOp::Write, 0, false, 0, false},
        {"write:1", false, dos::FaultOp::Write, 0, false, 0, false},
        {"", false, dos::FaultOp::Write, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dos::FaultSetting setting;
        ASSERT_EQ(dos::parse_fault_setting(c.text, setting), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(setting.op, c.op);
        EXPECT_EQ(setting.nth, c.nth);
        EXPECT_EQ(setting.onward, c.onward);
        EXPECT_EQ(setting.error, c.error);
        EXPECT_EQ(setting.kill, c.kill);
    }
}

// The Nth write through the DOS file services fails, and the others go through; a full drive
// shows as a short write, as it does for real.
TEST(FaultSetting, TheNthWriteFails) {
    TempDrive tree;
    tree.make_folder("W");
    dos::DosFiles& files = tree.files();
    struct Case {
        const char* setting;
        int full_writes;   // of four
        dos::Error error;  // of the failing write
    };
    const Case cases[] = {{"write:2:EIO", 3, dos::Error::WriteFault},
                          {"write:3:ENOSPC", 3, dos::Error::None},
                          {"write:2+:ENOSPC", 1, dos::Error::None},
                          {"rename:1:EIO", 4, dos::Error::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ::setenv("SIEVER_FAULT", c.setting, 1);
        ::unsetenv("SIEVER_FAULT_LOG");
        dos::reload_fault_setting();
        const dos::Result<dos::Handle> made = files.create("C:\\W\\F.TXT");
        ASSERT_TRUE(made.ok());
        int full = 0;
        dos::Error error = dos::Error::None;
        for (int i = 0; i < 4; ++i) {
            const dos::Result<int> put = files.write(made.value, "abcd", 4);
            if (put.ok() && put.value == 4) {
                ++full;
            } else if (!put.ok()) {
                error = put.error;
            }
        }
        files.close(made.value);
        EXPECT_EQ(full, c.full_writes);
        EXPECT_EQ(error, c.error);
    }
    ::unsetenv("SIEVER_FAULT");
    dos::reload_fault_setting();
    EXPECT_FALSE(dos::faults_armed());
}

// The log counts every operation of every process that shares it, in order.
TEST(FaultSetting, TheLogCountsOverProcesses) {
    TempDrive tree;
    const std::string log = tree.root() + "/faults";
    ::setenv("SIEVER_FAULT_LOG", log.c_str(), 1);
    ::setenv("SIEVER_FAULT", "unlink:3:EIO", 1);
    dos::reload_fault_setting();
    EXPECT_EQ(dos::injected_fault(dos::FaultOp::Unlink, "/a"), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        dos::reload_fault_setting();
        ::_exit(dos::injected_fault(dos::FaultOp::Unlink, "/b") == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dos::injected_fault(dos::FaultOp::Write, "/c"), 0);
    EXPECT_EQ(dos::injected_fault(dos::FaultOp::Unlink, "/d"), EIO);  // the third unlink
    ::unsetenv("SIEVER_FAULT");
    ::unsetenv("SIEVER_FAULT_LOG");
    dos::reload_fault_setting();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("unlink "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(WorkFolder, Names) {
    const std::string fresh = dos::new_work_folder_name();
    EXPECT_TRUE(dos::is_work_folder_name(fresh)) << fresh;
    EXPECT_NE(fresh, dos::new_work_folder_name());
    for (const char* name : {"SVRAB12C.$$$", "SVR00000.$$$"})
        EXPECT_TRUE(dos::is_work_folder_name(name));
    for (const char* name : {"SVRab12c.$$$", "SVRAB12.$$$", "SVRAB12CD.$$$", "SVRAB12C.$$",
                             "XVRAB12C.$$$", "SVRAB-2C.$$$", "UPLOAD.ZIP"}) {
        EXPECT_FALSE(dos::is_work_folder_name(name)) << name;
    }
}

// A folder in use is never taken for a leftover; one whose maker ended is, and goes with all it
// holds; nothing but a work folder is ever removed.
TEST(WorkFolder, LeftoversAreToldByTheirLock) {
    TempDrive tree;
    tree.make_folder("UP");
    const std::string up = tree.host("UP");
    std::unique_ptr<dos::WorkFolder> held;
    ASSERT_EQ(dos::WorkFolder::make(up, "SVRAAAAA.$$$", held), 0);
    EXPECT_EQ(dos::WorkFolder::make(up, "SVRAAAAA.$$$", held), EEXIST);
    tree.write_file("UP/SVRAAAAA.$$$/COPY.ZIP", "copy");
    EXPECT_EQ(dos::remove_leftover_work_folder(up, "SVRAAAAA.$$$"), EBUSY);
    EXPECT_TRUE(tree.exists("UP/SVRAAAAA.$$$/COPY.ZIP"));
    held.reset();  // its maker removes it
    EXPECT_FALSE(tree.exists("UP/SVRAAAAA.$$$"));

    // Made by a process that was killed: a leftover.
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<dos::WorkFolder> mine;
        if (dos::WorkFolder::make(up, "SVRBBBBB.$$$", mine) != 0) ::_exit(1);
        ::mkdir((up + "/SVRBBBBB.$$$/INNER").c_str(), 0700);
        ::close(::open((up + "/SVRBBBBB.$$$/INNER/X").c_str(), O_CREAT | O_WRONLY, 0600));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(tree.exists("UP/SVRBBBBB.$$$/INNER/X"));
    EXPECT_EQ(dos::remove_leftover_work_folder(up, "SVRBBBBB.$$$"), 0);
    EXPECT_FALSE(tree.exists("UP/SVRBBBBB.$$$"));
    EXPECT_EQ(dos::remove_leftover_work_folder(up, "SVRBBBBB.$$$"), 0);  // gone is gone

    // Not a work folder's name: left alone whatever it is.
    tree.write_file("UP/GAME.ZIP/X", "x");
    EXPECT_EQ(dos::remove_leftover_work_folder(up, "GAME.ZIP"), EINVAL);
    EXPECT_TRUE(tree.exists("UP/GAME.ZIP/X"));
    // A file of a work folder's name is no work folder.
    tree.write_file("UP/SVRCCCCC.$$$", "a caller's file");
    EXPECT_NE(dos::remove_leftover_work_folder(up, "SVRCCCCC.$$$"), 0);
    EXPECT_TRUE(tree.exists("UP/SVRCCCCC.$$$"));
}

// Through the DOS file services: the folder is made and held by this program, another view
// (another program) cannot remove it, and it goes once this one lets it go.
TEST(WorkFolder, ThroughTheDosFiles) {
    TempDrive tree;
    tree.make_folder("UP");
    dos::DosFiles& files = tree.files();
    EXPECT_EQ(files.make_work_folder("C:\\UP\\NOTWORK"), dos::Error::PathNotFound);
    ASSERT_EQ(files.make_work_folder("C:\\UP\\SVRDDDDD.$$$"), dos::Error::None);
    const dos::Result<dos::Handle> copy = files.create("C:\\UP\\SVRDDDDD.$$$\\FILE.ZIP");
    ASSERT_TRUE(copy.ok());
    files.close(copy.value);
    std::unique_ptr<dos::DosFiles> other = tree.another_view();
    EXPECT_EQ(other->remove_work_folder("C:\\UP\\SVRDDDDD.$$$"), dos::Error::AccessDenied);
    EXPECT_TRUE(tree.exists("UP/SVRDDDDD.$$$/FILE.ZIP"));
    EXPECT_EQ(files.remove_work_folder("C:\\UP\\SVRDDDDD.$$$"), dos::Error::None);
    EXPECT_FALSE(tree.exists("UP/SVRDDDDD.$$$"));
    EXPECT_EQ(other->remove_work_folder("C:\\UP\\SVRDDDDD.$$$"), dos::Error::None);
    EXPECT_EQ(other->remove_work_folder("C:\\NONE\\SVRDDDDD.$$$"), dos::Error::PathNotFound);
}

TEST(Replace, OneFileTakesAnothersPlace) {
    TempDrive tree;
    dos::DosFiles& files = tree.files();
    tree.write_file("UP/FILE.ZIP", "old");
    tree.write_file("UP/NEW/FILE.ZIP", "new");
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\FILE.ZIP", "C:\\UP\\FILE.ZIP"), dos::Error::None);
    EXPECT_EQ(tree.read_file("UP/FILE.ZIP"), "new");
    EXPECT_FALSE(tree.exists("UP/NEW/FILE.ZIP"));
    // Into a free name, too.
    tree.write_file("UP/NEW/OTHER.ZIP", "other");
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\OTHER.ZIP", "C:\\UP\\OTHER.ZIP"), dos::Error::None);
    EXPECT_EQ(tree.read_file("UP/OTHER.ZIP"), "other");
    // Never over a read-only file or a folder, never across drives, never a file that is not.
    tree.write_file("UP/NEW/FILE.ZIP", "newer");
    ASSERT_EQ(files.set_attributes("C:\\UP\\FILE.ZIP", dos::attr::ReadOnly), dos::Error::None);
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\FILE.ZIP", "C:\\UP\\FILE.ZIP"), dos::Error::AccessDenied);
    EXPECT_EQ(tree.read_file("UP/FILE.ZIP"), "new");
    tree.make_folder("UP/DIR");
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\FILE.ZIP", "C:\\UP\\DIR"), dos::Error::AccessDenied);
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\FILE.ZIP", "D:\\FILE.ZIP"), dos::Error::NotSameDevice);
    EXPECT_EQ(files.replace("C:\\UP\\NEW\\NONE.ZIP", "C:\\UP\\X.ZIP"), dos::Error::FileNotFound);
    EXPECT_EQ(tree.read_file("UP/NEW/FILE.ZIP"), "newer");
}

}  // namespace
