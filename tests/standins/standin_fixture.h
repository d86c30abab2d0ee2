#pragma once
// A temporary DOS drive tree for the stand-ins: C: is a fresh host folder holding WORK (the
// current directory) and UP (uploads). The stand-ins run from SIEVER_DOS_DIR with DOS_DRIVES and
// DOS_CWD set; test archives are made with the real host archivers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/child_process_posix.h"

namespace standin_test {

namespace fs = std::filesystem;

struct Ran {
    int code = -1;
    std::string output;  // standard output and error together
};

inline Ran run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const std::vector<std::string>& environment,
                       std::optional<std::string> input = std::nullopt) {
    host::ChildSpec spec;
    spec.program = program;
    spec.arguments = arguments;
    spec.working_dir = folder;
    spec.environment = environment;
    spec.stdin_bytes = std::move(input);
    spec.stdout_stream = host::ChildStream::Capture;
    spec.stderr_stream = host::ChildStream::Capture;
    Ran ran;
    host::ChildHooks hooks;
    hooks.output = [&](std::string_view bytes) { ran.output += bytes; };
    const host::ChildResult result = host::run_child(spec, hooks);
    ran.code = result.start == host::ChildStart::Ran ? result.exit_code : -1;
    return ran;
}

// Runs a host program (by name in /usr/bin) in a host folder, as a test makes its archives.
inline Ran host_tool(const std::string& program, const std::vector<std::string>& arguments,
                     const fs::path& folder, std::optional<std::string> input = std::nullopt) {
    return run_program("/usr/bin/" + program, arguments, folder.string(),
                       {"PATH=/usr/bin:/bin", "LC_ALL=C", "HOME=/tmp"}, std::move(input));
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "standin-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(c("WORK"));
        fs::create_directories(c("UP"));
    }
    void TearDown() override {
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(root_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(root_, ignored);
    }

    // A host path on drive C:.
    fs::path c(const std::string& relative) const { return root_ / "c" / relative; }
    fs::path work(const std::string& relative = "") const {
        return relative.empty() ? c("WORK") : c("WORK") / relative;
    }

    // The environment a stand-in runs in: the drive map of the tree, C:\WORK current.
    std::vector<std::string> dos_environment() const {
        std::vector<std::string> environment = {
            "DOS_DRIVES=C=" + (root_ / "c").string() + extra_drives_, "DOS_CWD=" + cwd_,
            "DOS_TIMER_SPEED=1", "PATH=/usr/bin:/bin", "HOME=" + root_.string()};
        environment.insert(environment.end(), extra_environment_.begin(), extra_environment_.end());
        return environment;
    }

    // Runs a stand-in ("PKZIP.EXE") with the DOS command words, C:\WORK current.
    Ran dos(const std::string& program, const std::vector<std::string>& words,
            std::optional<std::string> input = std::nullopt) const {
        return run_program(std::string(SIEVER_DOS_DIR) + "/" + program, words, work().string(),
                           dos_environment(), std::move(input));
    }

    // Files for an archive: a.txt, SUB/B.TXT, SUB/DEEP/C.DAT in a source folder.
    fs::path make_source(const std::string& name = "src") const {
        const fs::path source = root_ / name;
        write_file(source / "a.txt", "alpha\r\n");
        write_file(source / "SUB" / "B.TXT", "bravo bravo bravo\r\n");
        write_file(source / "SUB" / "DEEP" / "C.DAT", std::string(3000, 'c'));
        return source;
    }

    // Files below a folder, relative, '/' separated, sorted (folders left out).
    static std::vector<std::string> files_below(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory()) out.push_back(fs::relative(entry.path(), folder).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The same list as DOS shows it: upper-cased (lhasa unpacks names in capitals in lower case).
    static std::vector<std::string> dos_view(std::vector<std::string> names) {
        for (std::string& name : names) {
            for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    std::vector<std::string> extra_environment_;
    std::string extra_drives_;      // ";D=/host/folder:ro" after C: in DOS_DRIVES
    std::string cwd_ = "C:\\WORK";  // DOS_CWD; its host folder stays work()
};

// True when anything below `folder` is a link, a special file or has an execute bit.
inline std::string unsafe_entry(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) continue;
        if (!S_ISREG(info.st_mode)) return entry.path().string() + " is no plain file";
        if (info.st_mode & 0111) return entry.path().string() + " is executable";
    }
    return {};
}

}  // namespace standin_test
