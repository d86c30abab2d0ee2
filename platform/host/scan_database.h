#pragma once
// Whether a ClamAV signature database can be scanned with: a non-empty file, or a folder
// holding a non-empty signature file. SCAN.EXE judges it so before it starts clamscan, and
// siever-check before it names one.

#include <string>

namespace host {

// Why the database is of no use ("does not exist", "is empty", "holds no signature files",
// ...), or empty when it can be used.
std::string scan_database_problem(const std::string& database);

}  // namespace host
