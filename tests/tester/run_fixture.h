#pragma once
// A run of the tester on a temporary drive tree: the machine over the tree's drives and a run
// context without screen, caller link or command runner.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "tester/run_context.h"
#include "tests/support/temp_drive.h"

namespace test_support {

class RunFixture {
public:
    explicit RunFixture(std::map<std::string, std::string> environment = {}) {
        pc::MachineSettings settings;
        settings.environment = std::move(environment);
        settings.environment["DOS_DRIVES"] = tree.drives_setting();
        settings.environment["DOS_CWD"] = "C:\\";
        settings.environment["DOS_TIMER_SPEED"] = "1000";
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = tree.root();
        settings.host_cwd = tree.host("");
        std::string problem;
        machine = pc::Machine::create(settings, problem);
        EXPECT_TRUE(machine) << problem;
        run = std::make_unique<tester::RunContext>(*machine);
    }

    TempDrive tree;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<tester::RunContext> run;
};

}  // namespace test_support
