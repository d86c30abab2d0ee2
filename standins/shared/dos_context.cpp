#include "standins/shared/dos_context.h"

#include "platform/dos/dos_environment.h"
#include "platform/dos/load_execute.h"

namespace standin {

std::unique_ptr<DosContext> DosContext::open(std::string& problem) {
    std::unique_ptr<dos::DosView> view = dos::DosView::of_process(dos::PlaceRules{}, problem);
    if (!view) return nullptr;
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<DosContext>(new DosContext(std::move(view)));
}

dos::Result<std::string> DosContext::host_path(std::string_view dos_path) const {
    return view_->files().host_path(dos_path);
}

std::string DosContext::current_folder() const {
    const dos::Result<std::string> here = view_->files().current_directory();
    if (!here.ok()) return dos::working_folder();
    const dos::Result<std::string> host = view_->files().host_path(here.value);
    return host.ok() ? host.value : dos::working_folder();
}

bool DosContext::on_read_only_drive(std::string_view dos_path) const {
    const dos::Result<std::string> name = view_->files().canonical_name(dos_path);
    if (!name.ok() || name.value.empty()) return false;
    // The name's first character is its drive letter, so 'C' - 'A' gives drive 2; a null drive
    // counts as not read-only.
    const dos::Drive* drive = view_->drives().drive(name.value[0] - 'A');
    return drive != nullptr && drive->read_only;
}

bool DosContext::cannot_change(std::string_view dos_path) {
    if (on_read_only_drive(dos_path)) return true;
    // Attributes that cannot be read, as for a missing file, do not count as read-only.
    const dos::Result<std::uint8_t> attributes = view_->files().get_attributes(dos_path);
    return attributes.ok() && (attributes.value & dos::attr::ReadOnly) != 0;
}

std::vector<std::string> command_words(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Joining first means that the DOS split, not argv, decides where words end.
    return dos::split_command_tail(dos::command_tail_from_arguments(arguments));
}

std::string dos_error_text(dos::Error error) {
    switch (error) {
        case dos::Error::FileNotFound:
            return "file not found";
        case dos::Error::PathNotFound:
            return "path not found";
        case dos::Error::AccessDenied:
            return "access denied";
        case dos::Error::InvalidDrive:
            return "invalid drive";
        default:
            return "DOS error " + std::to_string(dos::error_code(error));
    }
}

}  // namespace standin
