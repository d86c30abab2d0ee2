#pragma once
// SCAN.EXE's scan through a running clamd (DOS_SCAN_CLAMD names its socket): first the daemon
// must report every probe (a daemon that would take for clean what SCAN.EXE reports as found is
// refused), then every regular file in and below the targets is streamed to it. Links are not
// followed and special files are not opened, as clamscan does in a folder; a file or folder that
// cannot be read, and a daemon that cannot be reached, stops responding or answers anything but
// OK or FOUND, fail the scan.

#include <string>
#include <vector>

#include "standins/scan_exe/clamd_client.h"
#include "standins/shared/standin.h"

namespace scan_exe {

// Why the daemon cannot be trusted with uploads, or empty when it can.
std::string daemon_distrust(const ClamdClient& daemon);

// Scans the host files and folders `targets`; SCAN.EXE's exit code: 0 clean, 1 found, 2 the scan
// failed.
int scan_through_daemon(const standin::Standin& self, const std::string& socket,
                        const std::vector<std::string>& targets);

}  // namespace scan_exe
