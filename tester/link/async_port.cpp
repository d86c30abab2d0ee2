/*
 * Drives up to four serial ports straight through their UART registers, with received bytes
 * arriving by interrupt and sent bytes written by polling. async_open hooks the vector and unmasks
 * the IRQ; from then on handle_interrupt fills the slot's ring through store_received at head,
 * while async_receive empties it at tail. Both sides change count, so the reader updates it with
 * interrupts off. A slot must be selected and opened before data calls, and each call resets the
 * shared last error, so it has to be read before the next one.
 */
#include "tester/link/async_port.h"

#include <algorithm>

#include "platform/dos/dos_text.h"
#include "platform/hardware/interrupt_controllers.h"
#include "platform/hardware/uart_registers.h"

namespace tester {

namespace {
namespace u = hardware::uart;
namespace pic = hardware::pic;
constexpr std::uint8_t Xon = 0x11;
constexpr std::uint8_t Xoff = 0x13;
constexpr std::uint8_t OpenMcr = u::mcr::Dtr | u::mcr::Rts | u::mcr::Out2;

// IRQs 1 to 7 use vectors 09h to 0Fh on the master controller, IRQs 10 to 15 use 72h to 77h on the
// slave. IRQ 4 gives vector 0Ch and so the master's mask; IRQ 10 gives 72h and the slave's.
std::uint16_t mask_port(int vector) {
    return vector < 0x10 ? pic::MasterMask : pic::SlaveMask;
}
}  // namespace

AsyncPort::AsyncPort(LinkPlatform platform)
    : platform_(std::move(platform)),
      hw_(*platform_.hardware),
      self_(std::make_shared<AsyncPort*>(this)) {
    for (int i = 0; i < SlotCount; ++i) slots_[i].slot = i + 1;
}

AsyncPort::~AsyncPort() {
    async_close_all();
    *self_ = nullptr;
}

bool AsyncPort::require_open() {
    last_error_ = AsyncError::None;
    if (current().is_open) return true;
    last_error_ = AsyncError::NotOpen;
    return false;
}

// A slot number out of range leaves the earlier selection in force.
void AsyncPort::async_select(int slot) {
    last_error_ = AsyncError::None;
    if (slot < 1 || slot > SlotCount) {
        last_error_ = AsyncError::Invalid;
        return;
    }
    current_ = slot;
}

void AsyncPort::async_open(int base, int irq) {
    last_error_ = AsyncError::None;
    AsyncSlot& s = current();
    if (s.is_open) {
        last_error_ = AsyncError::NotOpen;
        return;
    }
    // Failures from here on free whatever the slot has taken so far, including its IRQ entry, so
    // that a later open can try again. The already-open case above must not come this way, since
    // it would release a working port.
    const auto fail = [&](AsyncError error) {
        last_error_ = error;
        release_slot(s);
    };
    if (!((irq >= 1 && irq <= 7) || (irq >= 10 && irq <= 15))) return fail(AsyncError::Invalid);
    // Only the lines of slots 1 and 2 are checked, on purpose: slots 3 and 4 may share one.
    if (irq == slot_irq_[0] || irq == slot_irq_[1]) return fail(AsyncError::NotOpen);
    slot_irq_[current_ - 1] = irq;
    s.vector = irq < 8 ? irq + 0x08 : irq + 0x68;
    if (base == 0) return fail(AsyncError::Invalid);
    s.base = static_cast<std::uint16_t>(base);
    s.data = s.base + u::Data;
    s.ier = s.base + u::Ier;
    s.iir = s.base + u::Iir;
    s.lcr = s.base + u::Lcr;
    s.mcr = s.base + u::Mcr;
    s.lsr = s.base + u::Lsr;
    s.msr = s.base + u::Msr;

    s.buffer_size = BufferBytes;
    s.buffer = platform_.allocate_paragraphs ? platform_.allocate_paragraphs(BufferParagraphs)
                                             : new (std::nothrow)
                                                   std::uint8_t[BufferParagraphs * 16];
    if (!s.buffer) return fail(AsyncError::NoMemory);
    // With 512 bytes the sender is told to stop once more than 448 are held, which leaves room for
    // bytes already on their way. It may resume at 32 or fewer; the wide gap keeps the two signals
    // from alternating quickly.
    s.high_water = BufferBytes - 64;
    s.low_water = 32;
    s.flow = AsyncFlow::None;

    // Saved before anything is written, because async_close puts these values back. Opening itself
    // changes neither speed nor line format.
    s.saved_ier = in(s.ier);
    s.saved_lcr = in(s.lcr);
    s.saved_mcr = in(s.mcr);
    s.is_open = true;
    empty_buffer(s);

    // The vector is in place before the UART and the controller may raise the interrupt.
    s.old_vector = hw_.vector(s.vector);
    const int number = s.slot;
    hw_.set_vector(s.vector, hardware::make_vector([this, number] { handle_interrupt(number); }));

    hw_.disable_interrupts();
    // On a PC, OUT2 connects the UART's interrupt output to the controller, so without it no
    // receive interrupt would arrive. The two reads that follow discard stale line status and a
    // leftover byte before receive interrupts are enabled.
    out(s.mcr, OpenMcr);
    in(s.lsr);
    in(s.data);
    const std::uint16_t mask = mask_port(s.vector);
    s.saved_pic_mask = in(mask);
    // The low three bits of the vector are the line on its controller: 0Ch gives bit 4 for IRQ 4,
    // 72h gives bit 2 for IRQ 10. Clearing the bit unmasks that line only.
    out(mask, s.saved_pic_mask & ~(1 << (s.vector & 7)));
    out(s.ier, u::ier::ReceivedData);
    hw_.enable_interrupts();

    if (!exit_hooked_ && platform_.add_exit_hook) {
        exit_hooked_ = true;
        // The hook holds the shared pointer cell, not the driver. The destructor nulls the cell,
        // so a hook that runs later does nothing.
        platform_.add_exit_hook([self = self_] {
            if (*self) (*self)->async_close_all();
        });
    }
}

void AsyncPort::release_slot(AsyncSlot& s) {
    s.is_open = false;
    slot_irq_[s.slot - 1] = 0;
    if (s.buffer) {
        if (platform_.free_paragraphs) {
            platform_.free_paragraphs(s.buffer);
        } else {
            delete[] s.buffer;
        }
        s.buffer = nullptr;
    }
}

void AsyncPort::async_close() {
    last_error_ = AsyncError::None;
    AsyncSlot& s = current();
    if (!s.is_open) return;
    release_slot(s);  // closed first: a late interrupt finds the slot closed
    hw_.disable_interrupts();
    const std::uint16_t mask = mask_port(s.vector);
    const std::uint8_t bit = 1 << (s.vector & 7);
    // The line is masked again only if it was masked before the open; one that was already enabled
    // stays enabled for its other user.
    if (s.saved_pic_mask & bit) out(mask, in(mask) | bit);
    out(s.ier, s.saved_ier);
    out(s.lcr, s.saved_lcr);
    out(s.mcr, s.saved_mcr);
    hw_.enable_interrupts();
    hw_.set_vector(s.vector, s.old_vector);
    s.old_vector.reset();
}

// Walks the slots through async_select, so slot 4 is the current one afterwards.
void AsyncPort::async_close_all() {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        async_select(slot);
        async_close();
    }
}

