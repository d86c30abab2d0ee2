#pragma once
// One pipeline stage on a temporary drive tree: the machine, the status screen mirrored to a
// recording caller link (so every text the stage shows can be read back), and a command
// runner whose programs are played by the test: each command line is recorded and handed to
// `on_command`, which may change the tree and returns the exit code.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "tester/exec/command_runner.h"
#include "tester/screen/screen_services.h"
#include "tester/work_directory.h"
#include "tests/tester/link/recording_caller_link.h"
#include "tests/support/dos_error_print.h"
#include "tests/tester/run_fixture.h"

namespace test_support {

class PlayedPrograms : public exec::ProgramLoader {
public:
    dos::Result<int> load_and_execute(const exec::ExecBlock& block) override {
        // Without swapping every command comes through the interpreter as "/C " + line.
        std::string line = block.tail;
        if (line.starts_with("/C ")) line.erase(0, 3);
        commands.push_back(line);
        return {on_command ? on_command(line) : 0, dos::Error::None};
    }
    dos::Result<std::string> canonical_name(std::string_view path) override {
        return {std::string(path), dos::Error::None};
    }

    // The commands, each work folder's random name ("SVRK3Q9Z.$$$") shown as "SVR*.$$$".
    std::vector<std::string> commands_seen() const {
        static const std::regex folder("SVR[A-Z0-9]{5}\\.\\$\\$\\$");
        std::vector<std::string> out;
        for (const std::string& command : commands) {
            out.push_back(std::regex_replace(command, folder, "SVR*.$$$$$$"));
        }
        return out;
    }

    std::vector<std::string> commands;
    std::function<int(const std::string&)> on_command;
};

class StageFixture : public RunFixture {
public:
    explicit StageFixture(std::map<std::string, std::string> environment = {})
        : RunFixture(std::move(environment)),
          screens(*machine, link),
          runner(exec::RunnerSettings{false, "C:\\PCB", "Z:\\COMMAND.COM"}, programs,
                 screens.runner) {
        run->status = &screens.status;
        run->link = &link;
        run->runner = &runner;
        run->config.work_dir = "C:\\WORK";
        run->config.node_dir = "C:\\PCB";
        run->pcb_dat.holding_dir = "C:\\HOLD";
        run->pcb_sys.caller_name = "John Doe";
        run->pcb_sys.first_name = "John";
        tree.make_folder("WORK");
        tree.make_folder("HOLD");
        tree.make_folder("PCB");
    }

    // The upload at a DOS path below C:, with its description file.
    void set_upload(const std::string& dos_path, cfg::ArchiveKind kind) {
        tester::UploadJob& job = run->job;
        job.upload_path = dos_path;
        const std::size_t slash = dos_path.rfind('\\');
        job.upload_dir = dos_path.substr(0, slash + 1);
        job.upload_name = dos_path.substr(slash + 1);
        job.description_path = "C:\\PCB\\UPDESC.1";
        job.kind = kind;
    }

    // The work directory made current, as the pipeline's second step leaves it.
    void enter_work_directory() { tester::prepare_work_directory(*run); }

    // Everything the caller was sent.
    const std::string& shown() const { return link.sent; }
    bool showed(std::string_view text) const { return link.sent.find(text) != std::string::npos; }

    caller::testing::RecordingCallerLink link;
    screen::ScreenServices screens;
    PlayedPrograms programs;
    exec::CommandRunner runner;
};

}  // namespace test_support
