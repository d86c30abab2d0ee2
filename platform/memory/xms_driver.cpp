/*
 * Serves extended memory to a program: multiplex() tells it that a driver is there and where to
 * call it, and call() carries out the function named in AH. Each block is a vector outside the 1
 * MB image, zero-filled at first and known by its handle, and move() copies bytes between blocks
 * and the image. free_kb_ falls with each allocation and rises again by the block's size when it
 * is freed.
 */
#include "platform/memory/xms_driver.h"

#include <cstring>

#include "platform/machine.h"

namespace mem {

namespace {

constexpr std::uint16_t version_3_0 = 0x0300;

void succeed(Registers& r) {
    set_xms_result(r, XmsError::None);
}
void fail(Registers& r, XmsError error) {
    set_xms_result(r, error);
}

}  // namespace

XmsDriver::XmsDriver(pc::Memory& memory, int kilobytes)
    : memory_(memory), total_kb_(kilobytes), free_kb_(kilobytes) {}

bool XmsDriver::multiplex(Registers& r) {
    if (r.ax == xms_multiplex::InstallationCheck) {
        r.set_al(xms_multiplex::Installed);
        return true;
    }
    if (r.ax == xms_multiplex::GetEntryPoint) {
        r.es = entry_segment;
        r.bx = entry_offset;
        return true;
    }
    // Not a request for this driver; the registers are left as they were.
    return false;
}

void XmsDriver::call(Registers& r) {
    switch (r.ah()) {
        case xms_function::GetVersion:  // no high memory area
            r.ax = version_3_0;
            r.bx = 0;
            r.dx = 0;
            return;
        case xms_function::QueryFree:  // the free memory is one block
            r.ax = std::uint16_t(free_kb_);
            r.dx = std::uint16_t(free_kb_);
            r.set_bl(0);
            return;
        case xms_function::Allocate:
            allocate(r);
            return;
        case xms_function::Free:
            free(r);
            return;
        case xms_function::Move:
            move(r);
            return;
        default:
            fail(r, XmsError::NotImplemented);
            return;
    }
}

void XmsDriver::allocate(Registers& r) {
    const int kilobytes = r.dx;
    // The failure counter is asked first, so a request counts even when it is too large.
    if (allocation_failure_.fires() || kilobytes > free_kb_) return fail(r, XmsError::OutOfMemory);
    if (int(blocks_.size()) >= max_handles) return fail(r, XmsError::OutOfHandles);
    // Numbering starts at 1 because locate() takes handle 0 to mean an address in the 1 MB image.
    std::uint16_t handle = 1;
    while (blocks_.count(handle)) ++handle;
    blocks_[handle].assign(std::size_t(kilobytes) * 1024, 0);
    free_kb_ -= kilobytes;
    succeed(r);
    r.dx = handle;
}

void XmsDriver::free(Registers& r) {
    const auto found = blocks_.find(r.dx);
    if (found == blocks_.end()) return fail(r, XmsError::InvalidHandle);
    free_kb_ += int(found->second.size() / 1024);
    blocks_.erase(found);
    succeed(r);
}

// Turns one side of a move into a pointer after checking that the whole length fits. The caller
// passes in the error codes, so the same checks serve the source and the destination, which report
// different ones.
std::uint8_t* XmsDriver::locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                                XmsError bad_handle, XmsError bad_offset, XmsError& problem) {
    if (handle == 0) {
        // A real-mode address: segment in the high word, offset in the low one.
        const std::uint32_t linear = ((offset >> 16) << 4) + (offset & 0xFFFF);
        // An `offset` of 0xB8000010 means segment 0xB800, offset 0x10, and gives 0xB8010.
        if (linear + std::uint64_t(length) > pc::Memory::size_bytes) {
            problem = bad_offset;
            return nullptr;
        }
        return memory_.linear(linear);
    }
    const auto found = blocks_.find(handle);
    if (found == blocks_.end()) {
        problem = bad_handle;
        return nullptr;
    }
    // Added in 64 bits: offset 0xFFFFFFFF and length 2 would wrap to 1 in 32 bits and pass.
    if (offset + std::uint64_t(length) > found->second.size()) {
        problem = bad_offset;
        return nullptr;
    }
    return found->second.data() + offset;
}

void XmsDriver::move(Registers& r) {
    const XmsMoveRequest m = read_xms_move_request(memory_.at(r.ds, r.si));
    if (m.length % 2 != 0) return fail(r, XmsError::InvalidLength);
    XmsError problem = XmsError::None;
    const std::uint8_t* from =
        locate(m.source_handle, m.source_offset, m.length, XmsError::InvalidSourceHandle,
               XmsError::InvalidSourceOffset, problem);
    std::uint8_t* to = from ? locate(m.destination_handle, m.destination_offset, m.length,
                                     XmsError::InvalidDestinationHandle,
                                     XmsError::InvalidDestinationOffset, problem)
                            : nullptr;
    if (!to) return fail(r, problem);
    // Asked only after both sides were found, so a move that fails by itself does not use up the
    // count.
    if (move_failure_.fires()) return fail(r, XmsError::InvalidLength);
    // Both sides may lie in the same block and overlap, which memcpy() does not allow.
    std::memmove(to, from, m.length);
    succeed(r);
}

}  // namespace mem
