/*
 * Gathers the BIOS answers and the controller base into AdapterFacts, then lets classify_adapter
 * decide. The port is passed as a callable, so it is read afresh for each sample and only if that
 * test runs.
 */
#include "editor/adapter.h"
#include "platform/bios/video.h"

namespace editor {

AdapterKind detect_adapter(bios::Video& video) {
    const bios::DisplayCombination combination = video.display_combination();
    const bios::EgaInformation ega = video.ega_information();
    AdapterFacts facts;
    facts.crtc_base = video.crtc_base();
    facts.combination_supported = combination.supported;
    facts.active_display = combination.active_code;
    facts.ega_answered = ega.answered;
    facts.ega_mono = ega.mono != 0;
    facts.ega_switches = ega.switches;
    // A port the card does not decode reads FFh.
    return classify_adapter(
        facts, [&video] { return video.read_port(bios::mono_status_port).value_or(0xFF); });
}

}  // namespace editor
