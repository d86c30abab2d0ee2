#pragma once
// Unpacking that can never write outside the current directory, leaves nothing executable and
// stops at the unpack limit. The host program unpacks into a fresh private staging folder inside
// the current directory; what it wrote is then cleaned (no links, no special files, no execute
// bits) and moved into place. The limit counts everything below the current directory, so
// archives unpacked one inside the other cannot add up past it.

#include <cstdint>
#include <string>

#include "standins/shared/host_runner.h"

namespace standin {

enum class UnpackEnd {
    Done,       // the host program succeeded
    Failed,     // it failed (its outcome says how); what it unpacked was kept
    OverLimit,  // the limit was reached: nothing of this unpacking was kept
    NoRoom      // no staging folder could be made
};

struct UnpackOutcome {
    UnpackEnd end = UnpackEnd::Done;
    HostOutcome host;
};

// Runs `command` with its working folder set to the staging folder below `folder` (the host
// folder of the current directory).
UnpackOutcome unpack_safely(HostCommand command, const std::string& folder,
                            std::uint64_t limit_bytes);

}  // namespace standin
