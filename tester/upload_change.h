#pragma once
// The one way an upload is changed (a description or advertisement added, a comment set,
// members deleted, the upload converted). The change is made on a new file in a private work
// folder beside the upload; the new file takes the upload's place in one step, and only after
// it passed the archiver's own test. Until then the upload keeps its name and its bytes, so
// whatever ends the run, the upload is whole under its own name.
//
// What an ended run can leave behind (work folders; a converted archive, or a copy moved into
// another drive, while the upload it was made from still stands) is named in the node's
// journal, "SVRJRNL.$$$" in the node directory, before it exists. The next run on the node puts
// it right before it tests anything: a work folder goes once no living program holds it; a
// converted archive or a copy goes when the upload it was made from is still there, so the node
// is back to the upload as it was.

#include <functional>
#include <string>
#include <string_view>

namespace tester {

struct RunContext;

// The journal's path: the node directory + "\SVRJRNL.$$$".
std::string journal_path(const RunContext& run);

// A work folder in `directory` (a DOS directory, with or without its trailing backslash; empty:
// the current one), named in the journal first. Empty when none could be made.
std::string open_work_folder(RunContext& run, std::string_view directory);
// Removes the work folder (with everything in it), and the journal once nothing it names is
// left.
void close_work_folder(RunContext& run, const std::string& folder);

// Notes in the journal that `made` (a file of a work folder) is about to take the name `to`
// while the upload `from` still stands: should the run end before `from` is gone, the next run
// removes `to`, but only while `to` is the very file made (its inode and size) and `from` the
// very file it was made from (its inode, size and change time): a later upload of `from`'s
// path is another caller's, and so is what took its name. Of the names noted for one `made` only the last can be the one it took (each is
// noted just before it is claimed, and the claim of a name that is taken fails), so a name
// noted first and found taken by another file is never removed. False when the note could not
// be written.
bool note_placement(RunContext& run, const std::string& made, const std::string& to,
                    const std::string& from);

// Changes the upload: `change` gets the DOS path of a copy of it (same name, in a work folder
// beside it) and returns 0 when it did its work; the copy is then tested with the archiver's
// test command and put in the upload's place. False, with the upload as it was, when the upload
// is not there (or is read-only), or any step fails.
bool change_upload(RunContext& run, const std::function<int(const std::string& archive)>& change);

// What a run ended on this node left behind, put right (see above); the journal goes.
void recover_interrupted_changes(RunContext& run);

}  // namespace tester
