#pragma once
// DOS conventional memory: the arena of memory control blocks in the machine's memory image,
// and DOS's allocate (48h), free (49h) and resize (4Ah) on it.
//
// A memory control block is one paragraph just below the block it describes: byte 0 is 'M'
// (more blocks follow) or 'Z' (the last block), bytes 1-2 the owner (the segment of the
// owning process header; 0: free), bytes 3-4 the size in paragraphs, bytes 8-15 a name.

#include <cstdint>
#include <vector>

#include "platform/dos/dos_error.h"

namespace pc {
class Memory;
}

namespace dos {

struct MemoryBlock {
    std::uint16_t segment = 0;  // first paragraph of the block (its control block is below)
    std::uint16_t owner = 0;    // 0: free
    std::uint16_t size_paragraphs = 0;
    bool last = false;
};

class MemoryArena {
public:
    // Lays out one free block from `first_mcb` up to (not including) `end_segment`.
    MemoryArena(pc::Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment);

    // Function 48h, first fit. Error 8 (with `largest` the largest free block) or 7.
    Result<std::uint16_t> allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                   std::uint16_t* largest = nullptr);
    // Function 49h. Error 9 for a segment that starts no block, 7 for a broken arena.
    Error free(std::uint16_t segment);
    // Function 4Ah: shrinks in place, or grows into the free blocks right above. Error 8 (with
    // `largest` the most the block can have) leaves the block as it was.
    Error resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest = nullptr);

    // The block starting at `segment` (error 9 when none does).
    Result<MemoryBlock> block(std::uint16_t segment) const;
    // Every block from the first to the last; error 7 when the chain is broken.
    Result<std::vector<MemoryBlock>> blocks() const;
    void set_owner(std::uint16_t segment, std::uint16_t owner);

    std::uint16_t first_mcb() const { return first_mcb_; }
    pc::Memory& memory() { return memory_; }

private:
    MemoryBlock read_mcb(std::uint16_t mcb) const;
    void write_mcb(std::uint16_t mcb, char type, std::uint16_t owner, std::uint16_t size);
    // Joins every run of free blocks into one.
    Error merge_free();

    pc::Memory& memory_;
    std::uint16_t first_mcb_ = 0;
    std::uint16_t end_segment_ = 0;
};

}  // namespace dos
