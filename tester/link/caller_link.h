#pragma once
// The run-wide channel to the caller's modem. The status screen mirrors every update through
// it while it is active; the cursor-position probe and the final lines use it too. It never
// affects the test: a link that is inactive, or has no carrier, drops what it is given.

#include <string>
#include <string_view>

namespace caller {

enum class LinkDriver { Uart, Fossil };

// What the link is opened with: the driver line of the configuration, and the port and speed
// of pcboard.sys.
struct CallerLinkSettings {
    LinkDriver driver = LinkDriver::Uart;
    int port = 0;           // 1 = COM1 ...; 0 = no port
    std::string baud_text;  // the speed field of pcboard.sys
    int uart_base = 0;      // 0: the default for `port`
    int uart_irq = 0;       // 0: the default for `port`
};

class CallerLink {
public:
    virtual ~CallerLink() = default;

    // True once the port was set up; nothing is mirrored while it is false.
    virtual bool active() const = 0;
    virtual void open_caller_link(const CallerLinkSettings& settings) = 0;
    // Sends the bytes as they are; sends nothing when there is no carrier.
    virtual void send_to_caller(std::string_view text) = 0;
    virtual bool caller_carrier() = 0;
    // Everything the caller has sent that is waiting, in arrival order.
    virtual std::string read_from_caller() = 0;
    virtual void close_caller_link() = 0;
    // True when opening found no FOSSIL driver answering: the run then counts as local.
    virtual bool fossil_refused() const { return false; }
};

// The link of a run without a port driver: it never becomes active, so nothing is sent.
class InactiveCallerLink : public CallerLink {
public:
    bool active() const override { return false; }
    void open_caller_link(const CallerLinkSettings&) override {}
    void send_to_caller(std::string_view) override {}
    bool caller_carrier() override { return false; }
    std::string read_from_caller() override { return {}; }
    void close_caller_link() override {}
};

}  // namespace caller
