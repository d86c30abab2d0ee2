#pragma once
// The inputs a daemon must report before SCAN.EXE trusts it with uploads: each stands for a rule
// that a clean answer would break (a file it knows, an encrypted ARJ member, an encrypted
// archive, archives nested past what it looks into, a file with the MD5 of a clean one it saw
// before). All are made here, byte by byte.

#include <string>
#include <vector>

namespace scan_exe {

// How deep the archives of the nesting probe go: a daemon that looks deeper without saying that
// it stopped somewhere cannot be told from one that never says so.
constexpr int probe_nesting = 64;

struct DaemonProbe {
    std::string what;    // "an encrypted ARJ member", for the message
    std::string needs;   // what a daemon needs to report it
    std::string before;  // streamed first when not empty, whatever the daemon says of it
    std::string bytes;   // what the daemon must report
};

std::vector<DaemonProbe> daemon_probes();

}  // namespace scan_exe
