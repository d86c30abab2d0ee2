/*
 * Sends each input to the daemon over a connection of its own and turns the reply into a verdict.
 * Both scan methods hand stream_to a function that fills a buffer; stream_to connects, sends the
 * command, then length-prefixed chunks up to one of length zero, and passes what listen hears to
 * read_answer. The socket does not block: where a call would have to wait, wait_for or a short
 * sleep takes over, so that the shared deadline holds. A socket path must have passed
 * socket_path_problem first, since connect_to copies it without checking its size.
 */
#include "standins/scan_exe/clamd_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace scan_exe {

namespace {

constexpr std::size_t chunk_bytes = 64 * 1024;
// clamd's answers are a line; anything far longer is no answer of clamd's.
constexpr std::size_t longest_answer = 4096;

// Owns the socket, so that every early return in stream_to closes it. Copying is forbidden because
// two owners would close the same descriptor twice, and the second close could hit one opened
// since.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

DaemonAnswer failed(std::string why) {
    return {Verdict::Failed, std::move(why)};
}

// Whole milliseconds, rounded down: with 0.9 ms left this gives 0 and the caller gives up. A
// passed deadline must give 0 too, because poll takes a negative timeout as leave to wait forever;
// the upper bound keeps a far deadline within poll's int.
int milliseconds_left(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// Waits until `fd` is ready for `events` (or has an error to report). False at the deadline.
bool wait_for(int fd, short events, Deadline deadline) {
    for (;;) {
        const int left = milliseconds_left(deadline);
        if (left == 0) return false;
        pollfd ready{fd, events, 0};
        const int count = ::poll(&ready, 1, left);
        if (count > 0) return true;
        // A signal ends poll early with EINTR. The loop then computes the time left anew, so
        // interruptions cannot stretch the wait past the deadline.
        if (count < 0 && errno != EINTR) return false;
    }
}

const char* const timed_out = "no answer within DOS_CHILD_TIMEOUT";

std::string connect_problem(int error) {
    switch (error) {
        case ENOENT:
            return "there is no such socket";
        case ECONNREFUSED:
            return "no clamd listens on it";
        case EACCES:
            return "permission denied";
        case ENOTSOCK:
            return "it is no socket";
        default:
            return std::strerror(error);
    }
}

// Connects to the daemon, or says why it cannot.
std::string connect_to(const std::string& path, Deadline deadline, Connection& out) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the ending NUL as well, so the path must be shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking, so that connect reports EAGAIN at a full queue instead of waiting beyond the
    // deadline; close-on-exec, so that no program started meanwhile keeps the connection open.
    out.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (out.fd < 0) return std::strerror(errno);
    for (;;) {
        if (::connect(out.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return {};
        }
        if (errno == EINTR) continue;
        // A full queue of waiting connections: the daemon is busy, not gone.
        if (errno != EAGAIN) return connect_problem(errno);
        if (milliseconds_left(deadline) == 0) return timed_out;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Broken is kept apart from TimedOut because stream_to still listens for an answer after the
// first, but gives up after the second.
enum class Sent { Done, Broken, TimedOut };

Sent send_all(int fd, const char* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a connection closed by the daemon into an error here; without it
        // SIGPIPE would by default end the process. A send may take only part of the data, hence
        // the moving pointer.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(fd, POLLOUT, deadline)) return Sent::TimedOut;
        } else {
            return Sent::Broken;
        }
    }
    return Sent::Done;
}

// What the daemon says: the bytes up to the NUL that ends its answer. `heard` is false when the
// connection ended without one, or the deadline passed.
struct Heard {
    bool heard = false;
    std::string text;  // the answer, or why there is none
};

Heard listen(int fd, Deadline deadline) {
    std::string got;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buffer, std::size_t(n));
            const std::size_t end = got.find('\0');
            // The search covers all bytes so far, since an answer may arrive in pieces: "stream: "
            // and then "OK" with its NUL give "stream: OK". Bytes after the NUL are dropped.
            if (end != std::string::npos) return {true, got.substr(0, end)};
            if (got.size() > longest_answer) return {false, "an answer far too long"};
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(fd, POLLIN, deadline)) return {false, timed_out};
            continue;
        }
        return {false, got.empty() ? "the connection ended without an answer"
                                   : "the connection ended within an answer"};
    }
}

// Highest byte first whatever the host's byte order, as INSTREAM expects: a full chunk of 65536
// bytes gets 00 01 00 00, the ending one 00 00 00 00.
void put_length(char* out, std::uint32_t length) {
    out[0] = char(length >> 24);
    out[1] = char(length >> 16);
    out[2] = char(length >> 8);
    out[3] = char(length);
}

