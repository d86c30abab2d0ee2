// Whole runs of siever on ZIP uploads, pauses sped up, each against the host archiver's own work
// on the same upload, run directly in the same binary:
// - 1,000 members named FILEn.TXT (upper-case 8.3 names, as DOS writes them) against
//   `unzip -tqq` and `unzip -o -qq` into an empty folder, and that work with the unpacked files
//   removed again;
// - 1,000 and 5,000 members named filen.txt (lower case), and 1,000 long names with blanks,
//   against the same work with the removal;
// - 100 nested ZIPs of 100 members each against a shell-like loop: unzip of the outer archive,
//   unzip of each nested one where it landed, and `rm -r`.
// What siever costs on top (its start, the stand-ins, the listings, the clean-up) is the
// difference.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_children.h"
#include "tests/support/pcb_node.h"

namespace {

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

// The text of the member numbered `i`.
std::string member_text(int i) {
    return "member " + std::to_string(i) + std::string(200, '.') + "\r\n";
}

// The name of member `i` of an upload.
using MemberName = std::function<std::string(int)>;

std::string upper_case_name(int i) {
    return "FILE" + std::to_string(i) + ".TXT";
}
std::string lower_case_name(int i) {
    return "file" + std::to_string(i) + ".txt";
}
// A name as today's machines write them: long, with blanks, in mixed case.
std::string long_name(int i) {
    return "Long member name number " + std::to_string(i) + ".text";
}

// "NEST007.ZIP", and the names of its members, "N007F042.TXT": no two members of the upload
// land on one name.
std::string nested_name(int archive) {
    char name[16];
    std::snprintf(name, sizeof name, "NEST%03d.ZIP", archive);
    return name;
}
std::string nested_member_name(int archive, int member) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03dF%03d.TXT", archive, member);
    return name;
}

// The node with its upload C:\UP\FILE.ZIP, made by zip from the files of C:\MEMBERS.
struct Upload {
    // Of `count` small text members named by `name`.
    Upload(int count, const MemberName& name) {
        for (int i = 0; i < count; ++i) node.tree.write_file("MEMBERS/" + name(i), member_text(i));
        finish();
    }
    // Of `archives` nested ZIPs of `members` members each.
    Upload(int archives, int members) {
        node.tree.make_folder("MEMBERS");
        for (int a = 0; a < archives; ++a) {
            const std::string folder = "NESTED/" + std::to_string(a);
            for (int m = 0; m < members; ++m) {
                node.tree.write_file(folder + "/" + nested_member_name(a, m), member_text(m));
            }
            run_quietly(
                {"/usr/bin/zip", "-q", "-r", node.tree.host("MEMBERS/" + nested_name(a)), "."}, {},
                node.tree.host(folder));
            nested.push_back(nested_name(a));
        }
        run_quietly({"/bin/rm", "-r", node.tree.host("NESTED")}, {});
        finish();
    }

    test_support::PcbNode node;
    std::string zip_path;
    std::vector<std::string> env;
    std::vector<std::string> nested;  // the nested archives' names, in the order of a listing

private:
    void finish() {
        node.config[15].clear();  // no scanner: the comparison is with the archiver alone
        if (std::getenv("BENCH_SWAP")) node.config[17] = "Y";
        node.environment["DOS_TIMER_SPEED"] = "100000";
        zip_path = node.tree.host("UP/FILE.ZIP");
        run_quietly({"/usr/bin/zip", "-q", "-r", zip_path, "."}, {}, node.tree.host("MEMBERS"));
        run_quietly({"/bin/rm", "-r", node.tree.host("MEMBERS")}, {});
        for (const auto& [name, value] : node.environment) env.push_back(name + "=" + value);
        node.tree.write_file("PCB/SVR.CFG", test_support::crlf_lines(node.config));
        // The first run writes pcboard.dat and the conference data; the timed ones reuse them.
        node.run_upload("FILE.ZIP");
    }
};

