#pragma once
// Where the hosted COM ports sit and what their lines are: the DOS_COM1 .. DOS_COM4 values,
// a host address optionally followed by ",BASE,IRQ" (base in hexadecimal: 2F8, 0x2F8 or 2F8h).

#include <cstdint>
#include <string>

namespace hardware {

struct ComPortSetting {
    int com = 0;  // 1 to 4
    std::string address;
    std::uint16_t base = 0;
    int irq = 0;
};

// COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4, COM4 2E8h IRQ 3; base 0 for others.
ComPortSetting com_port_default(int com);

// Parses the value of DOS_COMn. False, with `problem` filled, for an empty address or a
// suffix that names base 0 or an IRQ outside 1-15.
bool parse_com_setting(int com, const std::string& value, ComPortSetting& setting,
                       std::string& problem);

}  // namespace hardware
