/*
 * Opens the far end of a serial line from an address string and moves bytes over it with
 * non-blocking calls. open_serial_endpoint picks a way to connect by prefix, and the resulting
 * descriptor is wrapped in a DescriptorEndpoint, which finds out whether it holds a socket or a
 * tty and adapts its calls. A full or empty line then shows as 0 bytes, while end of file or an
 * error listed in is_gone clears connected_ for good. Opening may wait for a connection.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/serial_endpoint.h"

namespace host {

namespace {

// These errors mean the line is finished. Others, such as EAGAIN or EINTR, count as nothing moved
// this time, and the caller may try again.
bool is_gone(int error) {
    return error == ECONNRESET || error == EPIPE || error == ENOTCONN || error == EIO ||
           error == EBADF || error == ENXIO;
}

// Writes to a pipe or tty with SIGPIPE held back and any pending one discarded, so that a
// vanished reader shows as EPIPE and never ends the program.
ssize_t write_without_sigpipe(int fd, const void* data, size_t size) {
    sigset_t pipe_only;
    sigset_t previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // The mask is the calling thread's own, and write() raises SIGPIPE at that thread, so the
    // signal stays pending here until it is collected below.
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    const ssize_t written = ::write(fd, data, size);
    // The signal calls below may change errno, which the caller tests with is_gone.
    const int saved_errno = errno;
    if (written < 0 && saved_errno == EPIPE) {
        const timespec no_wait{0, 0};
        // The signal has to be taken before the old mask returns, or it could be delivered then.
        // The zero timeout keeps this from waiting when none is pending.
        sigtimedwait(&pipe_only, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved_errno;
    return written;
}

class DescriptorEndpoint : public SerialEndpoint {
public:
    DescriptorEndpoint(int fd, bool owned) : fd_(fd), owned_(owned) {
        struct stat st {};
        if (fstat(fd_, &st) == 0) is_socket_ = S_ISSOCK(st.st_mode);
        is_tty_ = isatty(fd_);
        // Sockets ask for non-blocking behaviour on each call instead, so the status flags an
        // inherited socket shares with its other holders stay untouched.
        if (!is_socket_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        if (is_tty_) make_raw();
    }
    ~DescriptorEndpoint() override {
        // An fd:N descriptor belongs to whoever passed it in and stays open.
        if (owned_) close(fd_);
    }

    int read(std::uint8_t* data, int size) override {
        if (!connected_ || size <= 0) return 0;
        const ssize_t got =
            is_socket_ ? recv(fd_, data, size, MSG_DONTWAIT) : ::read(fd_, data, size);
        if (got > 0) return static_cast<int>(got);
        // Zero means end of file and is tested first, because errno only has meaning after a
        // negative result.
        if (got == 0 || is_gone(errno)) connected_ = false;
        return 0;
    }

    int write(const std::uint8_t* data, int size) override {
        if (!connected_ || size <= 0) return 0;
        const ssize_t put = is_socket_ ? send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                       : write_without_sigpipe(fd_, data, size);
        if (put > 0) return static_cast<int>(put);
        if (put < 0 && is_gone(errno)) connected_ = false;
        return 0;
    }

    bool connected() const override { return connected_; }

    ModemInputs modem_inputs() override {
        // Carrier comes from connected_ even on a tty. Only CTS, DSR and RI are read from the
        // driver, and a failed ioctl leaves these defaults standing.
        ModemInputs inputs{true, true, false, connected_};
        int lines = 0;
        if (is_tty_ && ioctl(fd_, TIOCMGET, &lines) == 0) {
            inputs.cts = lines & TIOCM_CTS;
            inputs.dsr = lines & TIOCM_DSR;
            inputs.ring = lines & TIOCM_RI;
        }
        return inputs;
    }

    void set_modem_outputs(bool dtr, bool rts) override {
        if (!is_tty_) return;
        // Each line lands in exactly one mask: dtr true with rts false gives on = TIOCM_DTR and
        // off = TIOCM_RTS. Other modem bits are left alone.
        int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
        int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
        if (on) ioctl(fd_, TIOCMBIS, &on);
        if (off) ioctl(fd_, TIOCMBIC, &off);
    }

private:
    // Bytes pass unchanged; the speed stays what the line was set to.
    void make_raw() {
        termios mode{};
        if (tcgetattr(fd_, &mode) != 0) return;
        cfmakeraw(&mode);
        mode.c_cflag |= CREAD;
        tcsetattr(fd_, TCSANOW, &mode);
    }

    int fd_ = -1;
    bool owned_ = false;
    bool is_socket_ = false;
    bool is_tty_ = false;
    bool connected_ = true;
};

std::string error_text(const std::string& address) {
    return address + ": " + std::strerror(errno);
}

int connect_unix(const std::string& path, std::string& problem) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The path must be shorter than sun_path: the structure starts zeroed, so the byte after the
    // copied path ends the string.
    if (path.empty() || path.size() >= sizeof(where.sun_path)) {
        problem = "unix:" + path + ": bad socket path";
        return -1;
    }
    std::memcpy(where.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        // The message is built before close(), which may change errno.
        problem = error_text("unix:" + path);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// A host that does not answer costs the program a few seconds, not the system's time-out.
bool connect_within(int fd, const sockaddr* address, socklen_t length) {
    constexpr int ConnectTimeoutMs = 5000;
    if (connect(fd, address, length) == 0) return true;
    // On a non-blocking socket EINPROGRESS means the attempt is under way. The socket turns
    // writable when the attempt ends, well or badly, and SO_ERROR tells which.
    if (errno != EINPROGRESS) return false;
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, ConnectTimeoutMs) != 1) {
        errno = ETIMEDOUT;
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        errno = error ? error : errno;
        return false;
    }
    return true;
}

int connect_tcp(const std::string& host_port, std::string& problem) {
    // The last colon splits off the port, so [::1]:23 gives port 23 and host [::1], which becomes
    // ::1 once the brackets are removed.
    const auto colon = host_port.rfind(':');
    if (colon == std::string::npos) {
        problem = "tcp:" + host_port + ": expected HOST:PORT";
        return -1;
    }
    std::string host = host_port.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string port = host_port.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        problem = "tcp:" + host_port + ": host not found";
        return -1;
    }
    int fd = -1;
    // Addresses are tried in the resolver's order, each with its own time limit. A failed one is
    // closed and fd reset, so -1 after the loop means none connected.
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (connect_within(fd, a->ai_addr, a->ai_addrlen)) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        problem = error_text("tcp:" + host_port);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

std::unique_ptr<SerialEndpoint> open_serial_endpoint(const std::string& address,
                                                     std::string& problem) {
    int fd = -1;
    bool owned = true;
    if (address.rfind("tcp:", 0) == 0) {
        fd = connect_tcp(address.substr(4), problem);
    } else if (address.rfind("unix:", 0) == 0) {
        fd = connect_unix(address.substr(5), problem);
    } else if (address.rfind("fd:", 0) == 0) {
        const std::string number = address.substr(3);
        char* end = nullptr;
        const long n = std::strtol(number.c_str(), &end, 10);
        // The whole text must be a number: fd:7 passes if descriptor 7 is open, while fd:7x stops
        // at the x and is refused.
        if (number.empty() || *end != '\0' || n < 0 || fcntl(static_cast<int>(n), F_GETFD) < 0) {
            problem = address + ": not an open descriptor";
            return nullptr;
        }
        fd = static_cast<int>(n);
        owned = false;
    } else {
        // O_NOCTTY keeps a tty from becoming the controlling terminal, and O_NONBLOCK keeps open()
        // from waiting for carrier.
        fd = open(address.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) problem = error_text(address);
    }
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorEndpoint>(fd, owned);
}

}  // namespace host
