#pragma once
// What the tests of upload safety share: a node whose tester changes its uploads (description,
// advertisement, comment, deny list, conversion), checks that an upload is whole, the search for
// what a run may leave behind, and a watcher that kills a program of the node's run with
// SIGKILL at a chosen moment.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/standins/standin_fixture.h"
#include "tests/tester/archive_node.h"

namespace test_support {

// Bytes that no archiver can pack smaller, from a seed.
inline std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 pick(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(pick() & 0xFF);
    return bytes;
}

// The host archiver's own test of an archive of `kind` ("ZIP", "ARJ", "LHA").
inline bool host_sound(const std::string& kind, const std::string& archive) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(archive).parent_path();
    if (kind == "ZIP") return standin_test::host_tool("unzip", {"-tqq", archive}, folder).code == 0;
    if (kind == "ARJ")
        return standin_test::host_tool("arj", {"t", "-y", archive}, folder).code == 0;
    return standin_test::host_tool("lhasa", {"tq", archive}, folder).code == 0;
}

// The work folders ("SVRxxxxx.$$$", which also matches the copies "SVRCPnnn.$$$" of an earlier
// version), the journal and the files that earlier versions packed into or set aside
// ("SVRKEEP.$$n", ".standin-*", "SVRCONV.*") found anywhere below `root`.
inline std::vector<std::string> leftovers(const std::string& root) {
    namespace fs = std::filesystem;
    static const std::regex named(
        "SVR[A-Z0-9]{5}\\.\\$\\$\\$|SVRJRNL\\.\\$\\$\\$|SVRKEEP\\..*|"
        "\\.standin-.*|SVRCONV\\..*");
    std::vector<std::string> found;
    std::error_code problem;
    for (fs::recursive_directory_iterator it(root, problem), end; it != end;
         it.increment(problem)) {
        if (problem) break;
        const std::string name = it->path().filename().string();
        if (std::regex_match(name, named)) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The processes whose environment holds `marker` (a drive tree's own path) and, when given,
// whose program is `program` (a host path).
inline std::vector<int> marked_processes(const std::string& marker, const std::string& program) {
    std::vector<int> pids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        if (!program.empty()) {
            char exe[PATH_MAX] = {};
            const ssize_t length = ::readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
            if (length <= 0 || std::string(exe, std::size_t(length)) != program) continue;
        }
        if (read_host_file(base + "/environ").find(marker) == std::string::npos) continue;
        pids.push_back(pid);
    }
    ::closedir(proc);
    return pids;
}

// While it lives, waits for the first process of `program` with `marker` in its environment
// whose command line `wanted` accepts, then after `delay` kills `victim` (that process when
// empty, else the marked process of that program) with SIGKILL.
class Killer {
public:
    Killer(std::string marker, std::string program, std::function<bool(const std::string&)> wanted,
           std::chrono::microseconds delay, std::string victim = "")
        : thread_([=, this] {
              const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!stop_ && std::chrono::steady_clock::now() < give_up) {
                  for (const int pid : marked_processes(marker, program)) {
                      std::string line =
                          read_host_file("/proc/" + std::to_string(pid) + "/cmdline");
                      std::replace(line.begin(), line.end(), '\0', ' ');
                      if (!wanted(line)) continue;
                      std::this_thread::sleep_for(delay);
                      const std::vector<int> victims =
                          victim.empty() ? std::vector<int>{pid} : marked_processes(marker, victim);
                      for (const int target : victims) {
                          if (::kill(target, SIGKILL) == 0) killed_ = true;
                      }
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          }) {}
    ~Killer() {
        stop_ = true;
        thread_.join();
    }
    bool killed() const { return killed_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> killed_{false};
    std::thread thread_;
};

// Waits until no process of the node's run is left (a stand-in outlives a killed tester).
inline void wait_for_no_marked_process(const std::string& marker) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!marked_processes(marker, "").empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace test_support
