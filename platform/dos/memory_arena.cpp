/*
 * Manages DOS memory as a chain of control blocks kept inside the machine's own memory, so the
 * chain is the only record of what is allocated. Allocating, freeing and resizing walk the chain
 * anew, check it, and join neighbouring free blocks before or after changing it. A block's control
 * block sits one paragraph below it, and the next one follows directly after its last paragraph;
 * the size arithmetic rests on that layout. A broken chain is reported as an error and not
 * repaired.
 */
#include "platform/dos/memory_arena.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/memory/registers.h"

namespace dos {

namespace {

constexpr char middle_block = 'M';
constexpr char last_block = 'Z';

}  // namespace

MemoryArena::MemoryArena(pc::Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment)
    : memory_(memory), first_mcb_(first_mcb), end_segment_(end_segment) {
    // The control block itself takes one paragraph: from 0x1000 to 0xA000 the free block starts at
    // 0x1001 and has 0x8FFF paragraphs. `end_segment` must lie above `first_mcb`, or the size
    // wraps.
    write_mcb(first_mcb, last_block, 0, std::uint16_t(end_segment - first_mcb - 1));
}

// Does not check the type byte: anything but 'Z' reads as "more follow". blocks() tests the type
// before it calls this.
MemoryBlock MemoryArena::read_mcb(std::uint16_t mcb) const {
    const std::uint8_t* p = memory_.at(mcb);
    MemoryBlock out;
    out.segment = std::uint16_t(mcb + 1);
    out.owner = mem::read_word(p + 1);
    out.size_paragraphs = mem::read_word(p + 3);
    out.last = p[0] == last_block;
    return out;
}

void MemoryArena::write_mcb(std::uint16_t mcb, char type, std::uint16_t owner, std::uint16_t size) {
    std::uint8_t* p = memory_.at(mcb);
    // Clears the whole paragraph, so rewriting a control block also wipes the name in bytes 8-15.
    // set_owner() changes only the owner word and keeps the name.
    std::memset(p, 0, 16);
    p[0] = std::uint8_t(type);
    mem::write_word(p + 1, owner);
    mem::write_word(p + 3, size);
}

Result<std::vector<MemoryBlock>> MemoryArena::blocks() const {
    Result<std::vector<MemoryBlock>> out;
    // Held in 32 bits so that a corrupt size cannot wrap round to a low segment: 0xF000 + 1 +
    // 0x2000 stays 0x11001 and fails the end test. Each step adds at least 1, so the walk is sure
    // to end.
    std::uint32_t mcb = first_mcb_;
    for (;;) {
        const std::uint8_t type = *memory_.at(std::uint16_t(mcb));
        if (mcb >= end_segment_ || (type != middle_block && type != last_block)) {
            out.error = Error::ArenaDestroyed;
            out.value.clear();
            return out;
        }
        const MemoryBlock block = read_mcb(std::uint16_t(mcb));
        out.value.push_back(block);
        if (block.last) return out;
        mcb += 1u + block.size_paragraphs;
    }
}

Result<MemoryBlock> MemoryArena::block(std::uint16_t segment) const {
    const Result<std::vector<MemoryBlock>> all = blocks();
    if (!all.ok()) return {{}, all.error};
    for (const MemoryBlock& b : all.value) {
        // Only an exact start matches; a segment inside a block counts as invalid.
        if (b.segment == segment) return {b, Error::None};
    }
    return {{}, Error::InvalidBlock};
}

// Writes without any check, so `segment` must be known to start a block; free() looks it up first.
void MemoryArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
    mem::write_word(memory_.at(std::uint16_t(segment - 1)) + 1, owner);
}

Error MemoryArena::merge_free() {
    const Result<std::vector<MemoryBlock>> all = blocks();
    if (!all.ok()) return all.error;
    const std::vector<MemoryBlock>& list = all.value;
    // Works on a copy of the chain, so rewriting control blocks in memory does not disturb the
    // loop.
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i + 1;
        if (list[i].owner == 0) {
            // Each block taken in also gives up its control block: free blocks of 10 and 5
            // paragraphs join into 10 + 1 + 5 = 16.
            std::uint32_t size = list[i].size_paragraphs;
            while (j < list.size() && list[j].owner == 0) size += 1u + list[j++].size_paragraphs;
            if (j > i + 1) {
                write_mcb(std::uint16_t(list[i].segment - 1),
                          list[j - 1].last ? last_block : middle_block, 0, std::uint16_t(size));
            }
        }
        i = j;
    }
    return Error::None;
}

