// SCAN.EXE PATTERN [/SWITCH...]: scans the folder of each pattern (or the file or folder named)
// and everything below it with ClamAV; 0 when clean, above 0 when something was found or the
// scan failed. The switches of the sysop's parameters line (/A, /SUB, /NOMEM, ...) are accepted:
// the scan is always recursive over every file. When DOS_SCAN_CLAMD names the socket of a running
// clamd, the files are streamed to it (daemon_scan.h); otherwise clamscan scans them, with the
// signatures of DOS_SCAN_DB (a host file or folder), else eicar.hdb beside the stand-in. Beside
// either scan the files are looked at for ARJ and LHA archives that the scanner would read only
// in part (archive_reach.h), each reported as found.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/host/scan_database.h"
#include "platform/visible_text.h"
#include "standins/scan_exe/archive_reach.h"
#include "standins/scan_exe/daemon_scan.h"
#include "standins/shared/settings.h"
#include "standins/shared/standin.h"

namespace {

// The folder of a pattern: what stands before its last backslash (or the drive's "C:").
std::string pattern_folder(const std::string& target) {
    const std::size_t slash = target.rfind('\\');
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    if (!dos::has_wildcards(last)) return target;
    if (slash == std::string::npos)
        return target.size() > 1 && target[1] == ':' ? target.substr(0, 2) : ".";
    return slash == 0 || (slash == 2 && target[1] == ':') ? target.substr(0, slash + 1)
                                                          : target.substr(0, slash);
}

std::string signature_database() {
    const char* chosen = std::getenv("DOS_SCAN_DB");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return standin::own_folder() + "/eicar.hdb";
}

// The rule for encrypted ARJ members: beside the stand-in, else on drive Z: (for a copy of it
// kept elsewhere).
std::optional<std::string> garbled_rule(const standin::DosContext& dos) {
    struct stat info {};
    const std::string beside = standin::own_folder() + "/garbled.cdb";
    if (::stat(beside.c_str(), &info) == 0) return beside;
    const dos::Result<std::string> on_z = dos.host_path("Z:\\GARBLED.CDB");
    if (on_z.ok() && ::stat(on_z.value.c_str(), &info) == 0) return on_z.value;
    return std::nullopt;
}

// The look for ARJ and LHA archives that the scanner would read only in part (archive_reach.h),
// run beside the scan, whichever scanner runs: on its own core it costs a scan no time.
class UnreadArchives {
public:
    UnreadArchives(const standin::Standin& self, const std::vector<std::string>& targets)
        : looking_(
              [this, &self, targets] { found_ = scan_exe::find_unread_archives(self, targets); }) {}
    UnreadArchives(const UnreadArchives&) = delete;
    UnreadArchives& operator=(const UnreadArchives&) = delete;
    ~UnreadArchives() {
        if (looking_.joinable()) looking_.join();
    }

    // Once the look has ended, writes a line for each such archive as the scanner writes one
    // for what it found; true when there was any.
    bool report() {
        looking_.join();
        for (const scan_exe::Unread& item : found_) {
            const std::string line =
                pc::visible_text(item.path + ": cannot be looked into: " + item.why + " FOUND") +
                "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        std::fflush(stdout);
        return !found_.empty();
    }

    // The scan's exit code with what the look found: a clean scan becomes a find.
    int with_scan(int scanned) { return report() && scanned == 0 ? 1 : scanned; }

private:
    std::vector<scan_exe::Unread> found_;
    std::thread looking_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = "SCAN.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, {}, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    std::vector<std::string> targets;
    for (const std::string& word : start.command.operands) {
        if (word.size() > 1 && word[0] == '/') continue;  // a switch
        const std::string folder = pattern_folder(word);
        const dos::Result<std::string> host = start.dos->host_path(folder);
        struct stat info {};
        if (!host.ok() || ::stat(host.value.c_str(), &info) != 0) {
            return self.fail(
                word + ": " +
                standin::dos_error_text(host.ok() ? dos::Error::PathNotFound : host.error));
        }
        targets.push_back(host.value);
    }
    if (targets.empty()) return self.fail("nothing to scan");
    UnreadArchives unread(self, targets);
    const char* clamd_socket = std::getenv("DOS_SCAN_CLAMD");
    if (clamd_socket != nullptr && *clamd_socket != '\0') {
        return unread.with_scan(scan_exe::scan_through_daemon(self, clamd_socket, targets));
    }
    // clamscan takes for clean what lies past its limits: folders deeper than 15, files over
    // 100 MB, containers over 400 MB or of more than 10,000 files. An upload can nest its
    // folders far deeper, unpack to files far larger and hold far more: the limits go up to
    // what clamscan can scan at all (a file of 2 GB, as many files as it counts), and whatever
    // still passes one (its time limit among them) is reported as found. So is an encrypted
    // archive, which it cannot look into either (one the tester did not unpack: in a folder, past
    // its passes); for ARJ, whose encrypted members clamscan skips without an alert, a container
    // rule (garbled.cdb) finds them wherever clamscan meets them. clamscan keeps no cache of the
    // files it found clean: it would take any later file with the same MD5 and size for clean,
    // and an upload can hold two such files, one of them infected.
    const std::string database = signature_database();
    const std::string problem = host::scan_database_problem(database);
    if (!problem.empty()) {
        return unread.with_scan(
            self.fail("no virus signatures: the database " + database + " " + problem +
                      " (fill it with freshclam, or set DOS_SCAN_DB to a ClamAV database)"));
    }
    const std::optional<std::string> rule = garbled_rule(*start.dos);
    if (!rule) return unread.with_scan(self.fail("garbled.cdb: file not found"));
    standin::HostCommand command = standin::host_command(
        "clamscan",
        {"--no-summary", "-d", database, "-d", *rule, "-r", "--max-dir-recursion=100000",
         "--max-filesize=2047M", "--max-scansize=2047M", "--max-files=4294967295",
         "--alert-exceeds-max=yes", "--alert-encrypted-archive=yes", "--disable-cache", "--"});
    command.arguments.insert(command.arguments.end(), targets.begin(), targets.end());
    const standin::HostOutcome outcome = self.run(command);
    return unread.with_scan(standin::host_succeeded(outcome) ? 0
                                                             : self.fail_host("clamscan", outcome));
}
