#pragma once
// The caller link over the node's serial port, through the direct UART driver (slot 1 of
// async_port) or the FOSSIL driver, as the configuration's driver line chooses.

#include <string>
#include <string_view>

#include "tester/link/async_port.h"
#include "tester/link/caller_link.h"
#include "tester/link/fossil_port.h"

namespace tester {

class PortCallerLink : public caller::CallerLink {
public:
    explicit PortCallerLink(LinkPlatform platform) : async_(platform), fossil_(platform) {}

    bool active() const override { return active_; }
    caller::LinkDriver driver() const { return driver_; }
    bool fossil_refused() const override { return fossil_refused_; }

    void open_caller_link(const caller::CallerLinkSettings& settings) override;
    void send_to_caller(std::string_view text) override;
    bool caller_carrier() override;
    std::string read_from_caller() override;
    void close_caller_link() override;

    // The direct driver, for tests that look at its slot.
    AsyncPort& async_port() { return async_; }

private:
    AsyncPort async_;
    FossilPort fossil_;
    bool active_ = false;
    bool fossil_refused_ = false;
    caller::LinkDriver driver_ = caller::LinkDriver::Uart;
    int port_ = 0;
};

// COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4, COM4 2E8h IRQ 3; false for other ports.
bool default_uart(int port, int& base, int& irq);

}  // namespace tester
