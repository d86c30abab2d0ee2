/*
 * Turns a host descriptor into typed bytes: a read first puts a terminal in raw mode, waits with
 * poll, then takes at most 256 bytes in one go. The terminal's own mode is kept from that switch
 * until restore(), which the destructor also runs. The descriptor is never closed here.
 */
#include "platform/host/key_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/terminal_guard.h"

namespace host {

namespace {

class PosixKeyInput : public KeyInput {
public:
    explicit PosixKeyInput(int fd) : fd_(fd) {}
    ~PosixKeyInput() override { restore(); }

    Read read(std::string& bytes, int wait_ms) override {
        enter_raw_mode();
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait_ms);
        if (ready <= 0) return Read::Nothing;
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
            return Read::Bytes;
        }
        // A read of 0 bytes is the end of input; an interrupted or would-block read is not, so the
        // caller may ask again.
        return n == 0 || (errno != EINTR && errno != EAGAIN) ? Read::Ended : Read::Nothing;
    }

    void restore() override {
        if (!raw_) return;
        ::tcsetattr(fd_, TCSANOW, &saved_);
        // Comes after the mode is put back, so a signal in between still finds the saved mode
        // registered.
        unguard_terminal_mode();
        raw_ = false;
    }

private:
    void enter_raw_mode() {
        if (raw_ || !::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        // Without ISIG, Ctrl+C arrives as byte 03h instead of raising a signal.
        raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(fd_, TCSANOW, &raw) == 0) {
            raw_ = true;
            guard_terminal_mode(fd_, saved_);
        }
    }

    int fd_;
    bool raw_ = false;
    termios saved_{};
};

}  // namespace

std::unique_ptr<KeyInput> open_key_input(int fd) {
    if (fd < 0) return nullptr;
    return std::make_unique<PosixKeyInput>(fd);
}

}  // namespace host
