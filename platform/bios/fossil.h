#pragma once
// The BIOS serial interrupt 14h with a resident FOSSIL driver behind it, answering for the
// mapped COM ports (DX = COM number - 1). It drives each port's UART itself, polled through
// the port bus, with an output buffer and an input buffer of its own. With the driver not
// loaded (DOS_FOSSIL=0) interrupt 14h leaves every register as it was.

#include <cstdint>
#include <deque>
#include <map>

namespace hardware {
class Hardware;
}

namespace bios {

struct Int14Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;

    std::uint8_t ah() const { return ax >> 8; }
    std::uint8_t al() const { return ax & 0xFF; }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((v << 8) | (ax & 0xFF)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

namespace fossil {
constexpr std::uint16_t Signature = 0x1954;  // AX after a successful initialise
constexpr std::uint8_t Revision = 5;
constexpr std::uint8_t HighestFunction = 0x0F;
constexpr std::uint16_t NothingWaiting = 0xFFFF;  // peek with an empty input buffer
constexpr int OutputBufferBytes = 1024;
constexpr int InputBufferBytes = 1024;

// Function numbers (AH).
constexpr std::uint8_t SetLine = 0x00;
constexpr std::uint8_t TransmitWait = 0x01;
constexpr std::uint8_t ReceiveWait = 0x02;
constexpr std::uint8_t Status = 0x03;
constexpr std::uint8_t Initialise = 0x04;
constexpr std::uint8_t Deinitialise = 0x05;
constexpr std::uint8_t Dtr = 0x06;
constexpr std::uint8_t FlushOutput = 0x08;
constexpr std::uint8_t PurgeOutput = 0x09;
constexpr std::uint8_t PurgeInput = 0x0A;
constexpr std::uint8_t TransmitNoWait = 0x0B;
constexpr std::uint8_t Peek = 0x0C;
constexpr std::uint8_t FlowControl = 0x0F;

// Status (function 03h): AH line bits, AL modem bits.
constexpr std::uint8_t InputWaiting = 0x01;   // AH
constexpr std::uint8_t InputOverrun = 0x02;   // AH
constexpr std::uint8_t OutputRoom = 0x20;     // AH: the output buffer is not full
constexpr std::uint8_t OutputEmpty = 0x40;    // AH: the output buffer is empty
constexpr std::uint8_t TimedOut = 0x80;       // AH of functions 01h and 02h
constexpr std::uint8_t AlwaysSet = 0x08;      // AL
constexpr std::uint8_t CarrierDetect = 0x80;  // AL

// Flow control (function 0Fh, AL).
constexpr std::uint8_t FlowCtsRts = 0x02;
}  // namespace fossil

class Fossil {
public:
    Fossil(hardware::Hardware& hardware, bool loaded);
    bool loaded() const { return loaded_; }

    // One call of interrupt 14h.
    void interrupt_14h(Int14Registers& registers);

private:
    struct Port {
        std::uint16_t base = 0;
        bool active = false;
        bool cts_flow = false;
        bool overrun = false;
        std::deque<std::uint8_t> input;
        std::deque<std::uint8_t> output;
    };
    Port* port_for(std::uint16_t dx);
    void service(Port& port);
    bool carrier(Port& port);
    std::uint16_t status(Port& port);
    void set_line(Port& port, std::uint8_t code);
    void wait_a_moment();

    hardware::Hardware& hardware_;
    bool loaded_;
    std::map<int, Port> ports_;
};

}  // namespace bios
