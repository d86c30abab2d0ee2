#pragma once
// The virus scan: the sysop's scanner run over the work directory; any exit code above 0
// counts as a virus.

#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace tester {

struct RunContext;

// The scanner's command line: the scanner, the work directory's files, and its parameters;
// a scanner whose path holds "SCAN.EXE" also gets "/A /SUB".
std::string scanner_command_line(std::string_view scanner_path, std::string_view work_dir,
                                 std::string_view scanner_params);

// The first notice line of an infected upload, after its 31 blanks and "| ":
// "HH:MM (MM/DD/YY)  'Name' U/L'd a".
std::string virus_notice_head(dos::DosDateTime now, std::string_view caller_name);

// Scans a None or archive upload when the scanner file exists. An upload that is not an
// archive has nothing unpacked, so a copy of it is put into the work directory for the scan
// and removed afterwards. On a virus the upload goes to the virus holding directory with its
// notice and the run is marked failed. Returns whether the upload is clean (or not scanned).
bool scan_upload(RunContext& run);

// Pipeline step: scan_upload, ending the run when a virus was reported.
void scan_for_viruses(RunContext& run);

}  // namespace tester
