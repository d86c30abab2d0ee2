#pragma once
// The state of the one run: the command-line values, the upload's paths, the outcome, and the
// fields that the pipeline stages own.

#include <cstdint>
#include <string>
#include <vector>

#include "common/archive_kind.h"

namespace tester {

using cfg::ArchiveKind;

// The four command prefixes of one archive kind, each ending in one blank.
struct ArchiverCommands {
    std::string extract;
    std::string add;
    std::string test;
    std::string remove;  // deletes members from an archive
};

// What finish_run does with the work directory.
enum class EraseWorkDir {
    Bell = 0,   // left alone, two BELs to the caller (the wrong command line)
    Erase = 1,  // emptied (failing stages and both regular ends)
    Keep = 2,   // left alone (early ends before the work directory is used)
};

struct UploadJob {
    // Filled by the run driver.
    std::string config_path;
    std::string upload_path;  // as passed, upper-cased; replaced after a conversion
    std::string upload_dir;   // up to and including the last backslash, or empty
    std::string upload_name;  // after the last backslash, or the whole path
    std::string description_path;
    bool test_only = false;
    bool local = false;
    std::string shell_prefix;  // COMSPEC + " /C "
    EraseWorkDir erase_work_dir = EraseWorkDir::Bell;
    bool failed = false;

    // Identification and admission.
    ArchiveKind kind = ArchiveKind::None;
    ArchiverCommands commands;
    bool allowed = false;

    // Copied from the configuration at start-up; identification may clear them.
    ArchiveKind convert_to = ArchiveKind::None;
    bool convert_others = false;
    // Prohibited files deleted from the work directory only, ahead of a conversion: still in
    // the upload archive until the converted one replaces it.
    std::vector<std::string> prohibited_in_upload;

    // The work folders of changes to the upload that are under way (see upload_change.h).
    std::vector<std::string> work_folders;

    // Integrity test and moves to a holding directory.
    std::string notice;
    std::uint32_t upload_size = 0;

    // Description handling.
    std::string description_name;
    bool slash_description = false;

    // Content checks. Every upload counts as one file until the archive is looked into. The
    // counts are not held to 16 bits: past 32767 files they would wrap, and an upload of more
    // files would pass the age check with any share of old ones.
    int file_count = 1;
    int old_count = 0;
    std::string newest_date;  // MM/DD/YY, empty before the first file
    std::string oldest_date;
    // The same two dates packed as DOS dates, which compare in calendar order.
    std::uint16_t newest_dos_date = 0;
    std::uint16_t oldest_dos_date = 0;

    // GIF test.
    std::string gif_resolution;
};

}  // namespace tester