void AsyncPort::empty_buffer(AsyncSlot& s) {
    {
        hardware::InterruptsDisabled off(hw_);
        s.head = 0;
        s.tail = 0;
        s.count = 0;
        s.overflow = false;
    }
    resume_receiving(s);
}

// Asks the far end to send again once the reader has made room.
void AsyncPort::resume_receiving(AsyncSlot& s) {
    if (s.flow == AsyncFlow::None || !s.rx_stopped || s.count > s.low_water) return;
    if (s.flow == AsyncFlow::RtsCts) {
        out(s.mcr, in(s.mcr) | u::mcr::Rts);
    } else {
        out(s.data, Xon);
    }
    s.rx_stopped = false;
}

// The one handler behind every slot's vector.
void AsyncPort::handle_interrupt(int slot) {
    AsyncSlot& s = slots_[slot - 1];
    if (s.is_open) {
        const std::uint8_t cause = in(s.iir);
        // Bit 0 set means no interrupt is pending. Masking with 07h ignores the FIFO bits, and
        // also lets a FIFO's character time-out (0Ch) count as received data.
        if (!(cause & u::iir::NonePending) && (cause & 0x07) == u::iir::ReceivedData) {
            do {
                store_received(s, in(s.data));
            } while (s.is_open && (in(s.lsr) & u::lsr::DataReady));
        }
    }
    // The end of interrupt is sent even for a closed slot, or the controller would hold back
    // further interrupts. A slave interrupt also occupies the master's cascade line, so both need
    // it.
    if (s.vector > 0x10) out(pic::SlaveCommand, pic::EndOfInterrupt);
    out(pic::MasterCommand, pic::EndOfInterrupt);
}

