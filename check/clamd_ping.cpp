/*
 * Connects to a Unix stream socket, sends one PING and reports whether the reply begins with PONG;
 * a path too long for the address, a failed call or a timeout gives false.
 */
#include "check/clamd_ping.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace check {

bool clamd_answers(const std::string& socket_path) {
    sockaddr_un address{};
    if (socket_path.size() >= sizeof address.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Two seconds for each send and each receive, so that a listener that stays silent cannot hang
    // the caller.
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // The closing null byte is sent too, 6 bytes in all: it ends a command of the z form.
        static constexpr char ping[] = "zPING";
        if (::send(fd, ping, sizeof ping, MSG_NOSIGNAL) == ssize_t(sizeof ping)) {
            std::string reply;
            char block[64];
            ssize_t n = 0;
            while (reply.size() < 64 && (n = ::recv(fd, block, sizeof block, 0)) > 0)
                reply.append(block, std::size_t(n));
            answered = reply.starts_with("PONG");
        }
    }
    ::close(fd);
    return answered;
}

}  // namespace check
