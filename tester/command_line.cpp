/*
 * Turns the raw command tail into job fields and derives paths from them. apply_command_line
 * normalises the tail, reads the local switch, checks acceptance and only then splits tokens. The
 * two path helpers work on their own arguments; split_upload_path needs `upload_path` set first.
 */
#include "tester/command_line.h"

#include <cstddef>

#include "platform/dos/dos_text.h"

namespace tester {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == ';';
}
bool is_token_lead(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

}  // namespace

std::string normalise_command_line(std::string_view tail) {
    return dos::upper_dos(dos::trim_leading_blanks(tail));
}

bool has_local_switch(std::string_view line) {
    return line.ends_with("/L");
}

bool command_line_accepted(std::string_view line) {
    const std::size_t blank = line.find(' ');
    // With "AB X" the blank is at 2 and 3 > 3 fails; "ABC X" gives 4 and passes.
    return blank != std::string_view::npos && blank + 1 > 3;
}

std::array<std::string, 4> split_command_tokens(std::string_view line) {
    std::array<std::string, 4> tokens;
    std::size_t at = 0;
    for (std::string& token : tokens) {
        // The start is taken before leading blanks are skipped, so they stay in the token: "A  B"
        // with two blanks gives "A" and " B". In "A;;B" the second token is empty.
        const std::size_t start = at;
        while (at < line.size() && is_token_lead(line[at])) ++at;
        while (at < line.size() && !is_separator(line[at])) ++at;
        token.assign(line.substr(start, at - start));
        if (at < line.size()) ++at;  // past the separator
    }
    return tokens;
}

bool apply_command_line(std::string_view tail, UploadJob& job) {
    const std::string line = normalise_command_line(tail);
    // Set before the acceptance check, so a refused line still tells whether the run is local.
    job.local = has_local_switch(line);
    if (!command_line_accepted(line)) return false;
    const std::array<std::string, 4> tokens = split_command_tokens(line);
    job.config_path = tokens[0];
    job.upload_path = tokens[1];
    // Any word beginning with T is TEST ("T", "TRY"); anything else, UPLOAD included, is not.
    job.test_only = !tokens[2].empty() && tokens[2][0] == 'T';
    job.description_path = tokens[3];
    return true;
}

void split_upload_path(UploadJob& job) {
    const std::size_t slash = job.upload_path.rfind('\\');
    if (slash == std::string::npos) {
        job.upload_dir.clear();
        job.upload_name = job.upload_path;
        return;
    }
    // The backslash stays with the directory, so directory plus name is the path again:
    // "C:\UP\A.ZIP" gives "C:\UP\" and "A.ZIP".
    job.upload_dir = job.upload_path.substr(0, slash + 1);
    job.upload_name = job.upload_path.substr(slash + 1);
}

std::string absolute_description_path(std::string_view path, std::string_view node_dir) {
    // A drive alone is enough: "D:X" is returned unchanged.
    const bool drive = path.size() >= 2 && path[1] == ':';
    const bool rooted = !path.empty() && path[0] == '\\';
    if (drive || rooted) return std::string(path);
    std::string result(node_dir);
    result += '\\';
    result += path;
    return result;
}

}  // namespace tester
