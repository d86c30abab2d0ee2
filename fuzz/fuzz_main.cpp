// The libFuzzer driver of one target; SIEVER_FUZZ_ENTRY names its entry in fuzz_targets.h.
#include <sys/stat.h>

#include <cstdlib>

#include "fuzz/targets/fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The drive trees of the targets that need one go to a RAM folder unless TMPDIR says else.
    struct stat info {};
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode)) setenv("TMPDIR", "/dev/shm", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::SIEVER_FUZZ_ENTRY(data, size);
}
