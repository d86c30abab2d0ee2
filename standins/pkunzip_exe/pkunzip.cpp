// PKUNZIP.EXE: tests and unpacks ZIP archives with Info-ZIP unzip.
//   PKUNZIP.EXE -t ARCHIVE       test every member
//   PKUNZIP.EXE -o -d ARCHIVE    unpack into the current directory, stored folders recreated

#include "standins/shared/zip_tool.h"

namespace {

enum Form { Test, Extract };

const std::vector<standin::CommandForm> forms = {
    {"", {"-t"}, 1, 1},
    {"", {"-o", "-d"}, 1, 1},
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = "PKUNZIP.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    const standin::ParsedCommand& command = start.command;
    const standin::ZipTool zip;
    if (command.form == Test) return standin::test_archive(self, zip, command.operands[0]);
    return standin::extract_archive(self, zip, command.operands[0]);
}
