/*
 * Turns the text that describes a COM port into its settings. Parsing starts from the standard
 * base and IRQ of the port number, then replaces both if the text ends in a valid pair of numbers;
 * what is left is the host address.
 */
#include "platform/hardware/com_ports.h"

#include <cstdlib>

namespace hardware {

namespace {

bool parse_number(std::string text, int radix, long& value) {
    if (radix == 16) {
        // One marking is removed, not both: 0x2F8 and 2F8h parse, while 0x2F8h fails at the h that
        // remains.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text = text.substr(2);
        } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
            text.pop_back();
        }
    }
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, radix);
    // The whole text must have been used up, and the value must fit 16 bits.
    return *end == '\0' && value >= 0 && value <= 0xFFFF;
}

}  // namespace

ComPortSetting com_port_default(int com) {
    static constexpr std::uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr int irqs[4] = {4, 3, 4, 3};
    ComPortSetting setting;
    setting.com = com;
    if (com >= 1 && com <= 4) {
        setting.base = bases[com - 1];
        setting.irq = irqs[com - 1];
    }
    return setting;
}

bool parse_com_setting(int com, const std::string& value, ComPortSetting& setting,
                       std::string& problem) {
    setting = com_port_default(com);
    setting.address = value;
    // The suffix counts only when both of its fields are numbers, so an address may hold commas.
    const auto irq_comma = value.rfind(',');
    // A comma at position 0 is left out because irq_comma - 1 would wrap, and the second search
    // would find the same comma again.
    if (irq_comma != std::string::npos && irq_comma > 0) {
        const auto base_comma = value.rfind(',', irq_comma - 1);
        long base = 0;
        long irq = 0;
        if (base_comma != std::string::npos &&
            parse_number(value.substr(base_comma + 1, irq_comma - base_comma - 1), 16, base) &&
            parse_number(value.substr(irq_comma + 1), 10, irq)) {
            // The upper limit keeps the eight registers, base to base + 7, within the 16-bit port
            // range. From "modem,2F8,3" the address becomes "modem", the base 2F8h and the IRQ 3.
            if (base == 0 || base > 0xFFF8 || irq < 1 || irq > 15) {
                problem = "COM" + std::to_string(com) + ": base must be nonzero and IRQ 1-15";
                return false;
            }
            setting.address = value.substr(0, base_comma);
            setting.base = static_cast<std::uint16_t>(base);
            setting.irq = static_cast<int>(irq);
        }
    }
    if (setting.address.empty()) {
        problem = "COM" + std::to_string(com) + ": no host address";
        return false;
    }
    return true;
}

}  // namespace hardware
