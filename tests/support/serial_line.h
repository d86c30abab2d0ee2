#pragma once
// Test lines for the emulated COM ports: a socket pair whose far end the test drives, a
// scripted line whose modem inputs the test sets, and a tick clock that moves on each read.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/hardware/uart.h"
#include "platform/host/serial_endpoint.h"

namespace serial_test {

// A socket pair: the port's end is opened as "fd:N", the other end is the caller's.
class SocketLine {
public:
    SocketLine() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            far_ = fds[0];
            port_ = fds[1];
            fcntl(far_, F_SETFL, O_NONBLOCK);
        }
    }
    ~SocketLine() {
        if (far_ >= 0) close(far_);
        if (port_ >= 0) close(port_);
    }
    SocketLine(const SocketLine&) = delete;
    SocketLine& operator=(const SocketLine&) = delete;

    hardware::Uart::EndpointOpener opener() {
        return [this] {
            ++opens;
            std::string problem;
            return host::open_serial_endpoint("fd:" + std::to_string(port_), problem);
        };
    }
    // The caller types.
    void send(std::string_view bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(far_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    // Everything that has reached the caller so far.
    std::string received() const {
        std::string all;
        char chunk[4096];
        for (ssize_t n; (n = ::read(far_, chunk, sizeof chunk)) > 0;) all.append(chunk, n);
        return all;
    }
    void hang_up() {
        if (far_ >= 0) close(far_);
        far_ = -1;
    }
    int port_fd() const { return port_; }

    int opens = 0;

private:
    int far_ = -1;
    int port_ = -1;
};

// A line whose far end is scripted: what it sends, when it stops taking bytes, its CTS.
struct ScriptedState {
    std::string to_port;    // bytes the far end has sent, not yet read by the port
    std::string from_port;  // bytes the port has written
    bool connected = true;
    bool cts = true;
    int cts_drops_after = -1;  // CTS goes low once this many bytes have been written
    bool dtr = false;
    bool rts = false;
};

class ScriptedEndpoint : public host::SerialEndpoint {
public:
    explicit ScriptedEndpoint(std::shared_ptr<ScriptedState> state) : state_(std::move(state)) {}
    int read(std::uint8_t* data, int size) override {
        const int n = std::min<int>(size, static_cast<int>(state_->to_port.size()));
        std::copy_n(state_->to_port.begin(), n, data);
        state_->to_port.erase(0, n);
        return n;
    }
    int write(const std::uint8_t* data, int size) override {
        if (!state_->connected) return 0;
        state_->from_port.append(reinterpret_cast<const char*>(data), size);
        if (state_->cts_drops_after >= 0 &&
            static_cast<int>(state_->from_port.size()) >= state_->cts_drops_after) {
            state_->cts = false;
        }
        return size;
    }
    bool connected() const override { return state_->connected; }
    host::ModemInputs modem_inputs() override {
        return {state_->cts, true, false, state_->connected};
    }
    void set_modem_outputs(bool dtr, bool rts) override {
        state_->dtr = dtr;
        state_->rts = rts;
    }

private:
    std::shared_ptr<ScriptedState> state_;
};

inline hardware::Uart::EndpointOpener scripted_opener(std::shared_ptr<ScriptedState> state) {
    return [state] { return std::make_unique<ScriptedEndpoint>(state); };
}

// The BIOS tick count for the drivers: moves one tick every `reads_per_tick` reads and
// calls `on_tick` with each new count, so a test can act at a given moment of a wait.
struct TickClock {
    std::uint16_t now = 0xFFC0;  // a few ticks below a wrap of the low word
    int reads_per_tick = 4;
    int reads = 0;
    std::function<void(std::uint16_t)> on_tick;

    std::uint16_t read() {
        if (++reads % reads_per_tick == 0) {
            ++now;
            if (on_tick) on_tick(now);
        }
        return now;
    }
};

}  // namespace serial_test
