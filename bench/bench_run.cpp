// A whole run of siever on a ZIP upload of 1,000 members, pauses sped up, against the host
// archiver's own work on the same upload: `unzip -tqq` and `unzip -o -qq` into an empty folder,
// run directly, and that work with the unpacked files removed again. What siever costs on top
// (its start, the stand-ins, the listings, the clean-up) is the difference.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_children.h"
#include "tests/support/pcb_node.h"

namespace {

constexpr int member_count = 1000;

using bench::children_cpu_seconds;
using bench::run_quietly;

// Reports the children's CPU time per iteration in milliseconds.
struct ChildrenCpu {
    explicit ChildrenCpu(benchmark::State& state) : state(state), start(children_cpu_seconds()) {}
    ~ChildrenCpu() {
        state.counters["children_cpu_ms"] = benchmark::Counter(
            (children_cpu_seconds() - start - paused) * 1000.0, benchmark::Counter::kAvgIterations);
    }
    benchmark::State& state;
    double start;
    double paused = 0;
};

// The node with its upload C:\UP\FILE.ZIP of `member_count` small text members, made by zip.
struct Upload {
    Upload() {
        node.config[15].clear();  // no scanner: the comparison is with the archiver alone
        if (std::getenv("BENCH_SWAP")) node.config[17] = "Y";
        node.environment["DOS_TIMER_SPEED"] = "100000";
        for (int i = 0; i < member_count; ++i) {
            node.tree.write_file("MEMBERS/FILE" + std::to_string(i) + ".TXT",
                                 "member " + std::to_string(i) + std::string(200, '.') + "\r\n");
        }
        zip_path = node.tree.host("UP/FILE.ZIP");
        run_quietly({"/usr/bin/zip", "-q", "-r", zip_path, "."}, {}, node.tree.host("MEMBERS"));
        for (const auto& [name, value] : node.environment) env.push_back(name + "=" + value);
        node.tree.write_file("PCB/SVR.CFG", test_support::crlf_lines(node.config));
        // The first run writes pcboard.dat and the conference data; the timed ones reuse them.
        node.run_upload("FILE.ZIP");
    }
    test_support::PcbNode node;
    std::string zip_path;
    std::vector<std::string> env;
};

void SieverRunOnZipOf1000Members(benchmark::State& state) {
    Upload upload;
    const std::vector<std::string> command = {SIEVER_BIN_DIR "/siever",
                                              "SVR.CFG C:\\UP\\FILE.ZIP UPLOAD UPDESC.1 /L"};
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        if (run_quietly(command, upload.env) != 0 || upload.node.result() != "PASS") {
            state.SkipWithError("siever did not pass the upload");
            break;
        }
    }
}
BENCHMARK(SieverRunOnZipOf1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

void ArchiversTestAndExtractZipOf1000Members(benchmark::State& state) {
    Upload upload;
    const std::string target = upload.node.tree.host("ARCHIVERS");
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        state.PauseTiming();
        const double before = children_cpu_seconds();
        run_quietly({"/bin/rm", "-rf", target}, {});
        cpu.paused += children_cpu_seconds() - before;
        ::mkdir(target.c_str(), 0777);
        state.ResumeTiming();
        if (run_quietly({"/usr/bin/unzip", "-tqq", upload.zip_path}, {}) != 0 ||
            run_quietly({"/usr/bin/unzip", "-o", "-qq", upload.zip_path}, {}, target) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
}
BENCHMARK(ArchiversTestAndExtractZipOf1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, then the unpacked files removed again with `rm -r`: the end state of a siever run,
// whose clean-up empties the work directory. The removal of 1,000 fresh files is kernel work
// of the same order as their unpacking, which the plain comparison above leaves out.
void ArchiversTestExtractAndRemoveZipOf1000Members(benchmark::State& state) {
    Upload upload;
    const std::string target = upload.node.tree.host("ARCHIVERS");
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        ::mkdir(target.c_str(), 0777);
        if (run_quietly({"/usr/bin/unzip", "-tqq", upload.zip_path}, {}) != 0 ||
            run_quietly({"/usr/bin/unzip", "-o", "-qq", upload.zip_path}, {}, target) != 0 ||
            run_quietly({"/bin/rm", "-r", target}, {}) != 0) {
            state.SkipWithError("unzip or rm failed");
            break;
        }
    }
}
BENCHMARK(ArchiversTestExtractAndRemoveZipOf1000Members)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