// One local run of siever on the upload; false unless it passed it.
bool siever_round(Upload& upload) {
    const std::vector<std::string> command = {SIEVER_BIN_DIR "/siever",
                                              "SVR.CFG C:\\UP\\FILE.ZIP UPLOAD UPDESC.1 /L"};
    return run_quietly(command, upload.env) == 0 && upload.node.result() == "PASS";
}

void run_siever(benchmark::State& state, Upload& upload) {
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        if (!siever_round(upload)) {
            state.SkipWithError("siever did not pass the upload");
            break;
        }
    }
}

// `unzip -tqq` and `unzip -o -qq` into a fresh folder (made here), then, with `remove`, `rm -r`
// of it; false when one of them failed.
bool archivers_round(Upload& upload, bool remove) {
    const std::string target = upload.node.tree.host("ARCHIVERS");
    ::mkdir(target.c_str(), 0777);
    return run_quietly({"/usr/bin/unzip", "-tqq", upload.zip_path}, {}) == 0 &&
           run_quietly({"/usr/bin/unzip", "-o", "-qq", upload.zip_path}, {}, target) == 0 &&
           (!remove || run_quietly({"/bin/rm", "-r", target}, {}) == 0);
}

// `unzip -tqq` and `unzip -o -qq` into a fresh folder, then, with `remove`, `rm -r` of it.
void run_archivers(benchmark::State& state, Upload& upload, bool remove) {
    const std::string target = upload.node.tree.host("ARCHIVERS");
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        if (!remove) {
            state.PauseTiming();
            const double before = children_cpu_seconds();
            run_quietly({"/bin/rm", "-rf", target}, {});
            cpu.paused += children_cpu_seconds() - before;
            state.ResumeTiming();
        }
        if (!archivers_round(upload, remove)) {
            state.SkipWithError("unzip or rm failed");
            break;
        }
    }
}

