#pragma once
// The ANSI console driver on DOS standard output: bytes written to the console land on the
// text memory at the BIOS cursor, with the usual ANSI.SYS escape sequences, and are copied
// to DOS_CONSOLE_LOG when it is set.

#include <string_view>

namespace pc {

class Machine;

class Console {
public:
    explicit Console(Machine& machine);
    virtual ~Console();
    void write(std::string_view bytes);

private:
    struct State;
    Machine& machine_;
    State* state_;
};

}  // namespace pc