// Runs inside the interrupt handler. Under XON/XOFF, an XOFF is swallowed and pauses sending; any
// next byte lifts the pause, but only an XON that does so is swallowed, and other bytes are stored
// as data.
void AsyncPort::store_received(AsyncSlot& s, std::uint8_t byte) {
    if (s.flow == AsyncFlow::XonXoff) {
        if (byte == Xoff) {
            s.tx_paused = true;
            return;
        }
        if (byte == Xon && s.tx_paused) {
            s.tx_paused = false;
            return;
        }
        s.tx_paused = false;
    }
    if (s.count == s.buffer_size) {
        // A full buffer keeps what it holds; the new byte is lost and the loss recorded.
        s.overflow = true;
        return;
    }
    s.buffer[s.head] = byte;
    s.head = s.head + 1 == s.buffer_size ? 0 : s.head + 1;
    ++s.count;
    if (s.flow != AsyncFlow::None && s.count > s.high_water) {
        s.rx_stopped = true;
        if (s.flow == AsyncFlow::XonXoff) {
            out(s.data, Xoff);
        } else {
            out(s.mcr, in(s.mcr) & ~u::mcr::Rts);
        }
    }
}

bool AsyncPort::wait_until(const std::function<bool()>& ready, std::uint16_t since) {
    while (!ready()) {
        if (timeout_ticks_ != 0) {
            // Cutting the difference to 16 bits keeps it right when the tick word wraps: from
            // 65530 to 10 is 16 ticks.
            const std::uint16_t elapsed = platform_.tick_low_word() - since;
            if (elapsed >= timeout_ticks_) return false;
        }
    }
    return true;
}

// After a time-out, resume_position_ (counted from 1) stays at the unsent byte, so calling again
// with the same text continues there. If byte 4 of 10 timed out, the repeat starts at byte 4. A
// text shorter than that position starts from its beginning.
void AsyncPort::async_send(std::string_view text) {
    if (!require_open()) return;
    AsyncSlot& s = current();
    if (text.empty()) return;
    if (static_cast<int>(text.size()) < resume_position_) resume_position_ = 1;
    while (resume_position_ <= static_cast<int>(text.size())) {
        // Restarted for each byte; the wait for the transmitter and the wait for flow control
        // share this one limit.
        wait_started_ = platform_.tick_low_word();
        const bool sent_ok =
            wait_until([&] { return (in(s.lsr) & u::lsr::TransmitHoldingEmpty) != 0; },
                       wait_started_) &&
            wait_until(
                [&] {
                    if (s.flow == AsyncFlow::RtsCts) return (in(s.msr) & u::msr::Cts) != 0;
                    hw_.poll();  // the handler may take an XON meanwhile
                    return !s.tx_paused;
                },
                wait_started_);
        if (!sent_ok) {
            last_error_ = AsyncError::Timeout;
            return;
        }
        out(s.data, static_cast<std::uint8_t>(text[resume_position_ - 1]));
        ++resume_position_;
    }
    resume_position_ = 1;
}

