#include "tester/shared_folder.h"

#include "platform/dos/dos_files.h"
#include "tester/copy_file.h"

namespace tester {

namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t extension_length = 3;
// Numbered names tried in one folder: past them the move fails and the file stays.
constexpr int last_number = 9999;
constexpr int temporary_names = 1000;

enum class Claim { Done, Taken, Refused, Failed };

// Renames `from` to `to` unless a file (or folder) of that name is there.
Claim claim(dos::DosFiles& files, const std::string& from, const std::string& to) {
    const int problem = files.rename(from, to);
    if (problem == dos::error::None) return Claim::Done;
    // A name that is taken refuses the rename as access denied, as on DOS.
    if (problem == dos::error::AccessDenied && files.get_attributes(to).ok()) return Claim::Taken;
    // Another drive, or a file that cannot be renamed (read-only), or a name no file can have.
    if (problem == dos::error::AccessDenied || problem == dos::error::NotSameDevice) {
        return Claim::Refused;
    }
    return Claim::Failed;
}

// A temporary file in the folder holding a whole copy of `from`; empty when none could be made.
std::string copy_to_temporary(dos::DosFiles& files, const std::string& from,
                              const std::string& folder_prefix) {
    for (int number = 0; number < temporary_names; ++number) {
        std::string digits = std::to_string(number);
        digits.insert(0, 3 - digits.size(), '0');
        const std::string temporary = folder_prefix + "SVRCP" + digits + ".$$$";
        const int problem = copy_to_new_file(files, from, temporary);
        if (problem == dos::error::None) return temporary;
        if (problem != dos::error::FileExists) return {};
    }
    return {};
}

}  // namespace

std::string numbered_name(std::string_view name, int number) {
    if (number == 0) return std::string(name);
    const std::size_t dot = name.find('.');
    std::string base(name.substr(0, dot));
    const std::string extension =
        dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1, extension_length));
    const std::string digits = std::to_string(number);
    base.resize(std::min(base.size(), base_length - std::min(digits.size(), base_length)));
    base += digits;
    return extension.empty() ? base : base + "." + extension;
}

std::string move_to_free_name(dos::DosFiles& files, const std::string& from,
                              const std::string& folder_prefix, std::string_view name) {
    // Only a readable file moves: a folder, a link or a special file cannot be opened.
    const dos::Result<dos::Handle> readable = files.open(from, dos::Access::Read);
    if (!readable.ok()) return {};
    files.close(readable.value);
    // Within the drive the file itself takes the name.
    for (int number = 0; number <= last_number; ++number) {
        const std::string candidate = numbered_name(name, number);
        const Claim claimed = claim(files, from, folder_prefix + candidate);
        if (claimed == Claim::Done) return candidate;
        if (claimed == Claim::Taken) continue;
        if (claimed == Claim::Failed) return {};
        break;
    }
    // Otherwise a copy of it in that folder does, under a name of its own until then.
    const std::string temporary = copy_to_temporary(files, from, folder_prefix);
    if (temporary.empty()) return {};
    for (int number = 0; number <= last_number; ++number) {
        const std::string candidate = numbered_name(name, number);
        const Claim claimed = claim(files, temporary, folder_prefix + candidate);
        if (claimed == Claim::Done) {
            files.remove(from);
            return candidate;
        }
        // A name no file can have there (a device's) is passed over like a taken one.
        if (claimed == Claim::Failed) break;
    }
    files.remove(temporary);
    return {};
}

}  // namespace tester
