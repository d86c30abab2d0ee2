#pragma once
// The screen of one run, built once by the run driver over the machine: the text memory as the
// cell model, the local screen with its writer, the status screen mirrored through `link`, and
// the command runner's view of the local screen.

#include "platform/machine.h"
#include "tester/link/caller_link.h"
#include "tester/screen/local_screen.h"
#include "tester/screen/runner_screen.h"
#include "tester/screen/status_screen.h"
#include "tester/screen/video_cells.h"

namespace screen {

struct ScreenServices {
    ScreenServices(pc::Machine& machine, caller::CallerLink& link)
        : cells(machine), local(cells), status(local, link, machine.files()), runner(local) {}
    ScreenServices(const ScreenServices&) = delete;
    ScreenServices& operator=(const ScreenServices&) = delete;

    VideoCells cells;
    LocalScreen local;
    StatusScreen status;
    RunnerScreen runner;
};

}  // namespace screen
