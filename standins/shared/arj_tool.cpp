#include "standins/shared/arj_tool.h"

#include <sys/stat.h>

#include "standins/shared/arj_headers.h"
#include "standins/shared/arj_layout.h"

namespace standin {

HostCommand ArjTool::test(const std::string& archive) const {
    return host_command("arj", {"t", "-y", "--", archive});
}

HostCommand ArjTool::extract(const std::string& archive) const {
    return host_command("arj", {"x", "-y", "--", archive});
}

HostCommand ArjTool::list(const std::string& archive) const {
    return host_command("arj", {"v", "-y", "--", archive});
}

std::vector<Member> ArjTool::parse_list(const std::string& output) const {
    return parse_arj_listing(output);
}

std::optional<std::vector<Member>> ArjTool::header_members(const std::string& archive) const {
    return read_arj_members(archive);
}

// arj makes the links and special files it unpacks (and refuses links that point up or from the
// root, failing): -# picks the others by their numbers.
std::optional<HostCommand> ArjTool::extract_only(const std::string& archive,
                                                 const std::vector<std::size_t>& numbers) const {
    HostCommand command = host_command("arj", {"x", "-y", "-#", "--", archive});
    for (const std::size_t number : numbers) command.arguments.push_back(std::to_string(number));
    return command;
}

// With -r a file name would also pick up files of that name in every sub-folder: it is given
// only for everything and for folders.
HostCommand ArjTool::add(const std::string& archive, const std::string& folder,
                         const std::vector<std::string>& names) const {
    bool recurse = names.empty();
    for (const std::string& name : names) {
        struct stat info {};
        recurse |= ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    HostCommand command = host_command("arj", {"a", "-y", "-s1"});
    if (recurse) command.arguments.push_back("-r");
    command.arguments.insert(command.arguments.end(), {"--", archive});
    for (const std::string& name : names) {
        command.arguments.push_back(name[0] == '!' ? "./" + name : name);
    }
    return command;
}

// arj takes every name on its line as a pattern, as it takes an archive's name: "*", "?" and
// "[...]" match other names too (it adds XJ.TXT for "X[J].TXT", and deletes that instead), and
// a leading "!" names a file that lists the names meant (a file to add is handed over as
// "./!NAME", which a member to delete does not match).
std::string ArjTool::operand_problem(const std::string& name, bool deleting) const {
    if (name.find_first_of(traits.pattern_characters) != std::string::npos) {
        return "arj reads it as a wildcard";
    }
    if (deleting && name[0] == '!') return "arj reads it as a list of names";
    return {};
}

// arj never ends packing or unpacking a member whose name, past the "/", "./" and "../" it
// drops, begins with a dot, nor adding to an archive that holds one (".profile", "..\\X"): fail
// at once rather than at the time limit.
std::string ArjTool::member_problem(const std::string& stored) const {
    return arj_kept_name(stored).starts_with(".") ? "arj cannot work on a name beginning with a dot"
                                                  : "";
}

bool ArjTool::sound_layout(const std::string& archive, std::string& problem) const {
    return arj::nothing_behind_end(archive, problem);
}

// -p: the name is matched with its whole path, not wherever it occurs.
HostCommand ArjTool::remove(const std::string& archive, const std::string& stored) const {
    return host_command("arj", {"d", "-y", "-p", "--", archive, stored});
}

}  // namespace standin
