#include "standins/shared/zip_tool.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "standins/shared/zip_directory.h"

namespace standin {

namespace {

// unzip's messages, for only_harmless_warnings().
HostCommand judged_by_messages(HostCommand command) {
    command.capture_output = true;
    command.capture_errors = true;
    return command;
}

}  // namespace

// -UU: a member goes by its stored name, as DOS archivers know it, never by the name of an
// Info-ZIP Unicode path field, which unzip would otherwise take instead: a member stored as
// EVIL.EXE would land as whatever its field says, out of the deny list's reach, while every
// caller's PKUNZIP still writes EVIL.EXE.
HostCommand ZipTool::test(const std::string& archive) const {
    return judged_by_messages(host_command("unzip", {"-tqq", "-UU", "--", archive}));
}

// Stored paths are kept by default; an encrypted member fails at once (no terminal to ask on).
HostCommand ZipTool::extract(const std::string& archive) const {
    return judged_by_messages(host_command("unzip", {"-o", "-qq", "-UU", "--", archive}));
}

// unzip exits with 1 for any warning, a member it skipped among them (an unknown method, say).
// Its warning that an archive made on MS-DOS uses backslashes as folder separators is no
// damage: many DOS archivers stored names so, and unzip unpacks them into their folders. An
// outcome of that warning alone passes; any other line it wrote counts as damage.
bool ZipTool::only_harmless_warnings(const HostOutcome& outcome, const std::string& archive) const {
    if (outcome.end != HostEnd::Exited || outcome.exit_code != 1 || outcome.output_cut) {
        return false;
    }
    const std::string harmless =
        "warning:  " + archive + " appears to use backslashes as path separators";
    bool warned = false;
    std::string_view rest = outcome.output;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty()) continue;
        if (line != harmless) return false;
        warned = true;
    }
    return warned;
}

HostCommand ZipTool::list(const std::string& archive) const {
    return host_command("unzip", {"-Z1", "-UU", "--", archive});
}

std::vector<Member> ZipTool::parse_list(const std::string& output) const {
    return parse_zip_names(output);
}

std::optional<std::vector<Member>> ZipTool::read_members(const std::string& archive) const {
    const std::optional<std::vector<std::string>> names = read_zip_names(archive);
    if (!names) return std::nullopt;
    std::vector<Member> members;
    members.reserve(names->size());
    for (const std::string& name : *names) members.push_back({name, false});
    return members;
}

// zip leaves an archive whose last member it deleted as a lone end record ("PK\5\6"); unzip
// lists it with exit code 1.
bool ZipTool::holds_no_members(const std::string& archive) const {
    std::ifstream in(archive, std::ios::binary);
    char start[4] = {};
    return in.read(start, sizeof start) && std::string(start, sizeof start) == "PK\x05\x06";
}

// unzip tests and unpacks only what the central directory names: an entry it does not name
// would be tested and scanned by nobody.
bool ZipTool::sound_layout(const std::string& archive, std::string& problem) const {
    return zip_layout_sound(archive, problem);
}

// "." stores names without "./" and leaves the archive itself out; -D leaves out folder
// entries; -nw takes names literally. PKZIP's -k (keep the archive's date) is not zip's -k (DOS
// names): not passed on.
HostCommand ZipTool::add(const std::string& archive, const std::string&,
                         const std::vector<std::string>& names) const {
    HostCommand command = host_command("zip", {"-9", "-r", "-q", "-D", "-nw", archive, "--"});
    if (names.empty()) {
        command.arguments.push_back(".");
    } else {
        command.arguments.insert(command.arguments.end(), names.begin(), names.end());
    }
    return command;
}

// -nw: the stored name is taken literally, not as a wildcard.
HostCommand ZipTool::remove(const std::string& archive, const std::string& stored) const {
    return host_command("zip", {"-q", "-nw", "-d", archive, "--", stored});
}

}  // namespace standin
