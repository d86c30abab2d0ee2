#pragma once
// What the three archiver stand-ins share: the test, extract, add and delete operations over DOS
// paths, done by one host archiver described by an ArchiveTool. Every operation ends with 0 for
// success and above 0 (after a message on standard error) otherwise, whatever the host
// program's own habits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standins/shared/host_runner.h"
#include "standins/shared/members.h"
#include "standins/shared/standin.h"

namespace standin {

// What sets one host archiver apart from the others that holds for every archive it is given.
// Each tool has one such table (zip_traits, arj_traits, lha_traits); the shared operations read
// it where the programs differ, and call the tool only for what it does.
struct ArchiverTraits {
    const char* program = "";          // the program messages name ("zip")
    const char* extension = "";        // the archive's usual extension, without the dot ("zip")
    Landing landing = Landing::Unzip;  // where the program writes each member it unpacks
    bool appends_extension = false;    // it adds that extension to an archive name without one
    // The characters that make it read an archive's file name as a pattern, which also matches
    // other archives of its folder.
    const char* pattern_characters = "";
    // "Everything here" is handed to it as the entries of the folder by name.
    bool names_everything = false;
    // False for a program whose exit code says nothing (its result is read from the listing).
    bool exit_code_counts = true;
    bool test_needs_members = false;    // a test that exits 0 must also list at least one member
    bool rejects_some_members = false;  // member_problem() can find one
};

// One host archiver: its traits, and what it runs and reads. Archive paths are host paths;
// names are relative to `folder`, the folder the command runs in.
class ArchiveTool {
public:
    explicit ArchiveTool(const ArchiverTraits& traits) : traits(traits) {}
    virtual ~ArchiveTool() = default;
    ArchiveTool(const ArchiveTool&) = delete;
    ArchiveTool& operator=(const ArchiveTool&) = delete;

    const ArchiverTraits traits;

    virtual HostCommand test(const std::string& archive) const = 0;
    // Unpacks into the folder the command runs in (set by the caller).
    virtual HostCommand extract(const std::string& archive) const = 0;
    // The members with their names as stored, to find the one to delete.
    virtual HostCommand list(const std::string& archive) const = 0;
    // The members as the unpacking program sees them: for a test, before unpacking, and to
    // judge an add or a delete.
    virtual HostCommand unpack_list(const std::string& archive) const { return list(archive); }
    virtual std::vector<Member> parse_list(const std::string& output) const = 0;
    // The members as unpack_list gives them, read without running a program where the format
    // allows; none when the program must be asked.
    virtual std::optional<std::vector<Member>> read_members(const std::string& /*archive*/) const {
        return std::nullopt;
    }
    // The members as the archive's own headers tell them (folders, links and their targets,
    // special files), where they say more than the listing; none when they cannot be read. They
    // stand for the listing only when they name the same members in the same order.
    virtual std::optional<std::vector<Member>> header_members(
        const std::string& /*archive*/) const {
        return std::nullopt;
    }
    // Unpacks only the members at these places of the listing (1 for the first); none when the
    // program cannot pick members so.
    virtual std::optional<HostCommand> extract_only(
        const std::string& /*archive*/, const std::vector<std::size_t>& /*numbers*/) const {
        return std::nullopt;
    }
    // `names` empty: everything below `folder` (unless traits.names_everything).
    virtual HostCommand add(const std::string& archive, const std::string& folder,
                            const std::vector<std::string>& names) const = 0;
    virtual HostCommand remove(const std::string& archive, const std::string& stored) const = 0;
    // The archive is one the program emptied, which its lister refuses to list.
    virtual bool holds_no_members(const std::string& /*archive*/) const { return false; }
    // Why the program cannot be handed `name` (a file to add, or with `deleting` a member to
    // delete) as that one name alone; empty when it can.
    virtual std::string operand_problem(const std::string& /*name*/, bool /*deleting*/) const {
        return {};
    }
    // Why the program cannot pack or unpack a member stored as `stored`, nor add to an archive
    // holding it; empty when it can (always, unless traits.rejects_some_members).
    virtual std::string member_problem(const std::string& /*stored*/) const { return {}; }
    // The host program did not succeed, yet only warned of something that leaves every member
    // tested or unpacked as it should be: its exit code and messages (captured by its test and
    // extract commands) say so. `archive` is the path it was given.
    virtual bool only_harmless_warnings(const HostOutcome& /*outcome*/,
                                        const std::string& /*archive*/) const {
        return false;
    }
    // What a test and an unpacking check beyond the host program (false with `problem` filled).
    virtual bool sound_layout(const std::string& /*archive*/, std::string& /*problem*/) const {
        return true;
    }
};

int test_archive(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive);
// The test of the archive at the host path `archive` (`dos_archive` names it in messages).
int check_archive(const Standin& standin, const ArchiveTool& tool, const std::string& archive,
                  const std::string& dos_archive);

// How an unpacking went.
struct Unpacking {
    std::string problem;      // what went wrong; empty when every member was unpacked
    int exit_code = 1;        // for a stand-in to end with when it went wrong
    HostOutcome host;         // the unpacking program's, when it ran
    bool captured = false;    // its messages are in `host`, held back to be judged
    bool over_limit = false;  // it stopped at the limit
};

// Unpacks the host archive `archive` into the host folder `folder`, with every check that comes
// before and after (the members, where they land, the archive's layout, `limit_bytes` below the
// folder, links written as files), without a message: what extract_archive does. With
// `hold_messages` what the unpacking program writes is held in the outcome, not shown.
Unpacking unpack_archive(const Standin& standin, const ArchiveTool& tool,
                         const std::string& archive, const std::string& folder,
                         std::uint64_t limit_bytes, bool hold_messages = false);
int extract_archive(const Standin& standin, const ArchiveTool& tool,
                    const std::string& dos_archive);
// No files: everything below the current directory. A file below it keeps its path relative to
// it; one outside it is stored under its name alone.
int add_to_archive(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive,
                   const std::vector<std::string>& dos_files);
// Each member named must be there; it is matched as DOS matches names.
int delete_members(const Standin& standin, const ArchiveTool& tool, const std::string& dos_archive,
                   const std::vector<std::string>& dos_members);

// The entries of a host folder by name, those in `except` (host paths) left out.
std::vector<std::string> folder_entries(const std::string& folder,
                                        const std::vector<std::string>& except);

}  // namespace standin
