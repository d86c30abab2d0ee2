#pragma once
// A site made by `siever-check --init` on a temporary tree: its settings file, SIEVER.CFG, the
// holding, virus and work folders, with the shipped EICAR database as the scanner's; uploads
// made by the host archivers in a folder beside it; runs of the real siever-check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/tester_config.h"
#include "tests/check/json_value.h"
#include "tests/standins/archive_kinds.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace check_test {

namespace fs = std::filesystem;

inline const std::string siever_check = SIEVER_BIN_DIR "/siever-check";

// The EICAR test file, put together at run time so that no scanner flags this source.
inline std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-" +
           "FILE!$H+H*";
}

inline std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_host(const fs::path& path, const std::string& bytes, int days_old = 1) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const std::time_t when = std::time(nullptr) - std::time_t(days_old) * 86400;
    const utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

// The regular files of a folder (names only, sorted).
inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts a program as a terminal starts a job, leading a process group of its own (which a
// Ctrl-C then reaches whole), with standard output and error appended to `output`; its pid, or
// -1.
inline pid_t start_group_leader(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// A program's run with its standard error left out: what a hook reading standard output sees.
inline test_support::ProgramResult standard_output_of(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment) {
    std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" 2>/dev/null", program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test_support::run_program("/bin/sh", all, environment);
}

struct Member {
    std::string name;
    std::string content;
    int days_old = 1;
};

inline const standin_test::ArchiveKind& kind_named(const std::string& name) {
    for (const standin_test::ArchiveKind& kind : standin_test::archive_kinds()) {
        if (kind.name == name) return kind;
    }
    return standin_test::archive_kinds().front();
}

class CheckSite : public ::testing::Test {
protected:
    void SetUp() override {
        site = tree.host("site");
        uploads = tree.host("up");
        fs::create_directories(uploads);
        environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", tree.root()}};
        const test_support::ProgramResult made = test_support::run_program(
            siever_check, {"--init", site, "--scan-db", SIEVER_DOS_DIR "/eicar.hdb"}, environment);
        ASSERT_EQ(made.exit_code, 0) << made.output;
        settings = site + "/siever-check.conf";
    }

    // siever-check with the site's settings and these arguments.
    test_support::ProgramResult check(const std::vector<std::string>& arguments,
                                      int timeout_seconds = 60) const {
        std::vector<std::string> all = {"--settings", settings};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return test_support::run_program(siever_check, all, environment, timeout_seconds);
    }

    // The one JSON object of a run of one upload.
    JsonValue check_json(const std::vector<std::string>& arguments) const {
        std::vector<std::string> all = {"--json"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        last = check(all);
        return parse_json(last.output);
    }

    // Sets line `number` (1-based) of the site's SIEVER.CFG.
    void set_config_line(int number, const std::string& value) const {
        cfg::ConfigLines lines = cfg::split_config_lines(read_host(site + "/SIEVER.CFG"));
        lines[std::size_t(number - 1)] = value;
        write_host(site + "/SIEVER.CFG", cfg::format_config_lines(lines), 0);
    }

    // An archive packed by the host archiver from these members, as `name` in the uploads.
    std::string archive(const std::string& kind, const std::string& name,
                        const std::vector<Member>& members) const {
        static int counter = 0;
        const fs::path source = fs::path(tree.root()) / ("src" + std::to_string(++counter));
        for (const Member& member : members)
            write_host(source / member.name, member.content, member.days_old);
        const fs::path path = fs::path(uploads) / name;
        fs::create_directories(path.parent_path());
        const standin_test::Ran packed = standin_test::host_pack(kind_named(kind), source, path);
        EXPECT_EQ(packed.code, 0) << packed.output;
        return path.string();
    }

    std::string upload(const std::string& name, const std::string& bytes, int days_old = 1) const {
        const fs::path path = fs::path(uploads) / name;
        write_host(path, bytes, days_old);
        return path.string();
    }

    // From now on the site's siever takes its time: it notes each start as a file in the folder
    // it returns, waits `seconds`, then is the real siever.
    fs::path use_slow_siever(const std::string& seconds) const {
        const fs::path slow = fs::path(tree.root()) / "slow",
                       marks = fs::path(tree.root()) / "marks";
        fs::create_directories(marks);
        fs::create_directories(slow);
        fs::create_directory_symlink(SIEVER_DOS_DIR, slow / "dos");
        write_host(slow / "siever",
                   "#!/bin/sh\ntouch " + marks.string() + "/$$\nsleep " + seconds +
                       "\nexec " SIEVER_BIN_DIR "/siever \"$@\"\n",
                   0);
        fs::permissions(slow / "siever", fs::perms::owner_all);
        write_host(settings, read_host(settings) + "SIEVER=" + (slow / "siever").string() + "\n",
                   0);
        return marks;
    }

    std::string hold() const { return site + "/hold"; }
    std::string virus() const { return site + "/virus"; }
    std::string work() const { return site + "/work"; }

    test_support::TempDrive tree;
    std::string site, uploads, settings;
    std::map<std::string, std::string> environment;
    mutable test_support::ProgramResult last;
};

}  // namespace check_test
