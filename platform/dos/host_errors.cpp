// Host error numbers become DOS errors here and nowhere else: past this function the file
// services speak DOS errors only.

#include <cerrno>

#include "platform/dos/dos_files_impl.h"

namespace dos {

Error dos_error_from_host(int host_error, const HostErrorMeaning& meaning) {
    switch (host_error) {
        case 0:
            return Error::None;
        case ENOENT:
        case ENAMETOOLONG:
            return meaning.missing;
        case EIO:
            return meaning.io_fault;
        case ENOTDIR:
            return meaning.not_folder;
        case EROFS:
            return meaning.read_only;
        case EMFILE:
        case ENFILE:
            return meaning.no_handles;
        case EXDEV:
            return meaning.other_device;
        case EEXIST:
            return meaning.taken;
        case EISDIR:
            return meaning.is_folder;
        case EACCES:
            return meaning.refused;
        case ENOTSUP:
            return meaning.unsupported;
        default:
            return meaning.other;
    }
}

}  // namespace dos
