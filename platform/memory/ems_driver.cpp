/*
 * Answers interrupt 67h out of host memory. Once install() has set the name and the vector,
 * interrupt() picks the function from AX and writes the result back into the same registers. Each
 * handle owns one zero-filled buffer in handles_, and free_pages_ falls and rises with those
 * buffers. A region move has both of its sides checked by locate() before a byte is copied.
 */
#include "platform/memory/ems_driver.h"

#include <cstring>

#include "platform/machine.h"

namespace mem {

namespace {

// A vector takes four bytes, the offset word and then the segment word, so this one lies at 19Ch.
constexpr std::uint32_t vector_67h = 0x67 * 4;
constexpr char device_name[] = "EMMXXXX0";
constexpr std::uint32_t max_move_bytes = 0x100000;

}  // namespace

EmsDriver::EmsDriver(pc::Memory& memory, int kilobytes)
    : memory_(memory), total_pages_(kilobytes / 16), free_pages_(kilobytes / 16) {}

void EmsDriver::install() {
    // Eight characters without the terminating zero fill offsets 10 to 17, right up to the handler
    // at 12h (18).
    std::memcpy(memory_.at(handler_segment, 10), device_name, 8);
    write_word(memory_.linear(vector_67h), handler_offset);
    write_word(memory_.linear(vector_67h + 2), handler_segment);
}

void EmsDriver::interrupt(Registers& r) {
    if (r.ax == 0x5700) return move(r);
    switch (r.ah()) {
        case 0x40:
            r.set_ah(0);
            return;
        case 0x41:
            r.set_ah(0);
            r.bx = page_frame_segment;
            return;
        case 0x42:
            r.set_ah(0);
            r.bx = std::uint16_t(free_pages_);
            r.dx = std::uint16_t(total_pages_);
            return;
        case 0x43:
            return allocate(r);
        case 0x45:
            return release(r);
        case 0x46:
            r.ax = 0x0040;  // AH 0, AL version 4.0
            return;
        default:
            r.set_ah(ems_error::UnknownFunction);
            return;
    }
}

void EmsDriver::allocate(Registers& r) {
    const int pages = r.bx;
    if (pages == 0) return r.set_ah(ems_error::ZeroPages);
    // With 64 pages in all, 65 can never be had, while 64 with one page in use fails only until
    // that page is released.
    if (pages > total_pages_) return r.set_ah(ems_error::NotEnoughPagesInAll);
    // fires() stands first so that the countdown also counts a request that is short of pages.
    if (allocation_failure_.fires() || pages > free_pages_) {
        return r.set_ah(ems_error::NotEnoughFreePages);
    }
    if (int(handles_.size()) >= max_handles) return r.set_ah(ems_error::OutOfHandles);
    std::uint16_t handle = 1;
    while (handles_.count(handle)) ++handle;
    handles_[handle].assign(std::size_t(pages) * ems_page_bytes, 0);
    free_pages_ -= pages;
    r.set_ah(0);
    r.dx = handle;
}

void EmsDriver::release(Registers& r) {
    const auto found = handles_.find(r.dx);
    if (found == handles_.end()) return r.set_ah(ems_error::InvalidHandle);
    // The page count is kept only as the buffer's size, so it is read before the erase.
    free_pages_ += int(found->second.size() / ems_page_bytes);
    handles_.erase(found);
    r.set_ah(0);
}

// One side of a move: type byte, handle, offset, segment or logical page.
std::uint8_t* EmsDriver::locate(const std::uint8_t* side, std::uint32_t length,
                                std::uint8_t& problem) {
    const std::uint8_t type = side[0];
    const std::uint16_t handle = read_word(side + 1);
    const std::uint16_t offset = read_word(side + 3);
    const std::uint16_t segment_or_page = read_word(side + 5);
    if (type == 0) {
        const std::uint32_t linear = (std::uint32_t(segment_or_page) << 4) + offset;
        // FFFF:FFFF gives 10FFEFh; such a region is refused here, because linear() would wrap it
        // to the start of memory.
        if (linear + std::uint64_t(length) > pc::Memory::size_bytes) {
            problem = ems_error::RegionPastEnd;
            return nullptr;
        }
        return memory_.linear(linear);
    }
    if (type != 1) {
        problem = ems_error::InvalidMemoryType;
        return nullptr;
    }
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        problem = ems_error::InvalidHandle;
        return nullptr;
    }
    const std::uint64_t start = std::uint64_t(segment_or_page) * ems_page_bytes + offset;
    // The offset must lie within one page, but the region may run on into later pages: page 2 with
    // offset 100h starts at byte 33024.
    if (offset >= ems_page_bytes || start + length > found->second.size()) {
        problem = ems_error::PageOutOfRange;
        return nullptr;
    }
    return found->second.data() + start;
}

void EmsDriver::move(Registers& r) {
    // The move source and destination structure at DS:SI.
    const std::uint8_t* s = memory_.at(r.ds, r.si);
    const std::uint32_t length = read_dword(s);
    if (length > max_move_bytes) return r.set_ah(ems_error::RegionTooLong);
    std::uint8_t problem = 0;
    const std::uint8_t* from = locate(s + 4, length, problem);
    // The destination is looked up only once the source is good, so with two bad sides the
    // source's error is reported.
    std::uint8_t* to = from ? locate(s + 11, length, problem) : nullptr;
    if (!to) return r.set_ah(problem);
    if (move_failure_.fires()) return r.set_ah(ems_error::PageOutOfRange);
    // Both sides may overlap in one buffer, which memcpy does not allow.
    std::memmove(to, from, length);
    r.set_ah(0);
}

}  // namespace mem
