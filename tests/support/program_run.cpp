/*
 * Starts a program with fork and execve, collects its output through one pipe and measures what it
 * cost. The two convenience forms only fill a ProgramOptions and call the last overload, which
 * does the work. That one prepares input, pipe and argument arrays, forks, then alternates between
 * draining the pipe and checking on the child until it has ended or the deadline has passed. A run
 * that cannot be set up returns the default result, with exit_code -1 and no output.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace test_support {

namespace {

// A memory file holding `bytes`, read from its start; -1 when the host refuses one.
int input_file(const std::string& bytes) {
    // The whole input is stored before the child starts, so the parent need not feed it while
    // reading output, and the child meets end of file after the last byte.
    const int fd = ::memfd_create("keys", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            ::close(fd);
            return -1;
        }
        // A write may take fewer bytes than asked; the loop goes on from there.
        done += std::size_t(wrote);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          int timeout_seconds) {
    ProgramOptions options;
    options.timeout_seconds = timeout_seconds;
    return run_program(program, arguments, environment, options);
}

ProgramResult run_program_with_input(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment,
                                     const std::optional<std::string>& input, int timeout_seconds) {
    ProgramOptions options;
    options.timeout_seconds = timeout_seconds;
    options.input = input;
    return run_program(program, arguments, environment, options);
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const ProgramOptions& options) {
    ProgramResult result;
    const int input_fd =
        options.input ? input_file(*options.input) : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input_fd < 0) return result;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(input_fd);
        return result;
    }

    std::vector<std::string> env_texts;
    for (const auto& [name, value] : environment) env_texts.push_back(name + "=" + value);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken once env_texts is complete, as a growing vector could move the strings.
    // Building both arrays before fork() also spares the child any allocation.
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // The dup2 copies do not inherit close-on-exec, so they survive execve while the originals
    // close. A failed chdir or execve shows up as exit code 127.
    if (pid == 0) {
        ::dup2(input_fd, 0);
        ::dup2(pipe_fds[1], 1);
        ::dup2(pipe_fds[1], 2);
        if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    ::close(input_fd);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = started + std::chrono::seconds(options.timeout_seconds);
    int status = 0;
    bool ended = false;
    struct rusage usage {};
    // The pipe is non-blocking, so an empty one falls through to the child and deadline checks.
    // The loop does not wait for end of file, because a grandchild could hold the write end open
    // after the child has ended.
    for (;;) {
        char block[4096];
        const ssize_t got = ::read(pipe_fds[0], block, sizeof block);
        if (got > 0) {
            result.output.append(block, static_cast<std::size_t>(got));
            continue;
        }
        // Read again after the child ended: what it wrote just before is still in the pipe.
        if (ended) break;
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            ended = true;
            result.wall_seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(pipe_fds[0]);
            // A timed-out run keeps the output gathered so far, with exit_code still -1 and both
            // costs 0.
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(pipe_fds[0]);
    result.max_rss_kb = usage.ru_maxrss;
    // A child ended by a signal also leaves exit_code at -1, but its costs are filled in.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace test_support
