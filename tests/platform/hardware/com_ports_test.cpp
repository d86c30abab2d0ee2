/*
 * Checks how a COM port setting, an endpoint address with an optional base and IRQ behind it, is
 * read, and what the emulated ports then answer. One test runs the parser over a table; the other
 * maps ports from name and value pairs and reads UART registers through the I/O ports.
 */
#include "platform/hardware/com_ports.h"

#include <gtest/gtest.h>

#include "platform/hardware/hardware.h"

namespace {

struct SettingCase {
    int com;
    const char* value;
    bool ok;
    const char* address;
    int base;
    int irq;
};

TEST(ComPorts, SettingsWithAndWithoutThePlacement) {
    // Without a placement the COM number picks base and IRQ, such as 2F8 and 3 for COM2. In a
    // placement the base is hex, with or without 0x or h, and the IRQ is decimal; IRQs 0 and 16
    // are refused.
    const SettingCase cases[] = {
        {1, "unix:/tmp/bbs.sock", true, "unix:/tmp/bbs.sock", 0x3F8, 4},
        {2, "tcp:localhost:2323", true, "tcp:localhost:2323", 0x2F8, 3},
        {3, "fd:5", true, "fd:5", 0x3E8, 4},
        {4, "/dev/ttyS1", true, "/dev/ttyS1", 0x2E8, 3},
        {1, "fd:5,2F8,3", true, "fd:5", 0x2F8, 3},
        {2, "unix:/s,0x3E8,11", true, "unix:/s", 0x3E8, 11},
        {3, "/dev/ttyUSB0,2E8h,5", true, "/dev/ttyUSB0", 0x2E8, 5},
        {1, "unix:/odd,name", true, "unix:/odd,name", 0x3F8, 4},  // not a placement
        {1, "unix:/s,0,4", false, "", 0, 0},
        {1, "unix:/s,3F8,16", false, "", 0, 0},
        {1, "unix:/s,3F8,0", false, "", 0, 0},
        {1, ",3F8,4", false, "", 0, 0},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.value);
        hardware::ComPortSetting setting;
        std::string problem;
        ASSERT_EQ(hardware::parse_com_setting(c.com, c.value, setting, problem), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_EQ(setting.address, c.address);
        EXPECT_EQ(setting.base, c.base);
        EXPECT_EQ(setting.irq, c.irq);
    }
}

TEST(ComPorts, OnlyMappedPortsGetAUart) {
    hardware::Hardware hw;
    const auto problems = hw.map_com_ports(
        {{"DOS_COM2", "unix:/nonexistent/sock"}, {"DOS_COM3", "fd:9,0,4"}, {"DOS_COM4", ""}});
    // The problem is COM3's base of 0. COM2's missing socket does not count as one, and its UART
    // still exists.
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(hw.com_port(1), nullptr);
    ASSERT_NE(hw.com_port(2), nullptr);
    EXPECT_EQ(hw.com_port(2)->base(), 0x2F8);
    EXPECT_EQ(hw.com_port(3), nullptr);
    EXPECT_EQ(hw.com_port(4), nullptr);
    EXPECT_EQ(hw.in(0x3F8 + 7), 0xFF);  // nothing at COM1: the floating bus
    // An endpoint that cannot be opened is a line without carrier.
    EXPECT_EQ(hw.in(0x2F8 + 6) & 0x80, 0);
    // Line status bit 5, transmitter empty, is set even without a peer, so a program that waits
    // for it before sending does not hang.
    EXPECT_TRUE(hw.in(0x2F8 + 5) & 0x20);
}

}  // namespace
