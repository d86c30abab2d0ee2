/*
 * Builds the machine, hands out its services and ends the program. create() reads the platform
 * settings, opens the drives and only then constructs Parts, which holds the services; the
 * accessors reach into it, so they work only once create() has filled parts_. While the program
 * runs, poll() goes through the hooks, the hardware and the screen refresh in that order. At the
 * end exit() goes through shut_down(), which does its work once, however often it is called.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/bios/display_ports.h"
#include "platform/bios/fossil.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/speaker.h"
#include "platform/bios/ticks.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_view.h"
#include "platform/dos/drive_map.h"
#include "platform/hardware/hardware.h"
#include "platform/host/output.h"
#include "platform/host/presenter.h"
#include "platform/host/this_process.h"

namespace pc {

// Built in dependency order: the drives and files first, the screen before the console.
struct Machine::Parts {
    // Members are initialised in the order of their declarations below, whatever the order here,
    // so moving a declaration moves its construction: the presenter needs `video`, and `fossil`
    // needs `hardware`. `machine.parts_` is still null throughout, so a part's constructor cannot
    // reach another part through the machine's accessors.
    explicit Parts(Machine& machine, std::unique_ptr<dos::DosView> dos_view)
        : view(std::move(dos_view)),
          environment(machine.settings().environment),
          process(machine),
          ticks(machine),
          video(machine),
          speaker(machine),
          console(machine),
          keyboard(machine),
          presenter(host::make_presenter(video, machine.settings().screen_fd)),
          display_ports(video),
          fossil(hardware, machine.platform_settings().fossil) {
        display_ports.attach_to(hardware.bus());
        setting_problems = hardware.map_com_ports(machine.settings().environment);
    }

    std::unique_ptr<dos::DosView> view;
    dos::DosEnvironment environment;
    dos::DosProcess process;
    bios::Ticks ticks;
    bios::Video video;
    bios::Speaker speaker;
    Console console;
    bios::Keyboard keyboard;
    std::unique_ptr<host::Presenter> presenter;
    // Outlives the hardware whose bus points at it.
    bios::DisplayPorts display_ports;
    hardware::Hardware hardware;
    bios::Fossil fossil;
    std::vector<std::string> setting_problems;
};

Machine::Machine(MachineSettings settings) : settings_(std::move(settings)) {}

// Defined here because destroying `parts_` needs the complete Parts, which the header only
// declares.
Machine::~Machine() = default;

std::unique_ptr<Machine> Machine::create(const MachineSettings& settings, std::string& problem) {
    const auto& env = settings.environment;
    PlatformSettings platform;
    if (!read_platform_settings(env, platform, problem)) return nullptr;
    std::unique_ptr<dos::DosView> view = dos::DosView::open(
        env, dos::HostPlace{settings.program_dir, settings.host_cwd}, dos::PlaceRules{}, problem);
    if (!view) return nullptr;
    std::unique_ptr<Machine> machine(new Machine(settings));
    // Must be set before Parts is built, since its constructor reads the FOSSIL setting from here.
    machine->platform_ = platform;
    machine->parts_ = std::make_unique<Parts>(*machine, std::move(view));
    return machine;
}

std::unique_ptr<Machine> Machine::from_process(int argc, char** argv, const char* dos_name,
                                               bool show_screen) {
    MachineSettings settings;
    settings.environment = process_environment();
    for (int i = 1; i < argc; ++i) settings.arguments.emplace_back(argv[i]);
    settings.program_name = dos_name;
    dos::PlaceRules rules;
    // A process can be started without even its own name in argv, so argv[0] is read only when
    // there is one.
    rules.argv0 = argc > 0 ? argv[0] : nullptr;
    settings.program_dir = dos::program_folder(rules);
    settings.host_cwd = dos::working_folder();
    settings.screen_fd = show_screen ? host::standard_output : -1;
    settings.keys_fd = show_screen ? host::standard_input : -1;
    std::string problem;
    std::unique_ptr<Machine> machine = create(settings, problem);
    if (!machine) {
        std::fprintf(stderr, "%s: %s\n", dos_name, problem.c_str());
        std::exit(2);
    }
    for (const std::string& left_out : machine->setting_problems()) {
        std::fprintf(stderr, "%s: %s\n", dos_name, left_out.c_str());
    }
    return machine;
}

dos::DriveMap& Machine::drives() {
    return parts_->view->drives();
}
dos::DosFiles& Machine::files() {
    return parts_->view->files();
}
dos::DosEnvironment& Machine::environment() {
    return parts_->environment;
}
dos::DosProcess& Machine::process() {
    return parts_->process;
}
bios::Ticks& Machine::ticks() {
    return parts_->ticks;
}
bios::Speaker& Machine::speaker() {
    return parts_->speaker;
}
bios::Video& Machine::video() {
    return parts_->video;
}
Console& Machine::console() {
    return parts_->console;
}
host::Presenter& Machine::presenter() {
    return *parts_->presenter;
}
bios::Keyboard& Machine::keyboard() {
    return parts_->keyboard;
}
hardware::Hardware& Machine::hardware() {
    return parts_->hardware;
}
bios::Fossil& Machine::fossil() {
    return parts_->fossil;
}
const std::vector<std::string>& Machine::setting_problems() const {
    return parts_->setting_problems;
}

void Machine::poll() {
    // Parts call poll() while they are still being built, and hooks may call back in.
    if (polling_ || !parts_ || !parts_->presenter) return;
    polling_ = true;
    // A hook must not call add_poll_hook(): growing the vector could invalidate the iterators of
    // this loop.
    for (const auto& hook : poll_hooks_) hook();
    parts_->hardware.poll();
    // Comes last, so the refresh follows whatever the hooks and the hardware changed in this
    // round.
    parts_->presenter->refresh();
    polling_ = false;
}

void Machine::add_poll_hook(std::function<void()> hook) {
    poll_hooks_.push_back(std::move(hook));
}

void Machine::add_exit_hook(std::function<void()> hook) {
    exit_hooks_.push_back(std::move(hook));
}

void Machine::shut_down() {
    if (shut_down_) return;
    // Raised before the hooks run, so a hook that calls exit() or shut_down() does not start a
    // second round.
    shut_down_ = true;
    // The list is looked at anew each time, so a hook registered by a running hook is run too, as
    // the next one.
    while (!exit_hooks_.empty()) {
        // Taken off first, so a hook that ends the program cannot run twice.
        const std::function<void()> hook = std::move(exit_hooks_.back());
        exit_hooks_.pop_back();
        hook();
    }
    parts_->keyboard.restore_terminal();
    parts_->presenter->finish();
}

void Machine::exit(int code) {
    shut_down();
    std::fflush(nullptr);
    // std::exit() does not destroy local objects, so a Machine held in a local variable is not
    // destructed on this path; work that must happen at the end belongs in an exit hook.
    std::exit(code);
}

}  // namespace pc
