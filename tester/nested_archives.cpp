#include "tester/nested_archives.h"

#include <optional>
#include <string>
#include <vector>

#include "common/file_read.h"
#include "tester/copy_file.h"
#include "tester/file_listing.h"
#include "tester/finish.h"
#include "tester/identify.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/test_and_extract.h"

namespace tester {

namespace {

constexpr int nested_pause_ticks = 18;

struct NestedSuffix {
    std::string_view suffix;
    ArchiveKind kind;
};

// Compared letter for letter, so a name matches only with its suffix in upper case.
constexpr NestedSuffix nested_suffixes[] = {
    {".ZIP", ArchiveKind::Zip},
    {".ARJ", ArchiveKind::Arj},
    {".LZH", ArchiveKind::Lzh},
};

// A nested archive of a pass's listing, and the host file it was listed for (empty when the
// host cannot name it).
struct ListedArchive {
    std::string name;
    ArchiveKind kind;
    std::string host;
    std::uint64_t host_inode = 0;
};

std::string host_file(dos::DosFiles& files, std::string_view name) {
    const dos::Result<std::string> host = files.host_path(name);
    return host.ok() ? host.value : std::string();
}

// The DOS name the listed archive goes by now. Host names that are no DOS names are listed
// under aliases numbered among the folder's names, and an unpacking may bring a member named
// exactly like one of them (or like the upper-cased spelling of a lower-case host name): the
// member then takes that DOS name and the archive goes by another. So the name listed is used
// while it still names the host file it was listed for, else the name of the entry that is that
// file; empty when that file is gone. The entry is found by the host file's identity, so that
// only the entry that may be it has its host path resolved: an upload that shifts the names of
// many archives costs one listing for each, not a resolution of every name for each.
std::string name_now(dos::DosFiles& files, const ListedArchive& archive) {
    if (archive.host.empty() || host_file(files, archive.name) == archive.host) {
        return archive.name;
    }
    for (const ListedFile& file : list_files(files, "")) {
        if ((archive.host_inode == 0 || file.host_inode == 0 ||
             file.host_inode == archive.host_inode) &&
            host_file(files, file.name) == archive.host) {
            return file.name;
        }
    }
    return {};
}

}  // namespace

ArchiveKind nested_archive_kind(std::string_view name) {
    for (const NestedSuffix& row : nested_suffixes) {
        if (name.ends_with(row.suffix)) return row.kind;
    }
    return ArchiveKind::None;
}

bool unpack_nested_archives(RunContext& run) {
    dos::DosFiles& files = run.files();
    int unpacked = 0;
    for (int pass = 1;; ++pass) {
        show_function(run, "Checking for Embedded Archives");
        pause_ticks(run, nested_pause_ticks);
        const std::vector<ListedFile> listing = list_files(files, "");
        run.job.file_count = static_cast<int>(listing.size());
        if (pass > nested_pass_limit || unpacked >= nested_archive_limit) return true;

        // Each archive as the host file it is now, before any of them is unpacked.
        std::vector<ListedArchive> archives;
        for (const ListedFile& file : listing) {
            const ArchiveKind kind = nested_archive_kind(file.name);
            if (kind != ArchiveKind::None) {
                archives.push_back({file.name, kind, host_file(files, file.name), file.host_inode});
            }
        }

        bool found = false;
        for (const ListedArchive& archive : archives) {
            if (unpacked >= nested_archive_limit) break;  // the next pass only counts
            const std::string name = name_now(files, archive);
            if (name.empty()) continue;
            const ArchiveKind kind = archive.kind;
            ++unpacked;
            found = true;
            show_last_status(run, "Embedded Archive Found");
            show_function(run, "Extracting Files From Embedded Archive");
            pause_ticks(run, nested_pause_ticks);
            // The listed DOS name (no blank) is all that reaches the command line. What a
            // nested archive keeps back, as the upload's own, would go unscanned: so would what
            // lies before its first header, which arj and lhasa skip to unpack an archive they
            // find further on (the EICAR file under an archive's name, a ZIP holding it and an
            // archive of the name's kind), before the nested archive is deleted.
            if (!begins_as_archive(kind, read_header(files, name)) ||
                run_command(
                    run, archiver_commands(kind, run.config).extract + command_operand(name)) > 0) {
                hold_damaged_archive(run);
                return false;
            }
            // The archive unpacked is the one removed, whatever name it goes by now; a member
            // of its own host name has been written over it, and goes as it does.
            const std::string unpacked_name = name_now(files, archive);
            if (!unpacked_name.empty() && cfg::file_exists(files, unpacked_name)) {
                remove_unpacked_file(files, unpacked_name);
            }
        }
        if (!found) return true;
    }
}

void check_nested_archives(RunContext& run) {
    if (!unpack_nested_archives(run)) finish_run(run, " ");
}

}  // namespace tester
