/*
 * Emulates a PC serial chip on top of a host endpoint. Received bytes go from the endpoint to
 * waiting_ and on to rx_, which stands for the chip's own storage; sent bytes go through tx_ to
 * the endpoint. The first port access opens the endpoint, and pump() then moves data both ways and
 * follows the modem lines. Register reads have side effects, such as taking a byte or clearing a
 * cause, and the interrupt line is derived from the state they leave.
 */
#include "platform/hardware/uart.h"

#include <algorithm>
#include <chrono>

#include "platform/hardware/uart_registers.h"

namespace hardware {

namespace {
constexpr int TriggerBytes[4] = {1, 4, 8, 14};
// No line brings bytes faster than the chip's fastest rate, 115200 bps of 10 bits a byte; a
// far end that sends faster waits in the endpoint. After a quiet spell a first burst of
// WaitingLimit bytes comes at once.
constexpr double LineBytesPerSecond = 115200.0 / 10;

// A steady clock, so that changing the host's time of day cannot grant or withhold line capacity.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The last value is added to IIR reads while the FIFOs are on, which lets a program tell the 16550
// from the 16550A.
UartCapabilities uart_capabilities(UartKind kind) {
    switch (kind) {
        case UartKind::Ins8250:
            return {false, false, 0};
        case UartKind::Ns16450:
            return {true, false, 0};
        case UartKind::Ns16550:
            return {true, true, uart::iir::FifoEnabled};
        case UartKind::Ns16550A:
            return {true, true, uart::iir::FifoEnabled | uart::iir::FifoUsable};
    }
    return {};
}

Uart::Uart(UartKind kind, std::uint16_t base, int irq, EndpointOpener opener)
    : kind_(kind),
      caps_(uart_capabilities(kind)),
      base_(base),
      irq_(irq),
      opener_(std::move(opener)) {}

Uart::~Uart() = default;

// Runs once, at the first port access; an endpoint that fails to open is not tried again. The
// outputs are set before the inputs are read, so the first reading already reflects them.
void Uart::touch() {
    if (touched_) return;
    touched_ = true;
    if (opener_) endpoint_ = opener_();
    if (endpoint_) endpoint_->set_modem_outputs(mcr_ & uart::mcr::Dtr, mcr_ & uart::mcr::Rts);
    follow_modem_lines();
    modem_deltas_ = 0;  // the lines were already so before the program looked
}

std::uint8_t Uart::read_port(std::uint16_t port) {
    touch();
    // The register is read before pumping, so the program sees the state as it was, and new data
    // shows at the next access.
    const std::uint8_t value = read_register(port - base_);
    pump();
    return value;
}

void Uart::write_port(std::uint16_t port, std::uint8_t value) {
    touch();
    write_register(port - base_, value);
    pump();
}

std::uint8_t Uart::read_register(int offset) {
    namespace u = uart;
    const bool dlab = lcr_ & u::lcr::Dlab;
    switch (offset) {
        case u::Data:
            // While DLAB is set, offsets 0 and 1 reach the divisor instead of the data and
            // interrupt enable registers.
            if (dlab) return divisor_ & 0xFF;
            if (!rx_.empty()) {
                last_received_ = rx_.front();
                rx_.pop_front();
                refill_receiver();
            }
            // With nothing received, the previous byte is returned again.
            return last_received_;
        case u::Ier:
            return dlab ? divisor_ >> 8 : ier_;
        case u::Iir: {
            const std::uint8_t cause = pending_cause();
            // Reading IIR clears the transmit cause, and just when it is the one reported. A more
            // urgent cause hides it without losing it.
            if (cause == u::iir::TransmitEmpty) transmit_empty_pending_ = false;
            return cause | (fifo_on_ ? caps_.fifo_iir_bits : 0);
        }
        case u::Lcr:
            return lcr_;
        case u::Mcr:
            return mcr_;
        case u::Lsr: {
            const std::uint8_t status = line_status();
            line_errors_ = 0;
            return status;
        }
        case u::Msr: {
            // The levels stay, but the change bits are cleared by being read.
            const std::uint8_t status = modem_lines_ | modem_deltas_;
            modem_deltas_ = 0;
            return status;
        }
        case u::Scratch:
            return caps_.scratch ? scratch_ : 0xFF;
    }
    return 0xFF;
}

void Uart::write_register(int offset, std::uint8_t value) {
    namespace u = uart;
    const bool dlab = lcr_ & u::lcr::Dlab;
    switch (offset) {
        case u::Data:
            if (dlab) {
                divisor_ = (divisor_ & 0xFF00) | value;
            } else if (mcr_ & u::mcr::Loopback) {
                // A looped byte goes through waiting_ like a line byte, so it keeps its order and
                // respects the chip's capacity.
                waiting_.push_back(value);
                refill_receiver();
                transmit_empty_pending_ = true;
            } else {
                tx_.push_back(value);
                // Cleared before flushing, since flush_transmitter() sets it again if the endpoint
                // takes everything. Otherwise it stays clear until a later pump empties tx_.
                transmit_empty_pending_ = false;
                flush_transmitter();
            }
            return;
        case u::Ier:
            if (dlab) {
                divisor_ = (divisor_ & 0x00FF) | (value << 8);
            } else {
                // Switching this interrupt on while the transmitter is free raises it at once,
                // which is how interrupt-driven senders get started. Writing the same bit again
                // does not.
                const bool newly_transmit = (value & ~ier_) & u::ier::TransmitEmpty;
                ier_ = value & u::ier::Mask;
                if (newly_transmit && holding_empty()) transmit_empty_pending_ = true;
            }
            return;
        case u::Fcr:
            set_fifo(value);
            return;
        case u::Lcr:
            lcr_ = value;
            return;
        case u::Mcr: {
            const std::uint8_t before = mcr_;
            mcr_ = value & u::mcr::Mask;
            const std::uint8_t outputs = u::mcr::Dtr | u::mcr::Rts | u::mcr::Loopback;
            // The endpoint is told just when an output it can see may have changed.
            if (endpoint_ && ((before ^ mcr_) & outputs)) {
                const bool loop = mcr_ & u::mcr::Loopback;  // the line outputs go inactive
                endpoint_->set_modem_outputs(!loop && (mcr_ & u::mcr::Dtr),
                                             !loop && (mcr_ & u::mcr::Rts));
            }
            // Needed here because in loopback the modem inputs are fed from the bits just written.
            follow_modem_lines();
            return;
        }
        case u::Scratch:
            if (caps_.scratch) scratch_ = value;
            return;
    }
}

void Uart::set_fifo(std::uint8_t value) {
    namespace u = uart;
    // Chips without FIFOs ignore the register.
    if (!caps_.fifo) return;
    const bool on = value & u::fcr::Enable;
    if (on != fifo_on_) {  // switching the FIFOs on or off empties them
        rx_.clear();
        fifo_on_ = on;
    }
    if (!on) {
        trigger_bytes_ = 1;
        refill_receiver();
        return;
    }
    // This drops what the chip holds, not what is in waiting_, so the refill below may bring in
    // new bytes at once.
    if (value & u::fcr::ClearReceive) rx_.clear();
    if (value & u::fcr::ClearTransmit) tx_.clear();
    // The top two bits are the table index: 80h gives index 2, a trigger of 8 bytes.
    trigger_bytes_ = TriggerBytes[(value & u::fcr::TriggerMask) >> 6];
    refill_receiver();
}

std::uint8_t Uart::line_status() const {
    namespace u = uart;
    std::uint8_t status = line_errors_;
    if (!rx_.empty()) status |= u::lsr::DataReady;
    if (holding_empty()) status |= u::lsr::TransmitHoldingEmpty;
    if (tx_.empty()) status |= u::lsr::TransmitterEmpty;
    return status;
}

// The highest-priority cause that IER lets through.
std::uint8_t Uart::pending_cause() const {
    namespace u = uart;
    if ((ier_ & u::ier::LineStatus) && line_errors_) return u::iir::LineStatus;
    if ((ier_ & u::ier::ReceivedData) && !rx_.empty()) {
        // Below the trigger level the FIFO reports the character time-out once the
        // stream pauses, which on the host is as soon as nothing more is waiting.
        if (!fifo_on_ || static_cast<int>(rx_.size()) >= trigger_bytes_)
            return u::iir::ReceivedData;
        // With a trigger of 8 and 3 bytes held, the time-out is reported if waiting_ is empty;
        // otherwise the check goes on to the lower causes.
        if (waiting_.empty()) return u::iir::CharacterTimeout;
    }
    if ((ier_ & u::ier::TransmitEmpty) && transmit_empty_pending_) return u::iir::TransmitEmpty;
    if ((ier_ & u::ier::ModemStatus) && modem_deltas_) return u::iir::ModemStatus;
    return u::iir::NonePending;
}

bool Uart::interrupt_line() const {
    namespace u = uart;
    // On a PC, OUT2 connects the chip to the interrupt line, so a program that leaves it off gets
    // no interrupts and has to poll.
    if (!(mcr_ & u::mcr::Out2) || (mcr_ & u::mcr::Loopback)) return false;
    return !(pending_cause() & u::iir::NonePending);
}

void Uart::refill_receiver() {
    // Bytes beyond the chip's capacity stay in waiting_, so a slow program finds them later rather
    // than losing them.
    while (!waiting_.empty() && static_cast<int>(rx_.size()) < chip_capacity()) {
        rx_.push_back(waiting_.front());
        waiting_.pop_front();
    }
}

void Uart::flush_transmitter() {
    // Remembered so that flushing an empty transmitter does not raise another transmit interrupt.
    const bool had_bytes = !tx_.empty();
    if (endpoint_ && endpoint_->connected()) {
        while (!tx_.empty()) {
            std::uint8_t chunk[64];
            int n = 0;
            for (auto it = tx_.begin(); it != tx_.end() && n < 64; ++it) chunk[n++] = *it;
            const int taken = endpoint_->write(chunk, n);
            // An endpoint that takes nothing ends the attempt; the bytes stay in tx_ and pump()
            // tries again. After a partial write just the bytes taken are removed.
            if (taken <= 0) break;
            tx_.erase(tx_.begin(), tx_.begin() + taken);
        }
    } else {
        tx_.clear();  // no line: the bytes leave the chip and are lost, as without a modem
    }
    if (had_bytes && tx_.empty()) transmit_empty_pending_ = true;
}

void Uart::follow_modem_lines() {
    namespace u = uart;
    std::uint8_t lines = 0;
    // In loopback the chip's outputs feed its own inputs, and the endpoint's lines are ignored.
    if (mcr_ & u::mcr::Loopback) {
        if (mcr_ & u::mcr::Rts) lines |= u::msr::Cts;
        if (mcr_ & u::mcr::Dtr) lines |= u::msr::Dsr;
        if (mcr_ & u::mcr::Out1) lines |= u::msr::Ring;
        if (mcr_ & u::mcr::Out2) lines |= u::msr::Carrier;
    } else if (endpoint_) {
        const host::ModemInputs in = endpoint_->modem_inputs();
        if (in.cts) lines |= u::msr::Cts;
        if (in.dsr) lines |= u::msr::Dsr;
        if (in.ring) lines |= u::msr::Ring;
        // Carrier needs a live connection as well as the endpoint's signal, so a dropped
        // connection shows as lost carrier.
        if (in.carrier && endpoint_->connected()) lines |= u::msr::Carrier;
    }
    const std::uint8_t changed = lines ^ modem_lines_;
    if (changed & u::msr::Cts) modem_deltas_ |= u::msr::DeltaCts;
    if (changed & u::msr::Dsr) modem_deltas_ |= u::msr::DeltaDsr;
    // Ring is noted when it ends, not when it starts. Change bits add up until MSR is read.
    if ((changed & u::msr::Ring) && !(lines & u::msr::Ring)) modem_deltas_ |= u::msr::TrailingRing;
    if (changed & u::msr::Carrier) modem_deltas_ |= u::msr::DeltaCarrier;
    modem_lines_ = lines;
}

// What the line may bring now: what it carried since the last look, at most a burst.
int Uart::line_allowance() {
    const double now = seconds_now();
    // The first look just starts the clock. At 11520 bytes a second, 10 ms adds 115.2 bytes; 115
    // may be read and the fraction stays for the next look.
    if (line_looked_) line_allowance_ += (now - line_looked_at_) * LineBytesPerSecond;
    line_looked_ = true;
    line_looked_at_ = now;
    // The cap stops a long idle spell from saving up an unlimited burst.
    line_allowance_ = std::min<double>(line_allowance_, WaitingLimit);
    return static_cast<int>(line_allowance_);
}

void Uart::pump() {
    if (!touched_) return;
    // In loopback the endpoint is not read, so incoming data stays there until the line is
    // connected again.
    if (endpoint_ && !(mcr_ & uart::mcr::Loopback)) {
        int allowed = line_allowance();
        while (allowed > 0 && static_cast<int>(waiting_.size()) < WaitingLimit) {
            std::uint8_t chunk[512];
            // The smallest of the buffer, the space in waiting_ and the line's allowance, so
            // neither limit can be passed.
            const int room =
                std::min<int>({static_cast<int>(sizeof chunk),
                               WaitingLimit - static_cast<int>(waiting_.size()), allowed});
            const int got = endpoint_->read(chunk, room);
            if (got <= 0) break;
            waiting_.insert(waiting_.end(), chunk, chunk + got);
            allowed -= got;
            // What was read is charged to the stored allowance, or the next pump would grant it
            // again.
            line_allowance_ -= got;
        }
        // Retries bytes the endpoint refused earlier; if the connection has gone, they are
        // dropped.
        if (!tx_.empty()) flush_transmitter();
    }
    refill_receiver();
    follow_modem_lines();
}

}  // namespace hardware
