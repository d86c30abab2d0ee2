#include "standins/shared/archiver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "standins/shared/archive_alias.h"
#include "standins/shared/archive_change.h"
#include "standins/shared/host_tree.h"
#include "standins/shared/safe_unpack.h"

namespace standin {

namespace {

// Links are not followed, so a dangling link counts as present.
bool exists(const std::string& host) {
    struct stat info {};
    return ::lstat(host.c_str(), &info) == 0;
}

// One run of the packing program: the folder it works in and the names it gets, relative to that
// folder.
struct Group {
    std::string folder;
    std::vector<std::string> names;  // empty: everything in the folder
};

// Where each file named on the line is packed from: below the current directory with its
// relative path, elsewhere from its own folder under its name alone.
bool group_operands(const Standin& standin, const std::string& here,
                    const std::vector<std::string>& dos_files, std::vector<Group>& groups,
                    std::string& problem) {
    if (dos_files.empty()) {
        groups.push_back({here, {}});
        return true;
    }
    const std::string prefix = here == "/" ? "/" : here + "/";
    for (const std::string& dos_file : dos_files) {
        const dos::Result<std::string> host = standin.dos.host_path(dos_file);
        if (!host.ok() || !exists(host.value)) {
            problem =
                dos_file + ": " + dos_error_text(host.ok() ? dos::Error::FileNotFound : host.error);
            return false;
        }
        Group group;
        if (host.value == here) {
            group.folder = here;
        } else if (host.value.compare(0, prefix.size(), prefix) == 0) {
            group.folder = here;
            group.names.push_back(host.value.substr(prefix.size()));
        } else {
            const std::size_t slash = host.value.rfind('/');
            group.folder = slash == 0 ? "/" : host.value.substr(0, slash);
            group.names.push_back(host.value.substr(slash + 1));
        }
        if (!groups.empty() && groups.back().folder == group.folder &&
            !groups.back().names.empty() && !group.names.empty()) {
            groups.back().names.push_back(group.names.back());
        } else {
            groups.push_back(group);
        }
    }
    return true;
}

// Lists the archive; empty when it listed, else what went wrong.
std::string listing_problem(const Standin& standin, const ArchiveTool& tool,
                            const std::string& archive, std::vector<Member>& members,
                            bool for_unpacking = false) {
    HostCommand command = for_unpacking ? tool.unpack_list(archive) : tool.list(archive);
    command.capture_output = true;
    const HostOutcome outcome = standin.run(command);
    if (!host_succeeded(outcome) || outcome.output_cut) {
        return std::string(tool.traits.program) + " listing: " + describe_outcome(outcome);
    }
    members = tool.parse_list(outcome.output);
    return {};
}

// Lists the archive; false (after a message) when the listing fails.
bool list_members(const Standin& standin, const ArchiveTool& tool, const std::string& archive,
                  const std::string& dos_archive, std::vector<Member>& members,
                  bool for_unpacking = false) {
    const std::string problem = listing_problem(standin, tool, archive, members, for_unpacking);
    if (!problem.empty()) standin.fail(dos_archive + ": " + problem);
    return problem.empty();
}

// Members that are not folder entries.
int files_in(const std::vector<Member>& members) {
    // A folder entry is recognised by the slash that ends its name; an empty name is not counted
    // either.
    return int(std::count_if(members.begin(), members.end(), [](const Member& m) {
        return !m.name.empty() && m.name.back() != '/';
    }));
}

// Why the program cannot work on one of the members; empty when it can work on all.
std::string members_problem(const ArchiveTool& tool, const std::vector<Member>& members) {
    for (const Member& member : members) {
        const std::string problem = tool.member_problem(member.name);
        if (!problem.empty()) return member.name + ": " + problem;
    }
    return {};
}

// False (after a message) when the program cannot work on one of the members.
bool workable_members(const Standin& standin, const ArchiveTool& tool,
                      const std::string& dos_archive, const std::vector<Member>& members) {
    const std::string problem = members_problem(tool, members);
    if (!problem.empty()) standin.fail(dos_archive + ": " + problem);
    return problem.empty();
}

// What a host program wrote while its messages were captured for judging, passed on.
void pass_on(const HostOutcome& outcome) {
    std::fwrite(outcome.output.data(), 1, outcome.output.size(), stderr);
    if (outcome.output_cut) std::fputs("...\n", stderr);
}

// The headers name the members the listing names, in its order (a folder's '/' aside, which
// the listing of an archive made on DOS does not show).
bool same_members(const std::vector<Member>& headers, const std::vector<Member>& listed) {
    const auto bare = [](std::string_view name) {
        return name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
    };
    return headers.size() == listed.size() &&
           std::equal(
               headers.begin(), headers.end(), listed.begin(),
               [&](const Member& a, const Member& b) { return bare(a.name) == bare(b.name); });
}

// A member of `before` (a file, not a folder entry) that `after` no longer lists, other than
// those landing with `removed`; none when every one is still there. jlha exits 0 whatever it
// does, and it writes an archive it could not read as one holding only what it added.
std::optional<std::string> lost_member(const std::vector<Member>& before,
                                       const std::vector<Member>& after, Landing rule,
                                       std::string_view removed = {}) {
    for (const Member& member : before) {
        if (member.name.ends_with('/')) continue;
        if (!removed.empty() && count_landing_with({member}, removed, rule) > 0) continue;
        if (!has_member(after, member.name)) return member.name;
    }
    return std::nullopt;
}

// What the unpacking runs, and the links it writes itself.
struct UnpackPlan {
    HostCommand command;
    std::vector<LinkFile> links;
};

// No link is ever made: where the headers tell the members and the program can pick them, it
// unpacks all but the links and special files, and each link is written as a file holding its
// target's text; otherwise what the program makes of a link is turned into such a file once it
// has ended (and nothing can land inside a link meanwhile: see landing_problem).
UnpackPlan plan_unpacking(const ArchiveTool& tool, const std::string& archive,
                          const std::vector<Member>& members, bool from_headers) {
    UnpackPlan plan;
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& member = members[i];
        if (member.is_link && member.target) {
            const std::optional<std::string> landed = landed_path(member.name, tool.traits.landing);
            if (landed && !landed->empty()) plan.links.push_back({*landed, *member.target});
        } else if (!member.special) {
            picked.push_back(i + 1);
        }
    }
    std::optional<HostCommand> only;
    if (from_headers && picked.size() < members.size()) only = tool.extract_only(archive, picked);
    if (!only) {
        plan.links.clear();
        plan.command = tool.extract(archive);
    } else if (!picked.empty()) {
        plan.command = std::move(*only);
    }
    return plan;
}

}  // namespace

