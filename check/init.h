#pragma once
// `siever-check --init FOLDER` makes a folder ready for use: the tester's SIEVER.CFG with values a
// board can use as they are, the holding, virus and work folders, and the commented settings
// file naming them. `--edit` runs sievecfg on that SIEVER.CFG with the drives of a run mapped.

#include <optional>
#include <string>

#include "check/clamd_ping.h"
#include "check/settings.h"
#include "common/tester_config.h"

namespace check {

// The tester's 36 lines as --init writes them: every kind accepted, the stand-ins of drive Z:,
// the age check off (every file may be old), no conversion, and the scanner on when
// `scanner_on`.
cfg::ConfigLines initial_config_lines(bool scanner_on);

// The first ClamAV database that can be scanned with: `chosen` when given (nullopt, with
// `problem`, when it cannot), else freshclam's /var/lib/clamav.
std::optional<std::string> find_scan_database(const std::string& chosen, std::string& problem);

// The Unix socket of a clamd that answers: `chosen` when given, else LocalSocket of
// /etc/clamav/clamd.conf and the usual places; nullopt when none answers.
std::optional<std::string> find_clamd(const std::string& chosen);
// Why SCAN.EXE would not trust the clamd on `socket_path` (its own one line, from a scan of an
// empty folder through it); empty when it would.
std::string clamd_unfit(const std::string& socket_path);

// Exit code 0, or 2 with a message when the folder cannot be made ready.
int init_folder(const std::string& folder, const std::string& scan_db, const std::string& clamd);

// Runs sievecfg beside siever on the settings' SIEVER.CFG; its exit code, 2 when it cannot run.
int edit_configuration(const Settings& settings);

}  // namespace check
