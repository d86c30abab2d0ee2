// DOS file services: byte-by-byte reading through a handle (buffered), resolving names that
// differ from the host spelling only by case in a folder of many files, and emptying a folder
// of 1,000 fresh files as the tester's clean-up does, against unlinking them directly.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

constexpr int folder_files = 1000;

// A work directory filled with `folder_files` upper-case 8.3 files, as an unpacking leaves it:
// C:\\WORK (depth 1) or C:\\SIEVER\\WORK (depth 2, where the PCBoard node keeps it).
std::string work_folder(int depth) {
    return depth == 1 ? "/WORK" : "/SIEVER/WORK";
}
std::string work_dos_path(int depth) {
    return depth == 1 ? "C:\\WORK" : "C:\\SIEVER\\WORK";
}
void fill_work_folder(const Drive& drive, int depth) {
    ::mkdir((drive.root + "/SIEVER").c_str(), 0777);
    ::mkdir((drive.root + work_folder(depth)).c_str(), 0777);
    for (int i = 0; i < folder_files; ++i) {
        std::ofstream(drive.root + work_folder(depth) + "/FILE" + std::to_string(i) + ".TXT")
            << "member " << i << std::string(200, '.') << "\r\n";
    }
}

// Every file found by a search of the folder, deleted by its DOS name while the drives are
// held: the clean-up's own work after a child program unpacked the folder and the stages
// listed it.
void remove_every_file_by_dos_name(benchmark::State& state) {
    const int depth = int(state.range(0));
    Drive drive(0);
    drive.files->set_sole_user(true);
    for (auto _ : state) {
        state.PauseTiming();
        fill_work_folder(drive, depth);
        drive.files->note_child_run();
        // The stages before the clean-up have listed the folder already.
        drive.files->change_directory(work_dos_path(depth));
        dos::FindData found;
        drive.files->find_first("*.*", 0, found);
        state.ResumeTiming();
        for (dos::Error listing = drive.files->find_first("*.*", 0, found);
             listing == dos::Error::None; listing = drive.files->find_next(found)) {
            drive.files->remove(found.name);
        }
        drive.files->change_directory("C:\\");
        state.PauseTiming();
        ::rmdir((drive.root + work_folder(depth)).c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(remove_every_file_by_dos_name)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The yardstick: the same files unlinked in the same (name) order, straight from a listing.
void remove_every_file_by_unlinkat(benchmark::State& state) {
    const int depth = int(state.range(0));
    Drive drive(0);
    for (auto _ : state) {
        state.PauseTiming();
        fill_work_folder(drive, depth);
        state.ResumeTiming();
        const int folder =
            ::open((drive.root + work_folder(depth)).c_str(), O_RDONLY | O_DIRECTORY);
        std::vector<std::string> names;
        DIR* listing = ::fdopendir(::dup(folder));
        while (const dirent* entry = ::readdir(listing)) {
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) ::unlinkat(folder, name.c_str(), 0);
        ::close(folder);
        state.PauseTiming();
        ::rmdir((drive.root + work_folder(depth)).c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(remove_every_file_by_unlinkat)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