int check_archive(const Standin& standin, const ArchiveTool& tool, const std::string& archive,
                  const std::string& dos_archive) {
    const ArchiveAlias name(tool, archive);
    const HostCommand command = tool.test(name.path());
    const HostOutcome outcome = standin.run(command);
    if (command.capture_output) pass_on(outcome);
    if (!host_succeeded(outcome) && !tool.only_harmless_warnings(outcome, name.path())) {
        return standin.fail_host(dos_archive + ": " + command.program, outcome);
    }
    if (tool.traits.test_needs_members) {
        std::vector<Member> members;
        if (!list_members(standin, tool, name.path(), dos_archive, members, true)) return 1;
        if (members.empty()) return standin.fail(dos_archive + ": no members (not an archive)");
    }
    std::string problem;
    if (!tool.sound_layout(name.path(), problem)) return standin.fail(dos_archive + ": " + problem);
    return 0;
}

int test_archive(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive) {
    const dos::Result<std::string> archive = standin.dos.host_path(dos_archive);
    if (!archive.ok()) return standin.fail(dos_archive + ": " + dos_error_text(archive.error));
    if (!exists(archive.value)) return standin.fail(dos_archive + ": file not found");
    return check_archive(standin, tool, archive.value, dos_archive);
}

Unpacking unpack_archive(const Standin& standin, const ArchiveTool& tool,
                         const std::string& archive, const std::string& folder,
                         std::uint64_t limit_bytes, bool hold_messages) {
    Unpacking out;
    const auto failed = [&](std::string problem) {
        out.problem = std::move(problem);
        return out;
    };
    const ArchiveAlias name(tool, archive);
    std::vector<Member> members;
    if (std::optional<std::vector<Member>> read = tool.read_members(name.path())) {
        members = std::move(*read);
    } else if (std::string problem = listing_problem(standin, tool, name.path(), members, true);
               !problem.empty()) {
        return failed(problem);
    }
    // An unpacking that yields nothing leaves the archive's bytes to no one: lhasa "unpacks" a
    // file that is no archive at all, and exits 0.
    if (members.empty()) return failed("no members (not an archive)");
    std::optional<std::vector<Member>> headers = tool.header_members(name.path());
    const bool from_headers = headers && same_members(*headers, members);
    if (from_headers) members = std::move(*headers);
    if (std::string problem = members_problem(tool, members); !problem.empty()) {
        return failed(problem);
    }
    // Two members in one place on DOS: the later is written over the earlier, which then goes
    // unscanned although a caller can keep it. Nor may anything land outside, or inside a link,
    // or where the scanner does not reach.
    const std::size_t longest =
        longest_scanned_path - std::min(longest_scanned_path, folder.size() + 1);
    if (std::string problem = landing_problem(members, tool.traits.landing, longest);
        !problem.empty()) {
        return failed(problem);
    }
    // A nested archive is unpacked without a test first: what a test checks beyond the host
    // program holds here too.
    if (std::string problem; !tool.sound_layout(name.path(), problem)) return failed(problem);
    UnpackPlan plan = plan_unpacking(tool, name.path(), members, from_headers);
    plan.command.timeout_s = standin.settings.child_timeout_s;
    if (hold_messages) plan.command.capture_output = plan.command.capture_errors = true;
    const UnpackOutcome outcome =
        unpack_safely(plan.command, folder, limit_bytes, plan.links, archive);
    out.host = outcome.host;
    out.captured = plan.command.capture_output;
    switch (outcome.end) {
        case UnpackEnd::Done:
            return out;
        case UnpackEnd::OverLimit:
            out.over_limit = true;
            return failed("unpacking stopped at DOS_UNPACK_LIMIT");
        case UnpackEnd::NamesMet:
            return failed(
                "holds names that DOS takes for one (equal but for case or blanks; one would "
                "overwrite another)");
        case UnpackEnd::OutOfReach:
            return failed("a member's path is too long for the scanner to reach");
        case UnpackEnd::NotLanded:
            return failed(
                "a member cannot replace the entry of its name (a read-only file, or another "
                "kind)");
        case UnpackEnd::NoRoom:
            return failed("no staging folder can be made in the current directory");
        case UnpackEnd::Failed:
            // What it unpacked was kept: with a harmless warning that is every member.
            if (tool.only_harmless_warnings(outcome.host, name.path())) return out;
            break;
    }
    out.exit_code = outcome.host.end == HostEnd::Exited && outcome.host.exit_code > 0 &&
                            outcome.host.exit_code < 128
                        ? outcome.host.exit_code
                        : 1;
    return failed(plan.command.program + ": " + describe_outcome(outcome.host));
}

