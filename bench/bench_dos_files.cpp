// DOS file services: byte-by-byte reading through a handle (buffered), and resolving names
// that differ from the host spelling only by case in a folder of many files.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"

namespace {

int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// A temporary drive C: with one 1 MB file and a folder of `count` lower-case files.
struct Drive {
    explicit Drive(int count) {
        char pattern[] = "/tmp/siever-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::ofstream(root + "/BIG.DAT", std::ios::binary) << std::string(1 << 20, 'x');
        ::mkdir((root + "/many").c_str(), 0777);
        for (int i = 0; i < count; ++i) {
            std::ofstream(root + "/many/file" + std::to_string(i) + ".txt") << i;
        }
        std::string problem;
        map = std::make_unique<dos::DriveMap>(*dos::DriveMap::parse("C=" + root, "", "", problem));
        files = std::make_unique<dos::DosFiles>(*map, host);
    }
    ~Drive() {
        files.reset();
        nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string root;
    std::unique_ptr<dos::DriveMap> map;
    dos::PosixHostFileSystem host;
    std::unique_ptr<dos::DosFiles> files;
};

void read_byte_by_byte(benchmark::State& state) {
    Drive drive(0);
    for (auto _ : state) {
        const auto handle = drive.files->open("C:\\BIG.DAT", dos::Access::Read);
        char byte = 0;
        long total = 0;
        while (drive.files->read(handle.value, &byte, 1).value == 1) ++total;
        drive.files->close(handle.value);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(read_byte_by_byte)->Unit(benchmark::kMillisecond);

void open_by_other_case(benchmark::State& state) {
    Drive drive(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        const std::string name = "C:\\MANY\\FILE" + std::to_string(i++ % state.range(0)) + ".TXT";
        const auto handle = drive.files->open(name, dos::Access::Read);
        drive.files->close(handle.value);
    }
}
BENCHMARK(open_by_other_case)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
