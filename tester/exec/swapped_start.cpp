/*
 * Lends most of the tester's conventional memory to a child program and takes it back afterwards.
 * run() keeps a strict order: measure, save the image, release the memory, start the child, read
 * everything back. Nothing is released before a medium holds the whole image, so a failure before
 * that point only returns a status. SwapState carries the regions, the handle and the medium from
 * the saving side to the restoring side, and both sides walk the same regions in the same order. A
 * failed read-back ends the process, since the memory the tester would go on with is incomplete.
 */
#include "tester/exec/swapped_start.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/machine.h"
#include "platform/memory/xms_ems.h"

namespace exec {

namespace {

constexpr std::string_view reload_failure = "\r\nSWAP: Unable to reload program.\r\n";
// Where in the resident part the move structures for the drivers are built.
constexpr std::uint16_t move_structure_offset = 0x0600;

// Serves one run: shrunk_, freed_ and the XMS entry point start at zero, are filled in by the
// saving and releasing steps, and tell read_back what there is to undo.
class SwappedStart {
public:
    SwappedStart(SwapState& state, ProgramLoader& loader, SwapPlatform& platform)
        : state_(state),
          loader_(loader),
          platform_(platform),
          memory_(platform.memory.memory()),
          arena_(platform.memory.arena()) {}

    SwapStatus run();

private:
    bool measure();
    bool save_image();
    bool save_to_xms();
    bool save_to_ems();
    bool save_to_disk();
    bool copy_xms(bool to_medium);
    bool copy_ems(bool to_medium);
    bool read_back_from_disk();
    bool release_memory();
    void read_back();
    [[noreturn]] void reload_failed();

    // The main region comes first, then the further blocks in table order. Saving and reading back
    // both depend on this order, because a region's place on the medium is only the sum of the
    // lengths before it: regions of 100 and 50 paragraphs lie at byte offsets 0 and 1600.
    std::vector<MemoryRegion> regions() const {
        std::vector<MemoryRegion> out{state_.main_region};
        out.insert(out.end(), state_.further_blocks.begin(), state_.further_blocks.end());
        return out;
    }
    // The resident part ends at 112 paragraphs, offset 0x0700, so a structure at 0x0600 lies below
    // the first swapped byte. It stays in owned memory and is not overwritten while the image is
    // copied back.
    std::uint8_t* move_structure() { return memory_.at(platform_.psp, move_structure_offset); }
    // A driver call with DS:SI at the move structure.
    mem::Registers move_registers() {
        mem::Registers r;
        r.ds = platform_.psp;
        r.si = move_structure_offset;
        return r;
    }
    // The registers are judged only when the far call itself went through; either failure gives
    // false.
    bool call_xms(mem::Registers& r) {
        return platform_.memory.call_far(xms_segment_, xms_offset_, r) &&
               mem::xms_result_of(r) == mem::XmsError::None;
    }
    bool call_ems(mem::Registers& r) {
        platform_.memory.interrupt_67(r);
        return mem::ems_status_of(r) == mem::EmsStatus::Success;
    }
    bool free_xms_block();
    bool release_ems_pages();

