/*
 * Routes each port access to the device that claims the port, through a list of ranges kept in
 * order of attachment.
 */
#include "platform/hardware/io_bus.h"

#include <algorithm>

namespace hardware {

void IoBus::attach(std::uint16_t first, std::uint16_t last, IoDevice& device) {
    ranges_.push_back(Range{first, last, &device});
}

void IoBus::detach(IoDevice& device) {
    std::erase_if(ranges_, [&](const Range& r) { return r.device == &device; });
}

IoDevice* IoBus::find(std::uint16_t port) const {
    // Searched from the newest claim back, so detaching a device uncovers any older claim beneath
    // it.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        if (port >= it->first && port <= it->last) return it->device;
    }
    return nullptr;
}

std::uint8_t IoBus::in(std::uint16_t port) {
    IoDevice* device = find(port);
    return device ? device->read_port(port) : 0xFF;
}

void IoBus::out(std::uint16_t port, std::uint8_t value) {
    if (IoDevice* device = find(port)) device->write_port(port, value);
}

}  // namespace hardware
