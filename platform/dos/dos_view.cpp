/*
 * Builds a program's DOS view from its environment and its place on the host. of_process gathers
 * the environment, program folder and working folder of the running process and hands them to
 * open. That parses the drive map first, and only when it succeeds creates the view and sets its
 * current directories.
 */
#include "platform/dos/dos_view.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/host/paths.h"
#include "platform/host/this_process.h"
#include "platform/platform_settings.h"

namespace dos {

namespace {

std::string_view setting(const std::map<std::string, std::string>& environment, const char* name) {
    const auto found = environment.find(name);
    // An unset variable and one set to nothing both read as empty text.
    return found == environment.end() ? std::string_view() : std::string_view(found->second);
}

// Drive Z:'s folder when DOS_DRIVES names none (empty: none).
std::string default_z_folder(const std::string& program_dir, const PlaceRules& rules) {
    if (!rules.z_prefers_dos_folder) return program_dir;
    // The root folder already ends in a slash, so it is treated apart to avoid "//dos".
    const std::string beside = program_dir == "/" ? "/dos" : program_dir + "/dos";
    return host::is_folder(beside) ? beside : program_dir;
}

}  // namespace

PlaceRules interpreter_place_rules() {
    // Starts from the default rules, so argv0 stays null.
    PlaceRules rules;
    rules.unknown_program_dir.clear();
    rules.root_is_program_dir = false;
    rules.z_prefers_dos_folder = false;
    return rules;
}

std::string program_folder(const PlaceRules& rules) {
    const std::string folder = host::running_program_folder(rules.argv0);
    if (folder.empty() || (folder == "/" && !rules.root_is_program_dir)) {
        return rules.unknown_program_dir;
    }
    return folder;
}

std::string working_folder() {
    return host::working_folder();
}

// Members are built in the order they are declared, so drives_ and host_ must stay ahead of
// files_, which is constructed from them.
DosView::DosView(DriveMap drives) : drives_(std::move(drives)), files_(drives_, host_) {}

std::unique_ptr<DosView> DosView::open(const std::map<std::string, std::string>& environment,
                                       const HostPlace& place, const PlaceRules& rules,
                                       std::string& problem) {
    std::optional<DriveMap> drives =
        DriveMap::parse(setting(environment, "DOS_DRIVES"), place.working_dir,
                        default_z_folder(place.program_dir, rules), problem);
    if (!drives) {
        problem = "DOS_DRIVES: " + problem;
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<DosView> view(new DosView(std::move(*drives)));
    view->files_.start_directories(setting(environment, "DOS_CWD"), place.working_dir);
    return view;
}

std::unique_ptr<DosView> DosView::of_process(const PlaceRules& rules, std::string& problem) {
    return open(pc::process_environment(), HostPlace{program_folder(rules), working_folder()},
                rules, problem);
}

}  // namespace dos
