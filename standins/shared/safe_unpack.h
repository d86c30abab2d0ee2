#pragma once
// Unpacking that can never write outside the current directory, leaves nothing executable and
// stops at the unpack limit. Into an empty current directory the host program unpacks straight;
// into one that holds entries it unpacks into a fresh private staging folder inside it, whose
// contents are then moved into place as DOS lands files over a folder. Either way what it wrote
// is cleaned (links become plain files holding their targets' text; no special files, no execute
// bits) and given the names DOS would give it.
// Members whose names DOS takes for one (equal but for case, or for the blanks DOS drops), which
// DOS would write one over the other, fail the unpacking, and so does a file the scanner would
// not reach. The limit counts everything below the current directory, so archives unpacked one
// inside the other cannot add up past it. An unpacking does not count that whole tree again: it
// counts what it wrote itself (watching it as the program writes, then once settled), and takes
// what lay there before from the record the last unpacking into the folder left with it (see
// LandedRecord); the tree is counted only when there is none. Files put there by others after an
// unpacking are not counted. The record also tells whether every entry of the folder is spelled
// as DOS spells it, as after an unpacking whose names all were: the members then land without
// a read of the folder's names. The folder has no record while an unpacking changes it.

#include <cstdint>
#include <string>
#include <vector>

#include "standins/shared/host_runner.h"

namespace standin {

enum class UnpackEnd {
    Done,        // the host program succeeded
    Failed,      // it failed (its outcome says how); what it unpacked was kept
    OverLimit,   // the limit was reached: nothing of this unpacking was kept
    NamesMet,    // two members' names are one name to DOS: nothing of it was kept
    OutOfReach,  // a file's host path is longer than the scanner reaches: nothing of it was kept
    NotLanded,   // a member could not be written where an entry of its name is (a read-only
                 // file, an entry of another kind); the rest was kept
    NoRoom       // no staging folder could be made
};

struct UnpackOutcome {
    UnpackEnd end = UnpackEnd::Done;
    HostOutcome host;
};

// A member that the host program does not write itself: a link, landed as a plain file holding
// the text of its target.
struct LinkFile {
    std::string path;  // landed, relative to the current directory
    std::string text;
};

// Runs `command` with its working folder set to `folder` (the host folder of the current
// directory) when that is empty, else to the staging folder below it, and writes `links` beside
// what it unpacked. A command without a program runs nothing. `archive` is the host path of the
// archive unpacked, when it is known.
UnpackOutcome unpack_safely(HostCommand command, const std::string& folder,
                            std::uint64_t limit_bytes, const std::vector<LinkFile>& links = {},
                            const std::string& archive = {});

}  // namespace standin