// Streams what `next_chunk` gives (an empty chunk ends it) and reads the daemon's answer.
template <typename NextChunk>
DaemonAnswer stream_to(const std::string& path, Deadline deadline, NextChunk next_chunk) {
    Connection connection;
    const std::string problem = connect_to(path, deadline, connection);
    if (!problem.empty()) return failed("cannot reach clamd at " + path + ": " + problem);
    // The z tells clamd that the command ends in a NUL and that its answer shall too, which listen
    // relies on. sizeof counts that NUL, so 10 bytes are sent.
    static constexpr char command[] = "zINSTREAM";
    Sent sent = send_all(connection.fd, command, sizeof command, deadline);
    // The four bytes in front of the data take the length, so that both go out from one buffer.
    std::string chunk(4 + chunk_bytes, '\0');
    bool ended = false;
    while (sent == Sent::Done && !ended) {
        std::string why;
        const std::size_t size = next_chunk(chunk.data() + 4, chunk_bytes, why);
        // Returns before the ending zero length is sent, so that an input whose reading failed
        // partway is not judged as if it were whole.
        if (!why.empty()) return failed(why);
        put_length(chunk.data(), std::uint32_t(size));
        sent = send_all(connection.fd, chunk.data(), 4 + size, deadline);
        // Set after the sending, because the empty chunk must itself reach the daemon; an empty
        // input sends just this one.
        ended = size == 0;
    }
    if (sent == Sent::TimedOut) return failed(std::string("clamd: ") + timed_out);
    // A daemon that stops reading may have said why (a stream past its StreamMaxLength) before
    // it closed the connection.
    const Heard heard = listen(connection.fd, deadline);
    if (!heard.heard) return failed("clamd: " + heard.text);
    return read_answer(heard.text);
}

}  // namespace

DaemonAnswer read_answer(std::string_view answer) {
    constexpr std::string_view prefix = "stream: ";
    constexpr std::string_view found = " FOUND";
    constexpr std::string_view error = " ERROR";
    // Tested before the prefix, because an error may come without "stream: " in front of it.
    if (answer.ends_with(error)) {
        std::string_view why = answer.substr(0, answer.size() - error.size());
        if (why.starts_with(prefix)) why.remove_prefix(prefix.size());
        return failed("clamd: " + std::string(why));
    }
    if (answer.starts_with(prefix)) {
        const std::string_view rest = answer.substr(prefix.size());
        if (rest == "OK") return {Verdict::Clean, {}};
        // The name must not be empty: "stream: X FOUND" leaves "X FOUND", 7 bytes against the 6 of
        // " FOUND", and gives X. With nothing before " FOUND" the answer counts as a failure.
        if (rest.size() > found.size() && rest.ends_with(found)) {
            return {Verdict::Found, std::string(rest.substr(0, rest.size() - found.size()))};
        }
    }
    return failed("clamd: an answer it does not give: " + std::string(answer));
}

// Reads from the descriptor's current offset and leaves it open for the caller. At the end of the
// file read gives 0, which is also the empty chunk that ends the stream.
DaemonAnswer ClamdClient::scan_file(int fd) const {
    return stream_to(socket_path_, deadline_, [fd](char* out, std::size_t room, std::string& why) {
        for (;;) {
            const ssize_t n = ::read(fd, out, room);
            if (n >= 0) return std::size_t(n);
            if (errno != EINTR) {
                why = std::string("reading it failed: ") + std::strerror(errno);
                return std::size_t(0);
            }
        }
    });
}

DaemonAnswer ClamdClient::scan_bytes(std::string_view bytes) const {
    // The view is captured by reference so that each call moves it on: 100000 bytes give chunks of
    // 65536, 34464 and 0.
    return stream_to(socket_path_, deadline_, [&bytes](char* out, std::size_t room, std::string&) {
        const std::size_t size = std::min(room, bytes.size());
        std::memcpy(out, bytes.data(), size);
        bytes.remove_prefix(size);
        return size;
    });
}

std::string socket_path_problem(const std::string& path) {
    if (path.empty() || path[0] != '/') return "it must be a full path (beginning with /)";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        return "it is longer than a socket's path can be (" +
               std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes)";
    }
    // The system would take the path only up to the NUL and could reach another socket.
    if (path.find('\0') != std::string::npos) return "it holds a NUL";
    return {};
}

}  // namespace scan_exe
