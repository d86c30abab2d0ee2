#pragma once
// The narrow host file layer under the DOS file services: every operation walks a path
// component by component with openat and O_NOFOLLOW below a drive's root, so nothing can leave
// the drive, not even through a race. The POSIX implementation is host_fs_posix.cpp; a test may
// put another implementation behind the same interface.

namespace dos {

class HostFileSystem {
public:
    virtual ~HostFileSystem() = default;
    // The operations are declared by the DOS file services' implementation.
};

}  // namespace dos
