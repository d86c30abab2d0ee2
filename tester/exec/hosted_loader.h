#pragma once
// Load-and-execute for the tester's children on the hosted PC: standard input from /dev/null,
// standard output and error read through a pipe while the tester waits and written onto the
// local screen through the console driver (control bytes shown, see child_output.h), the
// platform polled meanwhile.

#include "tester/exec/command_runner.h"

namespace pc {
class Machine;
}

namespace exec {

class HostedLoader final : public ProgramLoader {
public:
    explicit HostedLoader(pc::Machine& machine) : machine_(machine) {}

    dos::Result<int> load_and_execute(const ExecBlock& block) override;
    dos::Result<std::string> canonical_name(std::string_view path) override;

private:
    pc::Machine& machine_;
};

}  // namespace exec
