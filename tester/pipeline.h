#pragma once
// The test pipeline: the stages in their fixed order, each with the condition under which it
// runs and whether a test-only run takes it.

#include <span>

namespace tester {

struct RunContext;

struct PipelineStep {
    int number;
    const char* name;
    void (*operation)(RunContext&);
    bool (*runs_when)(RunContext&);
    bool in_test_only_run;
};

// The table, in order.
std::span<const PipelineStep> pipeline_steps();

// Calls the step when the run takes it (a test-only run skips the steps that change the upload
// or its description) and its condition holds. Returns whether it was called.
bool run_pipeline_step(RunContext& run, const PipelineStep& step);

// Runs every step in order. The last step ends the run, so this does not return.
void run_pipeline(RunContext& run);

}  // namespace tester
