/*
 * A GIF is checked by its structure alone: blocks are followed by their stated lengths and no
 * picture data is decoded. read_gif opens the file and hands one ByteWalk through the header check
 * and then the block walk, which share the file position. Each step must therefore consume exactly
 * its own bytes, or the next one reads a wrong byte as a block type or size. test_gif turns the
 * outcome into a pass message or a failure for fail_image.
 */
#include "tester/gif_test.h"

#include <string>

#include "platform/dos/dos_files.h"
#include "tester/image_failure.h"
#include "tester/path_part.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {

constexpr int gif_pause_ticks = 24;

constexpr std::uint8_t extension_introducer = 0x21;  // "!"
constexpr std::uint8_t image_separator = 0x2C;       // ","
constexpr std::uint8_t trailer = 0x3B;               // ";"
constexpr std::uint8_t next_signature = 0x47;        // "G": another picture follows
constexpr std::uint8_t colour_table_flag = 0x80;
constexpr std::uint8_t reserved_flag = 0x08;
constexpr int image_descriptor_bytes = 10;  // from the comma on

// One byte at a time from an open file; skips move the position without reading, so a skip
// past the end shows at the next read.
class ByteWalk {
public:
    ByteWalk(dos::DosFiles& files, dos::Handle handle) : files_(files), handle_(handle) {}

    bool read(std::uint8_t& byte) {
        const dos::Result<int> got = files_.read(handle_, &byte, 1);
        // A DOS read at the end of the file succeeds with a count of 0, so the count is checked as
        // well; otherwise a file cut short would go unnoticed.
        return got.ok() && got.value == 1;
    }
    bool read(std::uint8_t* bytes, int count) {
        for (int i = 0; i < count; ++i) {
            if (!read(bytes[i])) return false;
        }
        return true;
    }
    void skip(std::int32_t count) { files_.seek(handle_, count, dos::SeekOrigin::Current); }

private:
    dos::DosFiles& files_;
    dos::Handle handle_;
};

// 2 to the power (bits 0 to 2 + 1).
int colour_count(std::uint8_t flags) {
    // The result runs from 2 to 256: flags of 0x87 have low bits 7 and give 1 << 8 = 256.
    return 1 << ((flags & 7) + 1);
}

// Data sub-blocks up to and past the 0 that ends them.
bool skip_sub_blocks(ByteWalk& walk) {
    // Each sub-block is a size byte and that many data bytes: after a 5, five bytes are skipped
    // and the next size is read. A lone 0 is an empty list and is accepted.
    for (;;) {
        std::uint8_t size = 0;
        if (!walk.read(size)) return false;
        if (size == 0) return true;
        walk.skip(size);
    }
}

GifOutcome walk_blocks(ByteWalk& walk) {
    for (;;) {
        std::uint8_t block = 0;
        if (!walk.read(block)) return GifOutcome::Damaged;
        switch (block) {
            case extension_introducer:
                walk.skip(1);  // the label
                if (!skip_sub_blocks(walk)) return GifOutcome::Damaged;
                break;
            case image_separator: {
                // The comma has already been read as the block type, so nine of the ten descriptor
                // bytes remain, and the flags are the last of them, at index 8.
                std::uint8_t descriptor[image_descriptor_bytes - 1] = {};
                if (!walk.read(descriptor, image_descriptor_bytes - 1)) return GifOutcome::Damaged;
                const std::uint8_t flags = descriptor[image_descriptor_bytes - 2];
                // A table takes three bytes per colour, so flags of 0x87 skip 768 bytes. With the
                // top bit clear the image has no table of its own and nothing may be skipped.
                if (flags & colour_table_flag) walk.skip(3 * colour_count(flags));
                walk.skip(1);  // the LZW code size
                if (!skip_sub_blocks(walk)) return GifOutcome::Damaged;
                break;
            }
            // The walk stops at the first of these bytes, so whatever follows in the file is not
            // looked at.
            case trailer:
            case next_signature:
                return GifOutcome::Pass;
            default:
                return GifOutcome::Damaged;
        }
    }
}

GifOutcome read_open_gif(ByteWalk& walk, std::int32_t threshold, UploadJob& job) {
    std::uint8_t signature[6] = {};
    if (!walk.read(signature, 6)) return GifOutcome::Damaged;
    // Four characters are compared, which lets both GIF87a and GIF89a through; the other two are
    // read only to reach the screen descriptor.
    if (std::string_view(reinterpret_cast<const char*>(signature), 4) != "GIF8") {
        return GifOutcome::Damaged;
    }
    std::uint8_t screen[6] = {};
    if (!walk.read(screen, 6)) return GifOutcome::Damaged;
    // Both sizes are stored low byte first: 0x40, 0x01 is 320.
    const auto width = static_cast<std::int16_t>(screen[0] | (screen[1] << 8));
    const auto height = static_cast<std::int16_t>(screen[2] | (screen[3] << 8));
    const std::uint8_t flags = screen[4];
    const int colours = colour_count(flags);
    // The text is stored before the checks below, so a picture that is too small or damaged
    // further on still has its resolution in the job.
    job.gif_resolution =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(colours);

    // For 320 x 200 with 256 colours the sum is 64256, which passes a threshold of 64256 and fails
    // one of 64257. This comes before the remaining structure checks, so a small picture with
    // later damage is reported as too small.
    if (std::int32_t(width) * std::int32_t(height) + colours < threshold) {
        return GifOutcome::TooSmall;
    }
    if (flags & reserved_flag) return GifOutcome::Damaged;
    std::uint8_t aspect = 0;
    // The aspect byte is the seventh and last of the screen descriptor, and a value other than 0
    // counts as damage. It must be read even so, because the colour table starts right after it.
    if (!walk.read(aspect) || aspect != 0) return GifOutcome::Damaged;
    if (flags & colour_table_flag) walk.skip(3 * colours);
    return walk_blocks(walk);
}

}  // namespace

GifOutcome read_gif(dos::DosFiles& files, std::string_view path, std::int32_t threshold,
                    UploadJob& job) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return GifOutcome::Damaged;
    ByteWalk walk(files, opened.value);
    // The reading has many early returns; keeping open and close in this function releases the
    // handle for all of them.
    const GifOutcome outcome = read_open_gif(walk, threshold, job);
    files.close(opened.value);
    return outcome;
}

void test_gif(RunContext& run, std::string_view path) {
    const std::string name = name_after_last_backslash(path);
    show_function(run, "Testing GIF File for Integrity");
    const GifOutcome outcome = read_gif(run.files(), path, run.config.gif_threshold, run.job);
    if (outcome == GifOutcome::Pass) {
        show_last_status(run, "GIF File (" + name + ") Passed Integrity Check");
        pause_ticks(run, gif_pause_ticks);
        return;
    }
    ImageFailure failure;
    // The remaining outcome, Damaged, also covers a file that could not be opened, which thus gets
    // the integrity message.
    if (outcome == GifOutcome::TooSmall) {
        failure.last_status =
            "(" + name + ") fails minimum GIF resolution of " + run.config.gif_minimum;
        failure.notice =
            image_notice(run, "(" + name + ") has failed GIF MIN resolution",
                         "of " + run.config.gif_minimum + "!. It has been left in the holding");
    } else {
        failure.last_status = "(" + name + ") Failed integrity check.  Moving to Holding DIR";
        failure.notice = image_notice(run, "(" + name + ") has failed GIFTEST integrity",
                                      "testing!. It has been left in the holding");
    }
    failure.pause = gif_pause_ticks;
    fail_image(run, failure);
}

}  // namespace tester
