// LHA.EXE: lhasa tests and unpacks, jlha adds and deletes.
//   LHA.EXE x -m1 ARCHIVE              unpack into the current directory
//   LHA.EXE a -m -r ARCHIVE [FILE...]  add (no files: everything below here)
//   LHA.EXE t -m ARCHIVE               test
//   LHA.EXE d -m ARCHIVE MEMBER...     delete members

#include "standins/shared/lha_tool.h"

namespace {

using standin::LhaTool;

enum Form { Extract, Add, Test, Delete };

const std::vector<standin::CommandForm> forms = {
    {"x", {"-m1"}, 1, 1},
    {"a", {"-m", "-r"}, 1, -1},
    {"t", {"-m"}, 1, 1},
    {"d", {"-m"}, 2, -1},
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = "LHA.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    const standin::ParsedCommand& command = start.command;
    const LhaTool lha;
    const std::string archive = command.operands[0];
    const std::vector<std::string> rest(command.operands.begin() + 1, command.operands.end());
    switch (command.form) {
        case Extract:
            return standin::extract_archive(self, lha, archive);
        case Add:
            return standin::add_to_archive(self, lha, archive, rest);
        case Test:
            return standin::test_archive(self, lha, archive);
        default:
            return standin::delete_members(self, lha, archive, rest);
    }
}