int extract_archive(const Standin& standin, const ArchiveTool& tool,
                    const std::string& dos_archive) {
    const dos::Result<std::string> archive = standin.dos.host_path(dos_archive);
    if (!archive.ok()) return standin.fail(dos_archive + ": " + dos_error_text(archive.error));
    if (!exists(archive.value)) return standin.fail(dos_archive + ": file not found");
    const dos::Result<std::string> here = standin.dos.files().current_directory();
    if (here.ok() && standin.dos.on_read_only_drive(here.value)) {
        return standin.fail(here.value + ": the drive is read-only");
    }
    const Unpacking done =
        unpack_archive(standin, tool, archive.value, standin.dos.current_folder(),
                       standin.settings.unpack_limit_bytes);
    if (done.captured) pass_on(done.host);
    if (done.problem.empty()) return 0;
    standin.fail(dos_archive + ": " + done.problem);
    return done.exit_code;
}

int add_to_archive(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive,
                   const std::vector<std::string>& dos_files) {
    const dos::Result<std::string> archive = standin.dos.host_path(dos_archive);
    if (!archive.ok()) return standin.fail(dos_archive + ": " + dos_error_text(archive.error));
    if (standin.dos.cannot_change(dos_archive)) {
        return standin.fail(dos_archive + ": read-only");
    }
    std::vector<Group> groups;
    std::string problem;
    if (!group_operands(standin, standin.dos.current_folder(), dos_files, groups, problem)) {
        return standin.fail(problem);
    }
    ArchiveChange change(standin, tool, archive.value);
    if (!change.problem().empty()) return standin.fail(dos_archive + ": " + change.problem());
    // What the archive held: kept whole by the add when the program's exit code says nothing.
    std::vector<Member> held;
    const bool judged_by_listing = !tool.traits.exit_code_counts;
    if ((tool.traits.rejects_some_members || judged_by_listing) && change.existed()) {
        if (!list_members(standin, tool, change.path(), dos_archive, held, judged_by_listing) ||
            (tool.traits.rejects_some_members &&
             !workable_members(standin, tool, dos_archive, held))) {
            return 1;
        }
    }
    for (Group& group : groups) {
        const bool everything = group.names.empty();
        // For everything, the program makes up the names from the folder's entries; the archive
        // and the folder of its copy are no part of them.
        const std::vector<std::string> packed =
            everything ? folder_entries(group.folder, {archive.value, change.folder()})
                       : group.names;
        // Everything is handed over as the folder's entries by name where the program wants it
        // so, and where the copy lies below the folder (which it would pack too).
        const bool copy_below = change.folder().rfind(group.folder + "/", 0) == 0;
        const bool by_name = !everything || tool.traits.names_everything || copy_below;
        for (const std::string& added : packed) {
            std::string problem = by_name ? tool.operand_problem(added, false) : std::string();
            if (problem.empty()) problem = tool.member_problem(added);
            if (!problem.empty()) return standin.fail(added + ": " + problem);
        }
        if (everything && by_name) {
            group.names = packed;
            if (group.names.empty()) return standin.fail(dos_archive + ": nothing to add");
        }
        HostCommand command = tool.add(change.path(), group.folder, group.names);
        command.working_dir = group.folder;
        const HostOutcome outcome = standin.run(command);
        if (tool.traits.exit_code_counts && !host_succeeded(outcome)) {
            return standin.fail_host(dos_archive + ": " + tool.traits.program, outcome);
        }
    }
    if (!tool.traits.exit_code_counts) {
        // The program's exit code says nothing: every name must now be listed, as the
        // unpacking program sees the archive.
        std::vector<Member> members;
        if (!exists(change.path()) ||
            !list_members(standin, tool, change.path(), dos_archive, members, true)) {
            return standin.fail(dos_archive + ": nothing was added");
        }
        for (const Group& group : groups) {
            for (const std::string& added : group.names) {
                if (!has_member(members, added)) return standin.fail(added + " was not added");
            }
        }
        if (const std::optional<std::string> lost =
                lost_member(held, members, tool.traits.landing)) {
            return standin.fail(dos_archive + ": " + *lost + " was lost by the add");
        }
    }
    return change.commit(dos_archive) ? 0 : 1;
}

