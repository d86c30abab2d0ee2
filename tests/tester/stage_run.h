#pragma once
// A run of the tester's later stages on a temporary drive tree: the machine with its status
// screen, and the real command runner with COMMAND.COM and the stand-ins copied onto Z:. The
// node is C:\PCB, the work directory C:\SIEVER\WORK (the current directory), the holding
// directory C:\PCB\HOLD, the upload directory C:\UP.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/bios/video.h"
#include "platform/machine.h"
#include "tester/exec/command_runner.h"
#include "tester/exec/hosted_loader.h"
#include "tester/identify.h"
#include "tester/link/caller_link.h"
#include "tester/run_context.h"
#include "tester/screen/screen_services.h"
#include "tests/support/temp_drive.h"

namespace test_support {

class StageRun {
public:
    StageRun() {
        namespace fs = std::filesystem;
        for (const char* name :
             {"COMMAND.COM", "PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "TDCHECK.EXE"}) {
            const fs::path from = fs::path(SIEVER_DOS_DIR) / name;
            std::error_code ignored;
            if (fs::exists(from)) fs::copy_file(from, tree.host(name, 'Z'), ignored);
        }
        tree.make_folder("SIEVER/WORK");
        tree.make_folder("PCB/HOLD");
        tree.make_folder("UP");
        pc::MachineSettings settings;
        settings.environment = {{"DOS_DRIVES", tree.drives_setting()},
                                {"DOS_CWD", "C:\\SIEVER\\WORK"},
                                {"DOS_TIMER_SPEED", "2000"},
                                {"COMSPEC", "Z:\\COMMAND.COM"}};
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = tree.root();
        settings.host_cwd = tree.host("");
        std::string problem;
        machine = pc::Machine::create(settings, problem);
        EXPECT_TRUE(machine) << problem;
        // A stage that ends the run where the test expects it to return must not pass as
        // a test that ended well.
        machine->add_exit_hook([this] {
            if (end_expected) return;
            std::fputs("the run ended unexpectedly\n", stderr);
            std::_Exit(3);
        });
        screens.emplace(*machine, link);
        loader.emplace(*machine);
        exec::RunnerSettings runner_settings;
        runner_settings.node_dir = "C:\\PCB";
        runner_settings.comspec = "Z:\\COMMAND.COM";
        runner.emplace(runner_settings, *loader, screens->runner);

        run = std::make_unique<tester::RunContext>(*machine);
        run->status = &screens->status;
        run->link = &link;
        run->runner = &*runner;
        cfg::TesterConfig& config = run->config;
        config.node_dir = "C:\\PCB";
        config.work_dir = "C:\\SIEVER\\WORK";
        config.zip_dir = "Z:\\";
        config.arj_dir = "Z:\\";
        config.lha_dir = "Z:\\";
        run->pcb_dat.holding_dir = "C:\\PCB\\HOLD";
        run->pcb_sys.caller_name = "John Doe";
        run->pcb_sys.first_name = "John";
        run->job.shell_prefix = "Z:\\COMMAND.COM /C ";
        run->job.description_path = "C:\\PCB\\UPDESC.1";
    }

    // The upload as the driver and identification leave it.
    void set_upload(const std::string& dos_path, tester::ArchiveKind kind) {
        tester::UploadJob& job = run->job;
        job.upload_path = dos_path;
        const std::size_t slash = dos_path.rfind('\\');
        job.upload_dir = dos_path.substr(0, slash + 1);
        job.upload_name = dos_path.substr(slash + 1);
        job.kind = kind;
        tester::build_archiver_commands(job, kind, run->config);
    }

    // The 25 rows of the local screen, each ended by a line feed.
    std::string screen_text() const {
        const std::uint8_t* cells = machine->video().text();
        std::string text;
        for (int row = 0; row < bios::screen_rows; ++row) {
            for (int column = 0; column < bios::screen_columns; ++column) {
                text += static_cast<char>(cells[(row * bios::screen_columns + column) * 2]);
            }
            text += '\n';
        }
        return text;
    }
    bool screen_shows(const std::string& text) const {
        return screen_text().find(text) != std::string::npos;
    }

    // Set by a test that expects the stage to end the run (in a death test's child).
    bool end_expected = false;
    TempDrive tree;
    std::unique_ptr<pc::Machine> machine;
    caller::InactiveCallerLink link;
    std::optional<screen::ScreenServices> screens;
    std::optional<exec::HostedLoader> loader;
    std::optional<exec::CommandRunner> runner;
    std::unique_ptr<tester::RunContext> run;
};

}  // namespace test_support
