/*
 * Pairs the name of each fuzz target with its entry function in one fixed table, so a caller can
 * look a target up or run through them in order, and gives failed checks one common way to end the
 * process.
 */
#include <array>
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets/fuzz_targets.h"

namespace fuzz {

std::span<const Target> all_targets() {
    // The size is written out: a 33rd entry without raising it does not compile, while a size
    // above the entries given leaves value-initialised targets at the end.
    static constexpr std::array<Target, 32> targets{{
        {"config_lines", config_lines},
        {"config_number", config_number},
        {"pcboard_dat", pcboard_dat},
        {"pcboard_sys", pcboard_sys},
        {"conference_record", conference_record},
        {"screen_writer", screen_writer},
        {"stored_image", stored_image},
        {"help_search", help_search},
        {"command_line", command_line},
        {"batch_file", batch_file},
        {"key_decoder", key_decoder},
        {"drive_map", drive_map},
        {"dos_path", dos_path},
        {"dos_removals", dos_removals},
        {"dos_cache", dos_cache},
        {"gif_file", gif_file},
        {"description_text", description_text},
        {"description_file", description_file},
        {"description_diz", description_diz},
        {"teledisk_image", teledisk_image},
        {"archive_listing", archive_listing},
        {"run_command_line", run_command_line},
        {"lha_layout", lha_layout},
        {"arj_layout", arj_layout},
        {"zip_comment", zip_comment},
        {"zip_directory", zip_directory},
        {"identify_upload", identify_upload},
        {"standin_command", standin_command},
        {"arj_headers", arj_headers},
        {"clamd_answer", clamd_answer},
        {"check_description", check_description},
        {"landed_record", landed_record},
    }};
    // The span only points into the table, which outlives the call because it is static.
    return targets;
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // Abort raises SIGABRT, which libFuzzer reports as a crash, keeping the input; stderr is
    // unbuffered, so the message is already out.
    std::abort();
}

}  // namespace fuzz
