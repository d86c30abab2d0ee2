// read_gif walking a large GIF (many images, each of many 255-byte data sub-blocks, with
// extensions between them) against a plain sequential read of the same file in blocks, both
// through the DOS file services. Both report bytes per second of the file.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"
#include "tester/gif_test.h"
#include "tester/upload_job.h"
#include "tests/tester/gif_builder.h"

namespace {

constexpr int image_count = 64;
constexpr std::size_t image_bytes = 512 * 1024;  // 32 MB of image data in all

// Relies on a walk that reports a folder after its contents: FTW_DP marks such a folder, which is
// empty by then, as rmdir requires. A non-zero return stops the walk.
int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

std::string large_gif() {
    test_support::GifPicture picture;
    picture.pixels = std::string(image_bytes, '\x5A');
    std::string images;
    // One GIF image block: the comma separator, eight zero bytes for position and size, a zero
    // flags byte, the minimum LZW code size 8, then the pixels as sub-blocks. The zero bytes are
    // added as a counted string and a single character, since a literal would end at the first
    // one.
    const std::string one_more =
        "," + std::string(8, '\0') + '\0' + '\x08' + test_support::sub_blocks(picture.pixels);
    // Starts at 1 because the picture carries the first image itself, so 63 more make up the 64.
    for (int i = 1; i < image_count; ++i) {
        images += test_support::graphic_control_extension();
        images += test_support::comment_extension(std::string(1000, 'c'));
        images += one_more;
    }
    picture.after_image = images + ";";
    return test_support::gif_bytes(picture);
}

// Drive C: on a temporary folder holding BIG.GIF.
struct Drive {
    Drive() {
        char pattern[] = "/tmp/siever-bench-gif-XXXXXX";
        root = ::mkdtemp(pattern);
        const std::string gif = large_gif();
        size = gif.size();
        // The temporary stream closes at the end of this statement, so the file is written out
        // before the file services are set up.
        std::ofstream(root + "/BIG.GIF", std::ios::binary) << gif;
        std::string problem;
        map = std::make_unique<dos::DriveMap>(*dos::DriveMap::parse("C=" + root, "", "", problem));
        files = std::make_unique<dos::DosFiles>(*map, host);
    }
    ~Drive() {
        files.reset();
        nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string root;
    std::size_t size = 0;
    std::unique_ptr<dos::DriveMap> map;
    dos::PosixHostFileSystem host;
    std::unique_ptr<dos::DosFiles> files;
};

Drive& drive() {
    // Built on the first call and kept until exit, so both benchmarks, and repeated calls of each,
    // read one file that is written once, outside the timed loops.
    static Drive shared;
    return shared;
}

void BM_ReadGif(benchmark::State& state) {
    Drive& d = drive();
    tester::UploadJob job;
    for (auto _ : state) {
        const tester::GifOutcome outcome = tester::read_gif(*d.files, "C:\\BIG.GIF", 0, job);
        if (outcome != tester::GifOutcome::Pass) state.SkipWithError("the GIF did not pass");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size));
}
BENCHMARK(BM_ReadGif)->Unit(benchmark::kMillisecond);

void BM_RawRead(benchmark::State& state) {
    Drive& d = drive();
    char block[4096];
    for (auto _ : state) {
        const dos::Result<dos::Handle> handle = d.files->open("C:\\BIG.GIF", dos::Access::Read);
        std::size_t total = 0;
        for (;;) {
            const dos::Result<int> got = d.files->read(handle.value, block, sizeof block);
            if (!got.ok() || got.value <= 0) break;
            total += static_cast<std::size_t>(got.value);
        }
        d.files->close(handle.value);
        // A read error ends the loop just as the end of the file does; the byte total tells them
        // apart.
        if (total != d.size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