void SieverRunOnZipOf1000Members(benchmark::State& state) {
    Upload upload(1000, upper_case_name);
    run_siever(state, upload);
}
BENCHMARK(SieverRunOnZipOf1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

void ArchiversTestAndExtractZipOf1000Members(benchmark::State& state) {
    Upload upload(1000, upper_case_name);
    run_archivers(state, upload, false);
}
BENCHMARK(ArchiversTestAndExtractZipOf1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, then the unpacked files removed again with `rm -r`: the end state of a siever run,
// whose clean-up empties the work directory. The removal of 1,000 fresh files is kernel work
// of the same order as their unpacking, which the plain comparison above leaves out.
void ArchiversTestExtractAndRemoveZipOf1000Members(benchmark::State& state) {
    Upload upload(1000, upper_case_name);
    run_archivers(state, upload, true);
}
BENCHMARK(ArchiversTestExtractAndRemoveZipOf1000Members)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Names in lower case are no DOS names as they stand: every look-up, search and removal of the
// run goes by a DOS spelling that differs from the host's. The argument is the member count.
void SieverRunOnZipOfLowerCaseMembers(benchmark::State& state) {
    Upload upload(int(state.range(0)), lower_case_name);
    run_siever(state, upload);
}
BENCHMARK(SieverRunOnZipOfLowerCaseMembers)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ArchiversTestExtractAndRemoveZipOfLowerCaseMembers(benchmark::State& state) {
    Upload upload(int(state.range(0)), lower_case_name);
    run_archivers(state, upload, true);
}
BENCHMARK(ArchiversTestExtractAndRemoveZipOfLowerCaseMembers)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Long names: DOS knows each file by an alias of its own.
void SieverRunOnZipOf1000LongNames(benchmark::State& state) {
    Upload upload(1000, long_name);
    run_siever(state, upload);
}
BENCHMARK(SieverRunOnZipOf1000LongNames)->Unit(benchmark::kMillisecond)->UseRealTime();

void ArchiversTestExtractAndRemoveZipOf1000LongNames(benchmark::State& state) {
    Upload upload(1000, long_name);
    run_archivers(state, upload, true);
}
BENCHMARK(ArchiversTestExtractAndRemoveZipOf1000LongNames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int nested_archives = 100;
constexpr int nested_members = 100;

// 100 nested ZIPs of 100 members each: siever unpacks each one in the work directory, where
// everything unpacked before it lies.
void SieverRunOnZipOf100NestedZips(benchmark::State& state) {
    Upload upload(nested_archives, nested_members);
    run_siever(state, upload);
}
BENCHMARK(SieverRunOnZipOf100NestedZips)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a shell loop would do with the upload of nested archives: `unzip -o -qq` of the outer
// archive into a fresh folder, `unzip -o -qq` of each nested archive there, then `rm -r` of the
// folder; false when one of them failed.
bool nested_archivers_round(Upload& upload) {
    const std::string target = upload.node.tree.host("ARCHIVERS");
    ::mkdir(target.c_str(), 0777);
    bool done = run_quietly({"/usr/bin/unzip", "-o", "-qq", upload.zip_path}, {}, target) == 0;
    for (const std::string& archive : upload.nested) {
        done = done && run_quietly({"/usr/bin/unzip", "-o", "-qq", archive}, {}, target) == 0;
    }
    return done && run_quietly({"/bin/rm", "-r", target}, {}) == 0;
}

void ArchiversUnpackNestedZipsAndRemove(benchmark::State& state) {
    Upload upload(nested_archives, nested_members);
    ChildrenCpu cpu(state);
    for (auto _ : state) {
        if (!nested_archivers_round(upload)) {
            state.SkipWithError("unzip or rm failed");
            break;
        }
    }
}
BENCHMARK(ArchiversUnpackNestedZipsAndRemove)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ratios of the goals, each measured in pairs: every iteration runs siever and then its
// anchor on the same upload (which of them goes first alternates), so that both see the same
// state of the machine, whose speed drifts within minutes by as much as the gaps measured.
// `ratio` is siever's CPU (all its child processes) over the anchor's, summed over the pairs.
void run_paired(benchmark::State& state, Upload& upload, const std::function<bool()>& anchor) {
    double siever_cpu = 0;
    double anchor_cpu = 0;
    bool siever_first = true;
    for (auto _ : state) {
        const auto timed = [](const std::function<bool()>& round, double& total) {
            const double before = children_cpu_seconds();
            const bool done = round();
            total += children_cpu_seconds() - before;
            return done;
        };
        const auto siever = [&] { return timed([&] { return siever_round(upload); }, siever_cpu); };
        const auto host = [&] { return timed(anchor, anchor_cpu); };
        const bool done = siever_first ? siever() && host() : host() && siever();
        siever_first = !siever_first;
        if (!done) {
            state.SkipWithError("siever did not pass the upload, or an archiver failed");
            return;
        }
    }
    state.counters["siever_cpu_ms"] =
        benchmark::Counter(siever_cpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["anchor_cpu_ms"] =
        benchmark::Counter(anchor_cpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = anchor_cpu > 0 ? siever_cpu / anchor_cpu : 0.0;
}

// Against `unzip -tqq`, `unzip -o -qq` and `rm -r` of the same upload. The argument picks the
// names: 0 upper case (1,000), 1 lower case (1,000), 2 lower case (5,000), 3 long names (1,000).
void PairedRunAgainstArchivers(benchmark::State& state) {
    static const struct {
        int members;
        std::string (*name)(int);
        const char* label;
    } uploads[] = {{1000, upper_case_name, "1000 upper-case"},
                   {1000, lower_case_name, "1000 lower-case"},
                   {5000, lower_case_name, "5000 lower-case"},
                   {1000, long_name, "1000 long names"}};
    const auto& chosen = uploads[state.range(0)];
    Upload upload(chosen.members, chosen.name);
    state.SetLabel(chosen.label);
    run_paired(state, upload, [&] { return archivers_round(upload, true); });
}
BENCHMARK(PairedRunAgainstArchivers)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100 nested ZIPs of 100 members against the shell loop of unzip and `rm -r`.
void PairedNestedZipsAgainstShellLoop(benchmark::State& state) {
    Upload upload(nested_archives, nested_members);
    run_paired(state, upload, [&] { return nested_archivers_round(upload); });
}
BENCHMARK(PairedNestedZipsAgainstShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
