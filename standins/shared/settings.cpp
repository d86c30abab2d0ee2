#include "standins/shared/settings.h"

#include "platform/dos/dos_view.h"

namespace standin {

bool read_settings(Settings& out, std::string& problem) {
    return pc::read_platform_settings(pc::process_environment(), out, problem);
}

std::string own_folder() {
    return dos::program_folder();
}

}  // namespace standin
