#include "platform/machine.h"

#include <gtest/gtest.h>

namespace {

TEST(Memory, SegmentAndOffsetAddressTheSameLinearByte) {
    pc::Memory memory;
    *memory.at(0xB800, 0x0010) = 0x41;
    EXPECT_EQ(*memory.linear(0xB8010), 0x41);
    EXPECT_EQ(memory.at(0xB801, 0x0000), memory.at(0xB800, 0x0010));
    // Addresses past 1 MB wrap to the bottom, as on the 8086.
    EXPECT_EQ(memory.at(0xFFFF, 0x0010), memory.linear(0));
}

}  // namespace
