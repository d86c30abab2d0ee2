#pragma once
// The caller link's part of reading pcboard.sys for a caller on line: the link is opened on
// the port pcboard.sys names (a FOSSIL driver that does not answer makes the run local), and a
// caller whose terminal is not known to take ANSI is asked for its cursor position.

#include <string_view>

namespace tester {

struct RunContext;

constexpr int probe_wait_ticks = 24;

// Opens ctx.link with the configured driver, base and IRQ and pcboard.sys's port and speed,
// then probes the caller's terminal unless `ansi_terminal` is already set.
void open_link_and_probe(RunContext& ctx);

// A reply to the cursor-position request: it holds both a "[" and an "R".
bool is_cursor_report(std::string_view reply);

}  // namespace tester
