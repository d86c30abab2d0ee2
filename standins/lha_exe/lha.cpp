// LHA.EXE: lhasa tests and unpacks, jlha adds and deletes.
//   LHA.EXE x -m1 ARCHIVE              unpack into the current directory
//   LHA.EXE a -m -r ARCHIVE [FILE...]  add (no files: everything below here)
//   LHA.EXE t -m ARCHIVE               test
//   LHA.EXE d -m ARCHIVE MEMBER...     delete members
// jlha exits with 0 whatever happened: its work is judged from lhasa's listing. lhasa passes a
// file that is no archive at all, so a test also needs a member. The links lhasa makes become
// plain files once it has ended.

#include "standins/shared/archiver.h"
#include "standins/shared/lha_layout.h"

namespace {

class LhaTool final : public standin::ArchiveTool {
public:
    std::string program() const override { return "lhasa"; }
    std::string extension() const override { return "lzh"; }
    // "." would store a "." entry that lhasa then rejects.
    bool names_everything() const override { return true; }
    standin::HostCommand test(const std::string& archive) const override {
        return standin::host_command("lhasa", {"tq", archive});
    }
    standin::HostCommand extract(const std::string& archive) const override {
        return standin::host_command("lhasa", {"xfq", archive});
    }
    // jlha lists the names as stored; lhasa shows names in capitals in lower case, as it
    // unpacks them, and shows links.
    standin::HostCommand list(const std::string& archive) const override {
        return standin::host_command("jlha", {"l", archive});
    }
    standin::HostCommand unpack_list(const std::string& archive) const override {
        return standin::host_command("lhasa", {"l", archive});
    }
    std::vector<standin::Member> parse_list(const std::string& output) const override {
        return standin::parse_lhasa_listing(output);
    }
    standin::Landing landing() const override { return standin::Landing::Lhasa; }
    standin::HostCommand add(const std::string& archive, const std::string&,
                             const std::vector<std::string>& names) const override {
        standin::HostCommand command = standin::host_command("jlha", {"a", archive});
        for (const std::string& name : names) {
            command.arguments.push_back(name[0] == '-' ? "./" + name : name);
        }
        return command;
    }
    standin::HostCommand remove(const std::string& archive,
                                const std::string& stored) const override {
        return standin::host_command("jlha", {"d", archive, stored});
    }
    bool exit_code_counts() const override { return false; }
    bool test_needs_members() const override { return true; }
    bool sound_layout(const std::string& archive, std::string& problem) const override {
        return lha::layout_complete(archive, problem);
    }
};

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
