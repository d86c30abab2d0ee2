#pragma once
// The hosted PC: one object that owns every DOS, BIOS and hardware service a program uses.
// A program builds it once from its host arguments and environment; a test builds it around
// a temporary drive tree with explicit settings.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_settings.h"

namespace dos {
class DriveMap;
class HostFileSystem;
class DosFiles;
class DosEnvironment;
class DosProcess;
class DosView;
}  // namespace dos

namespace bios {
class Ticks;
class Speaker;
class Video;
class Keyboard;
class Fossil;
}  // namespace bios

namespace hardware {
class Hardware;
}

namespace host {
class Presenter;
}

namespace pc {

class Console;

// The 1 MB real-mode memory image: text memory, BIOS data area, interrupt vectors, DOS arena.
class Memory {
public:
    static constexpr std::uint32_t size_bytes = 0x100000;
    std::uint8_t* at(std::uint16_t segment, std::uint16_t offset = 0) {
        return bytes_.get() + ((std::uint32_t(segment) << 4) + offset) % size_bytes;
    }
    std::uint8_t* linear(std::uint32_t address) { return bytes_.get() + address % size_bytes; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    // Zeroed by calloc, which takes fresh pages from the system: a page costs only once a
    // program touches it, so a start does not clear the whole megabyte.
    std::unique_ptr<std::uint8_t, Free> bytes_{
        static_cast<std::uint8_t*>(std::calloc(size_bytes, 1))};
};

struct MachineSettings {
    // The DOS_* variables and the rest of the host environment, by name.
    std::map<std::string, std::string> environment;
    // The host arguments after the program name; they form the DOS command tail.
    std::vector<std::string> arguments;
    // The program's DOS name ("SIEVER.EXE"); it sees itself as Z:\ + this name.
    std::string program_name;
    // Host folder of the program (for the default Z: drive: the dos/ folder beside it, else
    // this folder itself).
    std::string program_dir;
    // Host working directory (for the default C: drive and DOS_CWD).
    std::string host_cwd;
    // Host descriptor the screen is shown on: a terminal shows it live, anything else gets the
    // final screen as text at exit; -1 shows nothing (tests, stand-ins).
    int screen_fd = -1;
    // Host descriptor the keyboard reads: a terminal is put in raw mode, anything else is read
    // as typed keys; -1 has no keys (a wait for one ends the program as at the end of input).
    int keys_fd = -1;
};

class Machine {
public:
    // Builds the machine from the process's own arguments and environment. A DOS_* setting
    // the platform cannot honour, or a drive map that cannot work, ends the process here with a
    // message on standard error naming the variable and exit code 2.
    // `show_screen` false: nothing is presented (the stand-ins pass their output through).
    static std::unique_ptr<Machine> from_process(int argc, char** argv, const char* dos_name,
                                                 bool show_screen = true);

    // For tests and tools: returns nullptr and fills `problem` (naming the variable) when the
    // settings cannot work.
    static std::unique_ptr<Machine> create(const MachineSettings& settings, std::string& problem);

    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Memory& memory() { return memory_; }
    dos::DriveMap& drives();
    dos::DosFiles& files();
    dos::DosEnvironment& environment();
    dos::DosProcess& process();
    bios::Ticks& ticks();
    bios::Speaker& speaker();
    bios::Video& video();
    Console& console();
    host::Presenter& presenter();
    bios::Keyboard& keyboard();
    // The I/O port bus (interrupt controllers, the UARTs of DOS_COMn, the display status
    // ports), the interrupt vectors and flag.
    hardware::Hardware& hardware();
    // Interrupt 14h with the FOSSIL driver (not loaded when DOS_FOSSIL is 0).
    bios::Fossil& fossil();
    // What of the DOS_* settings could not be used and was left out (a DOS_COMn that names
    // no usable endpoint); the program goes on without it.
    const std::vector<std::string>& setting_problems() const;

    const MachineSettings& settings() const { return settings_; }
    // The DOS_* settings, as read_platform_settings() took them.
    const PlatformSettings& platform_settings() const { return platform_; }

    // Called on every platform entry: refreshes the presenter, delivers pending serial
    // interrupts, all on the program's own thread.
    void poll();
    // Registers work for poll() (the serial ports deliver their interrupts this way).
    void add_poll_hook(std::function<void()> hook);

    // Registers a hook run, last registered first, when the program ends through exit().
    void add_exit_hook(std::function<void()> hook);
    // Ends the program: runs the exit hooks, writes the final screen, exits with `code`.
    [[noreturn]] void exit(int code);
    // Runs the exit hooks and the final screen without ending (for tests and for exit()).
    void shut_down();

private:
    explicit Machine(MachineSettings settings);
    struct Parts;
    MachineSettings settings_;
    PlatformSettings platform_;
    Memory memory_;
    std::unique_ptr<Parts> parts_;
    std::vector<std::function<void()>> exit_hooks_;
    std::vector<std::function<void()>> poll_hooks_;
    bool shut_down_ = false;
    bool polling_ = false;
};

}  // namespace pc
