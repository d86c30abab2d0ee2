/*
 * Opens the caller's link from the configuration and pcboard.sys, then tests for ANSI by asking
 * the terminal where its cursor is. A run without a link skips both.
 */
#include "tester/link/caller_probe.h"

#include "platform/bios/ticks.h"
#include "platform/machine.h"
#include "tester/link/caller_link.h"
#include "tester/run_context.h"

namespace tester {

namespace {
constexpr std::string_view CursorPositionRequest = "\x1b[6n";
}

// Either order passes; a usual answer such as ESC[24;80R holds both characters.
bool is_cursor_report(std::string_view reply) {
    return reply.find('[') != std::string_view::npos && reply.find('R') != std::string_view::npos;
}

void open_link_and_probe(RunContext& ctx) {
    if (!ctx.link) return;
    caller::CallerLinkSettings settings;
    settings.driver = ctx.config.driver_kind == cfg::DriverKind::Fossil ? caller::LinkDriver::Fossil
                                                                        : caller::LinkDriver::Uart;
    settings.port = ctx.pcb_sys.port;
    settings.baud_text = ctx.pcb_sys.baud_text;
    settings.uart_base = static_cast<std::uint16_t>(ctx.config.uart_base);
    settings.uart_irq = ctx.config.uart_irq;
    ctx.link->open_caller_link(settings);
    if (ctx.link->fossil_refused()) ctx.job.local = true;

    if (ctx.pcb_sys.ansi_terminal) return;
    ctx.link->send_to_caller(CursorPositionRequest);
    // Reading returns only what has already arrived, so the answer gets 24 ticks, about 1.3
    // seconds, to come back.
    ctx.machine.ticks().pause(probe_wait_ticks);
    if (is_cursor_report(ctx.link->read_from_caller())) ctx.pcb_sys.ansi_terminal = true;
}

}  // namespace tester
