#include "standins/shared/safe_unpack.h"

#include <stdlib.h>

#include <vector>

#include "standins/shared/host_tree.h"

namespace standin {

UnpackOutcome unpack_safely(HostCommand command, const std::string& folder,
                            std::uint64_t limit_bytes) {
    UnpackOutcome outcome;
    // Nothing there for the members to land over: the host program may write straight here.
    const bool direct = folder_is_empty(folder);
    const std::uint64_t before = direct ? 0 : tree_bytes(folder);
    if (before >= limit_bytes) {
        outcome.end = UnpackEnd::OverLimit;
        return outcome;
    }
    std::string target = folder;
    if (!direct) {
        std::string pattern = folder + "/.unpack-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            outcome.end = UnpackEnd::NoRoom;
            return outcome;
        }
        target = name.data();
    }

    const std::uint64_t room = limit_bytes - before;
    bool over = false;
    command.working_dir = target;
    command.file_size_limit = room;  // no single file can pass the limit
    command.watch = [&] {
        over = tree_bytes(target) >= room;
        return !over;
    };
    outcome.host = run_host_command(command);
    // A file cut at the size limit ends the program by a signal: the settling counts again.
    if (!over) over = settle_tree(target) >= room;
    if (over) {
        // The folder was empty before: removing all below it keeps nothing of this unpacking.
        if (direct) {
            remove_below(folder);
        } else {
            remove_tree(target);
        }
        outcome.end = UnpackEnd::OverLimit;
        return outcome;
    }
    if (!direct) {
        merge_tree(target, folder);
        remove_tree(target);
    }
    outcome.end = host_succeeded(outcome.host) ? UnpackEnd::Done : UnpackEnd::Failed;
    return outcome;
}

}  // namespace standin
