/*
 * Checks the emulated pair of interrupt controllers, first alone on an I/O bus and then inside the
 * whole hardware object. A test raises request lines, programs the chips through their ports and
 * sees which vector acknowledge() hands out, or -1 when nothing may be delivered. The later tests
 * add the processor's side: the interrupt flag, installed handlers, and delivery when polling or
 * enabling interrupts.
 */
#include "platform/hardware/interrupt_controllers.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hardware/hardware.h"

namespace {

using hardware::Hardware;
using hardware::InterruptControllers;
namespace pic = hardware::pic;

TEST(InterruptControllers, MaskedLineWaitsUntilUnmasked) {
    InterruptControllers pics;
    hardware::IoBus bus;
    pics.attach_to(bus);
    pics.set_line(4, true);
    EXPECT_EQ(bus.in(pic::MasterMask), pic::BootMasterMask);  // IRQ 4 masked as booted
    EXPECT_FALSE(pics.deliverable());
    // Clearing bit 4 opens IRQ 4. The request raised earlier was kept, and the master's vectors
    // start at 08h as booted, so it comes as 08h + 4 = 0Ch.
    bus.out(pic::MasterMask, pic::BootMasterMask & ~0x10);
    EXPECT_EQ(pics.acknowledge(), 0x0C);
    // In service: the same line is held off until the end of interrupt.
    EXPECT_EQ(pics.acknowledge(), -1);
    bus.out(pic::MasterCommand, pic::EndOfInterrupt);
    EXPECT_EQ(pics.acknowledge(), 0x0C);  // still requested: level-sensitive
}

TEST(InterruptControllers, HigherPriorityInterruptsOneInService) {
    InterruptControllers pics;
    hardware::IoBus bus;
    pics.attach_to(bus);
    bus.out(pic::MasterMask, 0x00);
    pics.set_line(4, true);
    ASSERT_EQ(pics.acknowledge(), 0x0C);
    pics.set_line(5, true);
    EXPECT_EQ(pics.acknowledge(), -1);  // IRQ 5 ranks below IRQ 4
    pics.set_line(3, true);
    EXPECT_EQ(pics.acknowledge(), 0x0B);               // IRQ 3 ranks above it
    bus.out(pic::MasterCommand, pic::EndOfInterrupt);  // ends IRQ 3, the highest in service
    // Bit 4 alone is left, because IRQ 4 has had no end of interrupt yet.
    EXPECT_EQ(pics.in_service(0), 0x10);
}

TEST(InterruptControllers, SlaveLinesGoThroughTheCascade) {
    InterruptControllers pics;
    hardware::IoBus bus;
    pics.attach_to(bus);
    pics.set_line(11, true);
    EXPECT_FALSE(pics.deliverable());  // slave mask bit 3 set as booted
    bus.out(pic::SlaveMask, pic::BootSlaveMask & ~0x08);
    // IRQ 11 is input 3 of the slave, whose vectors start at 70h, hence 73h. The master marks its
    // cascade input 2 (04h) in service as well, which is why both chips need an end of interrupt
    // below.
    EXPECT_EQ(pics.acknowledge(), 0x73);
    EXPECT_EQ(pics.in_service(0), 0x04);
    EXPECT_EQ(pics.in_service(1), 0x08);
    pics.set_line(11, false);
    bus.out(pic::SlaveCommand, pic::EndOfInterrupt);
    bus.out(pic::MasterCommand, pic::EndOfInterrupt);
    EXPECT_EQ(pics.in_service(0), 0);
    EXPECT_EQ(pics.in_service(1), 0);
    // The bus's own IRQ 2 enters the master's cascade input: vector 0Ah.
    pics.set_line(2, true);
    EXPECT_EQ(pics.acknowledge(), 0x0A);
}

TEST(InterruptControllers, ReinitialisationMovesTheVectors) {
    InterruptControllers pics;
    hardware::IoBus bus;
    pics.attach_to(bus);
    // ICW2 to ICW4 follow through the mask port in this order. Only after ICW4 is a write there a
    // mask again, like the FEh below, which opens IRQ 0 alone.
    bus.out(pic::MasterCommand, 0x11);  // ICW1 with ICW4
    bus.out(pic::MasterMask, 0x50);     // ICW2: vectors 50h-57h
    bus.out(pic::MasterMask, 0x04);     // ICW3
    bus.out(pic::MasterMask, 0x01);     // ICW4
    EXPECT_EQ(bus.in(pic::MasterMask), 0x00);
    bus.out(pic::MasterMask, 0xFE);
    pics.set_line(0, true);
    EXPECT_EQ(pics.acknowledge(), 0x50);
    bus.out(pic::MasterCommand, pic::ReadIsr);
    EXPECT_EQ(bus.in(pic::MasterCommand), 0x01);
    bus.out(pic::MasterCommand, pic::ReadIrr);
    EXPECT_EQ(bus.in(pic::MasterCommand), 0x01);
}

TEST(Hardware, DeliversOnlyWithInterruptsEnabledAndTheLineOpen) {
    Hardware hw;
    std::vector<int> taken;
    hw.set_vector(0x0C, hardware::make_vector([&] {
                      taken.push_back(0x0C);
                      // The line drops before the end of interrupt; being level-sensitive, it
                      // would otherwise still be requested and could run the handler again.
                      hw.controllers().set_line(4, false);
                      hw.out(pic::MasterCommand, pic::EndOfInterrupt);
                  }));
    hw.out(pic::MasterMask, pic::BootMasterMask & ~0x10);
    hw.disable_interrupts();
    hw.controllers().set_line(4, true);
    hw.poll();
    EXPECT_TRUE(taken.empty());
    hw.controllers().set_line(4, false);
    hw.enable_interrupts();  // nothing is left pending once the line dropped
    EXPECT_TRUE(taken.empty());
    hw.disable_interrupts();
    hw.controllers().set_line(4, true);
    // No poll follows: enabling interrupts delivers the waiting request by itself.
    hw.enable_interrupts();
    EXPECT_EQ(taken.size(), 1u);
}

TEST(Hardware, HandlerRunsWithInterruptsDisabledAndAnEmptyVectorEndsTheInterrupt) {
    Hardware hw;
    bool flag_inside = true;
    int calls = 0;
    hw.out(pic::MasterMask, 0x00);
    hw.set_vector(0x0B, hardware::make_vector([&] {
                      ++calls;
                      flag_inside = hw.interrupts_enabled();
                      hw.controllers().set_line(3, false);
                      hw.out(pic::MasterCommand, pic::EndOfInterrupt);
                  }));
    hw.controllers().set_line(3, true);
    hw.poll();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(hw.interrupts_enabled());
    // No handler installed on IRQ 6's vector: the BIOS's own ends the interrupt.
    hw.controllers().set_line(6, true);
    hw.poll();
    EXPECT_EQ(hw.controllers().in_service(0), 0);
}

TEST(Hardware, InterruptsDisabledPutsTheFlagBack) {
    Hardware hw;
    {
        // The guard puts back the flag it found instead of simply enabling: the inner one ends
        // with interrupts still off, and only the end of the outer one turns them on.
        hardware::InterruptsDisabled off(hw);
        EXPECT_FALSE(hw.interrupts_enabled());
        { hardware::InterruptsDisabled again(hw); }
        EXPECT_FALSE(hw.interrupts_enabled());
    }
    EXPECT_TRUE(hw.interrupts_enabled());
}

}  // namespace
