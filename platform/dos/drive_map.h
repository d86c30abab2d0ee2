#pragma once
// The drive letters of the hosted PC and the host folders behind them (DOS_DRIVES).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

struct Drive {
    std::string host_root;  // absolute host folder, no trailing slash (except "/")
    bool read_only = false;
};

class DriveMap {
public:
    // Parses "C=/srv/bbs/c;D=/mnt/files:ro". C: is `default_c` when the setting names no C
    // (an empty `default_c` leaves it unmapped). `default_z` is the folder drive Z: gets when
    // the setting has no Z entry (empty: none); Z: is always read-only. Blanks around entries
    // and empty entries (";;", a trailing ';') are ignored; folders must be absolute and are
    // stored without links. Returns nullopt and fills `problem` when the map cannot work (bad
    // syntax, a letter out of range, a drive given twice, a folder that does not exist).
    static std::optional<DriveMap> parse(std::string_view setting, const std::string& default_c,
                                         const std::string& default_z, std::string& problem);

    // 0 = A: ... 25 = Z:; nullptr for an unmapped letter.
    const Drive* drive(int number) const;
    // The setting for a child: every mapped drive, Z: included.
    std::string setting() const;

private:
    std::array<std::optional<Drive>, 26> drives_;
};

}  // namespace dos
