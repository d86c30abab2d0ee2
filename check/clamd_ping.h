#pragma once
// Whether a clamd listens on a Unix socket.

#include <string>

namespace check {

// Whether a clamd listens on `socket_path` (it answers PING with PONG).
bool clamd_answers(const std::string& socket_path);

}  // namespace check
