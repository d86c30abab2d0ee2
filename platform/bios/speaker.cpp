/*
 * Turns a tone into an optional log line, a ring of the presenter and a pause in BIOS ticks, which
 * holds the caller for the length of the tone.
 */
#include "platform/bios/speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/bios/ticks.h"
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
        // Opened for each tone in append mode, so children logging to the same file interleave
        // whole lines.
        const int fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Built whole and sent in one write, since separate appends could be split by another
            // process.
            const std::string line = std::to_string(hz) + " " + std::to_string(ticks) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    machine_.presenter().ring();
    // With zero or negative ticks it rings and returns at once.
    if (ticks > 0) machine_.ticks().pause(ticks);
}

void Speaker::beep() {
    tone(beep_hz, beep_ticks);
}

}  // namespace bios
