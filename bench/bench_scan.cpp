// A run's virus scan with a database of the size boards use: SCAN.EXE on an unpacked upload
// through clamscan, which loads every signature at its start, against the same scan through a
// clamd that loaded them once; and whole siever runs on a ZIP upload through each. The database
// is made for it: 2 million hash signatures of random MD5s (ClamAV's .hdb), with the EICAR test
// file, garbled.cdb and samemd5.hsb beside them.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_children.h"
#include "tests/support/clamd_daemon.h"
#include "tests/support/pcb_node.h"

namespace {

namespace fs = std::filesystem;

constexpr int signature_count = 2'000'000;
constexpr int file_count = 100;

using bench::children_cpu_seconds;
using bench::run_quietly;

long children_peak_kb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// CPU seconds a running process has used so far (user and system), from /proc.
double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

long process_resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The database folders, made once for every benchmark: clamscan's (the random signatures, the
// EICAR test file and samemd5.hsb; SCAN.EXE adds garbled.cdb from beside it) and the daemon's
// (the same and garbled.cdb).
struct Databases {
    Databases() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench-scan-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        fs::create_directories(root / "db");
        std::mt19937_64 random(20261231);
        std::ofstream out(root / "db" / "random.hdb");
        char line[96];
        for (int i = 0; i < signature_count; ++i) {
            const unsigned long long high = random(), low = random();
            const int size = 1000 + int(random() % 1'000'000);
            const int n = std::snprintf(line, sizeof line, "%016llx%016llx:%d:Bench.Random.%d\n",
                                        high, low, size, i);
            out.write(line, n);
        }
        out.close();
        const fs::path dos = SIEVER_BIN_DIR "/dos";
        for (const char* name : {"eicar.hdb", "samemd5.hsb"}) {
            fs::copy_file(dos / name, root / "db" / name);
        }
        daemon_files = {(root / "db" / "random.hdb").string(), (root / "db" / "eicar.hdb").string(),
                        (root / "db" / "samemd5.hsb").string(), (dos / "garbled.cdb").string()};
    }
    ~Databases() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    fs::path root;
    std::vector<std::string> daemon_files;
};

Databases& databases() {
    static Databases made;
    return made;
}

// The daemon with the big database, started once (loading takes seconds) and kept for every
// benchmark that uses it; how long its start took.
double daemon_start_seconds = 0;

test_support::ClamdDaemon& daemon() {
    static std::unique_ptr<test_support::ClamdDaemon> started;
    if (!started) {
        const std::vector<std::string>& files = databases().daemon_files;
        const auto before = std::chrono::steady_clock::now();
        started = std::make_unique<test_support::ClamdDaemon>(
            test_support::ClamdSetup{files, test_support::fit_clamd_settings, 300});
        daemon_start_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    }
    return *started;
}

// C:\WORK holding what a run unpacked: `file_count` text files of 1 to 64 KB in a few folders,
// and a ZIP of them, for SCAN.EXE to scan; C:\UP\FILE.ZIP the same files as an upload.
struct Upload {
    Upload() {
        node.environment["DOS_TIMER_SPEED"] = "100000";
        std::mt19937 random(7);
        for (int i = 0; i < file_count; ++i) {
            std::string text;
            const int size = 1024 + int(random() % (63 * 1024));
            while (int(text.size()) < size) text += "line " + std::to_string(random()) + "\r\n";
            node.tree.write_file(
                "MEMBERS/D" + std::to_string(i % 5) + "/FILE" + std::to_string(i) + ".TXT", text);
        }
        zip_path = node.tree.host("UP/FILE.ZIP");
        run_quietly({"/usr/bin/zip", "-q", "-r", zip_path, "."}, {}, node.tree.host("MEMBERS"));
        run_quietly({"/bin/cp", "-r", node.tree.host("MEMBERS/."), node.tree.host("WORK")}, {});
        run_quietly({"/bin/cp", zip_path, node.tree.host("WORK/INNER.ZIP")}, {});
        scan_env = {"DOS_DRIVES=C=" + node.tree.host(""), "DOS_CWD=C:\\WORK", "PATH=/usr/bin:/bin"};
    }
    std::vector<std::string> env_with(const std::string& setting) const {
        std::vector<std::string> env;
        for (const auto& [name, value] : node.environment) env.push_back(name + "=" + value);
        env.push_back(setting);
        return env;
    }
    test_support::PcbNode node;
    std::string zip_path;
    std::vector<std::string> scan_env;
};

