/*
 * Checks the tick counter: its starting value, its rate, its wrap and the pauses built on it.
 * Where exact counts matter, a test replaces the host clock with one it moves itself, so the
 * results do not depend on the host's load. The rest use the real clock and allow for delays.
 * DOS_TICKS presets the count and DOS_TIMER_SPEED scales it; without a preset the count follows
 * the local time of day.
 */
#include "platform/bios/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "platform/bios/bios_data.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::make_machine;
using testing_bios::settings_for;
using testing_bios::TempFolder;

// Nanoseconds in one tick at normal speed, about 54.9 million at 18.2 ticks a second.
constexpr double tick_ns = 86400e9 / double(bios::ticks_per_day);

// A host clock the test moves by hand.
struct FakeClock {
    std::int64_t ns = 1000000000;
    bios::Ticks::Clock clock() {
        // The function keeps a pointer to this object, so the FakeClock must stay where it is for
        // as long as the counter reads it.
        return [this] { return ns; };
    }
    void advance_ticks(double ticks, double speed = 1.0) {
        // Rounded up because a tick is not a whole number of nanoseconds: cutting the fraction off
        // would stop just short of the tick and the count would be one too low. A higher speed
        // needs less host time for the same ticks.
        ns += std::int64_t(std::ceil(ticks * tick_ns / speed));
    }
};

TEST(Ticks, PresetBelowTheLowWordsWrapCarriesIntoTheHighWord) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_TICKS", "65534"}}));
    FakeClock clock;
    machine->ticks().set_clock(clock.clock());
    // Changing the clock does not disturb the preset: counting goes on from 65534 (FFFEh) at the
    // new clock's present time. Two ticks later the low word is 0 and the carry makes the count
    // 10000h.
    EXPECT_EQ(machine->ticks().now(), 65534u);
    EXPECT_EQ(machine->ticks().low_word(), 0xFFFE);
    clock.advance_ticks(1);
    EXPECT_EQ(machine->ticks().low_word(), 0xFFFF);
    clock.advance_ticks(1);
    EXPECT_EQ(machine->ticks().now(), 0x10000u);
    EXPECT_EQ(machine->ticks().low_word(), 0);
    clock.advance_ticks(1);
    // The count is brought up to date here first; the data area is read after it.
    EXPECT_EQ(machine->ticks().now(), 0x10001u);
    // The BIOS data area holds the same count.
    EXPECT_EQ(bios::data::read_dword(machine->memory(), bios::data::tick_count), 0x10001u);
}

TEST(Ticks, TheFullCountWrapsToZero) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_TICKS", "0xFFFFFFFF"}}));
    FakeClock clock;
    machine->ticks().set_clock(clock.clock());
    // The first tick takes FFFFFFFFh to 0 and the second to 1. A preset count wraps at 32 bits,
    // not at the end of a day.
    clock.advance_ticks(2);
    EXPECT_EQ(machine->ticks().now(), 1u);
}

TEST(Ticks, TimerSpeedMultipliesTheRate) {
    struct Case {
        const char* speed;
        double expected_per_10s;
    };
    const Case cases[] = {
        {"1", 182.06},   // 18.2 a second
        {"20", 3641.3},  // the serial tests' speed
        {"0.5", 91.03},
        {"", 182.06},  // unset: real time (values it cannot honour are refused at start)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TempFolder folder;
        auto machine = make_machine(
            settings_for(folder, {{"DOS_TICKS", "100"}, {"DOS_TIMER_SPEED", c.speed}}));
        FakeClock clock;
        machine->ticks().set_clock(clock.clock());
        clock.ns += 10000000000;  // ten seconds
        // Only the ticks since the preset of 100 count. The tolerance of one is there because the
        // counter gives whole ticks: 182.06 expected shows as 182.
        const double elapsed = double(machine->ticks().now() - 100u);
        EXPECT_NEAR(elapsed, c.expected_per_10s, 1.0);
    }
}

TEST(Ticks, PauseLastsUntilTheCounterStandsThatManyTicksOn) {
    struct Case {
        const char* what;
        double ticks_per_read;  // how far each read of the host clock moves it
        int pause;
        // The lower bound is the pause itself, since ending early would be an error; the upper one
        // leaves room for the clock moving on with the reads around it.
        std::uint32_t at_least, at_most;
    };
    const Case cases[] = {
        {"several reads a tick", 1.0 / 3, 5, 5, 6},
        // A sped-up or late clock jumps ticks between reads: they all count (the bound is the
        // pause and the reads before and after it).
        {"several ticks a read", 3, 6, 6, 12},
        {"no pause", 1.0 / 3, 0, 0, 1},
        {"a negative pause", 1.0 / 3, -2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto machine = make_machine(settings_for(folder, {{"DOS_TICKS", "1000"}}));
        std::int64_t ns = 0;
        // Time moves only when it is read, so a pause that did not keep reading the clock would
        // never end. With 3 ticks a read and a pause of 6, a start taken at 3 ends at 9, and the
        // read after it gives 12.
        machine->ticks().set_clock(
            [&ns, &c] { return ns += std::int64_t(std::ceil(tick_ns * c.ticks_per_read)); });
        const std::uint32_t before = machine->ticks().now();
        machine->ticks().pause(c.pause);
        const std::uint32_t after = machine->ticks().now();
        EXPECT_GE(after - before, c.at_least);
        EXPECT_LE(after - before, c.at_most);
    }
}

// Uses the real clock, which the fake ones above leave untested. Only a lower bound is checked,
// since a busy host may add any delay.
TEST(Ticks, PauseRunsInRealTimeTimesTheSpeed) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_TIMER_SPEED", "1000"}}));
    const std::uint32_t before = machine->ticks().now();
    machine->ticks().pause(20);  // about a millisecond at this speed
    EXPECT_GE(machine->ticks().now() - before, 20u);
}

TEST(Ticks, WithoutAPresetTheCountIsTheTimeSinceMidnight) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The expected count is the day's share of ticks_per_day in local time: noon is 43200 seconds,
    // half of them.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    const double expected = seconds * double(bios::ticks_per_day) / 86400.0;
    const std::uint32_t count = machine->ticks().now();
    EXPECT_LT(count, std::uint32_t(bios::ticks_per_day));
    // Within a few seconds, unless midnight passed in between.
    if (seconds > 5) {
        // 100 ticks are about five and a half seconds.
        EXPECT_NEAR(double(count), expected, 100.0);
    }
}

TEST(Ticks, WithoutAUsablePresetNoMachineOrTheTimeSinceMidnight) {
    TempFolder folder;
    // An empty preset counts as none, so the machine starts with the time of day.
    auto machine = make_machine(settings_for(folder, {{"DOS_TICKS", ""}}));
    EXPECT_LT(machine->ticks().now(), std::uint32_t(bios::ticks_per_day));
    // Trailing text, a negative number and a value beyond 32 bits: each must stop the machine from
    // being created, and the message must name the setting so that the user can find it.
    for (const char* preset : {"12x", "-1", "99999999999"}) {
        SCOPED_TRACE(preset);
        std::string problem;
        EXPECT_EQ(pc::Machine::create(settings_for(folder, {{"DOS_TICKS", preset}}), problem),
                  nullptr);
        EXPECT_NE(problem.find("DOS_TICKS"), std::string::npos) << problem;
    }
}

}  // namespace
