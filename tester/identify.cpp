/*
 * Checks whether a file header opens an archive of a given kind, builds the archiver command
 * prefixes for a kind, and decides whether an upload's type is admitted. The last two look the
 * kind up in constant tables whose rows point to members of the configuration, so the values are
 * read from the config passed in at each call.
 */
#include "tester/identify.h"

#include <cstddef>
#include <string>

namespace tester {

namespace {

struct CommandTexts {
    ArchiveKind kind;
    std::string cfg::TesterConfig::*location;
    // The command texts end in a blank so that operands can be appended directly.
    const char* extract;
    const char* add;
    const char* test;
    const char* remove;
};

constexpr CommandTexts command_table[] = {
    {ArchiveKind::Zip, &cfg::TesterConfig::zip_dir, "PKUNZIP.EXE -o -d ",
     "PKZIP.EXE -ex -a -k -p -r ", "PKUNZIP.EXE -t ", "PKZIP.EXE -d "},
    {ArchiveKind::Arj, &cfg::TesterConfig::arj_dir, "ARJ.EXE x -y ", "ARJ.EXE a -y -s1 -r ",
     "ARJ.EXE t -y ", "ARJ.EXE d -y "},
    {ArchiveKind::Lzh, &cfg::TesterConfig::lha_dir, "LHA.EXE x -m1 ", "LHA.EXE a -m -r ",
     "LHA.EXE t -m ", "LHA.EXE d -m "},
};

// Accept setting of each kind; None has none of its own.
struct AcceptSetting {
    ArchiveKind kind;
    bool cfg::TesterConfig::*accept;
};

constexpr AcceptSetting accept_table[] = {
    {ArchiveKind::Zip, &cfg::TesterConfig::accept_zip},
    {ArchiveKind::Arj, &cfg::TesterConfig::accept_arj},
    {ArchiveKind::Lzh, &cfg::TesterConfig::accept_lha},
    {ArchiveKind::Gif, &cfg::TesterConfig::accept_gif},
    {ArchiveKind::TeleDisk, &cfg::TesterConfig::accept_teledisk},
};

}  // namespace

bool begins_as_archive(ArchiveKind kind, std::string_view header) {
    switch (kind) {
        case ArchiveKind::Zip:
            return header.starts_with("PK\x03\x04") || header.starts_with("PK\x05\x06") ||
                   header.starts_with("PK\x07\x08") || header.starts_with("PK00");
        case ArchiveKind::Arj:
            return header.starts_with("\x60\xEA");
        case ArchiveKind::Lzh:
            // The length test comes first because substr and the index need those bytes. In
            // "-lh5-" at the third byte, positions 2 and 3 are "-l" and position 6 the closing
            // dash; the two between are not checked.
            return header.size() >= 7 && header.substr(2, 2) == "-l" && header[6] == '-';
        default:
            return false;
    }
}

ArchiverCommands archiver_commands(ArchiveKind kind, const cfg::TesterConfig& config) {
    ArchiverCommands commands;
    for (const CommandTexts& row : command_table) {
        if (row.kind != kind) continue;
        // Put before the program name as it stands, with no separator added; an empty location
        // leaves the bare program name.
        const std::string& location = config.*row.location;
        commands.extract = location + row.extract;
        commands.add = location + row.add;
        commands.test = location + row.test;
        commands.remove = location + row.remove;
    }
    return commands;
}

void build_archiver_commands(UploadJob& job, ArchiveKind kind, const cfg::TesterConfig& config) {
    if (cfg::is_archive(kind)) job.commands = archiver_commands(kind, config);
}

bool upload_admitted(ArchiveKind kind, bool convert_others, const cfg::TesterConfig& config) {
    // Comes before the table, so accept_others admits a ZIP even when accept_zip is off.
    if (convert_others || config.accept_others) return true;
    for (const AcceptSetting& row : accept_table) {
        if (row.kind == kind) return config.*row.accept;
    }
    // A kind without a row has no setting of its own and is refused.
    return false;
}

}  // namespace tester
