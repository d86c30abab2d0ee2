#pragma once
// The PC's I/O port space: devices claim ranges of port numbers; a read of a port nobody
// claims returns FFh (the floating bus) and a write to one is lost, as on the PC.

#include <cstdint>
#include <vector>

namespace hardware {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t read_port(std::uint16_t port) = 0;
    virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
};

class IoBus {
public:
    // Claims ports first..last (inclusive) for `device`, which must outlive the bus or be
    // removed first. A later claim overlapping an earlier one wins for the shared ports.
    void attach(std::uint16_t first, std::uint16_t last, IoDevice& device);
    void detach(IoDevice& device);

    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

private:
    struct Range {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        IoDevice* device = nullptr;
    };
    IoDevice* find(std::uint16_t port) const;
    std::vector<Range> ranges_;
};

}  // namespace hardware
