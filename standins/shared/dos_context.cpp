/*
 * Sets up the drive map and the current directories from DOS_DRIVES and DOS_CWD, then answers
 * questions about DOS paths. open() has to parse the map before it can build the context, and sets
 * the starting directories last. The path queries go through files_, and on_read_only_drive also
 * looks the drive up in drives_.
 */
#include "standins/shared/dos_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/dos/dos_environment.h"
#include "platform/dos/load_execute.h"
#include "standins/shared/settings.h"

namespace standin {

namespace {

std::string working_directory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
}

// Z: is the dos/ folder beside the program, else (for a stand-in living in it) its own folder.
std::string z_folder() {
    const std::string own = own_folder();
    // A program in the root folder would otherwise give "//dos".
    const std::string beside = own == "/" ? "/dos" : own + "/dos";
    struct stat info {};
    return ::stat(beside.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? beside : own;
}

const char* environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

// drives_ and host_ are declared before files_, so both exist when files_ is built from them; that
// member order must stay.
DosContext::DosContext(dos::DriveMap drives) : drives_(std::move(drives)), files_(drives_, host_) {}

std::unique_ptr<DosContext> DosContext::open(std::string& problem) {
    const std::string host_cwd = working_directory();
    std::optional<dos::DriveMap> drives =
        dos::DriveMap::parse(environment_value("DOS_DRIVES"), host_cwd, z_folder(), problem);
    if (!drives) {
        problem = "DOS_DRIVES: " + problem;
        return nullptr;
    }
    std::unique_ptr<DosContext> context(new DosContext(std::move(*drives)));
    context->files_.start_directories(environment_value("DOS_CWD"), host_cwd);
    return context;
}

dos::Result<std::string> DosContext::host_path(std::string_view dos_path) const {
    return files_.host_path(dos_path);
}

std::string DosContext::current_folder() const {
    const dos::Result<std::string> here = files_.current_directory();
    // If either step fails, the process's working directory stands in, so the caller gets a folder
    // and no error.
    if (!here.ok()) return working_directory();
    const dos::Result<std::string> host = files_.host_path(here.value);
    return host.ok() ? host.value : working_directory();
}

bool DosContext::on_read_only_drive(std::string_view dos_path) const {
    const dos::Result<std::string> name = files_.canonical_name(dos_path);
    // A path that cannot be resolved gives false, so false alone does not prove the drive
    // writable.
    if (!name.ok() || name.value.empty()) return false;
    // Drives are numbered from A as 0: a canonical name starting with "C" gives index 2.
    const dos::Drive* drive = drives_.drive(name.value[0] - 'A');
    return drive != nullptr && drive->read_only;
}

bool DosContext::cannot_change(std::string_view dos_path) {
    if (on_read_only_drive(dos_path)) return true;
    const dos::Result<std::uint8_t> attributes = files_.get_attributes(dos_path);
    // When the attributes cannot be read, the file does not count as protected.
    return attributes.ok() && (attributes.value & dos::attr::ReadOnly) != 0;
}

std::vector<std::string> command_words(int argc, char** argv) {
    std::vector<std::string> arguments;
    // argv[0] is the program's own name and not part of the command tail.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return dos::split_command_tail(dos::command_tail_from_arguments(arguments));
}

std::string dos_error_text(int error) {
    switch (error) {
        case dos::error::FileNotFound:
            return "file not found";
        case dos::error::PathNotFound:
            return "path not found";
        case dos::error::AccessDenied:
            return "access denied";
        case dos::error::InvalidDrive:
            return "invalid drive";
        default:
            return "DOS error " + std::to_string(error);
    }
}

}  // namespace standin
