#include "standins/shared/zip_tool.h"

#include <fstream>

#include "standins/shared/zip_directory.h"

namespace standin {

HostCommand ZipTool::test(const std::string& archive) const {
    return host_command("unzip", {"-tqq", "--", archive});
}

// Stored paths are kept by default; an encrypted member fails at once (no terminal to ask on).
HostCommand ZipTool::extract(const std::string& archive) const {
    return host_command("unzip", {"-o", "-qq", "--", archive});
}

HostCommand ZipTool::list(const std::string& archive) const {
    return host_command("unzip", {"-Z1", "--", archive});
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
