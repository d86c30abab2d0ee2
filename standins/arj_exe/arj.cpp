// ARJ.EXE: Debian's arj behind the DOS command texts.
//   ARJ.EXE x -y ARCHIVE                unpack into the current directory
//   ARJ.EXE a -y -s1 -r ARCHIVE [FILE...]  add (no files: everything below here)
//   ARJ.EXE t -y ARCHIVE                test
//   ARJ.EXE d -y ARCHIVE MEMBER...      delete members
//   ARJ.EXE c -zFILE ARCHIVE            the archive comment from FILE

#include <sys/stat.h>

#include <string_view>

#include "standins/shared/archive_alias.h"
#include "standins/shared/archive_change.h"
#include "standins/shared/archiver.h"
#include "standins/shared/arj_layout.h"
#include "standins/shared/arj_headers.h"

namespace {

class ArjTool final : public standin::ArchiveTool {
public:
    std::string program() const override { return "arj"; }
    std::string extension() const override { return "arj"; }
    bool appends_extension() const override { return true; }
    std::string pattern_characters() const override { return "*?"; }
    standin::HostCommand test(const std::string& archive) const override {
        return standin::host_command("arj", {"t", "-y", "--", archive});
    }
    standin::HostCommand extract(const std::string& archive) const override {
        return standin::host_command("arj", {"x", "-y", "--", archive});
    }
    standin::HostCommand list(const std::string& archive) const override {
        return standin::host_command("arj", {"v", "-y", "--", archive});
    }
    std::vector<standin::Member> parse_list(const std::string& output) const override {
        return standin::parse_arj_listing(output);
    }
    std::optional<std::vector<standin::Member>> header_members(
        const std::string& archive) const override {
        return standin::read_arj_members(archive);
    }
    standin::Landing landing() const override { return standin::Landing::Arj; }
    // arj makes the links and special files it unpacks (and refuses links that point up or
    // from the root, failing): -# picks the others by their numbers.
    std::optional<standin::HostCommand> extract_only(
        const std::string& archive, const std::vector<std::size_t>& numbers) const override {
        standin::HostCommand command =
            standin::host_command("arj", {"x", "-y", "-#", "--", archive});
        for (const std::size_t number : numbers)
            command.arguments.push_back(std::to_string(number));
        return command;
    }
    // With -r a file name would also pick up files of that name in every sub-folder: it is
    // given only for everything and for folders.
    standin::HostCommand add(const std::string& archive, const std::string& folder,
                             const std::vector<std::string>& names) const override {
        bool recurse = names.empty();
        for (const std::string& name : names) {
            struct stat info {};
            recurse |= ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        standin::HostCommand command = standin::host_command("arj", {"a", "-y", "-s1"});
        if (recurse) command.arguments.push_back("-r");
        command.arguments.insert(command.arguments.end(), {"--", archive});
        for (const std::string& name : names) {
            command.arguments.push_back(name[0] == '!' ? "./" + name : name);
        }
        return command;
    }
    // arj takes every name on its line as a pattern: "*" and "?" match other names too, and a
    // leading "!" names a file that lists the names meant (a file to add is handed over as
    // "./!NAME", which a member to delete does not match).
    std::string operand_problem(const std::string& name, bool deleting) const override {
        if (name.find_first_of("*?") != std::string::npos) return "arj reads it as a wildcard";
        if (deleting && name[0] == '!') return "arj reads it as a list of names";
        return {};
    }
    // arj never ends packing or unpacking a member whose name, past the "/", "./" and "../" it
    // drops, begins with a dot, nor adding to an archive that holds one (".profile", "..\\X"): fail
    // at once rather than at the time limit.
    bool rejects_some_members() const override { return true; }
    std::string member_problem(const std::string& stored) const override {
        return standin::arj_kept_name(stored).starts_with(".")
                   ? "arj cannot work on a name beginning with a dot"
                   : "";
    }
    bool sound_layout(const std::string& archive, std::string& problem) const override {
        return arj::nothing_behind_end(archive, problem);
    }
    // -p: the name is matched with its whole path, not wherever it occurs.
    standin::HostCommand remove(const std::string& archive,
                                const std::string& stored) const override {
        return standin::host_command("arj", {"d", "-y", "-p", "--", archive, stored});
    }
};

enum Form { Extract, Add, Test, Delete, Comment };

const std::vector<standin::CommandForm> forms = {
    {"x", {"-y"}, 1, 1},  {"a", {"-y", "-s1", "-r"}, 1, -1},
    {"t", {"-y"}, 1, 1},  {"d", {"-y"}, 2, -1},
    {"c", {"-z*"}, 1, 1},
};

int set_comment(const standin::Standin& self, const std::string& dos_archive,
                const std::string& dos_comment) {
    const dos::Result<std::string> archive = self.dos.host_path(dos_archive);
    const dos::Result<std::string> comment = self.dos.host_path(dos_comment);
    if (!archive.ok())
        return self.fail(dos_archive + ": " + standin::dos_error_text(archive.error));
    if (!comment.ok())
        return self.fail(dos_comment + ": " + standin::dos_error_text(comment.error));
    struct stat info {};
    if (::lstat(archive.value.c_str(), &info) != 0)
        return self.fail(dos_archive + ": file not found");
    if (::stat(comment.value.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return self.fail(dos_comment + ": file not found");
    }
    if (self.dos.cannot_change(dos_archive)) {
        return self.fail(dos_archive + ": read-only");
    }
    const ArjTool arj;
    standin::ArchiveChange change(self, arj, archive.value);
    if (!change.problem().empty()) return self.fail(dos_archive + ": " + change.problem());
    const standin::HostOutcome outcome = self.run(
        standin::host_command("arj", {"c", "-y", "-z" + comment.value, "--", change.path()}));
    if (!standin::host_succeeded(outcome)) return self.fail_host(dos_archive + ": arj", outcome);
    return change.commit(dos_archive) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = "ARJ.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    const standin::ParsedCommand& command = start.command;
    const ArjTool arj;
    const std::string archive = command.operands[0];
    const std::vector<std::string> rest(command.operands.begin() + 1, command.operands.end());
    switch (command.form) {
        case Extract:
            return standin::extract_archive(self, arj, archive);
        case Add:
            return standin::add_to_archive(self, arj, archive, rest);
        case Test:
            return standin::test_archive(self, arj, archive);
        case Delete:
            return standin::delete_members(self, arj, archive, rest);
        default:
            return set_comment(self, archive, command.glued);
    }
}
