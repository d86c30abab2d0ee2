/*
 * Plays the caller on a Unix socket from a background thread. The constructor listens and starts
 * the thread; serve() takes one connection, then either records and answers or hands over to
 * type_without_pause(). The members the thread writes need no lock, because received(), called()
 * and typed() join it before reading them. That join ends the session, so asking while the program
 * still runs can cut the recording short.
 */
#include "tests/support/caller_terminal.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace test_support {

CallerTerminal::CallerTerminal(const std::string& path, std::string reply, int hang_up_after,
                               bool types_without_pause)
    : path_(path),
      reply_(std::move(reply)),
      hang_up_after_(hang_up_after),
      types_without_pause_(types_without_pause) {
    ::unlink(path.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where);
    ::listen(listener_, 1);
    // Started after listen(), so a program that connects before accept() runs waits in the queue.
    thread_ = std::thread([this] { serve(); });
}

CallerTerminal::~CallerTerminal() {
    received();
    ::close(listener_);
    ::unlink(path_.c_str());
}

const std::string& CallerTerminal::received() {
    ended_ = true;
    if (thread_.joinable()) thread_.join();
    return received_;
}

bool CallerTerminal::called() {
    received();
    return called_;
}

long long CallerTerminal::typed() {
    received();
    return typed_;
}

// Waits for `fd` in short slices (20 s at most), so that a program that never calls, or has
// ended, ends the wait.
bool CallerTerminal::wait_for(int fd) {
    for (int slice = 0; slice < 400; ++slice) {
        pollfd wait{fd, POLLIN, 0};
        // Polls before looking at ended_, so bytes already waiting are still taken after
        // received() was called.
        if (::poll(&wait, 1, 50) == 1) return true;
        if (ended_) return false;
    }
    return false;
}

void CallerTerminal::serve() {
    if (!wait_for(listener_)) return;
    const int line = ::accept(listener_, nullptr, nullptr);
    if (line < 0) return;
    called_ = true;
    if (types_without_pause_) {
        type_without_pause(line);
        ::close(line);
        return;
    }
    bool answered = reply_.empty();
    for (;;) {
        if (!wait_for(line)) break;
        char chunk[4096];
        const ssize_t n = ::read(line, chunk, sizeof chunk);
        if (n <= 0) break;
        received_.append(chunk, std::size_t(n));
        // Searches everything received so far, since the request may be split over two reads.
        if (!answered && received_.find("\x1b[6n") != std::string::npos) {
            answered = true;
            (void)!::write(line, reply_.data(), reply_.size());
        }
        // Whole chunks are kept: with a limit of 10, a first read of 64 bytes stores all 64 and
        // then hangs up.
        if (hang_up_after_ >= 0 && int(received_.size()) >= hang_up_after_) break;
    }
    ::close(line);
}

// Sends whenever the line takes more, and keeps what arrives, until the tester hangs up or
// 20 s have passed.
void CallerTerminal::type_without_pause(int line) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string typing(4096, 'k');
    while (std::chrono::steady_clock::now() < give_up) {
        const ssize_t put = ::send(line, typing.data(), typing.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) typed_ += put;
        // A full socket buffer only means trying again; MSG_NOSIGNAL makes a closed peer an error
        // here instead of a SIGPIPE.
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        char chunk[4096];
        const ssize_t got = ::recv(line, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got == 0) break;  // the tester has hung up
        if (got > 0) received_.append(chunk, std::size_t(got));
    }
}

}  // namespace test_support
