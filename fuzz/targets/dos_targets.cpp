// The drive map (DOS_DRIVES) and the resolver of DOS paths over it.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

namespace {

std::vector<std::string_view> lines_of(std::string_view text, std::size_t most) {
    std::vector<std::string_view> lines;
    while (lines.size() < most) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A small tree: plain files and folders, host names that need aliases, names that differ only
// by case, and links (to a file, to a folder and out of the drive), which must stay closed.
test_support::TempDrive& path_tree() {
    static test_support::TempDrive tree;
    static const bool filled = [] {
        tree.write_file("WORK/FILE.ZIP", "zip");
        tree.write_file("WORK/Sub Dir/long file name.text", "long");
        tree.write_file("readme.txt", "lower");
        tree.write_file("README.TXT", "upper");
        tree.write_file("ReadMe.Txt", "mixed");
        tree.write_file("DATA/CON.TXT", "device name");
        tree.write_file("UP.LOAD/A.B", "ab");
        tree.write_file("NOTE", "note", 'D');
        tree.write_file("TOOL.EXE", "tool", 'Z');
        symlink("README.TXT", tree.host("LINK.TXT").c_str());
        symlink("WORK", tree.host("LINKDIR").c_str());
        symlink("/", tree.host("OUT").c_str());
        mkfifo(tree.host("PIPE").c_str(), 0666);
        return true;
    }();
    (void)filled;
    return tree;
}

bool inside(const std::string& host, const std::string& root) {
    return host == root || (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                            host[root.size()] == '/');
}

void resolve(dos::DosFiles& files, std::string_view path, const test_support::TempDrive& tree) {
    dos::DosPath parsed;
    if (dos::parse_dos_path(path, parsed) == dos::Error::None) {
        std::vector<std::string> folded;
        (void)dos::fold_dos_path({"WORK", "SUB"}, parsed, folded);
    }
    (void)dos::last_path_component(path);
    (void)dos::trim_blanks(path);
    (void)dos::is_device_name(path);
    (void)dos::is_valid_dos_name(path);
    (void)dos::is_creatable_name(path);

    const dos::Result<std::string> canonical = files.canonical_name(path);
    if (canonical.ok()) {
        const std::string& name = canonical.value;
        check(name.size() >= 3 && name[0] >= 'A' && name[0] <= 'Z' && name[1] == ':' &&
                  name[2] == '\\',
              "a canonical name without its drive and root");
        const dos::Result<std::string> again = files.canonical_name(name);
        check(again.ok() && again.value == name, "a canonical name is not its own canonical name");
    }
    const dos::Result<std::string> host = files.host_path(path);
    if (host.ok()) {
        check(inside(host.value, tree.root()), "a DOS path resolved outside the drives");
        struct stat info {};
        check(
            lstat(host.value.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode),
            "a DOS path resolved to a link or special file");
    }
    (void)files.get_attributes(path);
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (opened.ok()) {
        char buffer[64];
        (void)files.read(opened.value, buffer, sizeof buffer);
        files.close(opened.value);
    }
    dos::FindData found;
    int listed = 0;
    for (dos::Error error = files.find_first(path, 0x37, found);
         error == dos::Error::None && listed < 64; error = files.find_next(found)) {
        ++listed;
        check(!found.name.empty(), "a found entry without a name");
    }
    (void)files.change_directory(path);
}

// What the read-only services say of a path, to compare two views of one tree.
std::string answers(dos::DosFiles& files, std::string_view path) {
    std::string out;
    const dos::Result<std::string> host = files.host_path(path);
    out += std::to_string(dos::error_code(host.error)) + " " + host.value + "\n";
    const dos::Result<std::uint8_t> attributes = files.get_attributes(path);
    out += std::to_string(dos::error_code(attributes.error)) + " " +
           std::to_string(attributes.value) + "\n";
    dos::FindData found;
    int listed = 0;
    for (dos::Error error = files.find_first(path, 0x37, found);
         error == dos::Error::None && listed < 64; error = files.find_next(found)) {
        ++listed;
        out += found.name + " " + std::to_string(found.attributes) + " " +
               std::to_string(found.size) + "\n";
    }
    out += std::to_string(dos::error_code(files.change_directory(path))) + " " +
           files.cwd_setting() + "\n";
    return out;
}

// Every entry a search of the whole folder lists, in order.
std::vector<std::string> folder_entries(dos::DosFiles& files, const std::string& pattern) {
    std::vector<std::string> out;
    dos::FindData found;
    for (dos::Error error = files.find_first(pattern, 0x37, found);
         error == dos::Error::None && out.size() < 64; error = files.find_next(found)) {
        out.push_back(found.name + " " + std::to_string(found.attributes) + " " +
                      std::to_string(found.size));
    }
    return out;
}

}  // namespace

// Lines up to one of "--": host names of files made in C:\W ("name!" makes it read-only);
// after it, removals by DOS name ("#k": the k-th name the folder lists at that moment). After
// each removal, services holding the drives must list the folder as fresh ones do.
int dos_removals(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> lines =
        lines_of(std::string_view(reinterpret_cast<const char*>(data), size), 40);
    test_support::TempDrive tree;
    std::size_t at = 0;
    for (int made = 0; at < lines.size() && lines[at] != "--" && made < 16; ++at) {
        std::string_view name = lines[at];
        const bool read_only = name.ends_with('!');
        if (read_only) name.remove_suffix(1);
        if (name.empty() || name.size() > 40 || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            continue;
        }
        tree.write_file("W/" + std::string(name), "x");
        if (read_only) ::chmod(tree.host("W/" + std::string(name)).c_str(), 0444);
        ++made;
    }
    dos::PosixHostFileSystem held_host;
    dos::DosFiles held(tree.drives(), held_host);
    held.set_sole_user(true);
    const std::string all = "C:\\W\\*.*";
    (void)folder_entries(held, all);
    for (++at; at < lines.size(); ++at) {
        std::string name(lines[at]);
        if (name.starts_with('#')) {
            const std::vector<std::string> listed = folder_entries(held, all);
            if (listed.empty()) break;
            const std::size_t k = std::size_t(std::stoul("0" + name.substr(1, 4))) % listed.size();
            name = listed[k].substr(0, listed[k].find(' '));
        }
        (void)held.remove("C:\\W\\" + name);
        dos::PosixHostFileSystem fresh_host;
        dos::DosFiles fresh(tree.drives(), fresh_host);
        check(folder_entries(held, all) == folder_entries(fresh, all),
              "after a removal, services holding the drives list otherwise than fresh ones");
    }
    return 0;
}

int drive_map(const std::uint8_t* data, std::size_t size) {
    const std::string_view setting(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<dos::DriveMap> map = dos::DriveMap::parse(setting, "", "", problem);
    if (!map) {
        check(!problem.empty(), "a refused map without a reason");
        return 0;
    }
    // A child gets the map as a setting; it must read back as the same map.
    const std::string passed = map->setting();
    const std::optional<dos::DriveMap> again = dos::DriveMap::parse(passed, "", "", problem);
    check(again.has_value(), "the map passed to a child does not parse");
    check(again->setting() == passed, "the map passed to a child reads back changed");
    return 0;
}

// Line 1: DOS_CWD; every further line (up to 16) a path, resolved by every service that reads.
// The same lines are also taken as the host names of one folder for the alias rule.
int dos_path(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> lines =
        lines_of(std::string_view(reinterpret_cast<const char*>(data), size), 17);
    test_support::TempDrive& tree = path_tree();
    dos::PosixHostFileSystem host;
    dos::DosFiles files(tree.drives(), host);
    (void)files.start_directories(lines[0], tree.host("WORK"));
    for (std::size_t i = 1; i < lines.size(); ++i) resolve(files, lines[i], tree);
    (void)files.cwd_setting();

    // Services holding the drives keep what they read; on a tree nobody changes they must
    // answer exactly as services that read everything afresh.
    dos::PosixHostFileSystem fresh_host;
    dos::PosixHostFileSystem held_host;
    dos::DosFiles fresh(tree.drives(), fresh_host);
    dos::DosFiles held(tree.drives(), held_host);
    held.set_sole_user(true);
    (void)fresh.start_directories(lines[0], tree.host("WORK"));
    (void)held.start_directories(lines[0], tree.host("WORK"));
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            check(answers(fresh, lines[i]) == answers(held, lines[i]),
                  "services holding the drives answer otherwise than fresh ones");
        }
    }

    std::set<std::string> unique;
    for (const std::string_view name : lines) {
        // Only what a host folder can hold.
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            continue;
        }
        unique.emplace(name);
    }
    const std::vector<std::string> host_names(unique.begin(), unique.end());
    const std::vector<std::string> dos_names = dos::folder_dos_names(host_names);
    check(dos_names.size() == host_names.size(), "not one DOS name per host name");
    const std::set<std::string> distinct(dos_names.begin(), dos_names.end());
    check(distinct.size() == dos_names.size(), "two host names of a folder share a DOS name");
    return 0;
}

}  // namespace fuzz