int delete_members(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive,
                   const std::vector<std::string>& dos_members) {
    const dos::Result<std::string> archive = standin.dos.host_path(dos_archive);
    if (!archive.ok()) return standin.fail(dos_archive + ": " + dos_error_text(archive.error));
    if (!exists(archive.value)) return standin.fail(dos_archive + ": file not found");
    if (standin.dos.cannot_change(dos_archive)) {
        return standin.fail(dos_archive + ": read-only");
    }
    ArchiveChange change(standin, tool, archive.value);
    if (!change.problem().empty()) return standin.fail(dos_archive + ": " + change.problem());
    const std::string& copy = change.path();
    bool emptied = false;
    for (const std::string& dos_member : dos_members) {
        if (emptied) return standin.fail(dos_member + ": not in " + dos_archive);
        std::vector<Member> members;
        if (!list_members(standin, tool, copy, dos_archive, members)) return 1;
        const std::optional<std::string> stored =
            find_member(members, dos_member, tool.traits.landing);
        if (!stored) return standin.fail(dos_member + ": not in " + dos_archive);
        if (const std::string problem = tool.operand_problem(*stored, true); !problem.empty()) {
            return standin.fail(*stored + ": " + problem);
        }
        const int before = count_landing_with(members, *stored, tool.traits.landing);
        const std::vector<Member> held = members;
        const HostOutcome outcome = standin.run(tool.remove(copy, *stored));
        if (tool.traits.exit_code_counts && !host_succeeded(outcome)) {
            return standin.fail_host(dos_archive + ": " + tool.traits.program, outcome);
        }
        // arj removes the archive it emptied; unzip refuses to list the one zip leaves.
        if (!exists(copy) || tool.holds_no_members(copy)) {
            if (files_in(members) != before) return standin.fail(dos_archive + ": emptied");
            emptied = true;
            continue;
        }
        // Judged from what the unpacking program now sees.
        if (!list_members(standin, tool, copy, dos_archive, members, true)) return 1;
        if (count_landing_with(members, *stored, tool.traits.landing) >= before) {
            return standin.fail(dos_member + ": was not deleted");
        }
        if (const std::optional<std::string> lost =
                lost_member(held, members, tool.traits.landing, *stored)) {
            return standin.fail(dos_archive + ": " + *lost + " was lost by the delete");
        }
        // An archive left without members (jlha's) has none to test.
        emptied = files_in(members) == 0;
    }
    return change.commit(dos_archive, emptied) ? 0 : 1;
}

std::vector<std::string> folder_entries(const std::string& folder,
                                        const std::vector<std::string>& except) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (std::find(except.begin(), except.end(), prefix + name) != except.end()) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace standin
