#pragma once
// The direct UART driver: four port slots, each with an interrupt-driven 512-byte receive
// ring buffer, RTS/CTS or XON/XOFF flow control, and polled transmit with a time-out.
// Every operation works on the current slot and reports through the last error code.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/hardware/hardware.h"
#include "tester/link/link_platform.h"

namespace tester {

// The driver's last error code.
enum class AsyncError {
    None = 0,
    Invalid = -1,  // slot, IRQ, base, flow letter out of range; chip without FIFO
    NoMemory = 7,  // DOS refused the buffer
    Timeout = 24,  // transmit time-out
    NotOpen = 52,  // the slot is not open; also: already open, IRQ in use
    Empty = 62,    // receive from an empty buffer
};

enum class AsyncFlow { None = 0, RtsCts = 1, XonXoff = 2 };

struct AsyncSlot {
    bool is_open = false;
    bool overflow = false;
    std::uint8_t* buffer = nullptr;
    int slot = 0;
    int vector = 0;
    int head = 0;
    int tail = 0;
    int count = 0;
    int buffer_size = 0;
    AsyncFlow flow = AsyncFlow::None;
    bool rx_stopped = false;
    bool tx_paused = false;
    std::uint16_t base = 0;
    std::uint16_t data = 0, ier = 0, iir = 0, lcr = 0, mcr = 0, lsr = 0, msr = 0;
    int high_water = 0;
    int low_water = 0;
    hardware::InterruptVector old_vector;
    std::uint8_t saved_pic_mask = 0;
    std::uint8_t saved_ier = 0, saved_lcr = 0, saved_mcr = 0;
};

class AsyncPort {
public:
    static constexpr int SlotCount = 4;
    static constexpr int BufferBytes = 512;
    static constexpr int BufferParagraphs = BufferBytes / 16 + 1;
    static constexpr int DefaultTimeoutTicks = 90;

    // The hardware of `platform` must outlive the driver.
    explicit AsyncPort(LinkPlatform platform);
    // Closes what is still open: a port is never left pointing at a driver that is gone.
    ~AsyncPort();
    AsyncPort(const AsyncPort&) = delete;
    AsyncPort& operator=(const AsyncPort&) = delete;

    void async_select(int slot);
    void async_open(int base, int irq);
    void async_close();
    void async_close_all();
    void async_send(std::string_view text);
    int async_pending();
    std::string async_receive(int n);
    int async_carrier();
    void async_set_dtr(int flag);
    void async_set_flow(std::string_view text);
    void async_enable_fifo(int level);
    int async_uart_type(int base);

    AsyncError last_error() const { return last_error_; }
    int current_slot() const { return current_; }
    const AsyncSlot& slot_record(int slot) const { return slots_[slot - 1]; }
    int resume_position() const { return resume_position_; }

private:
    AsyncSlot& current() { return slots_[current_ - 1]; }
    bool require_open();
    void handle_interrupt(int slot);
    void store_received(AsyncSlot& s, std::uint8_t byte);
    void resume_receiving(AsyncSlot& s);
    void empty_buffer(AsyncSlot& s);
    void release_slot(AsyncSlot& s);
    bool wait_until(const std::function<bool()>& ready, std::uint16_t since);
    std::uint8_t in(std::uint16_t port) { return hw_.in(port); }
    void out(std::uint16_t port, std::uint8_t value) { hw_.out(port, value); }

    LinkPlatform platform_;
    hardware::Hardware& hw_;
    AsyncSlot slots_[SlotCount];
    int current_ = 1;
    int slot_irq_[SlotCount] = {};
    AsyncError last_error_ = AsyncError::None;
    const int timeout_ticks_ = DefaultTimeoutTicks;  // 0 would wait without end
    int resume_position_ = 1;
    std::uint16_t wait_started_ = 0;
    bool exit_hooked_ = false;
    std::shared_ptr<AsyncPort*> self_;  // lets the termination hook outlive the driver safely
};

}  // namespace tester
