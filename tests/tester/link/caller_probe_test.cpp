/*
 * Checks how the tester opens its caller link and learns whether the caller's terminal understands
 * ANSI. The fixture builds a machine and a run context; a test then hangs a link on the context,
 * makes one call to open and probe, and reads the outcome from the context's ANSI and local flags.
 * A recording link serves where the settings and the text sent matter, while the real port link is
 * used where the driver itself counts, with a socket as the serial line.
 */
#include "tester/link/caller_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/bios/ticks.h"
#include "platform/machine.h"
#include "tester/link/port_caller_link.h"
#include "tester/run_context.h"
#include "tests/tester/link/recording_caller_link.h"
#include "tests/platform/bios/bios_machine.h"
#include "tests/support/serial_line.h"

namespace {

TEST(CallerProbe, RepliesThatMakeAnAnsiCaller) {
    // A report needs both '[' and 'R', in either order and without an escape, so "xR[" passes. An
    // echo of the request itself has '[' but no 'R' and is turned down.
    const std::pair<const char*, bool> replies[] = {
        {"\x1b[24;80R", true}, {"\x1b[1;1R", true}, {"", false},        {"\x1b[24;80", false},
        {"R", false},          {"xR[", true},       {"\x1b[6n", false},
    };
    for (const auto& [reply, ansi] : replies) {
        EXPECT_EQ(tester::is_cursor_report(reply), ansi) << reply;
    }
}

class ProbeTest : public ::testing::Test {
protected:
    testing_bios::TempFolder folder;
    serial_test::SocketLine line;
    std::unique_ptr<pc::Machine> machine;
    // Built on the machine, so it is declared after it and destroyed before it.
    std::unique_ptr<tester::RunContext> ctx;

    void start(std::map<std::string, std::string> environment = {}) {
        environment["DOS_COM1"] = "fd:" + std::to_string(line.port_fd());
        environment["DOS_TIMER_SPEED"] = "20";
        machine = testing_bios::make_machine(testing_bios::settings_for(folder, environment));
        ctx = std::make_unique<tester::RunContext>(*machine);
        ctx->pcb_sys.port = 1;
        ctx->pcb_sys.baud_text = "38400";
    }
};

TEST_F(ProbeTest, AskedOnlyWhenAnsiIsNotKnown) {
    start();
    for (const bool known : {false, true}) {
        caller::testing::RecordingCallerLink link;
        link.waiting = "\x1b[24;80R";
        ctx->link = &link;
        ctx->pcb_sys.ansi_terminal = known;
        ctx->config.driver_kind = cfg::DriverKind::Fossil;
        ctx->config.uart_base = 0x2F8;
        ctx->config.uart_irq = 3;
        const std::uint32_t before = machine->ticks().now();
        tester::open_link_and_probe(*ctx);
        EXPECT_EQ(link.opens, 1);
        EXPECT_EQ(link.opened_with.driver, caller::LinkDriver::Fossil);
        EXPECT_EQ(link.opened_with.port, 1);
        EXPECT_EQ(link.opened_with.baud_text, "38400");
        EXPECT_EQ(link.opened_with.uart_base, 0x2F8);
        EXPECT_EQ(link.opened_with.uart_irq, 3);
        EXPECT_TRUE(ctx->pcb_sys.ansi_terminal);
        if (known) {
            EXPECT_EQ(link.sent, "");
        } else {
            EXPECT_EQ(link.sent, "\x1b[6n");
            // The reply is waiting from the start, yet the probe still lets at least 24 ticks
            // pass.
            EXPECT_GE(machine->ticks().now() - before, 24u);
        }
    }
}

TEST_F(ProbeTest, NoReplyLeavesTheCallerWithoutAnsi) {
    start();
    caller::testing::RecordingCallerLink link;
    ctx->link = &link;
    tester::open_link_and_probe(*ctx);
    EXPECT_EQ(link.sent, "\x1b[6n");
    EXPECT_FALSE(ctx->pcb_sys.ansi_terminal);
    // A silent terminal is still a caller: it is denied ANSI, but the run does not become local.
    EXPECT_FALSE(ctx->job.local);
}

TEST_F(ProbeTest, AbsentFossilMakesTheRunLocal) {
    start({{"DOS_FOSSIL", "0"}});
    tester::PortCallerLink link(tester::link_platform(*machine));
    ctx->link = &link;
    ctx->config.driver_kind = cfg::DriverKind::Fossil;
    tester::open_link_and_probe(*ctx);
    EXPECT_TRUE(ctx->job.local);
    EXPECT_FALSE(link.active());
    EXPECT_EQ(line.received(), "");
    EXPECT_FALSE(ctx->pcb_sys.ansi_terminal);
}

// A caller's terminal on the far end of the socket answers the request when it sees it.
TEST_F(ProbeTest, TerminalAnswersOverTheDirectDriverAndTheFossil) {
    for (const auto driver : {cfg::DriverKind::Uart, cfg::DriverKind::Fossil}) {
        SCOPED_TRACE(static_cast<int>(driver));
        start();
        std::thread terminal([&] {
            std::string seen;
            // Bounded to 200 looks, so that the thread ends even if no request comes. The pieces
            // are collected in seen because the request may arrive split.
            for (int i = 0; i < 200 && seen.find("\x1b[6n") == std::string::npos; ++i) {
                seen += line.received();
                if (seen.find("\x1b[6n") == std::string::npos) usleep(1000);
            }
            if (seen.find("\x1b[6n") != std::string::npos) line.send("\x1b[24;80R");
        });
        {
            tester::PortCallerLink link(tester::link_platform(*machine));
            ctx->link = &link;
            ctx->config.driver_kind = driver;
            tester::open_link_and_probe(*ctx);
            terminal.join();
            EXPECT_TRUE(ctx->pcb_sys.ansi_terminal);
            EXPECT_FALSE(ctx->job.local);
            link.close_caller_link();
        }
        // The context goes before the machine it was built on. Left to the next start(), the
        // machine would be replaced under a context that is still alive.
        ctx.reset();
        machine.reset();
    }
}

}  // namespace
