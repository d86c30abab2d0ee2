// The DOS_* settings that hold a value, read one way for every program: each within what the
// platform can honour, or refused naming the variable.

#include "platform/platform_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/machine.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::settings_for;
using testing_bios::TempFolder;

// Each bad value goes through two entries: read_platform_settings alone, then Machine::create,
// which has to give up on the same setting. Each case sets a single variable, so a refusal can
// only come from that one.
TEST(PlatformSettings, ValuesOutsideWhatThePlatformCanHonourAreRefused) {
    struct Case {
        const char* name;
        const char* value;
    };
    // Many rows sit just past a limit that TheBoundsAreHonoured accepts: 0.0009 against 0.001,
    // 65536 against 65535, 2147483648 against 2147483647. For DOS_EMS, 32784 is 2049 whole pages
    // of 16 KB and so fails on size alone, while 10 and 4095 are small enough but no multiple of
    // 16. When a limit moves, both tests have to move with it.
    const Case cases[] = {
        // The tick count overflowed and siever hung.
        {"DOS_TIMER_SPEED", "99999999999999999999"},
        {"DOS_TIMER_SPEED", "4294967296"},
        {"DOS_TIMER_SPEED", "1000001"},
        {"DOS_TIMER_SPEED", "0"},
        {"DOS_TIMER_SPEED", "0.0009"},
        {"DOS_TIMER_SPEED", "-3"},
        {"DOS_TIMER_SPEED", "fast"},
        {"DOS_TIMER_SPEED", "1e3"},
        {"DOS_TIMER_SPEED", "inf"},
        {"DOS_TIMER_SPEED", "nan"},
        {"DOS_TIMER_SPEED", "2."},
        {"DOS_TIMER_SPEED", " 2"},
        {"DOS_TICKS", "4294967296"},
        {"DOS_TICKS", "0x100000000"},
        {"DOS_TICKS", "99999999999"},
        {"DOS_TICKS", "-1"},
        {"DOS_TICKS", "12x"},
        {"DOS_TICKS", "0x"},
        {"DOS_VIDEO", "svga"},
        {"DOS_VIDEO", "vga "},
        {"DOS_FOSSIL", "no"},
        {"DOS_FOSSIL", "2"},
        // XMS counts kilobytes in 16 bits; EMS 4.0 holds 32 MB in pages of 16 KB.
        {"DOS_XMS", "65536"},
        {"DOS_XMS", "-1"},
        {"DOS_XMS", "lots"},
        {"DOS_EMS", "32784"},
        {"DOS_EMS", "10"},
        {"DOS_EMS", "4095"},
        {"DOS_UNPACK_LIMIT", "0"},
        {"DOS_UNPACK_LIMIT", "1T"},
        {"DOS_UNPACK_LIMIT", "lots"},
        {"DOS_UNPACK_LIMIT", "999999999999999G"},  // past 64 bits
        {"DOS_CHILD_TIMEOUT", "0"},
        {"DOS_CHILD_TIMEOUT", "2147483648"},
        {"DOS_CHILD_TIMEOUT", "-5"},
        {"DOS_CHILD_TIMEOUT", "soon"},
        {"DOS_COM3", "tcp:x,0,99"},
        {"DOS_COM1", ",3F8,4"},
    };
    for (const Case& c : cases) {
        // The expectations below do not stop the loop, so the trace tells which name and value a
        // failure belongs to.
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        pc::PlatformSettings settings;
        std::string problem;
        EXPECT_FALSE(pc::read_platform_settings({{c.name, c.value}}, settings, problem));
        // rfind with position 0 matches only at the start, so the message must open with the
        // variable and the value as given, such as "DOS_TICKS: 12x ". The closing space shows that
        // the value was not cut short or run on.
        EXPECT_EQ(problem.rfind(std::string(c.name) + ": " + c.value + " ", 0), 0u) << problem;
        // No machine is built on it.
        TempFolder folder;
        // Without this the text left by the reader would satisfy the search for the name below,
        // even if create reported nothing.
        problem.clear();
        EXPECT_EQ(pc::Machine::create(settings_for(folder, {{c.name, c.value}}), problem), nullptr);
        EXPECT_NE(problem.find(c.name), std::string::npos) << problem;
    }
}

