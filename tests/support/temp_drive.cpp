/*
 * Builds a throwaway host tree with one folder per drive and puts the DOS file layer over it. The
 * constructor makes the folders, parses the setting into the drive map and builds the file
 * services from that map, in this order. The path helpers go through host() and work on host files
 * directly, so a test can place files even on read-only D:.
 */
#include "tests/support/temp_drive.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

// With FTW_DEPTH a folder arrives as FTW_DP after its contents, so rmdir finds it empty. FTW_PHYS
// reports links themselves, so their targets stay untouched.
int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
    if (kind == FTW_DP) return ::rmdir(path);
    return ::unlink(path);
}

void make_folders(const std::string& path) {
    // For "/t/c" this makes "/t", then "/t/c"; starting at 1 skips the leading slash. A folder
    // that exists just makes mkdir fail, which is ignored.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') ::mkdir(path.substr(0, at).c_str(), 0777);
    }
}

}  // namespace

TempDrive::TempDrive() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/siever-drive-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* folder : {"/c", "/d", "/z"}) ::mkdir((root_ + folder).c_str(), 0777);
    setting_ = "C=" + root_ + "/c;D=" + root_ + "/d:ro;Z=" + root_ + "/z";
    std::string problem;
    auto map = dos::DriveMap::parse(setting_, "", "", problem);
    if (!map) throw std::runtime_error("drive map: " + problem);
    drives_ = std::make_unique<dos::DriveMap>(*map);
    files_ = std::make_unique<dos::DosFiles>(*drives_, host_fs_);
}

TempDrive::~TempDrive() {
    // Destroyed while the folders it works on still exist.
    files_.reset();
    // Read-only files and folders are no obstacle here: the tree goes whole.
    nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDrive::host(std::string_view relative, char letter) const {
    // Setting bit 0x20 lowers the letter: 'C' (0x43) becomes 'c' (0x63).
    std::string path = root_ + "/" + char(letter | 0x20);
    if (!relative.empty()) path += "/" + std::string(relative);
    return path;
}

void TempDrive::write_file(std::string_view relative, std::string_view content, char letter) const {
    const std::string path = host(relative, letter);
    make_folders(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
}

// A missing file reads as empty text; use exists() to tell the two apart.
std::string TempDrive::read_file(std::string_view relative, char letter) const {
    std::ifstream in(host(relative, letter), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TempDrive::make_folder(std::string_view relative, char letter) const {
    make_folders(host(relative, letter));
}

bool TempDrive::exists(std::string_view relative, char letter) const {
    struct stat info {};
    return ::lstat(host(relative, letter).c_str(), &info) == 0;
}

std::unique_ptr<dos::DosFiles> TempDrive::another_view() {
    return std::make_unique<dos::DosFiles>(*drives_, host_fs_);
}

}  // namespace test_support
