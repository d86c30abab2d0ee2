#pragma once
// Pipeline step 14: the sysop's comment file set as the comment of a ZIP or ARJ upload,
// through a one-line batch file in the node directory.

#include <string>

namespace tester {

struct RunContext;

// The archiver's own command for the comment, without the redirection of its output: for the
// upload, or for `archive` (its copy while the comment is set).
std::string comment_command(const RunContext& run);
std::string comment_command(const RunContext& run, const std::string& archive);

// Writes node_dir\svrcmt.bat, runs it through the command interpreter and deletes it, on a
// copy of the upload that then takes its place (upload_change.h); a failure is only reported.
void add_comment(RunContext& run);

// A batch file a run ended before it deleted (kill -9) is removed by the next run on the node.
void remove_leftover_comment_batch(RunContext& run);

}  // namespace tester
