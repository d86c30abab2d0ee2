#include "platform/memory/ems_driver.h"

#include <cstring>

#include "platform/machine.h"

namespace mem {

namespace {

constexpr std::uint32_t max_move_bytes = 0x100000;

}  // namespace

EmsDriver::EmsDriver(pc::Memory& memory, int kilobytes)
    : memory_(memory), total_pages_(kilobytes / 16), free_pages_(kilobytes / 16) {}

void EmsDriver::install() {
    std::memcpy(memory_.at(handler_segment, ems_device_name_offset), ems_device_name.data(),
                ems_device_name.size());
    write_word(memory_.linear(ems_vector_address), handler_offset);
    write_word(memory_.linear(ems_vector_address + 2), handler_segment);
}

void EmsDriver::interrupt(Registers& r) {
    if (r.ax == ems_function::MoveRegion) return move(r);
    switch (r.ah()) {
        case ems_function::GetStatus:
            r.set_ah(ems_status::Success);
            return;
        case ems_function::GetPageFrame:
            r.set_ah(ems_status::Success);
            r.bx = page_frame_segment;
            return;
        case ems_function::GetPageCounts:
            r.set_ah(ems_status::Success);
            r.bx = std::uint16_t(free_pages_);
            r.dx = std::uint16_t(total_pages_);
            return;
        case ems_function::Allocate:
            return allocate(r);
        case ems_function::Release:
            return release(r);
        case ems_function::GetVersion:
            r.set_ah(ems_status::Success);
            r.set_al(ems_version_4_0);
            return;
        default:
            r.set_ah(ems_error::UnknownFunction);
            return;
    }
}

void EmsDriver::allocate(Registers& r) {
    const int pages = r.bx;
    if (pages == 0) return r.set_ah(ems_error::ZeroPages);
    if (pages > total_pages_) return r.set_ah(ems_error::NotEnoughPagesInAll);
    if (allocation_failure_.fires() || pages > free_pages_) {
        return r.set_ah(ems_error::NotEnoughFreePages);
    }
    if (int(handles_.size()) >= max_handles) return r.set_ah(ems_error::OutOfHandles);
    std::uint16_t handle = 1;
    while (handles_.count(handle)) ++handle;
    handles_[handle].assign(std::size_t(pages) * ems_page_bytes, 0);
    free_pages_ -= pages;
    r.set_ah(ems_status::Success);
    r.dx = handle;
}

void EmsDriver::release(Registers& r) {
    const auto found = handles_.find(r.dx);
    if (found == handles_.end()) return r.set_ah(ems_error::InvalidHandle);
    free_pages_ += int(found->second.size() / ems_page_bytes);
    handles_.erase(found);
    r.set_ah(ems_status::Success);
}

std::uint8_t* EmsDriver::locate(const EmsMoveSide& side, std::uint32_t length,
                                std::uint8_t& problem) {
    if (side.memory_type == ems_memory_type::Conventional) {
        const std::uint32_t linear = (std::uint32_t(side.segment_or_page) << 4) + side.offset;
        if (linear + std::uint64_t(length) > pc::Memory::size_bytes) {
            problem = ems_error::RegionPastEnd;
            return nullptr;
        }
        return memory_.linear(linear);
    }
    if (side.memory_type != ems_memory_type::Expanded) {
        problem = ems_error::InvalidMemoryType;
        return nullptr;
    }
    const auto found = handles_.find(side.handle);
    if (found == handles_.end()) {
        problem = ems_error::InvalidHandle;
        return nullptr;
    }
    const std::uint64_t start = std::uint64_t(side.segment_or_page) * ems_page_bytes + side.offset;
    if (side.offset >= ems_page_bytes || start + length > found->second.size()) {
        problem = ems_error::PageOutOfRange;
        return nullptr;
    }
    return found->second.data() + start;
}

void EmsDriver::move(Registers& r) {
    const EmsMoveRegion m = read_ems_move_region(memory_.at(r.ds, r.si));
    if (m.length > max_move_bytes) return r.set_ah(ems_error::RegionTooLong);
    std::uint8_t problem = 0;
    const std::uint8_t* from = locate(m.source, m.length, problem);
    std::uint8_t* to = from ? locate(m.destination, m.length, problem) : nullptr;
    if (!to) return r.set_ah(problem);
    if (move_failure_.fires()) return r.set_ah(ems_error::PageOutOfRange);
    std::memmove(to, from, m.length);
    r.set_ah(ems_status::Success);
}

}  // namespace mem
