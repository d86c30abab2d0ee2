#pragma once
// The display adapter test of the configuration editor, run once at start-up. Its result picks
// the colour or the monochrome screen images and attributes.

#include <cstdint>
#include <functional>

namespace bios {
class Video;
}

namespace editor {

enum class AdapterKind {
    Monochrome = 1,
    Hercules = 2,
    Cga = 3,
    EgaMono = 4,
    EgaColour = 5,
    VgaMono = 6,
    VgaColour = 7,
    McgaMono = 8,
    McgaColour = 9,
    EgaCgaMonitor = 10,    // an EGA driving a CGA-type colour monitor
    VgaMonoOnColour = 11,  // a VGA reporting a monochrome display on a colour controller
};

// What the BIOS says about the display: its answers to the display-combination call (10h,
// AX = 1A00h) and the EGA information call (10h, AH = 12h, BL = 10h), and the CRT controller
// base from the BIOS data area.
struct AdapterFacts {
    std::uint16_t crtc_base = 0x3D4;
    bool combination_supported = false;
    int active_display = 0;  // display combination code
    bool ega_answered = false;
    bool ega_mono = false;  // BH: the EGA is in monochrome mode
    int ega_switches = 0;   // CL
};

constexpr std::uint16_t mono_crtc = 0x3B4;
// Readings of 3BAh within which a Hercules card's vertical sync bit must change.
constexpr int hercules_sync_readings = 32768;

// Walks the adapter table; `read_mono_status` reads port 3BAh and is only called when the
// controller is at 3B4h.
AdapterKind classify_adapter(const AdapterFacts& facts,
                             const std::function<std::uint8_t()>& read_mono_status);

// The adapter of the machine, asked through its video BIOS, data area and status port.
AdapterKind detect_adapter(bios::Video& video);

// True for the adapters driving a monochrome display: kinds 1, 2, 4, 6 and 8.
bool is_mono(AdapterKind kind);

}  // namespace editor
