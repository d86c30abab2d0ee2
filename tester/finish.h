#pragma once
// The ends of every run: the pass, the refusal of a type that is not accepted, and finish_run,
// which shows the result line, empties the work directory, clears the bottom of the screen,
// closes the caller link, writes PCBPASS.TXT or PCBFAIL.TXT and ends the process.

#include <string_view>

namespace dos {
class DosFiles;
}

namespace tester {

struct RunContext;

// The success message, then finish_run; `failed` stays clear.
[[noreturn]] void pass_upload(RunContext& run);

// Moves the refused upload to the holding directory with its notice, then finish_run.
[[noreturn]] void refuse_upload(RunContext& run);

// `result_text` longer than one character is shown as a result line. Ends with exit code 0.
[[noreturn]] void finish_run(RunContext& run, std::string_view result_text);

// finish_run without the process end (for tests).
void close_run(RunContext& run, std::string_view result_text);

// PCBFAIL.TXT when `failed`, else PCBPASS.TXT, in `node_dir`, the other one deleted: one
// line holding a single blank.
void write_result_file(dos::DosFiles& files, std::string_view node_dir, bool failed);

}  // namespace tester
