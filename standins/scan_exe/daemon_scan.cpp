/*
 * Tests the daemon with the probes, then walks the targets and streams each regular file to it. A
 * find is printed and the walk goes on; the first failure of the daemon, the walk or an open ends
 * the scan with the failure code, even after finds. Probes and files go through one ClamdClient
 * and so share one deadline.
 */
#include "standins/scan_exe/daemon_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/visible_text.h"
#include "standins/scan_exe/daemon_probes.h"
#include "standins/scan_exe/file_walk.h"

namespace scan_exe {

namespace {

constexpr int exit_found = 1;
constexpr int exit_failed = 2;

int scan_failed(const standin::Standin& self, const std::string& text) {
    self.fail(text);
    return exit_failed;
}

// O_NOFOLLOW refuses a link put in the file's place after the walk saw it, and O_NONBLOCK keeps
// the open from hanging on a named pipe that has no writer.
class OpenFile {
public:
    explicit OpenFile(const char* path)
        : fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    const int fd;
};

}  // namespace

std::string daemon_distrust(const ClamdClient& daemon) {
    for (const DaemonProbe& probe : daemon_probes()) {
        // This input only has to be answered, clean or found, but it must go first: the probe
        // shows whether a verdict remembered from it hides the input that follows.
        if (!probe.before.empty()) {
            const DaemonAnswer first = daemon.scan_bytes(probe.before);
            if (first.verdict == Verdict::Failed) return first.text;
        }
        const DaemonAnswer answer = daemon.scan_bytes(probe.bytes);
        if (answer.verdict == Verdict::Failed) return answer.text;
        if (answer.verdict == Verdict::Clean) {
            return "clamd at " + daemon.socket_path() + " does not report " + probe.what +
                   " (it needs " + probe.needs + "): no upload is scanned with it";
        }
    }
    return {};
}

int scan_through_daemon(const standin::Standin& self, const std::string& socket,
                        const std::vector<std::string>& targets) {
    const std::string problem = socket_path_problem(socket);
    if (!problem.empty()) return scan_failed(self, "DOS_SCAN_CLAMD=" + socket + ": " + problem);
    // Counted from before the probes: with a timeout of 60 seconds and probes that take 10, 50 are
    // left for all files together.
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(self.settings.child_timeout_s);
    const ClamdClient daemon(socket, deadline);
    const std::string distrust = daemon_distrust(daemon);
    if (!distrust.empty()) return scan_failed(self, distrust);

    FileWalk walk(targets);
    if (walk.tree == nullptr) return scan_failed(self, std::strerror(errno));
    bool found = false;
    for (;;) {
        // fts_read gives null both at the end and on an error, and only errno tells them apart; a
        // value left by an earlier call would look like a failed walk.
        errno = 0;
        const FTSENT* entry = ::fts_read(walk.tree);
        if (entry == nullptr) {
            if (errno != 0) return scan_failed(self, std::string("walk: ") + std::strerror(errno));
            break;
        }
        const std::string path(entry->fts_path, entry->fts_pathlen);
        if (entry->fts_info == FTS_DNR || entry->fts_info == FTS_ERR || entry->fts_info == FTS_NS) {
            return scan_failed(self, path + ": " + std::strerror(entry->fts_errno));
        }
        if (entry->fts_info != FTS_F) continue;  // a folder, a link, a special file
        // The walk changes folders as it goes, so the file is opened by fts_accpath, which fits
        // the current folder; fts_path serves for the messages.
        const OpenFile file(entry->fts_accpath);
        struct stat info {};
        if (file.fd < 0) return scan_failed(self, path + ": " + std::strerror(errno));
        // Asks about the open descriptor and not the path, so that the file checked is the very
        // one streamed.
        if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            return scan_failed(self, path + ": changed while it was scanned");
        }
        const DaemonAnswer answer = daemon.scan_file(file.fd);
        if (answer.verdict == Verdict::Failed) return scan_failed(self, path + ": " + answer.text);
        if (answer.verdict == Verdict::Found) {
            found = true;
            const std::string line = pc::visible_text(path + ": " + answer.text + " FOUND") + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
    }
    return found ? exit_found : 0;
}

}  // namespace scan_exe
