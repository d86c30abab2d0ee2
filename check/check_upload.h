#pragma once
// The test of one upload: a private node of its own, the real siever run on it as a PCBoard node
// would run it, and the outcome translated back: the verdict from the result file, the reason
// from the notice siever appended to the description, where the file is now. The upload itself
// stays untouched until siever has ended: siever tests a copy, and only then is the original
// replaced by what siever made of it, or removed once siever has put it in holding.

#include <optional>
#include <string>
#include <vector>

#include "check/listing.h"
#include "check/settings.h"

namespace check {

struct UploadRequest {
    std::string path;         // the upload's host path
    std::string description;  // the caller's description, one CP437 line
    std::string caller;       // the caller's name; empty: nobody named
    bool keep_path = false;   // the upload must stay where it is, under its name
    // Whoever runs the check deletes the file at `path` after any verdict but a pass (Synchronet
    // does): an upload that fails and cannot go to holding must leave that name.
    bool path_deleted_after = false;
};

enum class Verdict { Passed, Failed, Untested };
// Locked: a failed upload that could not go to holding is where it was with no permission bits,
// so that no server hands it out (renamed beside its name when that name is deleted after the
// check).
enum class Place { Unchanged, Kept, Converted, Holding, VirusHolding, Locked };

// "passed", "failed", "untested"; "unchanged", "kept", "converted", "holding", "virus holding",
// "locked".
std::string verdict_name(Verdict verdict);
std::string place_name(Place place);

struct CheckOutcome {
    std::string file;  // the upload as it was named
    Verdict verdict = Verdict::Untested;
    Failure failure = Failure::Unknown;  // for a failed upload
    // The notice's text for a failed upload; what kept it from being tested for an untested one.
    // UTF-8, as every host-side text.
    std::string reason;
    std::string kind;  // of the upload as it came
    std::optional<Summary> summary;
    std::string gif_resolution;
    std::string name;  // the file's name now
    std::string path;  // where it is now
    Place place = Place::Unchanged;
    std::vector<std::string> description;  // the description lines, CP437
    std::string note;                      // something the sysop should know besides
};

CheckOutcome check_upload(const Settings& settings, const UploadRequest& request);

// The private folders of runs and of --edit in the work folder begin so.
constexpr const char* run_folder_prefix = "run-";
constexpr const char* edit_folder_prefix = "edit-";

// A run ended on its way (kill -9) can leave a work folder with a partial copy in the shared
// holding folders; its journal went with the run's private node, so no later run of siever
// names it. A siever-check killed so leaves its private node (with the upload's copy) in the
// work folder. Removes those no living process holds; called once before a check or a batch.
void remove_leftovers(const Settings& settings);

// The outcome of a file that was not tested at all, for `reason`: it is where it was.
CheckOutcome untested_outcome(const std::string& path, std::string reason);

// Puts an upload that was not tested, and whose name is deleted after the check, whole into the
// holding folder (`hold_dir`; empty: none is known) as a failed one would go, so that it can be
// tested again; when it cannot go there, it is locked beside its name. `outcome` says then where
// it is.
void hold_untested(const std::string& hold_dir, CheckOutcome& outcome);

// The process exit code of one outcome: 0 passed, 1 failed (in holding), 2 not tested, 3 failed
// and not in holding (`place` and `path` say where it is).
int exit_code_of(const CheckOutcome& outcome);

}  // namespace check
