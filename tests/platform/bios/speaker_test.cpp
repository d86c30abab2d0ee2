/*
 * Checks the speaker through its log file and through the tick counter. Each tone adds a line with
 * its hertz and ticks to the file named by DOS_SPEAKER_LOG, and it also takes that many ticks to
 * finish. Most tests therefore speed the timer up 2000 times, while the duration test replaces the
 * clock.
 */
#include "platform/bios/speaker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bios/ticks.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::make_machine;
using testing_bios::read_file;
using testing_bios::settings_for;
using testing_bios::TempFolder;

TEST(Speaker, LogsEveryToneAsHertzAndTicks) {
    TempFolder folder;
    const std::string log = folder.file("tones.log");
    auto machine =
        make_machine(settings_for(folder, {{"DOS_SPEAKER_LOG", log}, {"DOS_TIMER_SPEED", "2000"}}));
    // The four tones of a bad configuration file, then the bell.
    machine->speaker().tone(300, 2);
    machine->speaker().tone(200, 2);
    machine->speaker().tone(100, 3);
    machine->speaker().tone(60, 2);
    machine->speaker().beep();
    // The beep is logged like any other tone, as 896 hertz for 9 ticks, and the lines keep the
    // order of the calls.
    EXPECT_EQ(read_file(log), "300 2\n200 2\n100 3\n60 2\n896 9\n");
}

TEST(Speaker, AppendsToALogThatExists) {
    TempFolder folder;
    const std::string log = folder.file("tones.log");
    {
        // The inner block closes the stream, so the old line is on disk before the machine appends
        // to it.
        std::ofstream out(log);
        out << "450 3\n";
    }
    auto machine =
        make_machine(settings_for(folder, {{"DOS_SPEAKER_LOG", log}, {"DOS_TIMER_SPEED", "2000"}}));
    machine->speaker().tone(150, 4);
    EXPECT_EQ(read_file(log), "450 3\n150 4\n");
}

TEST(Speaker, AToneLastsItsTicks) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_TICKS", "500"}}));
    std::int64_t ns = 0;
    // A tick is about 55 ms, so the count moves on about every third read. Four ticks need some
    // eleven reads and no real waiting.
    machine->ticks().set_clock([&ns] { return ns += 20000000; });  // 20 ms a read
    const std::uint32_t before = machine->ticks().now();
    machine->speaker().tone(150, 4);
    EXPECT_GE(machine->ticks().now() - before, 4u);
}

TEST(Speaker, WithoutALogNothingIsWritten) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_TIMER_SPEED", "2000"}}));
    machine->speaker().tone(440, 1);
    // The folder is drive C: and the host directory too, so an empty folder rules out a log under
    // a default name there.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(Speaker, AnUnwritableLogIsNoFailure) {
    TempFolder folder;
    auto machine =
        make_machine(settings_for(folder, {{"DOS_SPEAKER_LOG", folder.file("missing/tones.log")},
                                           {"DOS_TIMER_SPEED", "2000"}}));
    // The log's parent directory does not exist, so it cannot be opened; the tone must still
    // return, and must not create the directory.
    machine->speaker().tone(440, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

}  // namespace
