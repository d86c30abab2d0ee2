#pragma once
// XMS and EMS as a DOS program meets them: how it finds each driver, the function codes, the
// result and error codes, and the move requests a driver reads from the program's memory. The
// hosted drivers and their clients (the swapped start) both speak through these names.

#include <cstdint>
#include <string_view>

#include "platform/memory/registers.h"

namespace mem {

// ---- XMS: found through the multiplex interrupt 2Fh, called at its entry point ----

// Interrupt 2Fh, function in AX.
namespace xms_multiplex {
constexpr std::uint16_t InstallationCheck = 0x4300;  // AL = Installed when a driver is there
constexpr std::uint8_t Installed = 0x80;
constexpr std::uint16_t GetEntryPoint = 0x4310;  // ES:BX = the driver's entry point
}  // namespace xms_multiplex

// Far calls to the entry point, function in AH.
namespace xms_function {
constexpr std::uint8_t GetVersion = 0x00;  // AX version, BX driver revision, DX HMA present
constexpr std::uint8_t QueryFree = 0x08;   // AX largest free block, DX all free, in KB
constexpr std::uint8_t Allocate = 0x09;    // DX kilobytes; DX = the new handle
constexpr std::uint8_t Free = 0x0A;        // DX handle
constexpr std::uint8_t Move = 0x0B;        // DS:SI an XmsMoveRequest
}  // namespace xms_function

// The result of a call: AX is 1 for success, else 0 with the error code in BL.
enum class XmsError : std::uint8_t {
    None = 0x00,
    NotImplemented = 0x80,
    OutOfMemory = 0xA0,
    OutOfHandles = 0xA1,
    InvalidHandle = 0xA2,
    InvalidSourceHandle = 0xA3,
    InvalidSourceOffset = 0xA4,
    InvalidDestinationHandle = 0xA5,
    InvalidDestinationOffset = 0xA6,
    InvalidLength = 0xA7,
};

constexpr std::uint16_t xms_failure = 0;
constexpr std::uint16_t xms_success = 1;

// The driver leaves the result of a call in AX and BL, the one way it reaches a program.
inline void set_xms_result(Registers& r, XmsError error) {
    r.ax = error == XmsError::None ? xms_success : xms_failure;
    if (error != XmsError::None) r.set_bl(static_cast<std::uint8_t>(error));
}

// What a call left in AX and BL.
inline XmsError xms_result_of(const Registers& r) {
    return r.ax == xms_success ? XmsError::None : static_cast<XmsError>(r.bl());
}

// The extended memory move request of function 0Bh. Handle 0 stands for conventional memory;
// its offset is then a real-mode address, the segment in the high word.
struct XmsMoveRequest {
    std::uint32_t length = 0;  // bytes, an even number
    std::uint16_t source_handle = 0;
    std::uint32_t source_offset = 0;
    std::uint16_t destination_handle = 0;
    std::uint32_t destination_offset = 0;
};
constexpr int xms_move_request_bytes = 16;

// The offset of a handle-0 side that names segment:offset.
constexpr std::uint32_t xms_real_mode_address(std::uint16_t segment, std::uint16_t offset) {
    return (std::uint32_t(segment) << 16) | offset;
}

inline XmsMoveRequest read_xms_move_request(const std::uint8_t* bytes) {
    XmsMoveRequest request;
    request.length = read_dword(bytes);
    request.source_handle = read_word(bytes + 4);
    request.source_offset = read_dword(bytes + 6);
    request.destination_handle = read_word(bytes + 10);
    request.destination_offset = read_dword(bytes + 12);
    return request;
}

inline void write_xms_move_request(std::uint8_t* bytes, const XmsMoveRequest& request) {
    write_dword(bytes, request.length);
    write_word(bytes + 4, request.source_handle);
    write_dword(bytes + 6, request.source_offset);
    write_word(bytes + 10, request.destination_handle);
    write_dword(bytes + 12, request.destination_offset);
}

// ---- EMS 4.0: found through the vector of interrupt 67h, called through it ----

constexpr std::uint8_t ems_interrupt = 0x67;
constexpr std::uint32_t ems_vector_address = ems_interrupt * 4;  // offset, then segment
// A driver is there when the segment its interrupt vector points into holds this name here.
constexpr std::string_view ems_device_name = "EMMXXXX0";
constexpr std::uint16_t ems_device_name_offset = 10;

// Interrupt 67h, function in AH.
namespace ems_function {
constexpr std::uint8_t GetStatus = 0x40;
constexpr std::uint8_t GetPageFrame = 0x41;   // BX = the page frame's segment
constexpr std::uint8_t GetPageCounts = 0x42;  // BX free pages, DX all pages
constexpr std::uint8_t Allocate = 0x43;       // BX pages; DX = the new handle
constexpr std::uint8_t Release = 0x45;        // DX handle
constexpr std::uint8_t GetVersion = 0x46;     // AL = the version, BCD (40h: 4.0)
constexpr std::uint16_t MoveRegion = 0x5700;  // AX; DS:SI an EmsMoveRegion
}  // namespace ems_function

constexpr std::uint8_t ems_version_4_0 = 0x40;

// AH after a call: Success, else the error code.
enum class EmsStatus : std::uint8_t {
    Success = 0x00,
    InvalidHandle = 0x83,
    UnknownFunction = 0x84,
    OutOfHandles = 0x85,
    NotEnoughPagesInAll = 0x87,
    NotEnoughFreePages = 0x88,
    ZeroPages = 0x89,
    PageOutOfRange = 0x8A,
    RegionTooLong = 0x96,  // a move of more than 1 MB
    InvalidMemoryType = 0x98,
    RegionPastEnd = 0xA2,  // a conventional region past 1 MB
};

// The driver leaves the status of a call in AH, the one way it reaches a program.
inline void set_ems_status(Registers& r, EmsStatus status) {
    r.set_ah(static_cast<std::uint8_t>(status));
}

// What a call left in AH.
inline EmsStatus ems_status_of(const Registers& r) {
    return static_cast<EmsStatus>(r.ah());
}

constexpr int ems_page_bytes = 16384;

// The memory type of one side of a move.
namespace ems_memory_type {
constexpr std::uint8_t Conventional = 0;  // segment_or_page is a segment
constexpr std::uint8_t Expanded = 1;      // segment_or_page is a logical page of the handle
}  // namespace ems_memory_type

// One side of a region move: 7 bytes.
struct EmsMoveSide {
    std::uint8_t memory_type = ems_memory_type::Conventional;
    std::uint16_t handle = 0;  // 0 for conventional memory
    std::uint16_t offset = 0;  // within the segment, or within the page (below 16 KB)
    std::uint16_t segment_or_page = 0;
};

// The region move request of function 5700h.
struct EmsMoveRegion {
    std::uint32_t length = 0;  // bytes, at most 1 MB
    EmsMoveSide source;
    EmsMoveSide destination;
};
constexpr int ems_move_region_bytes = 18;

inline EmsMoveSide read_ems_move_side(const std::uint8_t* bytes) {
    EmsMoveSide side;
    side.memory_type = bytes[0];
    side.handle = read_word(bytes + 1);
    side.offset = read_word(bytes + 3);
    side.segment_or_page = read_word(bytes + 5);
    return side;
}

inline void write_ems_move_side(std::uint8_t* bytes, const EmsMoveSide& side) {
    bytes[0] = side.memory_type;
    write_word(bytes + 1, side.handle);
    write_word(bytes + 3, side.offset);
    write_word(bytes + 5, side.segment_or_page);
}

inline EmsMoveRegion read_ems_move_region(const std::uint8_t* bytes) {
    EmsMoveRegion region;
    region.length = read_dword(bytes);
    region.source = read_ems_move_side(bytes + 4);
    region.destination = read_ems_move_side(bytes + 11);
    return region;
}

inline void write_ems_move_region(std::uint8_t* bytes, const EmsMoveRegion& region) {
    write_dword(bytes, region.length);
    write_ems_move_side(bytes + 4, region.source);
    write_ems_move_side(bytes + 11, region.destination);
}

}  // namespace mem
