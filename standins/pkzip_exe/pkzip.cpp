// PKZIP.EXE: adds to ZIP archives, deletes members and sets the archive comment, with Info-ZIP
// zip.
//   PKZIP.EXE -ex -a -k -p -r ARCHIVE [FILE...]   add (no files: everything below here)
//   PKZIP.EXE -d ARCHIVE MEMBER...                delete members
//   PKZIP.EXE -z -k ARCHIVE                       the comment from standard input

#include <unistd.h>

#include "standins/shared/zip_comment.h"
#include "standins/shared/zip_tool.h"

namespace {

enum Form { Add, Delete, Comment };

const std::vector<standin::CommandForm> forms = {
    {"", {"-ex", "-a", "-k", "-p", "-r"}, 1, -1},
    {"", {"-d"}, 2, -1},
    {"", {"-z", "-k"}, 1, 1},
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = "PKZIP.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    const standin::ParsedCommand& command = start.command;
    const standin::ZipTool zip;
    const std::string archive = command.operands[0];
    const std::vector<std::string> rest(command.operands.begin() + 1, command.operands.end());
    switch (command.form) {
        case Add:
            return standin::add_to_archive(self, zip, archive, rest);
        case Delete:
            return standin::delete_members(self, zip, archive, rest);
        default:
            return standin::set_zip_comment(self, archive, STDIN_FILENO);
    }
}
