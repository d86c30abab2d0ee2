/*
 * Registers one object for two single-port ranges and passes port reads to the video adapter, with
 * FFh as fallback.
 */
#include "platform/bios/display_ports.h"

namespace bios {

void DisplayPorts::attach_to(hardware::IoBus& bus) {
    bus.attach(mono_status_port, mono_status_port, *this);
    bus.attach(colour_status_port, colour_status_port, *this);
}

std::uint8_t DisplayPorts::read_port(std::uint16_t port) {
    return video_.read_port(port).value_or(0xFF);  // an undecoded port floats
}

}  // namespace bios
