#pragma once
// The hosted platform's settings that the stand-ins read (DOS_UNPACK_LIMIT, DOS_CHILD_TIMEOUT,
// DOS_SCAN_DB).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// "1G", "300M", "64k", "1000": bytes with an optional K, M or G (powers of 1024). nullopt for
// anything else.
std::optional<std::uint64_t> parse_byte_count(std::string_view text);

// A whole number of seconds, at least 1. nullopt for anything else.
std::optional<int> parse_seconds(std::string_view text);

struct Settings {
    std::uint64_t unpack_limit_bytes = std::uint64_t(1) << 30;
    int child_timeout_s = 600;
};

// From the environment; an unset or empty variable keeps the default. False, with `problem`
// filled, when a variable is set to something that is not understood.
bool read_settings(Settings& out, std::string& problem);

// The folder of the running program (the stand-ins live in the dos/ folder).
std::string own_folder();

}  // namespace standin
