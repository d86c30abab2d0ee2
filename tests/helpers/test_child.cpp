// A small child program for the tests of load-and-execute, the command interpreter and the
// command runner. The first argument says what it does:
//   exit N          ends with exit code N
//   args ...        prints its own file name, then each argument as "[arg]" on a line
//   cwd             prints its working directory
//   env NAME...     prints NAME=value (or NAME unset) for each name
//   fds             prints the open descriptors other than 0, 1 and 2 (none: an empty line)
//   cat             copies standard input to standard output
//   print TEXT...   prints the words on standard output and "err" on standard error
//   signal N        ends itself with signal N
//   dosattrib PATH  prints the file's user.DOSATTRIB attribute, "none", or "missing"
//   group           prints "leader" when it leads its own process group, else "member"
//   session         prints "leader" when it leads its own session, else "member"
//   sleep MS        sleeps MS milliseconds
//   family VERB...  leaves a grandchild in its process group that sleeps 30 seconds, prints the
//                   grandchild's process id, then does what VERB... says
//   limits          prints "core SOFT HARD" and "file SOFT HARD", its core and file size limits
//   fill FILE N     writes N bytes into FILE
//   chatter N       writes a line every millisecond for N milliseconds
//   grow N          touches N megabytes of memory
//   where TO N...   writes to descriptor TO what each descriptor N is open on, a line each
//   linger          prints "child" and ends, leaving a grandchild that holds standard output
//                   open until its standard input ends
//   peak FILE PROGRAM ARGS...
//                   runs PROGRAM and ends with its exit code, writing into FILE the peak
//                   resident kilobytes of it and the children it waited for: a small process
//                   starts it, so that what its parent holds does not count
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string limit_text(rlim_t value) {
    return value == RLIM_INFINITY ? "unlimited" : std::to_string(value);
}

// Does what argv[1] on says; argv[0] is the program's own name.
int act(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string verb = argv[1];
    if (verb == "exit" && argc > 2) return std::atoi(argv[2]);
    if (verb == "args") {
        const char* slash = std::strrchr(argv[0], '/');
        std::printf("%s\n", slash ? slash + 1 : argv[0]);
        for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
        return 0;
    }
    if (verb == "cwd") {
        char buffer[4096];
        if (!getcwd(buffer, sizeof buffer)) return 101;
        std::printf("%s\n", buffer);
        return 0;
    }
    if (verb == "env") {
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            if (value)
                std::printf("%s=%s\n", argv[i], value);
            else
                std::printf("%s unset\n", argv[i]);
        }
        return 0;
    }
    if (verb == "fds") {
        DIR* folder = opendir("/proc/self/fd");
        if (!folder) return 102;
        const int own = dirfd(folder);
        std::string list;
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own) list += std::to_string(fd) + " ";
        }
        closedir(folder);
        std::printf("%s\n", list.c_str());
        return 0;
    }
    if (verb == "cat") {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(0, buffer, sizeof buffer)) > 0) {
            if (write(1, buffer, size_t(n)) != n) return 103;
        }
        return 0;
    }
    if (verb == "print") {
        for (int i = 2; i < argc; ++i) std::printf(i > 2 ? " %s" : "%s", argv[i]);
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "err\n");
        return 0;
    }
    if (verb == "dosattrib" && argc > 2) {
        struct stat info {};
        if (lstat(argv[2], &info) != 0) {
            std::printf("missing\n");
            return 0;
        }
        char value[64] = {};
        const ssize_t n = lgetxattr(argv[2], "user.DOSATTRIB", value, sizeof value - 1);
        std::printf("%s\n", n > 0 ? std::string(value, std::size_t(n)).c_str() : "none");
        return 0;
    }
    if (verb == "group") {
        std::printf("%s\n", getpgrp() == getpid() ? "leader" : "member");
        return 0;
    }
    if (verb == "session") {
        std::printf("%s\n", getsid(0) == getpid() ? "leader" : "member");
        return 0;
    }
    if (verb == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (verb == "family" && argc > 2) {
        const pid_t grandchild = fork();
        if (grandchild < 0) return 109;
        if (grandchild == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            _exit(0);
        }
        std::printf("%ld\n", long(grandchild));
        std::fflush(stdout);
        argv[1] = argv[0];
        return act(argc - 1, argv + 1);
    }
    if (verb == "limits") {
        for (const auto& [name, resource] :
             {std::pair{"core", RLIMIT_CORE}, {"file", RLIMIT_FSIZE}}) {
            struct rlimit limit {};
            if (getrlimit(resource, &limit) != 0) return 110;
            std::printf("%s %s %s\n", name, limit_text(limit.rlim_cur).c_str(),
                        limit_text(limit.rlim_max).c_str());
        }
        return 0;
    }
    if (verb == "fill" && argc > 3) {
        FILE* out = std::fopen(argv[2], "wb");
        if (!out) return 111;
        const std::string bytes(std::size_t(std::atol(argv[3])), 'f');
        const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
        return std::fclose(out) == 0 && written == bytes.size() ? 0 : 112;
    }
    if (verb == "chatter" && argc > 2) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[2]));
        while (std::chrono::steady_clock::now() < end) {
            std::printf("chatter\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    if (verb == "grow" && argc > 2) {
        std::vector<char> memory(std::size_t(std::atoi(argv[2])) << 20);
        for (std::size_t i = 0; i < memory.size(); i += 4096) memory[i] = char(i);
        std::printf("%d\n", int(memory[memory.size() / 2]));
        return 0;
    }
    if (verb == "where" && argc > 3) {
        const int to = std::atoi(argv[2]);
        for (int i = 3; i < argc; ++i) {
            char target[4096];
            const std::string fd = std::string("/proc/self/fd/") + argv[i];
            const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
            const std::string line =
                (n > 0 ? std::string(target, std::size_t(n)) : "closed") + "\n";
            if (write(to, line.data(), line.size()) != ssize_t(line.size())) return 113;
        }
        return 0;
    }
    if (verb == "linger") {
        std::fflush(stdout);
        const pid_t grandchild = fork();
        if (grandchild < 0) return 105;
        if (grandchild == 0) {
            char byte = 0;
            while (read(0, &byte, 1) > 0) {
            }
            _exit(0);
        }
        std::printf("child\n");
        return 0;
    }
    if (verb == "peak" && argc > 3) {
        const pid_t child = fork();
        if (child < 0) return 106;
        if (child == 0) {
            execv(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(child, &status, 0, &usage) != child) return 107;
        FILE* out = std::fopen(argv[2], "w");
        if (!out) return 108;
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (verb == "signal" && argc > 2) {
        const int signal_number = std::atoi(argv[2]);
        signal(signal_number, SIG_DFL);
        raise(signal_number);
        return 104;
    }
    return 100;
}

}  // namespace

int main(int argc, char** argv) {
    return act(argc, argv);
}
