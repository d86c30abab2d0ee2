#include "standins/shared/safe_unpack.h"

#include <stdlib.h>

#include <vector>

#include "standins/shared/host_tree.h"

namespace standin {

UnpackOutcome unpack_safely(HostCommand command, const std::string& folder,
                            std::uint64_t limit_bytes) {
    UnpackOutcome outcome;
    const std::uint64_t before = tree_bytes(folder);
    if (before >= limit_bytes) {
        outcome.end = UnpackEnd::OverLimit;
        return outcome;
    }
    std::string pattern = folder + "/.unpack-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        outcome.end = UnpackEnd::NoRoom;
        return outcome;
    }
    const std::string staging = name.data();

    const std::uint64_t room = limit_bytes - before;
    bool over = false;
    command.working_dir = staging;
    command.file_size_limit = room;  // no single file can pass the limit
    command.watch = [&] {
        over = tree_bytes(staging) >= room;
        return !over;
    };
    outcome.host = run_host_command(command);
    // A file cut at the size limit ends the program by a signal; count again to be sure.
    if (over || tree_bytes(staging) >= room) {
        remove_tree(staging);
        outcome.end = UnpackEnd::OverLimit;
        return outcome;
    }
    sanitize_tree(staging);
    merge_tree(staging, folder);
    remove_tree(staging);
    outcome.end = host_succeeded(outcome.host) ? UnpackEnd::Done : UnpackEnd::Failed;
    return outcome;
}

}  // namespace standin
