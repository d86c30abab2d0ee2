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
#include "standins/shared/arj_tool.h"

namespace {

using standin::ArjTool;

// In the order of the rows of `forms`, because main compares command.form with these names; a row
// that is added or moved needs its name moved with it.
enum Form { Extract, Add, Test, Delete, Comment };

// The two numbers bound the operands, -1 meaning no upper bound: "d" needs the archive and at
// least one member, while "a" is content with the archive alone.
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
    // lstat looks at the archive's own name without following a link; the comment file below is
    // followed and must end at a regular file.
    if (::lstat(archive.value.c_str(), &info) != 0)
        return self.fail(dos_archive + ": file not found");
    if (::stat(comment.value.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return self.fail(dos_comment + ": file not found");
    }
    if (self.dos.cannot_change(dos_archive)) {
        return self.fail(dos_archive + ": read-only");
    }
    const ArjTool arj;
    // arj is pointed at change.path(), and the change is committed only after the tool has
    // succeeded; every failure before that returns without a commit.
    standin::ArchiveChange change(self, arj, archive.value);
    if (!change.problem().empty()) return self.fail(dos_archive + ": " + change.problem());
    // The comment file is glued to its switch as one argument, and "--" keeps the archive path
    // from being read as a switch.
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
    // Present in each form, since no row of `forms` allows fewer than one operand.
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
        // Only Comment is left here; command.glued is the file name that followed "-z".
        default:
            return set_comment(self, archive, command.glued);
    }
}
