/*
 * Notes the parent's allowed processors and its current one, pins the child to that one before
 * exec, then lets the parent widen the child's mask again.
 */
#include "platform/host/same_cpu_start.h"

namespace host {

SameCpuStart::SameCpuStart() {
    CPU_ZERO(&allowed_);
    if (::sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    const int cpu = ::sched_getcpu();
    // With a single allowed processor there is nothing to narrow, so cpu_ stays -1 and both later
    // calls do nothing.
    if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed_) && CPU_COUNT(&allowed_) > 1) {
        cpu_ = cpu;
    }
}

void SameCpuStart::in_child() const {
    if (cpu_ < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    ::sched_setaffinity(0, sizeof one, &one);
}

void SameCpuStart::started(pid_t child) const {
    if (cpu_ >= 0 && child > 0) ::sched_setaffinity(child, sizeof allowed_, &allowed_);
}

}  // namespace host
