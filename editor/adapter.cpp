/*
 * Decides the adapter kind from BIOS answers already collected plus live readings of the status
 * port. The tests run in a fixed order and the first match returns, so Hercules is settled before
 * VGA and VGA before EGA, and what remains falls to the older cards and MCGA.
 */
#include "editor/adapter.h"

namespace editor {

namespace {

constexpr std::uint8_t hercules_sync_bit = 0x80;

// Display combination codes.
constexpr int analog_mono = 0x07;
constexpr int analog_colour = 0x08;
constexpr int mcga_mono = 0x0B;

// Switch settings (CL AND 6) = 6: a CGA-type colour monitor on the EGA.
constexpr int cga_monitor_switches = 0x06;

// Returns at the first reading that differs from the initial one; only a bit that holds still
// costs the full 32768 readings.
bool sync_bit_changes(const std::function<std::uint8_t()>& read_status) {
    const std::uint8_t first = read_status() & hercules_sync_bit;
    for (int i = 1; i < hercules_sync_readings; ++i) {
        if ((read_status() & hercules_sync_bit) != first) return true;
    }
    return false;
}

}  // namespace

AdapterKind classify_adapter(const AdapterFacts& facts,
                             const std::function<std::uint8_t()>& read_mono_status) {
    const bool mono_controller = facts.crtc_base == mono_crtc;
    if (mono_controller && sync_bit_changes(read_mono_status)) return AdapterKind::Hercules;

    if (facts.combination_supported) {
        if (facts.active_display == analog_mono) {
            return mono_controller ? AdapterKind::VgaMono : AdapterKind::VgaMonoOnColour;
        }
        if (facts.active_display == analog_colour) {
            return mono_controller ? AdapterKind::VgaMono : AdapterKind::VgaColour;
        }
    }

    if (facts.ega_answered) {
        // Both bits must be set: 7 AND 6 gives 6, while 9 AND 6 gives 0. With both set and the EGA
        // in monochrome mode, neither branch returns and the tests below decide.
        if ((facts.ega_switches & cga_monitor_switches) == cga_monitor_switches) {
            if (!facts.ega_mono) return AdapterKind::EgaCgaMonitor;
        } else {
            return facts.ega_mono ? AdapterKind::EgaMono : AdapterKind::EgaColour;
        }
    }

    if (mono_controller) return AdapterKind::Monochrome;
    if (!facts.combination_supported) return AdapterKind::Cga;
    // The combination call was answered here, so a code not matched above ends as MCGA.
    if (facts.active_display == mcga_mono) return AdapterKind::McgaMono;
    return AdapterKind::McgaColour;
}

bool is_mono(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::Monochrome:
        case AdapterKind::Hercules:
        case AdapterKind::EgaMono:
        case AdapterKind::VgaMono:
        case AdapterKind::McgaMono:
            return true;
        default:
            return false;
    }
}

}  // namespace editor
