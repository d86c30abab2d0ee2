/*
 * Answers the expanded-memory interrupt for a program on the hosted machine. The pages live
 * outside the 1 MB image, in one zero-filled vector for each handle, and the region move copies
 * bytes between the image and those vectors. interrupt() picks the function from the registers and
 * the results go back into the same registers. What allocate() takes from free_pages_, release()
 * puts back, worked out from the vector's size.
 */
#include "platform/memory/ems_driver.h"

#include <cstring>

#include "platform/machine.h"

namespace mem {

namespace {

constexpr std::uint32_t max_move_bytes = 0x100000;

}  // namespace

// Only whole 16 KB pages count: 100 kilobytes give 6 pages, and the remaining 4 kilobytes are not
// offered.
EmsDriver::EmsDriver(pc::Memory& memory, int kilobytes)
    : memory_(memory), total_pages_(kilobytes / 16), free_pages_(kilobytes / 16) {}

void EmsDriver::install() {
    std::memcpy(memory_.at(handler_segment, ems_device_name_offset), ems_device_name.data(),
                ems_device_name.size());
    // A real-mode vector is two words, the offset first and the segment after it.
    write_word(memory_.linear(ems_vector_address), handler_offset);
    write_word(memory_.linear(ems_vector_address + 2), handler_segment);
}

void EmsDriver::interrupt(Registers& r) {
    // The move is told by all of AX, so it is tested before the switch, which sees only AH.
    if (r.ax == ems_function::MoveRegion) return move(r);
    switch (r.ah()) {
        case ems_function::GetStatus:
            set_ems_status(r, EmsStatus::Success);
            return;
        case ems_function::GetPageFrame:
            set_ems_status(r, EmsStatus::Success);
            r.bx = page_frame_segment;
            return;
        case ems_function::GetPageCounts:
            set_ems_status(r, EmsStatus::Success);
            r.bx = std::uint16_t(free_pages_);
            r.dx = std::uint16_t(total_pages_);
            return;
        case ems_function::Allocate:
            return allocate(r);
        case ems_function::Release:
            return release(r);
        case ems_function::GetVersion:
            set_ems_status(r, EmsStatus::Success);
            r.set_al(ems_version_4_0);
            return;
        default:
            set_ems_status(r, EmsStatus::UnknownFunction);
            return;
    }
}

void EmsDriver::allocate(Registers& r) {
    const int pages = r.bx;
    if (pages == 0) return set_ems_status(r, EmsStatus::ZeroPages);
    if (pages > total_pages_) return set_ems_status(r, EmsStatus::NotEnoughPagesInAll);
    // fires() stands first so that it counts this request even when too few pages are free.
    if (allocation_failure_.fires() || pages > free_pages_) {
        return set_ems_status(r, EmsStatus::NotEnoughFreePages);
    }
    if (int(handles_.size()) >= max_handles) return set_ems_status(r, EmsStatus::OutOfHandles);
    // The lowest free number is used: with 1 and 3 taken, the next is 2. The limit above keeps
    // handles within 1 to 32.
    std::uint16_t handle = 1;
    while (handles_.count(handle)) ++handle;
    handles_[handle].assign(std::size_t(pages) * ems_page_bytes, 0);
    free_pages_ -= pages;
    set_ems_status(r, EmsStatus::Success);
    r.dx = handle;
}

void EmsDriver::release(Registers& r) {
    const auto found = handles_.find(r.dx);
    if (found == handles_.end()) return set_ems_status(r, EmsStatus::InvalidHandle);
    free_pages_ += int(found->second.size() / ems_page_bytes);
    handles_.erase(found);
    set_ems_status(r, EmsStatus::Success);
}

std::uint8_t* EmsDriver::locate(const EmsMoveSide& side, std::uint32_t length, EmsStatus& problem) {
    if (side.memory_type == ems_memory_type::Conventional) {
        // Segment 0xB800 with offset 0x10 is 0xB8010. Memory::linear() wraps an address but knows
        // no length, so the check below is what keeps a copy inside the image; an end at exactly
        // 0x100000 still passes.
        const std::uint32_t linear = (std::uint32_t(side.segment_or_page) << 4) + side.offset;
        if (linear + std::uint64_t(length) > pc::Memory::size_bytes) {
            problem = EmsStatus::RegionPastEnd;
            return nullptr;
        }
        return memory_.linear(linear);
    }
    if (side.memory_type != ems_memory_type::Expanded) {
        problem = EmsStatus::InvalidMemoryType;
        return nullptr;
    }
    const auto found = handles_.find(side.handle);
    if (found == handles_.end()) {
        problem = EmsStatus::InvalidHandle;
        return nullptr;
    }
    // With 16 KB pages, page 2 and offset 256 start at byte 33024. The offset must lie within one
    // page, but the length may run on into later pages of the same handle.
    const std::uint64_t start = std::uint64_t(side.segment_or_page) * ems_page_bytes + side.offset;
    if (side.offset >= ems_page_bytes || start + length > found->second.size()) {
        problem = EmsStatus::PageOutOfRange;
        return nullptr;
    }
    return found->second.data() + start;
}

void EmsDriver::move(Registers& r) {
    const EmsMoveRegion m = read_ems_move_region(memory_.at(r.ds, r.si));
    if (m.length > max_move_bytes) return set_ems_status(r, EmsStatus::RegionTooLong);
    EmsStatus problem = EmsStatus::Success;
    const std::uint8_t* from = locate(m.source, m.length, problem);
    // The destination is looked up only after the source was found, so `problem` keeps the
    // source's error when both are wrong.
    std::uint8_t* to = from ? locate(m.destination, m.length, problem) : nullptr;
    if (!to) return set_ems_status(r, problem);
    if (move_failure_.fires()) return set_ems_status(r, EmsStatus::PageOutOfRange);
    std::memmove(to, from, m.length);
    set_ems_status(r, EmsStatus::Success);
}

}  // namespace mem
