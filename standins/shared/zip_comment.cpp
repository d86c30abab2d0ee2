/*
 * Turns comment text into the input zip needs and has zip store it in an archive. The DOS path is
 * resolved and checked first, then the text is read whole, and only then is an ArchiveChange
 * opened for zip to work on. Each failure returns through the standin's fail calls, and the result
 * is 0 only once the change commits.
 */
#include "standins/shared/zip_comment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "standins/shared/archive_change.h"
#include "standins/shared/zip_tool.h"

namespace standin {

namespace {

bool read_all(int fd, std::string& out) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, std::size_t(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            // A read interrupted by a signal is tried again; any other error ends here, leaving
            // the bytes read so far in `out`.
            return false;
        }
    }
}

}  // namespace

// For example, "A\r\n.\r\n" becomes "A\n.\r\n\n", while an empty text stays empty.
std::string zip_comment_input(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line == "." ? ".\r\n" : line + "\n";
        // After a last line without a line end, this passes the text's size and ends the loop.
        start = end + 1;
    }
    // zip drops the line end of the last line: an empty line keeps the text's own.
    if (!text.empty() && text.back() == '\n') out += "\n";
    return out;
}

int set_zip_comment(const Standin& standin, const std::string& dos_archive, int input_fd) {
    const dos::Result<std::string> archive = standin.dos.host_path(dos_archive);
    if (!archive.ok()) return standin.fail(dos_archive + ": " + dos_error_text(archive.error));
    struct stat info {};
    if (::lstat(archive.value.c_str(), &info) != 0) {
        return standin.fail(dos_archive + ": file not found");
    }
    if (standin.dos.cannot_change(dos_archive)) {
        return standin.fail(dos_archive + ": read-only");
    }
    // Read before the change is opened, so a failed read returns with none begun.
    std::string text;
    if (!read_all(input_fd, text)) return standin.fail("the comment cannot be read");
    const ZipTool zip;
    ArchiveChange change(standin, zip, archive.value);
    if (!change.problem().empty()) return standin.fail(dos_archive + ": " + change.problem());
    HostCommand command = host_command("zip", {"-z", "-q", change.path()});
    command.input = zip_comment_input(text);
    command.quiet = true;  // zip prompts on standard output
    const HostOutcome outcome = standin.run(command);
    if (!host_succeeded(outcome)) return standin.fail_host(dos_archive + ": zip", outcome);
    return change.commit(dos_archive) ? 0 : 1;
}

}  // namespace standin
