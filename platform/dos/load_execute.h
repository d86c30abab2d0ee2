#pragma once
// DOS load-and-execute (interrupt 21h, function 4B00h) on the hosted PC: the DOS program path
// is mapped to its host file, which is started with execve (never through a shell, never with
// a PATH search). The command tail, split at blanks, becomes its arguments; the host folder of
// the current DOS directory its working directory; only descriptors 0, 1 and 2 are inherited;
// the environment is handed on with DOS_DRIVES (Z: included) and DOS_CWD set and the DOS_COMn
// variables removed. Only a file with a host execute bit can start: a missing program is error
// 2, one that cannot be started 5. A child ended by a signal ends with a code above 0.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"

namespace dos {

class DriveMap;
class DosFiles;

struct ExecRequest {
    std::string program;  // DOS path of the program
    std::string tail;     // DOS command tail, without its count byte and CR
    // Host descriptor the child reads as standard input (it stays the caller's); -1: /dev/null.
    int stdin_fd = -1;
    // When set, the child reads these bytes as its standard input instead.
    std::optional<std::string> input;
    // Where the child's standard output and error go: with a callback set, through a pipe to
    // it while the caller waits; without one, to the caller's own descriptors.
    std::function<void(std::string_view)> output;
    bool capture_stdout = true;
    bool capture_stderr = true;
    // Called every `poll_interval_ms` while the child runs (the platform's poll).
    std::function<void()> poll;
    int poll_interval_ms = 2;
};

// The command tail as host arguments: split at blanks, empty pieces dropped.
std::vector<std::string> split_command_tail(std::string_view tail);

// "NAME=value" entries of a variable map, in its order.
std::vector<std::string> environment_entries(const std::map<std::string, std::string>& variables);

// The child's environment: `parent` ("NAME=value" entries) without DOS_DRIVES, DOS_CWD and
// DOS_COM1..DOS_COM4, then DOS_DRIVES and DOS_CWD as the parent sees its drives now.
std::vector<std::string> child_environment(const std::vector<std::string>& parent,
                                           const DriveMap& drives, const DosFiles& files);

// Starts the program and waits for it. value: its exit code (0-255); error: the DOS error of
// a failed start (2 missing, 3 path not found, 5 cannot be started, 8 no resources, 15 an
// unmapped drive).
Result<int> load_and_execute(const DriveMap& drives, const DosFiles& files,
                             const std::vector<std::string>& parent_environment,
                             const ExecRequest& request);

}  // namespace dos
