#include "platform/bios/speaker.h"

#include <string>

#include "platform/bios/ticks.h"
#include "platform/host/output.h"
#include "platform/host/presenter.h"
#include "platform/machine.h"

namespace bios {

Speaker::Speaker(pc::Machine& machine) : machine_(machine) {
    const auto& env = machine.settings().environment;
    const auto it = env.find("DOS_SPEAKER_LOG");
    if (it != env.end()) log_path_ = it->second;
}

void Speaker::tone(int hz, int ticks) {
    if (!log_path_.empty()) {
        // One write per tone, so children logging to the same file interleave whole lines.
        host::append_to_file(log_path_, std::to_string(hz) + " " + std::to_string(ticks) + "\n");
    }
    machine_.presenter().ring();
    if (ticks > 0) machine_.ticks().pause(ticks);
}

void Speaker::beep() {
    tone(beep_hz, beep_ticks);
}

}  // namespace bios
