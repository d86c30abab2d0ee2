#pragma once
// The display adapter's status ports (3BAh, 3DAh) on the I/O port bus. Reads are answered by
// the video BIOS's adapter; writes (and the port the adapter does not decode) go nowhere.

#include "platform/bios/video.h"
#include "platform/hardware/io_bus.h"

namespace bios {

class DisplayPorts : public hardware::IoDevice {
public:
    explicit DisplayPorts(Video& video) : video_(video) {}
    // Claims 3BAh and 3DAh on `bus`.
    void attach_to(hardware::IoBus& bus);
    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t, std::uint8_t) override {}

private:
    Video& video_;
};

}  // namespace bios
