#pragma once
// An 8250-family UART whose line is a host endpoint. Received bytes wait on the host side
// until the chip has room (its holding register, or its 16-byte FIFO), so none is lost in
// the chip; interrupt causes are pending bits masked by IER and reported through IIR by
// priority, and the interrupt line reaches the bus only through OUT2. The line brings bytes no
// faster than the chip's top rate, so a far end that never pauses cannot keep a receive loop
// busy for ever.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/hardware/io_bus.h"
#include "platform/host/serial_endpoint.h"

namespace hardware {

enum class UartKind { Ins8250, Ns16450, Ns16550, Ns16550A };

// What sets the chips apart.
struct UartCapabilities {
    bool scratch = false;            // a scratch register at offset 7
    bool fifo = false;               // FCR works: 16-byte FIFOs
    std::uint8_t fifo_iir_bits = 0;  // IIR bits 6-7 while the FIFO is on
};

UartCapabilities uart_capabilities(UartKind kind);

class Uart : public IoDevice {
public:
    using EndpointOpener = std::function<std::unique_ptr<host::SerialEndpoint>()>;

    // The endpoint is opened by `opener` when a register is first touched.
    Uart(UartKind kind, std::uint16_t base, int irq, EndpointOpener opener);
    ~Uart() override;

    UartKind kind() const { return kind_; }
    std::uint16_t base() const { return base_; }
    int irq() const { return irq_; }

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;

    // Host side: takes waiting bytes from the endpoint, hands it queued output, follows
    // its modem lines. Does nothing before the port is first touched.
    void pump();
    // The interrupt request as the bus sees it: a pending cause, gated by OUT2.
    bool interrupt_line() const;

    // The far end's view, for tests and the host side.
    std::uint8_t modem_control() const { return mcr_; }
    bool touched() const { return touched_; }
    bool connected() const { return endpoint_ && endpoint_->connected(); }

private:
    std::uint8_t read_register(int offset);
    void write_register(int offset, std::uint8_t value);
    std::uint8_t pending_cause() const;
    std::uint8_t line_status() const;
    void touch();
    void refill_receiver();
    void flush_transmitter();
    void follow_modem_lines();
    void set_fifo(std::uint8_t value);
    // Bytes the line may bring now.
    int line_allowance();
    int chip_capacity() const { return fifo_on_ ? 16 : 1; }
    bool holding_empty() const { return static_cast<int>(tx_.size()) < chip_capacity(); }

    static constexpr int WaitingLimit = 4096;  // bytes taken from the endpoint ahead of the chip

    UartKind kind_;
    UartCapabilities caps_;
    std::uint16_t base_;
    int irq_;
    EndpointOpener opener_;
    std::unique_ptr<host::SerialEndpoint> endpoint_;
    bool touched_ = false;

    std::deque<std::uint8_t> waiting_;      // from the endpoint, not yet in the chip
    std::deque<std::uint8_t> rx_;           // in the receive holding register or FIFO
    std::deque<std::uint8_t> tx_;           // written, not yet taken by the endpoint
    double line_allowance_ = WaitingLimit;  // bytes the line may still bring at once
    double line_looked_at_ = 0;             // host seconds at the last look
    bool line_looked_ = false;
    std::uint8_t last_received_ = 0;

    std::uint8_t ier_ = 0;
    std::uint8_t lcr_ = 0x03;  // 8 data bits, no parity, 1 stop bit
    std::uint8_t mcr_ = 0x0B;  // DTR, RTS and OUT2, as the BBS leaves its port
    std::uint8_t line_errors_ = 0;
    std::uint8_t modem_lines_ = 0;   // MSR bits 4-7
    std::uint8_t modem_deltas_ = 0;  // MSR bits 0-3
    std::uint8_t scratch_ = 0;
    std::uint16_t divisor_ = 1;
    bool fifo_on_ = false;
    int trigger_bytes_ = 1;
    bool transmit_empty_pending_ = false;
};

}  // namespace hardware
