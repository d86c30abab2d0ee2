#pragma once
// Everything one run of the tester works with: the machine, the job, the settings read at
// start-up, and the run-wide services (status screen, caller link, command runner). The
// driver builds it once; every start-up step and pipeline stage takes it.

#include <functional>

#include "common/tester_config.h"
#include "tester/pcboard_files.h"
#include "tester/upload_job.h"

namespace pc {
class Machine;
}
namespace dos {
class DosFiles;
}
namespace screen {
class StatusScreen;
}
namespace caller {
class CallerLink;
}
namespace exec {
class CommandRunner;
}

namespace tester {

struct RunContext {
    explicit RunContext(pc::Machine& machine_) : machine(machine_) {}

    pc::Machine& machine;
    UploadJob job;
    // Read-only for the stages once the pipeline starts.
    cfg::TesterConfig config;
    PcbDatInfo pcb_dat;
    PcbSysInfo pcb_sys;

    // The run-wide services, owned by the driver. A missing one (a test that needs no
    // screen, no caller or no child program) is null; its users skip it.
    screen::StatusScreen* status = nullptr;
    caller::CallerLink* link = nullptr;
    exec::CommandRunner* runner = nullptr;

    // Called once the configuration has been read and interpreted: services that depend on
    // it (the command runner's swap setting and node directory) are made here.
    std::function<void(RunContext&)> on_configured;

    dos::DosFiles& files() const;
};

}  // namespace tester
