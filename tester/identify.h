#pragma once
// Identification of the upload from its first 60 bytes, the archiver command prefixes of each
// archive kind, and the type admission.

#include <string_view>

#include "common/tester_config.h"
#include "common/upload_kind.h"
#include "tester/upload_job.h"

namespace dos {
class DosFiles;
}

namespace tester {

using cfg::header_bytes;
using cfg::identify_header;

// Whether `header`, a file's first bytes, is the start of an archive of `kind` as its archiver
// writes one: a ZIP's local header, end record or split-archive marker ("PK" 3 4, 5 6, 7 8, or
// "PK00"), an ARJ's main header (60h EAh), an LHA member header with its method ("-lh5-",
// "-lzs-") at the third byte. An archive that follows other bytes (a self-extractor's program,
// another file) does not begin so, nor does an archive of another kind.
bool begins_as_archive(ArchiveKind kind, std::string_view header);

// The first 60 bytes of a file (fewer when it is shorter, none when it cannot be read).
std::string read_header(dos::DosFiles& files, std::string_view path);

// Sets the job's kind from the upload's header, then: a GIF is never converted; a file that
// is not an archive is converted only with `convert_others`; the commands follow the kind.
void identify_upload(UploadJob& job, const cfg::TesterConfig& config, dos::DosFiles& files);

// The command prefixes of an archive kind; empty texts for any other kind.
ArchiverCommands archiver_commands(ArchiveKind kind, const cfg::TesterConfig& config);

// Fills `commands` for an archive kind; other kinds leave them as they are.
void build_archiver_commands(UploadJob& job, ArchiveKind kind, const cfg::TesterConfig& config);

// The admission rule: every upload when other files are converted; else one whose own accept
// setting or the accept-others setting is Y.
bool upload_admitted(ArchiveKind kind, bool convert_others, const cfg::TesterConfig& config);

}  // namespace tester
