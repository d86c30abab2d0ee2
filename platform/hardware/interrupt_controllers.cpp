/*
 * Models the two chained interrupt controllers as devices on the port bus. Devices set request
 * lines, acknowledge() picks the most urgent one and marks it in service, and the program's
 * end-of-interrupt command clears that mark. Requests are worked out afresh at each look from the
 * line levels, the masks and the levels in service.
 */
#include "platform/hardware/interrupt_controllers.h"

namespace hardware {

namespace {
constexpr int Master = 0;
constexpr int Slave = 1;

// Lower numbers have higher priority, so this finds the most urgent level: 18h gives 3. It returns
// -1 when no bit is set.
int lowest_bit(std::uint8_t bits) {
    for (int i = 0; i < 8; ++i) {
        if (bits & (1 << i)) return i;
    }
    return -1;
}
}  // namespace

InterruptControllers::InterruptControllers() {
    chips_[Master].vector_base = 0x08;
    chips_[Master].imr = pic::BootMasterMask;
    chips_[Slave].vector_base = 0x70;
    chips_[Slave].imr = pic::BootSlaveMask;
}

void InterruptControllers::attach_to(IoBus& bus) {
    bus.attach(pic::MasterCommand, pic::MasterMask, *this);
    bus.attach(pic::SlaveCommand, pic::SlaveMask, *this);
}

void InterruptControllers::set_line(int irq, bool level) {
    if (irq < 0 || irq > 15) return;
    Chip& chip = chips_[irq < 8 ? Master : Slave];
    // The low three bits pick the chip's input: IRQ 12 is bit 4 of the slave.
    const std::uint8_t bit = 1 << (irq & 7);
    chip.lines = level ? (chip.lines | bit) : (chip.lines & ~bit);
}

std::uint8_t InterruptControllers::requests(int chip) const {
    std::uint8_t lines = chips_[chip].lines;
    // The cascade request is computed, not stored, so it disappears as soon as the slave has
    // nothing to deliver.
    if (chip == Master && resolve(Slave) >= 0) lines |= 1 << pic::CascadeInput;
    return lines;
}

// The highest-priority unmasked request above every level in service (fully nested mode).
int InterruptControllers::resolve(int chip) const {
    const Chip& c = chips_[chip];
    const int request = lowest_bit(requests(chip) & ~c.imr);
    if (request < 0) return -1;
    const int serving = lowest_bit(c.isr);
    // An equal level is held off too: with 4 in service, 3 gets through but 4 and 5 wait. For the
    // same reason a slave interrupt blocks further slave requests until the master's input 2 is
    // ended.
    if (serving >= 0 && serving <= request) return -1;
    return request;
}

bool InterruptControllers::deliverable() const {
    return resolve(Master) >= 0;
}

int InterruptControllers::acknowledge() {
    const int level = resolve(Master);
    if (level < 0) return -1;
    chips_[Master].isr |= 1 << level;
    // For IRQ 12 the master takes level 2 and the slave level 4, giving vector 74h at the boot
    // bases. If the slave has nothing, the request came from IRQ 2 itself and keeps the master's
    // vector.
    if (level == pic::CascadeInput) {
        const int slave_level = resolve(Slave);
        if (slave_level >= 0) {
            chips_[Slave].isr |= 1 << slave_level;
            return chips_[Slave].vector_base + slave_level;
        }
    }
    return chips_[Master].vector_base + level;
}

std::uint8_t InterruptControllers::read_port(std::uint16_t port) {
    const Chip& chip = chips_[port >= pic::SlaveCommand ? Slave : Master];
    if (port & 1) return chip.imr;
    const int index = port >= pic::SlaveCommand ? Slave : Master;
    return chip.read_isr ? chip.isr : requests(index);
}

void InterruptControllers::write_port(std::uint16_t port, std::uint8_t value) {
    Chip& chip = chips_[port >= pic::SlaveCommand ? Slave : Master];
    if (port & 1) {
        write_data(chip, value);
    } else {
        write_command(chip, value);
    }
}

void InterruptControllers::write_command(Chip& chip, std::uint8_t value) {
    if (value & pic::Icw1) {
        chip.imr = 0;
        // The lines are left alone, since they show what the devices are driving now.
        chip.isr = 0;
        chip.read_isr = false;
        chip.init_step = 2;
        chip.expects_icw4 = value & 0x01;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
        // Bit 1 says whether bit 0 is a choice: 0Ah selects requests, 0Bh in-service levels.
        // Without it the earlier choice stands.
        if ((value & 0x02) != 0) chip.read_isr = value & 0x01;
        return;
    }
    // OCW2: only the end-of-interrupt commands matter to a PC program.
    if (value == pic::EndOfInterrupt) {
        const int serving = lowest_bit(chip.isr);
        if (serving >= 0) chip.isr &= ~(1 << serving);
    } else if ((value & 0xF8) == pic::SpecificEoi) {
        // The level is in the low three bits: 64h ends level 4.
        chip.isr &= ~(1 << (value & 7));
    }
}

void InterruptControllers::write_data(Chip& chip, std::uint8_t value) {
    switch (chip.init_step) {
        case 2:
            // The low three bits are dropped because the level is added there. After the command
            // 11h, three data writes belong to initialisation and the fourth sets the mask.
            chip.vector_base = value & 0xF8;
            chip.init_step = 3;
            return;
        case 3:
            chip.init_step = chip.expects_icw4 ? 4 : 0;
            return;
        case 4:
            chip.init_step = 0;
            return;
        default:
            chip.imr = value;
    }
}

}  // namespace hardware