int AsyncPort::async_pending() {
    if (!require_open()) return 0;
    return current().count;
}

std::string AsyncPort::async_receive(int n) {
    std::string text;
    if (!require_open()) return text;
    AsyncSlot& s = current();
    if (s.count == 0) {
        last_error_ = AsyncError::Empty;
        return text;
    }
    if (n <= 0) return text;
    int wanted = std::min(n, s.count);
    while (wanted > 0) {
        // A read past the end of the ring takes two rounds: with tail at 500 and 20 bytes wanted,
        // 12 are copied first, then 8 from index 0.
        const int part = std::min(wanted, s.buffer_size - s.tail);
        text.append(reinterpret_cast<const char*>(s.buffer + s.tail), part);
        // The copy needs no lock, because the handler writes only to free space. The count does:
        // an interrupt between its read and its write would lose a stored byte.
        hardware::InterruptsDisabled off(hw_);
        s.tail = (s.tail + part) % s.buffer_size;
        s.count -= part;
        wanted -= part;
    }
    resume_receiving(s);
    return text;
}

int AsyncPort::async_carrier() {
    if (!require_open()) return 0;
    return (in(current().msr) & u::msr::Carrier) ? -1 : 0;  // -1 (all bits set) is "true"
}

void AsyncPort::async_set_dtr(int flag) {
    if (!require_open()) return;
    AsyncSlot& s = current();
    const std::uint8_t mcr = in(s.mcr);
    out(s.mcr, flag ? (mcr | u::mcr::Dtr) : (mcr & ~u::mcr::Dtr));
}

// Only the first letter counts, in either case. An empty text or an unknown letter leaves the flow
// control as it was.
void AsyncPort::async_set_flow(std::string_view text) {
    if (!require_open()) return;
    if (text.empty()) return;
    switch (dos::upper_dos(text.front())) {
        case 'N':
            current().flow = AsyncFlow::None;
            return;
        case 'C':
        case 'R':
            current().flow = AsyncFlow::RtsCts;
            return;
        case 'X':
            current().flow = AsyncFlow::XonXoff;
            return;
        default:
            last_error_ = AsyncError::Invalid;
    }
}

void AsyncPort::async_enable_fifo(int level) {
    if (!require_open()) return;
    AsyncSlot& s = current();
    if (async_uart_type(s.base) != 3) {
        last_error_ = AsyncError::Invalid;
        return;
    }
    // The identification register's port takes FIFO control when written. The level is the trigger
    // in bytes: 4 gives 40h, 8 gives 80h, 14 gives C0h, and 1 gives 0, the one-byte trigger.
    out(s.iir, static_cast<std::uint8_t>(((level << 4) & 0xC0) | u::fcr::Enable));
}

// Probes any base address, open or not, and leaves the last error alone. The result is 0 when the
// scratch register does not hold a test value, -1 when identification bits 4 or 5 are set, 1 when
// enabling the FIFO shows nothing, and otherwise the two FIFO bits, where 3 means both are set. A
// FIFO that was found is switched off again, so async_enable_fifo turns it on after this check.
int AsyncPort::async_uart_type(int base) {
    hardware::InterruptsDisabled off(hw_);
    const std::uint16_t scratch = base + u::Scratch;
    const std::uint8_t saved = in(scratch);
    out(scratch, 0x2A);
    if (in(scratch) != 0x2A) return 0;
    out(scratch, saved);
    if (in(base + u::Iir) & 0x30) return -1;
    out(base + u::Fcr, u::fcr::Enable);
    const int fifo = in(base + u::Iir) >> 6;
    if (fifo == 0) return 1;
    out(base + u::Fcr, 0);
    return fifo;
}

}  // namespace tester
