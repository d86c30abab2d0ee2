#pragma once
// The AT's two 8259 interrupt controllers: the master (command port 20h, mask 21h) serves
// IRQ 0-7 on vectors 08h-0Fh, the slave (A0h, A1h) IRQ 8-15 on 70h-77h and reaches the
// CPU through the master's input 2. Request lines are level-sensitive here: a request stays
// while its device holds the line, and an in-service line waits for its end of interrupt.
// A device on the bus's IRQ 2 shares master input 2 with the cascade (vector 0Ah).

#include <cstdint>

#include "platform/hardware/io_bus.h"

namespace hardware {

namespace pic {
constexpr std::uint16_t MasterCommand = 0x20;
constexpr std::uint16_t MasterMask = 0x21;
constexpr std::uint16_t SlaveCommand = 0xA0;
constexpr std::uint16_t SlaveMask = 0xA1;
constexpr std::uint8_t EndOfInterrupt = 0x20;  // OCW2: non-specific end of interrupt
constexpr std::uint8_t SpecificEoi = 0x60;     // OCW2: end of interrupt for level (low 3 bits)
constexpr std::uint8_t ReadIrr = 0x0A;         // OCW3: the command port reads requests
constexpr std::uint8_t ReadIsr = 0x0B;         // OCW3: the command port reads in-service
constexpr std::uint8_t Icw1 = 0x10;            // starts initialisation
constexpr int CascadeInput = 2;
// Masks as the BIOS leaves them: timer, keyboard, cascade and floppy open on the master;
// the slave's IRQ 9, 12, 13 and 14 open.
constexpr std::uint8_t BootMasterMask = 0xB8;
constexpr std::uint8_t BootSlaveMask = 0x8D;
}  // namespace pic

class InterruptControllers : public IoDevice {
public:
    InterruptControllers();
    void attach_to(IoBus& bus);

    // The level of request line `irq` (0-15), driven by a device.
    void set_line(int irq, bool level);
    // True when a request could be delivered now (unmasked, not held off by one in service).
    bool deliverable() const;
    // Takes the highest-priority deliverable request into service and returns its vector,
    // or -1 when there is none.
    int acknowledge();

    std::uint8_t mask(int chip) const { return chips_[chip].imr; }
    std::uint8_t in_service(int chip) const { return chips_[chip].isr; }

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;

private:
    struct Chip {
        std::uint8_t imr = 0;
        std::uint8_t isr = 0;
        std::uint8_t lines = 0;
        std::uint8_t vector_base = 0;
        bool read_isr = false;
        int init_step = 0;  // 0: initialised; 2-4: the next ICW expected on the mask port
        bool expects_icw4 = false;
    };
    std::uint8_t requests(int chip) const;
    int resolve(int chip) const;
    void write_command(Chip& chip, std::uint8_t value);
    void write_data(Chip& chip, std::uint8_t value);
    Chip chips_[2];
};

}  // namespace hardware
