/*
 * Opens serial endpoints from address strings and checks the byte stream and line state behind
 * them, for Unix sockets, TCP and inherited descriptors. Each test plays the far end itself with
 * plain system calls, in the same thread, so it depends on connections completing before accept
 * and on reads that return at once. An address that cannot be opened must give a null endpoint and
 * a reason. A far end that goes away must show as a lost connection and never as a signal.
 */
#include "platform/host/serial_endpoint.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(SerialEndpoint, UnixSocketConnectsAndCarriesBytes) {
    char dir[] = "/tmp/siever-endpoint-XXXXXX";
    // mkdtemp replaces the X's in place, which is why dir is an array and not a pointer to a
    // literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/caller.sock";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strcpy(where.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // With a backlog the kernel completes a connection before accept is called, so one thread can
    // first open the endpoint and then accept.
    ASSERT_EQ(listen(listener, 1), 0);

    std::string problem;
    auto endpoint = host::open_serial_endpoint("unix:" + path, problem);
    ASSERT_NE(endpoint, nullptr) << problem;
    const int far = accept(listener, nullptr, nullptr);
    ASSERT_GE(far, 0);
    const std::uint8_t out[] = {'o', 'k'};
    EXPECT_EQ(endpoint->write(out, 2), 2);
    char got[2] = {};
    EXPECT_EQ(read(far, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    std::uint8_t in[8];
    EXPECT_EQ(endpoint->read(in, 8), 0);  // nothing waiting: returns at once
    EXPECT_TRUE(endpoint->connected());
    EXPECT_TRUE(endpoint->modem_inputs().carrier);
    close(far);
    // Zero is also what an open but silent line gave above; connected() and the carrier tell the
    // two apart.
    EXPECT_EQ(endpoint->read(in, 8), 0);
    EXPECT_FALSE(endpoint->connected());
    EXPECT_FALSE(endpoint->modem_inputs().carrier);
    close(listener);
    // rmdir needs an empty folder, so the socket file goes first.
    unlink(path.c_str());
    rmdir(dir);
}

// A listener on a port the kernel picks.
int listen_on_loopback(int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, which lets the kernel choose a free one; getsockname then tells
    // which. The result is -1 if binding fails.
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) return -1;
    socklen_t size = sizeof where;
    getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size);
    port = ntohs(where.sin_port);
    listen(listener, 1);
    return listener;
}

TEST(SerialEndpoint, TcpConnectsAndARefusedPortFails) {
    int port = 0;
    const int listener = listen_on_loopback(port);
    ASSERT_GE(listener, 0);
    std::string problem;
    auto endpoint = host::open_serial_endpoint("tcp:127.0.0.1:" + std::to_string(port), problem);
    ASSERT_NE(endpoint, nullptr) << problem;
    const int far = accept(listener, nullptr, nullptr);
    const std::uint8_t bytes[] = {'h', 'i'};
    EXPECT_EQ(endpoint->write(bytes, 2), 2);
    char got[2] = {};
    EXPECT_EQ(read(far, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "hi");
    close(far);
    close(listener);  // nobody listens there any more
    // The same port is tried again after its listener closed, so the connection is refused.
    EXPECT_EQ(host::open_serial_endpoint("tcp:127.0.0.1:" + std::to_string(port), problem),
              nullptr);
    EXPECT_FALSE(problem.empty());
}

TEST(SerialEndpoint, AddressesThatCannotOpenSayWhy) {
    // These fail for different reasons: a path that does not exist, a descriptor number that is
    // not open, one that is no number, and a TCP address without a port. The problem text starts
    // empty for each, so an old message cannot pass for a new one.
    for (const char* address :
         {"unix:/nonexistent/x.sock", "fd:999", "fd:x", "/nonexistent/tty", "tcp:no-port"}) {
        std::string problem;
        EXPECT_EQ(host::open_serial_endpoint(address, problem), nullptr) << address;
        EXPECT_FALSE(problem.empty()) << address;
    }
}

TEST(SerialEndpoint, AVanishedReaderNeverRaisesSigpipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // The default disposition would end the test program.
    struct sigaction previous {};
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    // Whoever started the tests may have SIGPIPE ignored, and then the test would prove nothing.
    // The previous disposition is kept and put back after each half.
    sigaction(SIGPIPE, &deflt, &previous);
    std::string problem;
    auto endpoint = host::open_serial_endpoint("fd:" + std::to_string(fds[1]), problem);
    ASSERT_NE(endpoint, nullptr);
    const std::uint8_t byte = 'x';
    // The read end is closed, so the write fails. That counts as no bytes taken and a lost
    // connection.
    EXPECT_EQ(endpoint->write(&byte, 1), 0);
    EXPECT_FALSE(endpoint->connected());
    sigaction(SIGPIPE, &previous, nullptr);
    close(fds[1]);

    // The same with a socket, which is worth its own check: a socket write can suppress the signal
    // per call with MSG_NOSIGNAL, while a write to a pipe has no such flag.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    close(pair[0]);
    sigaction(SIGPIPE, &deflt, &previous);
    auto socket_end = host::open_serial_endpoint("fd:" + std::to_string(pair[1]), problem);
    ASSERT_NE(socket_end, nullptr);
    EXPECT_EQ(socket_end->write(&byte, 1), 0);
    EXPECT_FALSE(socket_end->connected());
    sigaction(SIGPIPE, &previous, nullptr);
    close(pair[1]);
}

}  // namespace