const std::vector<std::string> scan_command = {SIEVER_BIN_DIR "/dos/SCAN.EXE", "C:\\WORK\\*.*",
                                               "/A", "/SUB"};

void ScanThroughClamscan(benchmark::State& state) {
    if (databases().root.empty()) return state.SkipWithError("no database");
    Upload upload;
    std::vector<std::string> env = upload.scan_env;
    env.push_back("DOS_SCAN_DB=" + (databases().root / "db").string());
    const double before = children_cpu_seconds();
    for (auto _ : state) {
        if (run_quietly(scan_command, env) != 0) {
            state.SkipWithError("the scan through clamscan did not come out clean");
            break;
        }
    }
    state.counters["children_cpu_ms"] = benchmark::Counter(
        (children_cpu_seconds() - before) * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["clamscan_peak_mb"] = double(children_peak_kb()) / 1024.0;
}
BENCHMARK(ScanThroughClamscan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void ScanThroughClamd(benchmark::State& state) {
    if (!daemon().running()) return state.SkipWithError(daemon().problem().c_str());
    Upload upload;
    std::vector<std::string> env = upload.scan_env;
    env.push_back("DOS_SCAN_CLAMD=" + daemon().socket());
    const double before = children_cpu_seconds();
    const double daemon_before = process_cpu_seconds(daemon().pid());
    for (auto _ : state) {
        if (run_quietly(scan_command, env) != 0) {
            state.SkipWithError("the scan through clamd did not come out clean");
            break;
        }
    }
    state.counters["children_cpu_ms"] = benchmark::Counter(
        (children_cpu_seconds() - before) * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["daemon_cpu_ms"] =
        benchmark::Counter((process_cpu_seconds(daemon().pid()) - daemon_before) * 1000.0,
                           benchmark::Counter::kAvgIterations);
    state.counters["daemon_resident_mb"] = double(process_resident_kb(daemon().pid())) / 1024.0;
    state.counters["daemon_start_s"] = daemon_start_seconds;
}
BENCHMARK(ScanThroughClamd)->Unit(benchmark::kMillisecond)->UseRealTime();

// What SCAN.EXE's check of the daemon costs alone: an empty folder, scanned after the probes.
void ProbesThroughClamd(benchmark::State& state) {
    if (!daemon().running()) return state.SkipWithError(daemon().problem().c_str());
    Upload upload;
    upload.node.tree.make_folder("EMPTY");
    std::vector<std::string> env = upload.scan_env;
    env.push_back("DOS_SCAN_CLAMD=" + daemon().socket());
    const double daemon_before = process_cpu_seconds(daemon().pid());
    for (auto _ : state) {
        if (run_quietly({scan_command[0], "C:\\EMPTY\\*.*"}, env) != 0) {
            state.SkipWithError("the daemon was refused");
            break;
        }
    }
    state.counters["daemon_cpu_ms"] =
        benchmark::Counter((process_cpu_seconds(daemon().pid()) - daemon_before) * 1000.0,
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(ProbesThroughClamd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole local upload runs of siever on the ZIP (pauses sped up), the scan through each.
void run_siever(benchmark::State& state, const std::string& setting) {
    Upload upload;
    const std::vector<std::string> env = upload.env_with(setting);
    upload.node.tree.write_file("PCB/SVR.CFG", test_support::crlf_lines(upload.node.config));
    upload.node.run_upload("FILE.ZIP");  // writes pcboard.dat and the conference data
    const std::vector<std::string> command = {SIEVER_BIN_DIR "/siever",
                                              "SVR.CFG C:\\UP\\FILE.ZIP UPLOAD UPDESC.1 /L"};
    for (auto _ : state) {
        if (run_quietly(command, env) != 0 || upload.node.result() != "PASS") {
            state.SkipWithError("siever did not pass the upload");
            break;
        }
    }
}

void SieverRunThroughClamscan(benchmark::State& state) {
    if (databases().root.empty()) return state.SkipWithError("no database");
    run_siever(state, "DOS_SCAN_DB=" + (databases().root / "db").string());
}
BENCHMARK(SieverRunThroughClamscan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void SieverRunThroughClamd(benchmark::State& state) {
    if (!daemon().running()) return state.SkipWithError(daemon().problem().c_str());
    run_siever(state, "DOS_SCAN_CLAMD=" + daemon().socket());
}
BENCHMARK(SieverRunThroughClamd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
