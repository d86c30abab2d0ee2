#pragma once
// The 8250-family UART's registers, as offsets from its base port, with their bits.

#include <cstdint>

namespace hardware::uart {

// Register offsets.
constexpr int Data = 0;         // read: received byte (RBR); write: byte to send (THR)
constexpr int Ier = 1;          // interrupt enable
constexpr int Iir = 2;          // read: interrupt identification
constexpr int Fcr = 2;          // write: FIFO control
constexpr int Lcr = 3;          // line control
constexpr int Mcr = 4;          // modem control
constexpr int Lsr = 5;          // line status
constexpr int Msr = 6;          // modem status
constexpr int Scratch = 7;      // scratch register (not on the 8250)
constexpr int DivisorLow = 0;   // with LCR DLAB set
constexpr int DivisorHigh = 1;  // with LCR DLAB set
constexpr int RegisterCount = 8;

namespace ier {
constexpr std::uint8_t ReceivedData = 0x01;   // received data available (and FIFO time-out)
constexpr std::uint8_t TransmitEmpty = 0x02;  // transmit holding register empty
constexpr std::uint8_t LineStatus = 0x04;     // overrun, parity, framing error, break
constexpr std::uint8_t ModemStatus = 0x08;    // a delta bit of MSR
constexpr std::uint8_t Mask = 0x0F;
}  // namespace ier

namespace iir {
constexpr std::uint8_t NonePending = 0x01;  // bit 0 set: no interrupt pending
constexpr std::uint8_t ModemStatus = 0x00;
constexpr std::uint8_t TransmitEmpty = 0x02;
constexpr std::uint8_t ReceivedData = 0x04;
constexpr std::uint8_t LineStatus = 0x06;
constexpr std::uint8_t CharacterTimeout = 0x0C;  // FIFO holds bytes below the trigger level
constexpr std::uint8_t FifoEnabled = 0x80;       // bit 7: FIFO on (16550 and 16550A)
constexpr std::uint8_t FifoUsable = 0x40;        // bit 6: FIFO works (16550A only)
}  // namespace iir

namespace fcr {
constexpr std::uint8_t Enable = 0x01;
constexpr std::uint8_t ClearReceive = 0x02;
constexpr std::uint8_t ClearTransmit = 0x04;
constexpr std::uint8_t TriggerMask = 0xC0;  // receive trigger: 00 1, 40 4, 80 8, C0 14 bytes
}  // namespace fcr

namespace lcr {
constexpr std::uint8_t Dlab = 0x80;  // divisor latch access
}  // namespace lcr

namespace mcr {
constexpr std::uint8_t Dtr = 0x01;
constexpr std::uint8_t Rts = 0x02;
constexpr std::uint8_t Out1 = 0x04;
constexpr std::uint8_t Out2 = 0x08;  // gates the interrupt line onto the bus
constexpr std::uint8_t Loopback = 0x10;
constexpr std::uint8_t Mask = 0x1F;
}  // namespace mcr

namespace lsr {
constexpr std::uint8_t DataReady = 0x01;
constexpr std::uint8_t Overrun = 0x02;
constexpr std::uint8_t ParityError = 0x04;
constexpr std::uint8_t FramingError = 0x08;
constexpr std::uint8_t Break = 0x10;
constexpr std::uint8_t TransmitHoldingEmpty = 0x20;
constexpr std::uint8_t TransmitterEmpty = 0x40;
constexpr std::uint8_t Errors = 0x1E;
}  // namespace lsr

namespace msr {
constexpr std::uint8_t DeltaCts = 0x01;
constexpr std::uint8_t DeltaDsr = 0x02;
constexpr std::uint8_t TrailingRing = 0x04;
constexpr std::uint8_t DeltaCarrier = 0x08;
constexpr std::uint8_t Cts = 0x10;
constexpr std::uint8_t Dsr = 0x20;
constexpr std::uint8_t Ring = 0x40;
constexpr std::uint8_t Carrier = 0x80;
constexpr std::uint8_t Deltas = 0x0F;
}  // namespace msr

}  // namespace hardware::uart