    SwapState& state_;
    ProgramLoader& loader_;
    SwapPlatform& platform_;
    pc::Memory& memory_;
    dos::MemoryArena& arena_;
    // Entry point of the XMS driver, found by save_to_xms and called again by read_back to move
    // the image back and free the block.
    std::uint16_t xms_segment_ = 0;
    std::uint16_t xms_offset_ = 0;
    // How far step 8 got: whether the tester's block was shrunk, how many blocks were freed.
    bool shrunk_ = false;
    // Counts from the front of further_blocks, in the order they were freed. If the third of three
    // blocks cannot be freed, this is 2 and read_back allocates just the first two again.
    std::size_t freed_ = 0;
};

SwapStatus SwappedStart::run() {
    // start_program writes the status only on failure, so Success has to be in place beforehand,
    // also when the state has been used for an earlier run.
    state_.status = SwapStatus::Success;
    state_.exit_code = 0;
    if (!measure()) {
        state_.status = SwapStatus::MemoryBlocks;
        return state_.status;
    }
    if (!save_image()) {
        state_.status = SwapStatus::NoMedium;
        return state_.status;
    }
    if (!release_memory()) {
        // Whatever was given up comes back before the tester goes on.
        read_back();
        state_.status = SwapStatus::MemoryBlocks;
        return state_.status;
    }
    // A failed start is not handled here: the memory must come back either way, and the
    // StartFailed status set by the call is still there for the return below.
    start_program(state_, loader_);
    read_back();
    return state_.status;
}

// The tester's block must be its own; then the sizes and the further blocks above it.
bool SwappedStart::measure() {
    const dos::Result<dos::MemoryBlock> own = arena_.block(platform_.psp);
    if (!own.ok() || own.value.owner != platform_.psp) return false;
    // A smaller block would make the subtraction for the main region wrap around.
    if (own.value.size_paragraphs < resident_paragraphs) return false;
    state_.main_size = own.value.size_paragraphs;
    state_.kept_size = resident_paragraphs;
    // With a block of 5000 paragraphs the region starts 112 paragraphs above the header and is
    // 4888 long.
    state_.main_region = {std::uint16_t(platform_.psp + resident_paragraphs),
                          std::uint16_t(state_.main_size - resident_paragraphs)};
    const dos::Result<std::vector<dos::MemoryBlock>> all = arena_.blocks();
    if (!all.ok()) return false;
    state_.further_blocks.clear();
    // Blocks below the tester's own (its environment) stay where they are; past the table's
    // 16 entries, further blocks stay in place untouched.
    for (const dos::MemoryBlock& block : all.value) {
        // The comparison with the header's segment also drops the tester's main block, which is
        // already covered by main_region.
        if (block.segment <= platform_.psp || block.owner != platform_.psp) continue;
        if (int(state_.further_blocks.size()) == max_further_blocks) break;
        state_.further_blocks.push_back({block.segment, block.size_paragraphs});
    }
    // Counted in paragraphs of 16 bytes; the XMS and EMS requests are both sized from this sum.
    state_.total_size = state_.main_region.paragraphs;
    for (const MemoryRegion& block : state_.further_blocks) state_.total_size += block.paragraphs;
    return true;
}

// The order is the preference. A driver attempt that fails after allocating gives its memory back
// and resets the medium, so the next attempt can reuse the handle field.
bool SwappedStart::save_image() {
    if (save_to_xms()) return true;
    if (save_to_ems()) return true;
    return save_to_disk();
}

bool SwappedStart::save_to_xms() {
    mem::Registers r;
    r.ax = mem::xms_multiplex::InstallationCheck;
    platform_.memory.interrupt_2f(r);
    if (r.al() != mem::xms_multiplex::Installed) return false;
    r.ax = mem::xms_multiplex::GetEntryPoint;
    platform_.memory.interrupt_2f(r);
    xms_segment_ = r.es;
    xms_offset_ = r.bx;

    r = {};
    r.set_ah(mem::xms_function::Allocate);
    // Kilobytes, one more than the whole ones even when the size is a whole number of them.
    r.dx = std::uint16_t(state_.total_size / 64 + 1);
    if (!call_xms(r)) return false;
    // Handle and medium are set before the copy because copy_xms and free_xms_block both take the
    // handle from the state.
    state_.handle = r.dx;
    state_.medium = SwapMedium::Xms;
    if (copy_xms(true)) return true;
    free_xms_block();
    state_.medium = SwapMedium::None;
    return false;
}

bool SwappedStart::free_xms_block() {
    mem::Registers r;
    r.set_ah(mem::xms_function::Free);
    r.dx = state_.handle;
    return call_xms(r);
}

// One routine serves both directions; only source and destination change places. The offset
// restarts at 0 on each call and grows by each region's length, so reading back finds every region
// where saving put it.
bool SwappedStart::copy_xms(bool to_medium) {
    std::uint32_t offset = 0;
    for (const MemoryRegion& region : regions()) {
        // Widened before multiplying: 4888 paragraphs are 78208 bytes, more than 16 bits hold.
        const std::uint32_t length = std::uint32_t(region.paragraphs) * 16;
        // Handle 0 is conventional memory.
        const std::uint32_t conventional = mem::xms_real_mode_address(region.segment, 0);
        mem::XmsMoveRequest move;
        move.length = length;
        move.source_handle = to_medium ? 0 : state_.handle;
        move.source_offset = to_medium ? conventional : offset;
        move.destination_handle = to_medium ? state_.handle : 0;
        move.destination_offset = to_medium ? offset : conventional;
        mem::write_xms_move_request(move_structure(), move);
        mem::Registers r = move_registers();
        r.set_ah(mem::xms_function::Move);
        if (!call_xms(r)) return false;
        offset += length;
    }
    return true;
}

bool SwappedStart::save_to_ems() {
    // A driver is there when the segment of its interrupt's vector holds its device name.
    const std::uint8_t* vector = memory_.linear(mem::ems_vector_address);
    // A real-mode vector holds the offset first and the segment in its second word.
    const std::uint16_t handler_segment = mem::read_word(vector + 2);
    const std::string_view name = mem::ems_device_name;
    if (std::memcmp(memory_.at(handler_segment, mem::ems_device_name_offset), name.data(),
                    name.size()) != 0) {
        return false;
    }
    mem::Registers r;
    r.set_ah(mem::ems_function::GetVersion);
    // The move-region call that copy_ems relies on came with EMS 4.0, so an older driver counts as
    // none.
    if (!call_ems(r) || r.al() < mem::ems_version_4_0) return false;

    r = {};
    r.set_ah(mem::ems_function::Allocate);
    // Pages of 16 KB, one more than the whole ones even when the size fills them exactly.
    r.bx = std::uint16_t(state_.total_size / 1024 + 1);
    if (!call_ems(r)) return false;
    state_.handle = r.dx;
    state_.medium = SwapMedium::Ems;
    if (copy_ems(true)) return true;
    release_ems_pages();
    state_.medium = SwapMedium::None;
    return false;
}

bool SwappedStart::release_ems_pages() {
    mem::Registers r;
    r.set_ah(mem::ems_function::Release);
    r.dx = state_.handle;
    return call_ems(r);
}

// Works like copy_xms, with the same running offset, but the expanded side is addressed by logical
// page and offset within it.
bool SwappedStart::copy_ems(bool to_medium) {
    std::uint32_t offset = 0;
    for (const MemoryRegion& region : regions()) {
        const std::uint32_t length = std::uint32_t(region.paragraphs) * 16;
        mem::EmsMoveSide conventional;
        conventional.memory_type = mem::ems_memory_type::Conventional;
        conventional.segment_or_page = region.segment;
        mem::EmsMoveSide expanded;
        expanded.memory_type = mem::ems_memory_type::Expanded;
        expanded.handle = state_.handle;
        // With 16 KB pages, byte offset 20000 becomes page 1, offset 3616.
        expanded.offset = std::uint16_t(offset % mem::ems_page_bytes);
        expanded.segment_or_page = std::uint16_t(offset / mem::ems_page_bytes);
        mem::EmsMoveRegion move;
        move.length = length;
        move.source = to_medium ? conventional : expanded;
        move.destination = to_medium ? expanded : conventional;
        mem::write_ems_move_region(move_structure(), move);
        mem::Registers r = move_registers();
        r.ax = mem::ems_function::MoveRegion;
        if (!call_ems(r)) return false;
        offset += length;
    }
    return true;
}

// A write that stores fewer bytes than asked (a full disk) fails the disk like any other.
bool SwappedStart::save_to_disk() {
    const dos::Result<dos::Handle> file =
        platform_.files.create(state_.swap_file_name, dos::attr::Hidden);
    if (!file.ok()) return false;
    bool written = true;
    for (const MemoryRegion& region : regions()) {
        const std::uint8_t* bytes = memory_.at(region.segment);
        const std::size_t length = std::size_t(region.paragraphs) * 16;
        // 70000 bytes go out as pieces of 32768, 32768 and 4464.
        for (std::size_t done = 0; written && done < length; done += swap_piece_bytes) {
            const int piece = int(std::min<std::size_t>(swap_piece_bytes, length - done));
            const dos::Result<int> wrote = platform_.files.write(file.value, bytes + done, piece);
            written = wrote.ok() && wrote.value == piece;
        }
        if (!written) break;
    }
    // The close counts too: the disk becomes the medium only after each piece was stored in full
    // and the file closed without error.
    const bool closed = platform_.files.close(file.value) == dos::Error::None;
    if (!written || !closed) return false;
    state_.medium = SwapMedium::Disk;
    return true;
}

// Mirrors save_to_disk piece by piece; a short read means the image is incomplete and fails the
// whole read-back.
bool SwappedStart::read_back_from_disk() {
    const dos::Result<dos::Handle> file =
        platform_.files.open(state_.swap_file_name, dos::Access::Read);
    if (!file.ok()) return false;
    bool complete = true;
    for (const MemoryRegion& region : regions()) {
        std::uint8_t* bytes = memory_.at(region.segment);
        const std::size_t length = std::size_t(region.paragraphs) * 16;
        for (std::size_t done = 0; complete && done < length; done += swap_piece_bytes) {
            const int piece = int(std::min<std::size_t>(swap_piece_bytes, length - done));
            const dos::Result<int> got = platform_.files.read(file.value, bytes + done, piece);
            complete = got.ok() && got.value == piece;
        }
        if (!complete) break;
    }
    platform_.files.close(file.value);
    return complete;
}

// The child gets the memory: the tester's block shrinks to the resident part, the further
// blocks are freed.
bool SwappedStart::release_memory() {
    // shrunk_ and freed_ advance only after a step succeeded, so after a failure halfway read_back
    // undoes exactly what was done.
    if (arena_.resize(platform_.psp, state_.kept_size) != dos::Error::None) return false;
    shrunk_ = true;
    for (const MemoryRegion& block : state_.further_blocks) {
        if (arena_.free(block.segment) != dos::Error::None) return false;
        ++freed_;
    }
    return true;
}

// The memory back at the same places, the image back from the medium, the medium released.
void SwappedStart::read_back() {
    bool ok = true;
    // The main block grows first, so that none of the allocations below can land in the space it
    // needs.
    if (shrunk_) ok = arena_.resize(platform_.psp, state_.main_size) == dos::Error::None;
    for (std::size_t i = 0; ok && i < freed_; ++i) {
        const MemoryRegion& block = state_.further_blocks[i];
        const dos::Result<std::uint16_t> again = arena_.allocate(block.paragraphs, platform_.psp);
        // Another segment is as bad as no memory: the image has to return to the addresses it was
        // saved from.
        ok = again.ok() && again.value == block.segment;
    }
    switch (state_.medium) {
        case SwapMedium::Xms:
            // Skipped when the memory did not come back, as the copy would then write into memory
            // the tester does not own.
            ok = ok && copy_xms(false);
            // The release stands before the && so that it runs even after a failure; an XMS block
            // left allocated would outlast the process.
            ok = free_xms_block() && ok;
            break;
        case SwapMedium::Ems:
            ok = ok && copy_ems(false);
            ok = release_ems_pages() && ok;
            break;
        case SwapMedium::Disk:
            ok = ok && read_back_from_disk();
            // Deleted also when reading it failed.
            ok = platform_.files.remove(state_.swap_file_name) == dos::Error::None && ok;
            break;
        case SwapMedium::None:
            break;
    }
    state_.medium = SwapMedium::None;
    if (!ok) reload_failed();
}

// Reached with the tester's image incomplete, so there is no caller to return to. The message is
// optional: an empty write_error is passed over.
void SwappedStart::reload_failed() {
    if (platform_.write_error) platform_.write_error(reload_failure);
    platform_.end_process(255);
    // end_process does not come back; should it, the tester still must not go on.
    std::abort();
}

}  // namespace

void start_program(SwapState& state, ProgramLoader& loader) {
    ExecBlock block;
    block.program_path = state.program_path;
    block.tail = state.command_tail.text();
    block.first_fcb = state.first_fcb;
    block.second_fcb = state.second_fcb;
    const dos::Result<int> ran = loader.load_and_execute(block);
    if (ran.ok()) {
        // Keeps the low byte: 0x0103 becomes 3.
        state.exit_code = ran.value & 0xFF;
    } else {
        state.status = SwapStatus::StartFailed;
        // Shares the field with the child's exit code, so a 2 here and a child ending with 2 look
        // alike; only the status tells them apart.
        state.exit_code = dos::error_code(ran.error) & 0xFF;
    }
}

SwapStatus run_swapped_start(SwapState& state, ProgramLoader& loader, SwapPlatform& platform) {
    return SwappedStart(state, loader, platform).run();
}

}  // namespace exec
