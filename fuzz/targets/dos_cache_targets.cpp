// The cache of the host file layer against no cache: two copies of one tree, DOS file services
// over each (one reading through the cache, one reading everything afresh), the same operations
// on both; every answer must be the same.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

namespace {

constexpr std::uint8_t everything = dos::attr::Hidden | dos::attr::System | dos::attr::Directory;

// One copy of the tree with its services.
struct Stack {
    explicit Stack(dos::HostCache cache) : files(tree.drives(), host, cache) {
        tree.write_file("W/KEEP.TXT", "keep");
        tree.write_file("W/lower.txt", "lower");
        tree.write_file("W/Mixed.Txt", "mixed");
        tree.write_file("W/long file name.text", "long");
        tree.write_file("W/another long name.text", "long too");
        tree.write_file("W/SUB/IN.TXT", "in");
        tree.write_file("W/sub dir/deep/x.txt", "x");
    }
    test_support::TempDrive tree;
    dos::PosixHostFileSystem host;
    dos::DosFiles files;
};

// "NAME attributes size" of every entry a search finds (dates differ between the copies).
std::string search(dos::DosFiles& files, const std::string& pattern) {
    std::string out;
    dos::FindData found;
    int listed = 0;
    dos::Error error = files.find_first(pattern, everything, found);
    for (; error == dos::Error::None && listed < 64; error = files.find_next(found), ++listed) {
        out += found.name + " " + std::to_string(found.attributes) + " " +
               std::to_string(found.size) + "\n";
    }
    return out + std::to_string(dos::error_code(error)) + "\n";
}

std::string text_of(dos::DosFiles& files, const std::string& path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return "open " + std::to_string(dos::error_code(opened.error));
    char buffer[64];
    const dos::Result<int> got = files.read(opened.value, buffer, sizeof buffer);
    files.close(opened.value);
    return std::to_string(dos::error_code(got.error)) + " " +
           std::string(buffer, std::size_t(got.value));
}

std::string written(dos::DosFiles& files, const dos::Result<dos::Handle>& made,
                    std::string_view text) {
    if (!made.ok()) return std::to_string(dos::error_code(made.error));
    const dos::Result<int> wrote = files.write(made.value, text.data(), int(text.size()));
    return std::to_string(wrote.value) + " " +
           std::to_string(dos::error_code(files.close(made.value)));
}

// The k-th name a search of the whole folder lists ("#k"), else the argument itself.
std::string argument(dos::DosFiles& files, std::string_view word) {
    if (!word.starts_with('#')) return std::string(word);
    std::vector<std::string> names;
    dos::FindData found;
    for (dos::Error error = files.find_first("C:\\W\\*.*", everything, found);
         error == dos::Error::None && names.size() < 64; error = files.find_next(found)) {
        names.push_back(found.name);
    }
    if (names.empty()) return "NONE";
    std::size_t k = 0;
    for (const char c : word.substr(1)) {
        if (c >= '0' && c <= '9') k = (k * 10 + std::size_t(c - '0')) % 1000;
    }
    return names[k % names.size()];
}

// A change behind the services' back, as a child program makes it, then the note of its run.
void child_run(Stack& stack, char what, const std::string& name) {
    const bool usable = !name.empty() && name != "." && name != ".." &&
                        name.find_first_of(std::string_view("/\0\\", 3)) == std::string::npos;
    if (usable) {
        const std::string host = stack.tree.host("W/" + name);
        if (what == 'H') {
            stack.tree.write_file("W/" + name, "by a child");
        } else if (what == 'R') {
            ::unlink(host.c_str());
        } else {
            ::mkdir(host.c_str(), 0777);
        }
    }
    stack.files.note_child_run();
}

// One operation on one stack; what it answered.
std::string apply(Stack& stack, char op, const std::string& first, const std::string& second) {
    dos::DosFiles& files = stack.files;
    const std::string a = "C:\\W\\" + argument(files, first);
    const std::string b = "C:\\W\\" + argument(files, second);
    switch (op) {
        case 'c':
            return written(files, files.create(a), "made");
        case 'n':
            return written(files, files.create_new(a), "new");
        case 'w': {
            const dos::Result<dos::Handle> opened = files.open(a, dos::Access::ReadWrite);
            if (opened.ok()) files.seek(opened.value, 0, dos::SeekOrigin::End);
            return written(files, opened, "more");
        }
        case 't': {
            const dos::Result<dos::Handle> opened = files.open(a, dos::Access::Write);
            if (opened.ok()) files.seek(opened.value, 1, dos::SeekOrigin::Begin);
            return written(files, opened, "");
        }
        case 'r':
            return std::to_string(dos::error_code(files.rename(a, b)));
        case 'p':
            return std::to_string(dos::error_code(files.replace(a, b)));
        case 'x':
            return std::to_string(dos::error_code(files.remove(a)));
        case 'm':
            return std::to_string(dos::error_code(files.make_directory(a)));
        case 'd':
            return std::to_string(dos::error_code(files.remove_directory(a)));
        case 'a': {
            const std::uint8_t bits = second.empty() ? 0 : std::uint8_t(second[0]) & 0x27;
            return std::to_string(dos::error_code(files.set_attributes(a, bits)));
        }
        case 'g': {
            const dos::Result<std::uint8_t> got = files.get_attributes(a);
            return std::to_string(dos::error_code(got.error)) + " " + std::to_string(got.value);
        }
        case 'f':
            return search(files, a);
        case 'o':
            return text_of(files, a);
        case 'k':
            return std::to_string(dos::error_code(files.change_directory(a))) + " " +
                   files.cwd_setting();
        case 'h': {
            const dos::Result<std::string> host = files.host_path(a);
            const std::string& root = stack.tree.root();
            const bool inside = host.value.compare(0, root.size(), root) == 0;
            return std::to_string(dos::error_code(host.error)) + " " +
                   (inside ? host.value.substr(root.size()) : "outside " + host.value);
        }
        case 'H':
        case 'R':
        case 'M':
            child_run(stack, op, first);
            return {};
        default:
            return {};
    }
}

}  // namespace

// Line 1: "held" (the services hold the drives) or anything else. Every further line (up to 48)
// an operation: a letter and up to two names below C:\W, apart by one blank ("#k": the k-th name
// a search of C:\W lists at that moment). c create, n create new, w write on, t cut, r rename,
// p replace, x remove, m make folder, d remove folder, a attributes (first character of the
// second word), g get attributes, f search, o read, k change folder, h host path; H, R and M
// write, remove or make the host name given in C:\W behind the services' back and note a child's
// run.
int dos_cache(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    while (lines.size() < 49 && !text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    if (lines.empty()) return 0;
    Stack cached(dos::HostCache::On);
    Stack afresh(dos::HostCache::Off);
    const bool held = lines[0] == "held";
    cached.files.set_sole_user(held);
    afresh.files.set_sole_user(held);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        std::string_view rest = line.substr(1);
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        const std::size_t blank = rest.find(' ');
        const std::string first(rest.substr(0, std::min<std::size_t>(blank, 40)));
        const std::string second(blank == std::string_view::npos ? std::string_view{}
                                                                 : rest.substr(blank + 1, 40));
        const std::string one = apply(cached, line[0], first, second);
        const std::string other = apply(afresh, line[0], first, second);
        check(one == other, "the cached services answer otherwise than services without a cache");
    }
    for (const std::string folder : {"C:\\W\\*.*", "C:\\W\\SUB\\*.*", "C:\\*.*"}) {
        check(search(cached.files, folder) == search(afresh.files, folder),
              "the cached services list otherwise than services without a cache");
    }
    return 0;
}

}  // namespace fuzz