// Lowest and highest values are read into separate settings, so a field left at its default shows
// up in at least one of the two.
TEST(PlatformSettings, TheBoundsAreHonoured) {
    const std::map<std::string, std::string> lowest = {
        {"DOS_TIMER_SPEED", "0.001"}, {"DOS_TICKS", "0"},        {"DOS_VIDEO", "MDA"},
        {"DOS_FOSSIL", "0"},          {"DOS_XMS", "0"},          {"DOS_EMS", "0"},
        {"DOS_UNPACK_LIMIT", "1"},    {"DOS_CHILD_TIMEOUT", "1"}};
    // DOS_COM2 has no counterpart among the lowest values, and only its acceptance is checked
    // here.
    const std::map<std::string, std::string> highest = {{"DOS_TIMER_SPEED", "1000000"},
                                                        {"DOS_TICKS", "0xFFFFFFFF"},
                                                        {"DOS_VIDEO", "hercules"},
                                                        {"DOS_FOSSIL", "1"},
                                                        {"DOS_XMS", "65535"},
                                                        {"DOS_EMS", "32768"},
                                                        {"DOS_UNPACK_LIMIT", "16G"},
                                                        {"DOS_CHILD_TIMEOUT", "2147483647"},
                                                        {"DOS_COM2", "unix:/tmp/x,2E8,15"}};
    pc::PlatformSettings low;
    pc::PlatformSettings high;
    std::string problem;
    // Stops the test on a refusal, since the fields compared below would then mean nothing.
    ASSERT_TRUE(pc::read_platform_settings(lowest, low, problem)) << problem;
    ASSERT_TRUE(pc::read_platform_settings(highest, high, problem)) << problem;
    EXPECT_EQ(low.timer_speed, 0.001);
    EXPECT_EQ(high.timer_speed, 1000000);
    // An explicit 0 is a start value of its own: an empty optional would not equal 0u.
    EXPECT_EQ(low.start_ticks, 0u);
    EXPECT_EQ(high.start_ticks, 0xFFFFFFFFu);
    // The names are given as "MDA" and "hercules", so capitals and small letters are both taken.
    EXPECT_EQ(low.video, bios::Adapter::Mda);
    EXPECT_EQ(high.video, bios::Adapter::Hercules);
    EXPECT_FALSE(low.fossil);
    EXPECT_TRUE(high.fossil);
    EXPECT_EQ(low.xms_kilobytes, 0);
    EXPECT_EQ(high.xms_kilobytes, 65535);
    EXPECT_EQ(low.ems_kilobytes, 0);
    EXPECT_EQ(high.ems_kilobytes, 32768);
    EXPECT_EQ(low.unpack_limit_bytes, 1u);
    // 16G is 17179869184 bytes, past 32 bits, hence the 64-bit type before the shift.
    EXPECT_EQ(high.unpack_limit_bytes, std::uint64_t(16) << 30);
    EXPECT_EQ(low.child_timeout_s, 1);
    EXPECT_EQ(high.child_timeout_s, 2147483647);
}

// Covers both ways to leave a setting out: four variables are present but empty, the others are
// absent from the map.
TEST(PlatformSettings, UnsetOrEmptyKeepsTheDefaults) {
    pc::PlatformSettings settings;
    std::string problem;
    ASSERT_TRUE(pc::read_platform_settings(
        {{"DOS_TIMER_SPEED", ""}, {"DOS_TICKS", ""}, {"DOS_VIDEO", ""}, {"DOS_COM1", ""}}, settings,
        problem))
        << problem;
    EXPECT_EQ(settings.timer_speed, 1);
    // No start value is kept as nullopt, distinct from the 0 that DOS_TICKS=0 gives.
    EXPECT_EQ(settings.start_ticks, std::nullopt);
    EXPECT_EQ(settings.video, bios::Adapter::Vga);
    EXPECT_TRUE(settings.fossil);
    EXPECT_EQ(settings.xms_kilobytes, 16384);
    // 4096 KB is 256 pages of 16 KB, so the default itself meets the whole-page rule.
    EXPECT_EQ(settings.ems_kilobytes, 4096);
    EXPECT_EQ(settings.unpack_limit_bytes, std::uint64_t(1) << 30);
    EXPECT_EQ(settings.child_timeout_s, 600);
}

}  // namespace
