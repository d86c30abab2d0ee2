#include "tester/nested_archives.h"

#include <optional>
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

constexpr NestedSuffix nested_suffixes[] = {
    {".ZIP", ArchiveKind::Zip},
    {".ARJ", ArchiveKind::Arj},
    {".LZH", ArchiveKind::Lzh},
};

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

        bool found = false;
        for (const ListedFile& file : listing) {
            const ArchiveKind kind = nested_archive_kind(file.name);
            if (kind == ArchiveKind::None) continue;
            if (unpacked >= nested_archive_limit) break;  // the next pass only counts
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
            if (!begins_as_archive(kind, read_header(files, file.name)) ||
                run_command(run, archiver_commands(kind, run.config).extract +
                                     command_operand(file.name)) > 0) {
                hold_damaged_archive(run);
                return false;
            }
            if (cfg::file_exists(files, file.name)) remove_unpacked_file(files, file.name);
        }
        if (!found) return true;
    }
}

void check_nested_archives(RunContext& run) {
    if (!unpack_nested_archives(run)) finish_run(run, " ");
}

}  // namespace tester
