#pragma once
// The fuzz targets: one entry per parser of outside data, fed arbitrary bytes. Each entry is
// built twice: into a libFuzzer binary of its own (fuzz/, with sanitizers) and into the test
// binary, which replays the kept inputs under fuzz/corpus/<name>/ through it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;  // also the folder of its inputs under fuzz/corpus/
    Entry entry;
};

int config_lines(const std::uint8_t* data, std::size_t size);
int config_number(const std::uint8_t* data, std::size_t size);
int pcboard_dat(const std::uint8_t* data, std::size_t size);
int pcboard_sys(const std::uint8_t* data, std::size_t size);
int conference_record(const std::uint8_t* data, std::size_t size);
int screen_writer(const std::uint8_t* data, std::size_t size);
int stored_image(const std::uint8_t* data, std::size_t size);
int help_search(const std::uint8_t* data, std::size_t size);
int command_line(const std::uint8_t* data, std::size_t size);
int batch_file(const std::uint8_t* data, std::size_t size);
int key_decoder(const std::uint8_t* data, std::size_t size);
int drive_map(const std::uint8_t* data, std::size_t size);
int dos_path(const std::uint8_t* data, std::size_t size);
int dos_removals(const std::uint8_t* data, std::size_t size);
int dos_cache(const std::uint8_t* data, std::size_t size);
int gif_file(const std::uint8_t* data, std::size_t size);
int description_text(const std::uint8_t* data, std::size_t size);
int description_file(const std::uint8_t* data, std::size_t size);
int description_diz(const std::uint8_t* data, std::size_t size);
int teledisk_image(const std::uint8_t* data, std::size_t size);
int archive_listing(const std::uint8_t* data, std::size_t size);
int run_command_line(const std::uint8_t* data, std::size_t size);
int lha_layout(const std::uint8_t* data, std::size_t size);
int arj_layout(const std::uint8_t* data, std::size_t size);
int zip_comment(const std::uint8_t* data, std::size_t size);
int zip_directory(const std::uint8_t* data, std::size_t size);
int identify_upload(const std::uint8_t* data, std::size_t size);
int standin_command(const std::uint8_t* data, std::size_t size);
int arj_headers(const std::uint8_t* data, std::size_t size);
int clamd_answer(const std::uint8_t* data, std::size_t size);
int check_description(const std::uint8_t* data, std::size_t size);
int landed_record(const std::uint8_t* data, std::size_t size);

// Every target, for the replay.
std::span<const Target> all_targets();

// A failed check inside a target: reports it and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char* what);
inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace fuzz
