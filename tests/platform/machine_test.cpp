/*
 * Builds whole machines from settings and checks how the parts are wired together: drives, current
 * folder, ports, environment, command tail, and the hooks run on polling and at exit. Most tests
 * adjust a settings object made for a temporary folder, create the machine and ask its parts what
 * they received. Tests of program termination run in a child process and judge it by its exit
 * code, its error output and the files it left. Settings that cannot work must yield no machine
 * and a reason.
 */
#include "platform/machine.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/fossil.h"
#include "platform/bios/ticks.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/drive_map.h"
#include "platform/hardware/hardware.h"
#include "platform/host/presenter.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::make_machine;
using testing_bios::read_file;
using testing_bios::settings_for;
using testing_bios::TempFolder;

TEST(Machine, ExitHooksRunLastRegisteredFirstAndOnce) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    std::string order;
    machine->add_exit_hook([&] { order += "1"; });
    machine->add_exit_hook([&] { order += "2"; });
    machine->add_exit_hook([&] { order += "3"; });
    machine->shut_down();
    // A second shutdown has to do nothing; running the hooks again would give "321321".
    machine->shut_down();
    EXPECT_EQ(order, "321");
}

TEST(Machine, ExitRunsTheHooksWritesTheFinalScreenAndEndsWithTheCode) {
    TempFolder folder;
    const std::string screen = folder.file("screen.txt");
    const std::string hooks = folder.file("hooks.txt");
    // The body runs in the child process that EXPECT_EXIT starts, because exit() ends the process.
    // The parent sees its effects just through the two files, which it reads after the child has
    // ended.
    const auto run = [&] {
        pc::MachineSettings settings = settings_for(folder);
        settings.screen_fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto machine = make_machine(settings);
        machine->console().write("Bye\r\n");
        const int log = ::open(hooks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The hooks write to a file, since a variable changed in the child would not change in the
        // parent.
        machine->add_exit_hook([log] { host::write_all(log, "first "); });
        machine->add_exit_hook([log] { host::write_all(log, "second "); });
        machine->exit(7);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(7), "");
    EXPECT_EQ(read_file(hooks), "second first ");
    // The file shows rows of the screen and not the bytes sent to the console, so there is no
    // carriage return: one row with text and 24 empty ones.
    EXPECT_EQ(read_file(screen), "Bye\n" + std::string(24, '\n'));
}

TEST(Machine, ADriveMapThatCannotWorkEndsTheProgramWithCode2) {
    TempFolder folder;
    const std::string missing = folder.file("no-such-folder");
    // Changing the environment inside the child keeps DOS_DRIVES from leaking into the other
    // tests.
    const auto run = [&] {
        ::setenv("DOS_DRIVES", ("C=" + missing).c_str(), 1);
        char name[] = "siever";
        char* argv[] = {name, nullptr};
        // This call is expected to end the process itself. If it returned, the exit with code 0
        // after it would make the test fail.
        pc::Machine::from_process(1, argv, "SIEVER.EXE");
        ::_exit(0);
    };
    // The last argument is a pattern for the error output, so the message has to name the missing
    // folder.
    EXPECT_EXIT(run(), testing::ExitedWithCode(2), "no-such-folder");
}

TEST(Machine, CreateReportsADriveMapThatCannotWork) {
    TempFolder folder;
    // Three ways to be wrong: a folder that does not exist, an entry without a folder, and a drive
    // that is not a letter.
    for (const std::string& setting :
         {"C=" + folder.file("missing"), std::string("C"), "1=" + folder.path()}) {
        SCOPED_TRACE(setting);
        std::string problem;
        auto machine =
            pc::Machine::create(settings_for(folder, {{"DOS_DRIVES", setting}}), problem);
        EXPECT_EQ(machine, nullptr);
        EXPECT_FALSE(problem.empty());
    }
}

TEST(Machine, DriveCIsTheWorkingFolderWithoutASetting) {
    TempFolder folder;
    pc::MachineSettings settings = settings_for(folder);
    settings.environment.erase("DOS_DRIVES");
    auto machine = make_machine(settings);
    // Drives are numbered from A = 0, so C is 2 and Z is 25.
    ASSERT_NE(machine->drives().drive(2), nullptr);
    // Both sides are compared in canonical form, as the path of the temporary folder may itself
    // contain links.
    EXPECT_EQ(machine->drives().drive(2)->host_root,
              std::filesystem::canonical(folder.path()).string());
}

TEST(Machine, DriveZIsTheDosFolderBesideTheProgram) {
    TempFolder folder;
    const std::string program_dir = folder.file("bin");
    std::filesystem::create_directories(program_dir + "/dos");
    std::filesystem::create_directories(folder.file("other"));
    const std::string canonical_bin = std::filesystem::canonical(program_dir).string();

    pc::MachineSettings settings = settings_for(folder);
    settings.program_dir = program_dir;
    auto beside = make_machine(settings);
    ASSERT_NE(beside->drives().drive(25), nullptr);
    EXPECT_EQ(beside->drives().drive(25)->host_root, canonical_bin + "/dos");
    EXPECT_TRUE(beside->drives().drive(25)->read_only);

    // A stand-in lives in that folder itself.
    settings.program_dir = program_dir + "/dos";
    // With a program folder already named dos, Z is that folder and not a dos folder inside it.
    auto standin = make_machine(settings);
    EXPECT_EQ(standin->drives().drive(25)->host_root, canonical_bin + "/dos");

    // DOS_DRIVES's Z entry wins.
    settings.environment["DOS_DRIVES"] = "C=" + folder.path() + ";Z=" + folder.file("other");
    // The program folder still offers a usable default here, so the entry in DOS_DRIVES has to win
    // over it and not just fill a gap.
    auto named = make_machine(settings);
    EXPECT_EQ(named->drives().drive(25)->host_root,
              std::filesystem::canonical(folder.file("other")).string());
}

TEST(Machine, CurrentDirectoriesComeFromDosCwdOrTheHostFolder) {
    TempFolder folder;
    // The host folders are in lower case and the DOS paths expected below in upper case, so both
    // directions of the name mapping are used.
    std::filesystem::create_directories(folder.file("work/sub"));
    pc::MachineSettings settings = settings_for(folder, {{"DOS_CWD", "C:\\WORK"}});
    auto from_setting = make_machine(settings);
    EXPECT_EQ(from_setting->files().current_directory().value, "C:\\WORK");

    settings.environment.erase("DOS_CWD");
    // Without DOS_CWD the host's working folder is translated through the drive map, so work/sub
    // below the root of C becomes C:\WORK\SUB.
    settings.host_cwd = folder.file("work/sub");
    auto from_host = make_machine(settings);
    EXPECT_EQ(from_host->files().current_directory().value, "C:\\WORK\\SUB");
}

TEST(Machine, TheHardwareHasTheComPortsAndTheDisplayStatusPorts) {
    TempFolder folder;
    // Nothing in this test listens on modem.sock, yet COM2 exists and no setting problem is
    // reported: creating the machine does not need the other end.
    auto machine =
        make_machine(settings_for(folder, {{"DOS_COM2", "unix:" + folder.file("modem.sock")}}));
    EXPECT_NE(machine->hardware().com_port(2), nullptr);
    EXPECT_EQ(machine->hardware().com_port(1), nullptr);
    EXPECT_EQ(machine->hardware().com_port(3), nullptr);
    EXPECT_TRUE(machine->setting_problems().empty());
    // A port the platform cannot place is refused: no machine.
    std::string problem;
    // In contrast to the socket without a listener, a malformed port setting stops creation, and
    // the message names the variable to look at.
    EXPECT_EQ(pc::Machine::create(settings_for(folder, {{"DOS_COM3", "tcp:x,0,99"}}), problem),
              nullptr);
    EXPECT_NE(problem.find("DOS_COM3"), std::string::npos) << problem;
    EXPECT_TRUE(machine->fossil().loaded());
    // The colour adapter's status port toggles; the monochrome one floats.
    const std::uint8_t first = machine->hardware().in(0x3DA);
    bool changed = false;
    // The status changes from read to read or with time, so one comparison could miss it. Up to 16
    // reads are made, and the loop stops at the first difference.
    for (int i = 0; i < 16 && !changed; ++i) changed = machine->hardware().in(0x3DA) != first;
    EXPECT_TRUE(changed);
    // All bits set is what a port without a device behind it gives.
    EXPECT_EQ(machine->hardware().in(0x3BA), 0xFF);

    auto unloaded = make_machine(settings_for(folder, {{"DOS_FOSSIL", "0"}}));
    EXPECT_FALSE(unloaded->fossil().loaded());
}

TEST(Machine, ProgramPathAndCommandTail) {
    struct Case {
        std::vector<std::string> arguments;
        std::string tail;
    };
    // Arguments are joined with one blank and no quoting. Blanks inside an argument stay as they
    // are, and an empty argument still gets its separators, so "a", "" and "b" give two blanks in
    // a row.
    const Case cases[] = {
        {{}, ""},
        {{"SVR.CFG", "C:\\UP\\FILE.ZIP", "UPLOAD", "C:\\PCB\\UPDESC.1"},
         "SVR.CFG C:\\UP\\FILE.ZIP UPLOAD C:\\PCB\\UPDESC.1"},
        {{"one  argument  with blanks "}, "one  argument  with blanks "},
        {{"a", "", "b"}, "a  b"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        pc::MachineSettings settings = settings_for(folder);
        settings.program_name = "sievecfg.exe";
        settings.arguments = c.arguments;
        auto machine = make_machine(settings);
        // The lower-case name from the settings comes back in upper case and placed on drive Z.
        EXPECT_EQ(machine->process().program_path(), "Z:\\SIEVECFG.EXE");
        EXPECT_EQ(machine->process().command_tail(), c.tail);
        EXPECT_EQ(dos::command_tail_from_arguments(c.arguments), c.tail);
    }
}

TEST(Machine, EnvironmentNamesAreUpperCaseAndComspecHasItsDefault) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"pcbdat", "C:\\PCB\\PCBOARD.DAT"}}));
    dos::DosEnvironment& env = machine->environment();
    EXPECT_EQ(env.get("PCBDAT"), "C:\\PCB\\PCBOARD.DAT");
    EXPECT_EQ(env.get("PcbDat"), "C:\\PCB\\PCBOARD.DAT");
    EXPECT_EQ(env.get("COMSPEC"), "Z:\\COMMAND.COM");
    // A missing variable is nullopt, which keeps it distinct from one that is set but empty.
    EXPECT_EQ(env.get("NOTHING"), std::nullopt);
    env.set("path", "Z:\\");
    // Looks at the stored key itself: get() ignores case and could not tell whether set() had
    // converted the name.
    EXPECT_EQ(env.variables().count("PATH"), 1u);
    env.unset("Path");
    EXPECT_EQ(env.get("PATH"), std::nullopt);

    // "Path" and "PATH" become the same name in upper case, and the entry already spelled in upper
    // case wins. A COMSPEC that was given is not replaced by the default.
    dos::DosEnvironment own({{"COMSPEC", "C:\\4DOS.COM"}, {"Path", "lower"}, {"PATH", "upper"}});
    EXPECT_EQ(own.get("COMSPEC"), "C:\\4DOS.COM");
    EXPECT_EQ(own.get("PATH"), "upper");
}

TEST(Machine, PollRunsItsHooksAndTicksReadsPoll) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    int polls = 0;
    machine->add_poll_hook([&] {
        ++polls;
        // Without a guard in poll() this call would run the hook again, and so on until the stack
        // was used up.
        machine->poll();  // a hook calling back in does not recurse
    });
    machine->poll();
    EXPECT_EQ(polls, 1);
    // Reading the clock polls too, so a program that waits in a loop for the time to pass still
    // keeps the machine running.
    machine->ticks().now();
    EXPECT_EQ(polls, 2);
}

}  // namespace
