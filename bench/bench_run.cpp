// A whole run of siever on a ZIP upload of 1,000 members, pauses sped up, against the host
// archiver's own work on the same upload: `unzip -tqq` and `unzip -o -qq` into an empty folder,
// run directly, and that work with the unpacked files removed again. What siever costs on top
// (its start, the stand-ins, the listings, the clean-up) is the difference.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pcb_node.h"

extern char** environ;

namespace {

constexpr int member_count = 1000;

// Starts a host program with its output thrown away and waits for it; its exit code.
int run_quietly(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                const std::string& directory = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                   env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// CPU seconds (user and system) of every child ended so far: a measure that the load of the
// machine changes far less than the wall time.
double children_cpu_seconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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