// Pass a nonzero `owner`, since 0 marks a block as free. `largest` is written only when no block
// is big enough, so asking for 0xFFFF paragraphs is the usual way to learn what is available.
Result<std::uint16_t> MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                            std::uint16_t* largest) {
    if (const Error problem = merge_free(); problem != Error::None) return {0, problem};
    // Needs no error test, because merge_free() has just walked the same chain successfully.
    const std::vector<MemoryBlock> list = blocks().value;
    std::uint16_t biggest = 0;
    for (const MemoryBlock& b : list) {
        if (b.owner != 0) continue;
        biggest = std::max(biggest, b.size_paragraphs);
        if (b.size_paragraphs < paragraphs) continue;
        const std::uint16_t mcb = std::uint16_t(b.segment - 1);
        if (b.size_paragraphs == paragraphs) {
            write_mcb(mcb, b.last ? last_block : middle_block, owner, paragraphs);
        } else {
            // The rest becomes a free block of its own, behind a control block of its own.
            write_mcb(mcb, middle_block, owner, paragraphs);
            // Taking 30 of 100 paragraphs puts the new control block at segment + 30 and leaves
            // 100 - 30 - 1 = 69. Taking 99 leaves a free block of size 0, which is valid and can
            // be merged later. The rest inherits the end mark, as it now lies last.
            write_mcb(std::uint16_t(b.segment + paragraphs), b.last ? last_block : middle_block, 0,
                      std::uint16_t(b.size_paragraphs - paragraphs - 1));
        }
        return {b.segment, Error::None};
    }
    if (largest) *largest = biggest;
    return {0, Error::InsufficientMemory};
}

Error MemoryArena::free(std::uint16_t segment) {
    const Result<MemoryBlock> found = block(segment);
    if (!found.ok()) return found.error;
    set_owner(segment, 0);
    return merge_free();
}

Error MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest) {
    // Joining first means that all the free space directly above is one block, so growing has to
    // look at a single neighbour.
    if (const Error problem = merge_free(); problem != Error::None) return problem;
    const Result<MemoryBlock> found = block(segment);
    if (!found.ok()) return found.error;
    const MemoryBlock b = found.value;
    const std::uint16_t mcb = std::uint16_t(segment - 1);
    if (paragraphs == b.size_paragraphs) return Error::None;
    if (paragraphs < b.size_paragraphs) {
        write_mcb(mcb, middle_block, b.owner, paragraphs);
        write_mcb(std::uint16_t(segment + paragraphs), b.last ? last_block : middle_block, 0,
                  std::uint16_t(b.size_paragraphs - paragraphs - 1));
        // The piece cut off may touch a free block above it, so the two are joined.
        return merge_free();
    }
    // Growing: only into a free block right above.
    std::uint32_t room = b.size_paragraphs;
    MemoryBlock next{};
    // The last block has nothing above it, so no control block is read there and `next` stays
    // empty.
    const bool free_above =
        !b.last && (next = read_mcb(std::uint16_t(segment + b.size_paragraphs)), next.owner == 0);
    if (free_above) room += 1u + next.size_paragraphs;
    // With no free block above, room is the present size, and any growth fails here. The code
    // below therefore runs only when `next` was read and is free.
    if (paragraphs > room) {
        if (largest) *largest = std::uint16_t(room);
        return Error::InsufficientMemory;
    }
    if (paragraphs == room) {
        write_mcb(mcb, next.last ? last_block : middle_block, b.owner, paragraphs);
    } else {
        write_mcb(mcb, middle_block, b.owner, paragraphs);
        // A block of 20 below a free one of 10 has room for 20 + 1 + 10 = 31. Growing to 25 puts
        // the new control block at segment + 25 and leaves 31 - 25 - 1 = 5 free.
        write_mcb(std::uint16_t(segment + paragraphs), next.last ? last_block : middle_block, 0,
                  std::uint16_t(room - paragraphs - 1));
    }
    return Error::None;
}

}  // namespace dos
