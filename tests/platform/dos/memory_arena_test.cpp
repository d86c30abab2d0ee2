#include "platform/dos/memory_arena.h"

#include <gtest/gtest.h>

#include "platform/machine.h"

#include "tests/support/dos_error_print.h"

namespace {

constexpr std::uint16_t first = 0x0800;
constexpr std::uint16_t end = 0xA000;

struct Arena : ::testing::Test {
    pc::Memory memory;
    dos::MemoryArena arena{memory, first, end};

    std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t owner = 0x1000) {
        const dos::Result<std::uint16_t> got = arena.allocate(paragraphs, owner);
        EXPECT_TRUE(got.ok()) << got.error;
        return got.value;
    }
    std::uint16_t largest_free() {
        std::uint16_t largest = 0;
        EXPECT_EQ(arena.allocate(0xFFFF, 1, &largest).error, dos::Error::InsufficientMemory);
        return largest;
    }
};

TEST_F(Arena, StartsAsOneFreeBlockWrittenIntoMemory) {
    const auto blocks = arena.blocks();
    ASSERT_TRUE(blocks.ok());
    ASSERT_EQ(blocks.value.size(), 1u);
    EXPECT_EQ(blocks.value[0].segment, first + 1);
    EXPECT_EQ(blocks.value[0].size_paragraphs, end - first - 1);
    EXPECT_TRUE(blocks.value[0].last);
    const std::uint8_t* mcb = memory.at(first);
    EXPECT_EQ(mcb[0], 'Z');
    EXPECT_EQ(mcb[1] | mcb[2] << 8, 0);
    EXPECT_EQ(mcb[3] | mcb[4] << 8, end - first - 1);
}

TEST_F(Arena, AllocatesFirstFitAndSplits) {
    const std::uint16_t a = allocate(0x100, 0x1111);
    const std::uint16_t b = allocate(0x200);
    const std::uint16_t c = allocate(0x10);
    EXPECT_EQ(a, first + 1);
    EXPECT_EQ(b, a + 0x100 + 1);
    EXPECT_EQ(c, b + 0x200 + 1);
    EXPECT_EQ(*memory.at(a - 1), 'M');
    EXPECT_EQ(memory.at(a - 1)[1] | memory.at(a - 1)[2] << 8, 0x1111);
    EXPECT_EQ(arena.block(a).value.owner, 0x1111);

    // A freed block's hole takes the next request that fits; a larger one goes above.
    ASSERT_EQ(arena.free(b), dos::Error::None);
    EXPECT_EQ(allocate(0x180), b);
    EXPECT_EQ(allocate(0x7F), b + 0x180 + 1);  // exactly the rest of the hole
    EXPECT_EQ(allocate(0x300), c + 0x10 + 1);
}

TEST_F(Arena, FreeBlocksMerge) {
    const std::uint16_t a = allocate(0x100);
    const std::uint16_t b = allocate(0x100);
    const std::uint16_t c = allocate(0x100);
    ASSERT_EQ(arena.free(a), dos::Error::None);
    ASSERT_EQ(arena.free(b), dos::Error::None);
    // The two holes are one now: 0x100 + 1 + 0x100 paragraphs.
    EXPECT_EQ(allocate(0x201), a);
    EXPECT_EQ(arena.block(c).value.owner, 0x1000);
    ASSERT_EQ(arena.free(c), dos::Error::None);
    ASSERT_EQ(arena.free(a), dos::Error::None);
    EXPECT_EQ(arena.blocks().value.size(), 1u);
    EXPECT_EQ(largest_free(), end - first - 1);
}

TEST_F(Arena, ResizesInPlace) {
    const std::uint16_t a = allocate(0x400);
    const std::uint16_t b = allocate(0x100);
    ASSERT_EQ(arena.resize(a, 0x70), dos::Error::None);
    EXPECT_EQ(arena.block(a).value.size_paragraphs, 0x70);
    // The freed part is a block of its own that a request can take.
    EXPECT_EQ(arena.block(a + 0x70 + 1).value.owner, 0);
    ASSERT_EQ(arena.resize(a, 0x400), dos::Error::None);
    EXPECT_EQ(arena.block(b).value.owner, 0x1000);
    // It cannot grow past the block above it; the answer says how much it could have.
    std::uint16_t largest = 0;
    EXPECT_EQ(arena.resize(a, 0x401, &largest), dos::Error::InsufficientMemory);
    EXPECT_EQ(largest, 0x400);
    EXPECT_EQ(arena.block(a).value.size_paragraphs, 0x400);
    // The last block grows into the free rest, exactly to its end too.
    ASSERT_EQ(arena.resize(b, 0x200), dos::Error::None);
    const std::uint16_t rest = std::uint16_t(end - b);
    ASSERT_EQ(arena.resize(b, rest), dos::Error::None);
    EXPECT_TRUE(arena.block(b).value.last);
    EXPECT_EQ(arena.blocks().value.size(), 2u);
}

TEST_F(Arena, ErrorsAreDosErrors) {
    const std::uint16_t a = allocate(0x100);
    EXPECT_EQ(arena.free(a + 1), dos::Error::InvalidBlock);
    EXPECT_EQ(arena.resize(a + 1, 0x10), dos::Error::InvalidBlock);
    EXPECT_EQ(largest_free(), end - first - 1 - 0x100 - 1);
    // A trampled control block breaks the chain.
    *memory.at(a + 0x100) = 'X';
    EXPECT_EQ(arena.blocks().error, dos::Error::ArenaDestroyed);
    EXPECT_EQ(arena.allocate(0x10, 1).error, dos::Error::ArenaDestroyed);
    EXPECT_EQ(arena.free(a), dos::Error::ArenaDestroyed);
}

}  // namespace
