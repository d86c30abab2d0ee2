#pragma once
// The PC speaker through timer channel 2 and port 61h. A tone plays for a number of ticks;
// DOS_SPEAKER_LOG gets "HZ TICKS" per tone.

#include <string>

namespace pc {
class Machine;
}

namespace bios {

// The BIOS bell: 896 Hz for about half a second.
constexpr int beep_hz = 896;
constexpr int beep_ticks = 9;

class Speaker {
public:
    explicit Speaker(pc::Machine& machine);
    // Sounds `hz` for `ticks` tick changes, then silences the speaker.
    void tone(int hz, int ticks);
    // One short beep (the console BEL).
    void beep();

private:
    pc::Machine& machine_;
    std::string log_path_;
};

}  // namespace bios
