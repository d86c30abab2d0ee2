#pragma once
// Whether a ClamAV signature database can be scanned with, judged as the stand-in SCAN.EXE
// judges it before it starts clamscan: a non-empty file, or a folder holding a non-empty
// signature file.

#include <string>

namespace check {

// Why the database is of no use ("does not exist", "is empty", "holds no signature files",
// ...), or empty when it can be used.
std::string database_problem(const std::string& database);

}  // namespace check
