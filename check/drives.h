#pragma once
// The DOS drives of a run: N: the run's private node (N:\NODE, N:\WORK, N:\UP), H: the holding
// directory, V: the virus holding directory, S: the settings folder (read-only), the sysop's
// further drives, and Z:, the stand-ins beside siever.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace check {

struct Settings;

struct DriveMap {
    struct Drive {
        std::string folder;
        bool read_only = false;
    };
    std::map<char, Drive> drives;
};

// Letters siever-check maps itself; DRIVES may not use them.
constexpr std::string_view own_letters = "NHVSZ";

// Reads DRIVES ("E=/srv/ads:ro;F=/srv/x") into `map`; false with `problem` when an entry is
// not understood, uses a letter of siever-check's own or names no folder.
bool add_extra_drives(std::string_view text, const std::string& base, DriveMap& map,
                      std::string& problem);

// Every drive of a run whose private root is `run_root` (empty: N: left out).
DriveMap run_drives(const Settings& settings, const std::string& run_root);

// The DOS_DRIVES text of the map.
std::string drives_setting(const DriveMap& map);

// The stand-ins' folder of a siever program: dos/ beside it.
std::string dos_folder_of(const std::string& siever);

// The host file a DOS path names on the map, matched as DOS matches names (exactly, else
// without regard to case), never through a link; nullopt when there is none.
std::optional<std::string> host_path_of(const DriveMap& map, std::string_view dos_path);

}  // namespace check
