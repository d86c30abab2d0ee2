#pragma once
// The running DOS program: its own DOS path, its command tail, and load-and-execute of a child.

#include <string>
#include <string_view>

namespace pc {
class Machine;
}

namespace dos {

class DosProcess {
public:
    explicit DosProcess(pc::Machine& machine);

    // "Z:\SIEVER.EXE": the program path at the end of the environment block.
    const std::string& program_path() const { return program_path_; }
    // The command tail of the program segment prefix (without its count byte and CR).
    const std::string& command_tail() const { return command_tail_; }

private:
    pc::Machine& machine_;
    std::string program_path_;
    std::string command_tail_;
};

}  // namespace dos
