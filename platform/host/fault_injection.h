#pragma once
// Faults on purpose, for tests only: the host file layer and the stand-ins count every write,
// rename and unlink they make, and can be told to fail one of them, or to end the process
// there as kill -9 would. Two environment variables, read once per process:
//
//   SIEVER_FAULT      OP:N:WHAT  OP is write, rename or unlink; N counts from 1 ("N+": that one
//                                and every later one); WHAT is ENOSPC, EIO or kill.
//   SIEVER_FAULT_LOG  a host file that gets one line per counted operation, "OP PROGRAM PATH",
//                     from every process of a run; the Nth is counted over all of them.
//
// Without SIEVER_FAULT_LOG each process counts on its own. Without either, nothing is counted.

#include <string>
#include <string_view>

namespace dos {

enum class FaultOp { Write, Rename, Unlink };

struct FaultSetting {
    FaultOp op = FaultOp::Write;
    long nth = 0;         // 0: no fault
    bool onward = false;  // "N+": from the Nth on
    int error = 0;        // the errno to fail with; 0 with `kill`
    bool kill = false;
};

// Parses "OP:N:WHAT"; false for anything else.
bool parse_fault_setting(std::string_view text, FaultSetting& out);

// True when a setting asks for counting or a fault (so a caller can skip building the path).
bool faults_armed();

// Counts one operation on `path` (a host path, for the log) and returns the errno it is to
// fail with, 0 for none; ends the process with SIGKILL when told to.
int injected_fault(FaultOp op, std::string_view path);

// Reads the environment again (for a test that changes it within one process).
void reload_fault_setting();

}  // namespace dos
