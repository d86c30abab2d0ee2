#pragma once
// A DOS program that its parent only waits for starts on the parent's processor.
//
// At exec the kernel moves a task to the least busy processor, so each program of a chain of
// waiting parents (siever, COMMAND.COM, an archiver's stand-in) would start on a processor
// whose caches hold nothing of it. The child is held to the parent's processor across its
// exec; once it runs, the parent gives it back every processor the parent may use, so the
// scheduler stays free to move it. A program that asks for its processors in its first
// moments may still see only the one: the stand-ins start the host archivers without this.

#include <sched.h>
#include <sys/types.h>

namespace host {

class SameCpuStart {
public:
    // In the parent, before the child is started.
    SameCpuStart();
    // In the child (after vfork, before exec): only async-signal-safe calls.
    void in_child() const;
    // In the parent, once the child has been started.
    void started(pid_t child) const;

private:
    cpu_set_t allowed_{};
    int cpu_ = -1;  // -1: leave the placement to the kernel
};

}  // namespace host
