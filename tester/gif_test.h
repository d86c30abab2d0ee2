#pragma once
// The tester's own check of a GIF picture: its structure, walked block by block, and its
// resolution against the sysop's minimum.

#include <cstdint>
#include <string_view>

namespace dos {
class DosFiles;
}

namespace tester {

struct RunContext;
struct UploadJob;

enum class GifOutcome { Pass = 0, Damaged = 1, TooSmall = 2 };

// Walks the GIF at `path` byte by byte (through the buffered DOS reads): signature, screen
// descriptor, the colour tables, extensions and images up to the trailer. Sets the job's
// `gif_resolution` once the screen descriptor is read. A picture whose width x height +
// colours lies below `threshold` is too small; a bad block, an early end or a file that cannot
// be opened is damage.
GifOutcome read_gif(dos::DosFiles& files, std::string_view path, std::int32_t threshold,
                    UploadJob& job);

// Tests one GIF (the upload's path, or a name in the work directory); returns when it passes,
// otherwise moves the upload to the holding directory and ends the run.
void test_gif(RunContext& run, std::string_view path);

}  // namespace tester
