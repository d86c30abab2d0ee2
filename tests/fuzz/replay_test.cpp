// Replays every kept input of every fuzz target (fuzz/corpus/<target>/: the seeds and each
// input a fuzz run found crashing or slow) through the target's entry, built normally. An entry
// checks what must hold and aborts when it does not, as under the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus_root() {
    return fs::path(SIEVER_SOURCE_DIR) / "fuzz" / "corpus";
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    const fuzz::Target target = GetParam();
    const fs::path folder = corpus_root() / target.name;
    ASSERT_TRUE(fs::is_directory(folder)) << "no kept inputs for " << target.name;
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    ASSERT_FALSE(inputs.empty()) << folder;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = read_all(input);
        // Some targets run COMMAND.COM, which reports on the standard streams.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result =
            target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::ValuesIn(fuzz::all_targets().begin(), fuzz::all_targets().end()),
                         [](const testing::TestParamInfo<fuzz::Target>& info) {
                             return std::string(info.param.name);
                         });

TEST(FuzzCorpus, EveryFolderBelongsToATarget) {
    std::set<std::string> names;
    for (const fuzz::Target& target : fuzz::all_targets()) names.insert(target.name);
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus_root())) {
        EXPECT_TRUE(names.count(entry.path().filename().string()) == 1) << entry.path();
    }
}

}  // namespace
