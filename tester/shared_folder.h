#pragma once
// Putting a file into a folder that other nodes share (the holding directories, the conference
// upload directory): no file there is ever replaced, and of nodes putting files there at the
// same moment each gets a name of its own.

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace dos {
class DosFiles;
}

namespace tester {

struct RunContext;

// How a claim of a free name ended: the name claimed (empty when none was) and, when none was,
// the DOS error of the rename that ended it (NotSameDevice: the folder is on another drive).
struct ClaimedName {
    std::string name;
    dos::Error error = dos::Error::None;
};

// Gives the file `from` the first of `name`'s numbered names that is free in the folder that
// `folder_prefix` names ("C:\HOLD\"; what is put before a name to make its path), by a rename
// that never replaces, which the host makes in one step: of processes claiming names there at
// the same moment each gets its own. A name that is taken there, or that no file can have (a
// device's), is passed over; any other refusal ends the claim, with `from` where it was.
// `before_claim`, when given, is told the path of each name just before it is claimed; false
// from it ends the claim too.
ClaimedName claim_free_name(dos::DosFiles& files, const std::string& from,
                            const std::string& folder_prefix, std::string_view name,
                            const std::function<bool(const std::string& to)>& before_claim = {});

// Moves the file `from` into the folder of `folder_prefix` under `name`, or under the first
// numbered name that is free there. Within the drive the file itself claims the name. Into
// another drive it is first copied into a work folder there (upload_change.h), and that whole
// copy claims the name, each name noted in the node's journal before it is claimed, so that the
// next run removes the copy should this one end before `from` is gone. The file keeps its date
// and time; `from` is removed only once it has arrived (when it cannot be, the copy goes again).
// Returns the name it has there; empty when it could not be moved, and then it stays where it
// was. Only a file that can be read moves, never a folder, a link or a special file.
std::string move_to_free_name(RunContext& run, const std::string& from,
                              const std::string& folder_prefix, std::string_view name);

}  // namespace tester
