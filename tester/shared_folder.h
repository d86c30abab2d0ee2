#pragma once
// Putting a file into a folder that other nodes share (the holding directories, the conference
// upload directory): no file there is ever replaced, and of nodes putting files there at the
// same moment each gets a name of its own.

#include <string>
#include <string_view>

namespace dos {
class DosFiles;
}

namespace tester {

// `name` with `number` put in before its extension, within a DOS name: the name cut so that it
// and the number take at most 8 characters, the extension kept to 3 ("GAME.ZIP" and 1 give
// "GAME1.ZIP", "GAMEFILE.ZIP" and 12 give "GAMEFI12.ZIP"). Number 0 is `name` itself.
std::string numbered_name(std::string_view name, int number);

// Moves the file `from` into the folder that `folder_prefix` names ("C:\HOLD\"; what is put
// before a name to make its path) under `name`, or under the first numbered name that is free
// there. Every name is claimed by a rename that never replaces, which the host makes in one
// step, so two processes never claim the same name. Into another drive the file is first
// copied to a temporary file made new in that folder, which then claims the name. The file
// keeps its date and time; `from` is removed only once it has arrived. Returns the name it has
// there; empty when it could not be moved, and then it stays where it was. Only a file that can
// be read moves, never a folder, a link or a special file.
std::string move_to_free_name(dos::DosFiles& files, const std::string& from,
                              const std::string& folder_prefix, std::string_view name);

}  // namespace tester
