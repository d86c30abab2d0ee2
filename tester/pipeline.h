#pragma once
// The test pipeline: the stages in their fixed order, each with the condition under which it
// runs and whether a test-only run takes it.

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
const PipelineStep* pipeline_steps(int& count);

// Calls every step whose condition holds (and, in a test-only run, that the run takes).
// The last step ends the run, so this does not return in a complete pipeline.
void run_pipeline(RunContext& run);

}  // namespace tester
