/*
 * Drives the emulated XMS and EMS memory drivers the way a DOS program does, through registers,
 * the far entry point and the interrupts, and checks the memory block that a new process receives.
 * The fixture builds a new memory with both drivers for each test; its helpers load the registers
 * and lay out the move structures at 9000:0000, where the driver calls look for them. A move
 * therefore takes two steps: write the structure, then issue the move call. Data is checked by
 * copying a pattern out, wiping the source and copying it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/dos_memory.h"
#include "platform/machine.h"
#include "platform/platform_settings.h"

#include "tests/support/dos_error_print.h"

namespace {

using mem::Registers;

// Fills `count` bytes of conventional memory at segment:0 with a pattern of `seed`.
void fill(pc::Memory& memory, std::uint16_t segment, std::size_t count, int seed) {
    // Neighbouring bytes differ by 7, modulo 256, so a copy displaced by a few bytes does not
    // match. Seed 3 gives 3, 10, 17 and so on.
    for (std::size_t i = 0; i < count; ++i) memory.at(segment)[i] = std::uint8_t(i * 7 + seed);
}
bool filled(pc::Memory& memory, std::uint16_t segment, std::size_t count, int seed) {
    for (std::size_t i = 0; i < count; ++i) {
        if (memory.at(segment)[i] != std::uint8_t(i * 7 + seed)) return false;
    }
    return true;
}

// The order of the members matters: dos_memory is built on memory, so memory has to be declared
// first. The sizes are kilobytes, 1024 of XMS and 512 of EMS.
struct Drivers : ::testing::Test {
    pc::Memory memory;
    dos::DosMemory dos_memory{memory, 1024, 512};

    // The function number goes in the high byte of AX. DS:SI is set for every call although only
    // the move reads it. The expectation checks that the far address was recognised; whether the
    // function worked is in the returned AX.
    Registers xms(std::uint16_t ax, std::uint16_t dx = 0) {
        Registers r;
        r.ax = ax;
        r.dx = dx;
        r.ds = 0x9000;
        r.si = 0;
        EXPECT_TRUE(
            dos_memory.call_far(mem::XmsDriver::entry_segment, mem::XmsDriver::entry_offset, r));
        return r;
    }
    // Success is AH = 0 here, unlike XMS, where it is AX = 1.
    Registers ems(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.dx = dx;
        r.ds = 0x9000;
        r.si = 0;
        dos_memory.interrupt_67(r);
        return r;
    }
    // An XMS move structure at 9000:0000.
    void xms_move(std::uint32_t length, std::uint16_t from_handle, std::uint32_t from,
                  std::uint16_t to_handle, std::uint32_t to) {
        // The 16 bytes are the length at 0, the source handle at 4 and offset at 6, then the
        // target handle at 10 and offset at 12. With handle 0 the offset is a real-mode address,
        // the segment in its high word.
        std::uint8_t* s = memory.at(0x9000);
        mem::write_dword(s, length);
        mem::write_word(s + 4, from_handle);
        mem::write_dword(s + 6, from);
        mem::write_word(s + 10, to_handle);
        mem::write_dword(s + 12, to);
    }
    // An EMS move structure at 9000:0000; type 0 conventional (segment), 1 expanded (page).
    void ems_move(std::uint32_t length, int from_type, std::uint16_t from_handle,
                  std::uint16_t from_offset, std::uint16_t from_place, int to_type,
                  std::uint16_t to_handle, std::uint16_t to_offset, std::uint16_t to_place) {
        std::uint8_t* s = memory.at(0x9000);
        // The fields are packed: the type byte at 4 pushes the words after it to the odd offsets
        // 5, 7 and 9. The whole structure is 18 bytes long.
        mem::write_dword(s, length);
        s[4] = std::uint8_t(from_type);
        mem::write_word(s + 5, from_handle);
        mem::write_word(s + 7, from_offset);
        mem::write_word(s + 9, from_place);
        s[11] = std::uint8_t(to_type);
        mem::write_word(s + 12, to_handle);
        mem::write_word(s + 14, to_offset);
        mem::write_word(s + 16, to_place);
    }
};

TEST_F(Drivers, XmsAnswersTheMultiplexInterrupt) {
    Registers r;
    r.ax = 0x4300;
    dos_memory.interrupt_2f(r);
    EXPECT_EQ(r.al(), 0x80);
    r.ax = 0x4310;
    dos_memory.interrupt_2f(r);
    EXPECT_EQ(r.es, mem::XmsDriver::entry_segment);
    EXPECT_EQ(r.bx, mem::XmsDriver::entry_offset);
    // An address that is not a driver's entry is turned down, so the caller can treat it as
    // ordinary code.
    EXPECT_FALSE(dos_memory.call_far(0x1234, 0, r));

    // Without the driver nobody answers.
    dos::DosMemory none(memory, 0, 0);
    r.ax = 0x4300;
    none.interrupt_2f(r);
    // AL was 0 in the request, and with no driver it is left as it was.
    EXPECT_EQ(r.al(), 0x00);
    EXPECT_FALSE(none.call_far(mem::XmsDriver::entry_segment, mem::XmsDriver::entry_offset, r));
}

TEST_F(Drivers, XmsAllocatesMovesAndFrees) {
    Registers r = xms(0x0900, 100);
    ASSERT_EQ(r.ax, 1);
    const std::uint16_t handle = r.dx;
    // 1024 kilobytes less the 100 just allocated.
    EXPECT_EQ(dos_memory.xms()->free_kilobytes(), 924);

    // 70000 bytes are more than a 64 KB segment holds, so the move must work on linear addresses
    // and not wrap the offset.
    fill(memory, 0x2000, 70000, 3);
    xms_move(70000, 0, 0x2000u << 16, handle, 1000);
    ASSERT_EQ(xms(0x0B00).ax, 1);
    // Wiping the source means the pattern can only return from extended memory.
    std::memset(memory.at(0x2000), 0, 70000);
    xms_move(70000, handle, 1000, 0, 0x2000u << 16);
    ASSERT_EQ(xms(0x0B00).ax, 1);
    EXPECT_TRUE(filled(memory, 0x2000, 70000, 3));

    ASSERT_EQ(xms(0x0A00, handle).ax, 1);
    EXPECT_EQ(dos_memory.xms()->handles_in_use(), 0);
    EXPECT_EQ(dos_memory.xms()->free_kilobytes(), 1024);
}

TEST_F(Drivers, XmsErrors) {
    struct Case {
        std::uint32_t length;
        std::uint16_t from_handle;
        std::uint32_t from;
        std::uint16_t to_handle;
        std::uint32_t to;
        mem::XmsError error;
    };
    const std::uint16_t handle = xms(0x0900, 1).dx;
    // Each row breaks one rule: an odd length, an unknown target, an unknown source, 1024 bytes at
    // offset 2 of a 1024-byte block, and a source at FFFF:0010. That last address is linear
    // 100000h, just past the first megabyte.
    const Case cases[] = {
        {3, 0, 0x20000000, handle, 0, mem::XmsError::InvalidLength},
        {16, 0, 0x20000000, 99, 0, mem::XmsError::InvalidDestinationHandle},
        {16, 99, 0, 0, 0x20000000, mem::XmsError::InvalidSourceHandle},
        {1024, 0, 0x20000000, handle, 2, mem::XmsError::InvalidDestinationOffset},
        {16, 0, 0xFFFF0010, handle, 0, mem::XmsError::InvalidSourceOffset},
    };
    for (const Case& c : cases) {
        xms_move(c.length, c.from_handle, c.from, c.to_handle, c.to);
        const Registers r = xms(0x0B00);
        EXPECT_EQ(r.ax, 0);
        EXPECT_EQ(mem::XmsError(r.bl()), c.error);
    }
    // One kilobyte is already allocated, so 1023 are free and 2000 cannot be had.
    Registers r = xms(0x0900, 2000);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(mem::XmsError(r.bl()), mem::XmsError::OutOfMemory);
    r = xms(0x0A00, 99);
    EXPECT_EQ(mem::XmsError(r.bl()), mem::XmsError::InvalidHandle);

    // Failures a test asks for.
    dos_memory.xms()->fail_allocation();
    // The requested failure is used up by one allocation, so the same call works the next time.
    EXPECT_EQ(xms(0x0900, 1).ax, 0);
    EXPECT_EQ(xms(0x0900, 1).ax, 1);
    dos_memory.xms()->fail_move(2);
    xms_move(16, 0, 0x20000000, handle, 0);
    EXPECT_EQ(xms(0x0B00).ax, 1);
    // fail_move(2) singles out the second move from then on. The structure stays in memory, so the
    // three calls are identical apart from that.
    EXPECT_EQ(xms(0x0B00).ax, 0);
    EXPECT_EQ(xms(0x0B00).ax, 1);
}

TEST_F(Drivers, EmsIsFoundThroughItsVectorAndDeviceName) {
    // Interrupt vectors take four bytes each, offset first and then segment, so vector 67h lies at
    // 19Ch.
    const std::uint8_t* vector = memory.linear(0x67 * 4);
    const std::uint16_t segment = mem::read_word(vector + 2);
    EXPECT_EQ(mem::read_word(vector), mem::EmsDriver::handler_offset);
    // Programs find the driver by this name, at offset 10 of the segment the vector points to,
    // where a DOS device header keeps its name.
    EXPECT_EQ(std::memcmp(memory.at(segment, 10), "EMMXXXX0", 8), 0);
    const Registers version = ems(0x4600);
    EXPECT_EQ(version.ah(), 0);
    // The version is packed decimal: 40h stands for 4.0.
    EXPECT_EQ(version.al(), 0x40);
    const Registers counts = ems(0x4200);
    // 512 kilobytes in pages of 16 give 32. BX holds the free pages and DX the total, equal while
    // nothing is allocated.
    EXPECT_EQ(counts.bx, 32);
    EXPECT_EQ(counts.dx, 32);

    pc::Memory other;
    dos::DosMemory none(other, 0, 0);
    EXPECT_EQ(mem::read_dword(other.linear(0x67 * 4)), 0u);
    Registers r;
    r.ax = 0x4600;
    none.interrupt_67(r);
    // AH still holds the function number, so the call was not answered.
    EXPECT_EQ(r.ah(), 0x46);
}

TEST_F(Drivers, EmsAllocatesMovesAcrossPagesAndReleases) {
    Registers r = ems(0x4300, 5);
    ASSERT_EQ(r.ah(), 0);
    const std::uint16_t handle = r.dx;
    EXPECT_EQ(dos_memory.ems()->free_pages(), 27);

    // 40000 bytes to logical page 1, offset 100: across three pages.
    fill(memory, 0x3000, 40000, 9);
    // From offset 100 the data ends at 40100, beyond two pages (32768), so logical pages 1, 2 and
    // 3 are touched. The handle has pages 0 to 4.
    ems_move(40000, 0, 0, 0, 0x3000, 1, handle, 100, 1);
    ASSERT_EQ(ems(0x5700).ah(), 0);
    std::memset(memory.at(0x3000), 0, 40000);
    ems_move(40000, 1, handle, 100, 1, 0, 0, 0, 0x3000);
    ASSERT_EQ(ems(0x5700).ah(), 0);
    EXPECT_TRUE(filled(memory, 0x3000, 40000, 9));

    // Past the pages of the handle, a wrong handle, a wrong type.
    ems_move(16384 * 4, 0, 0, 0, 0x3000, 1, handle, 1, 1);
    // Four full pages from page 1 would just fit in the handle's five; starting at offset 1 takes
    // the end one byte too far.
    EXPECT_EQ(mem::EmsStatus(ems(0x5700).ah()), mem::EmsStatus::PageOutOfRange);
    ems_move(16, 0, 0, 0, 0x3000, 1, 77, 0, 0);
    EXPECT_EQ(mem::EmsStatus(ems(0x5700).ah()), mem::EmsStatus::InvalidHandle);
    ems_move(16, 2, 0, 0, 0x3000, 1, handle, 0, 0);
    EXPECT_EQ(mem::EmsStatus(ems(0x5700).ah()), mem::EmsStatus::InvalidMemoryType);

    ASSERT_EQ(ems(0x4500, 0, handle).ah(), 0);
    // A handle is gone after its release, so releasing it again is an error and does not return
    // its pages twice.
    EXPECT_EQ(mem::EmsStatus(ems(0x4500, 0, handle).ah()), mem::EmsStatus::InvalidHandle);
    EXPECT_EQ(dos_memory.ems()->free_pages(), 32);
    // 33 pages exceed the 32 that exist, which has a status of its own, apart from too few being
    // free at the moment.
    EXPECT_EQ(mem::EmsStatus(ems(0x4300, 33).ah()), mem::EmsStatus::NotEnoughPagesInAll);
    dos_memory.ems()->fail_allocation();
    // All 32 pages are free at this point, so the status can only come from the failure asked for.
    EXPECT_EQ(mem::EmsStatus(ems(0x4300, 1).ah()), mem::EmsStatus::NotEnoughFreePages);
}

TEST(DosMemory, SizesComeFromTheSettings) {
    const auto sizes = [](const std::map<std::string, std::string>& environment) {
        pc::PlatformSettings settings;
        std::string problem;
        EXPECT_TRUE(pc::read_platform_settings(environment, settings, problem)) << problem;
        return std::pair{settings.xms_kilobytes, settings.ems_kilobytes};
    };
    EXPECT_EQ(sizes({{"DOS_XMS", "0"}, {"DOS_EMS", "0"}}), std::pair(0, 0));
    EXPECT_EQ(sizes({{"DOS_XMS", "2048"}, {"DOS_EMS", "1024"}}), std::pair(2048, 1024));
    // An empty value counts as not set and gives the default, while "0" turns the driver off.
    EXPECT_EQ(sizes({{"DOS_XMS", ""}}), sizes({}));
    pc::Memory memory;
    dos::DosMemory none(memory, 0, 0);
    // Size 0 means there is no driver object at all, so callers have to test the pointer before
    // use.
    EXPECT_EQ(none.xms(), nullptr);
    EXPECT_EQ(none.ems(), nullptr);
    const auto [xms, ems] = sizes({});
    dos::DosMemory both(memory, xms, ems);
    ASSERT_NE(both.xms(), nullptr);
    EXPECT_EQ(both.xms()->free_kilobytes(), 16384);
    ASSERT_NE(both.ems(), nullptr);
    // The default of 4096 kilobytes makes 256 pages of 16.
    EXPECT_EQ(both.ems()->free_pages(), 4096 / 16);
}

TEST(DosMemory, CreatesAProcessWithItsEnvironmentBelow) {
    pc::Memory memory;
    dos::DosMemory dos_memory(memory, 0, 0);
    // Sizes are in paragraphs of 16 bytes, so 1000h asks for 64 KB.
    const auto process = dos_memory.create_process(0x1000);
    ASSERT_TRUE(process.ok());
    const std::uint16_t psp = process.value.psp;
    EXPECT_LT(process.value.environment, psp);
    EXPECT_EQ(dos_memory.arena().block(psp).value.owner, psp);
    EXPECT_EQ(dos_memory.arena().block(psp).value.size_paragraphs, 0x1000);
    // The environment is a block of its own, but it belongs to the new process just as the program
    // block does.
    EXPECT_EQ(dos_memory.arena().block(process.value.environment).value.owner, psp);
    const std::uint8_t* header = memory.at(psp);
    // CDh 20h is the instruction INT 20h, which ends a program that jumps to the start of its
    // prefix.
    EXPECT_EQ(header[0], 0xCD);
    EXPECT_EQ(header[1], 0x20);
    // Offset 2 holds the first segment after the program's block, from which a program works out
    // how much memory it has.
    EXPECT_EQ(mem::read_word(header + 2), psp + 0x1000);
    EXPECT_EQ(mem::read_word(header + 0x2C), process.value.environment);
    // A000h paragraphs are 640 KB, more than conventional memory can still offer beside the first
    // process.
    EXPECT_EQ(dos_memory.create_process(0xA000).error, dos::Error::InsufficientMemory);
}

}  // namespace
