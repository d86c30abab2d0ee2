#pragma once
// The host end of an emulated COM port's line: a socket, an inherited descriptor or a tty.
// Every operation returns at once; nothing here blocks the program or raises SIGPIPE.

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// The modem status lines as the far end drives them.
struct ModemInputs {
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool carrier = false;
};

class SerialEndpoint {
public:
    virtual ~SerialEndpoint() = default;
    // Takes up to `size` bytes that are waiting: the count, 0 when none is waiting.
    virtual int read(std::uint8_t* data, int size) = 0;
    // Hands over as many bytes as the endpoint takes now: the count, 0 when it is full.
    virtual int write(const std::uint8_t* data, int size) = 0;
    // False once the far end has gone.
    virtual bool connected() const = 0;
    // Carrier follows the connection; CTS and DSR read as on unless a tty says otherwise.
    virtual ModemInputs modem_inputs() = 0;
    // DTR and RTS, carried where the endpoint can (a tty); ignored otherwise.
    virtual void set_modem_outputs(bool dtr, bool rts) = 0;
};

// Opens "tcp:HOST:PORT", "unix:PATH", "fd:N" or a device path. Returns nullptr and fills
// `problem` when it cannot be opened.
std::unique_ptr<SerialEndpoint> open_serial_endpoint(const std::string& address,
                                                     std::string& problem);

}  // namespace host
