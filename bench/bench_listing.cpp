// The file listing and date check of the age stage over a work directory of 10,000 files, in
// its top level and one level of sub-directories, against find listing the same tree with
// its modification times (-maxdepth 2 -printf '%T@').

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "tester/file_ages.h"
#include "tester/run_context.h"

namespace {

constexpr int file_total = 10000;
constexpr int top_level_files = 5000;
constexpr int sub_directories = 50;  // the other 5000 files, 100 in each

int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// Drive C: with the work directory C:\WORK filled, and a run made current in it.
struct WorkTree {
    // Writes the tree first, each folder before its files because ofstream creates no folders,
    // then creates the machine and builds the run context on it last.
    WorkTree() {
        char pattern[] = "/tmp/siever-bench-listing-XXXXXX";
        root = ::mkdtemp(pattern);
        work = root + "/WORK";
        ::mkdir(work.c_str(), 0777);
        for (int i = 0; i < top_level_files; ++i) {
            std::ofstream(work + "/F" + std::to_string(i) + ".TXT") << i;
        }
        // (10000 - 5000) / 50 = 100. The division must leave no remainder, or fewer files than
        // file_total are written.
        const int per_directory = (file_total - top_level_files) / sub_directories;
        for (int d = 0; d < sub_directories; ++d) {
            const std::string dir = work + "/D" + std::to_string(d);
            ::mkdir(dir.c_str(), 0777);
            for (int i = 0; i < per_directory; ++i) {
                std::ofstream(dir + "/G" + std::to_string(i) + ".TXT") << i;
            }
        }
        pc::MachineSettings settings;
        settings.environment["DOS_DRIVES"] = "C=" + root;
        settings.environment["DOS_CWD"] = "C:\\WORK";
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = root;
        settings.host_cwd = root;
        std::string problem;
        machine = pc::Machine::create(settings, problem);
        run = std::make_unique<tester::RunContext>(*machine);
        run->config.work_dir = "C:\\WORK";
        run->config.max_age_days = 365;
    }
    ~WorkTree() {
        // The context was built on the machine, so it goes first; the folder is removed after
        // both.
        run.reset();
        machine.reset();
        nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string root;
    std::string work;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<tester::RunContext> run;
};

WorkTree& tree() {
    // Both benchmarks share this tree, so they list the same files; it is filled at first use,
    // before the timed loop starts.
    static WorkTree shared;
    return shared;
}

void CheckFileAges_listing_and_dates(benchmark::State& state) {
    WorkTree& work = tree();
    for (auto _ : state) {
        // Clears these results of the previous pass. file_count is not cleared, so the check after
        // the loop holds over several iterations only when each call counts afresh.
        work.run->job.old_count = 0;
        work.run->job.newest_date.clear();
        work.run->job.oldest_date.clear();
        tester::date_extracted_files(*work.run);
        benchmark::DoNotOptimize(work.run->job.file_count);
    }
    if (work.run->job.file_count != file_total) state.SkipWithError("not every file was listed");
    state.SetItemsProcessed(state.iterations() * file_total);
}
BENCHMARK(CheckFileAges_listing_and_dates)->Unit(benchmark::kMillisecond)->UseRealTime();

void Find_maxdepth_2_printf_mtime(benchmark::State& state) {
    WorkTree& work = tree();
    // The quotes keep the shell from splitting the path, and the doubled backslash leaves \n for
    // find itself to turn into a line end.
    const std::string command = "find '" + work.work + "' -maxdepth 2 -printf '%T@\\n'";
    // Declared outside the loop so the last listing's count survives for the check: 10000 files,
    // 50 sub-directories and the work directory make 10051.
    long lines = 0;
    for (auto _ : state) {
        FILE* const out = ::popen(command.c_str(), "r");
        lines = 0;
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) {
            for (std::size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
        }
        ::pclose(out);
    }
    // find also prints the work directory and its sub-directories.
    if (lines != file_total + sub_directories + 1) state.SkipWithError("find listed otherwise");
    state.SetItemsProcessed(state.iterations() * file_total);
}
// find works in a child process, whose CPU time this process's own timer would miss, so elapsed
// time is compared.
BENCHMARK(Find_maxdepth_2_printf_mtime)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
