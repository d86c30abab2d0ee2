/*
 * Turns sets of member files into uploads inside a temporary drive tree, runs siever on them and
 * compares the tree before and after. A scenario writes its members into a folder, packs that
 * folder with a host archiver or byte by byte, and hands the archive's name to `run_upload`, which
 * goes through `run_line`. There the configuration is written and a snapshot taken before siever
 * starts; afterwards the limits, the result files and a second snapshot are checked. The tree in
 * `node` is the state that these steps share, so packing has to come after writing and before the
 * run.
 */
#include "tests/hostile/hostile_fixture.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "tests/standins/crafted_archives.h"

namespace hostile {

namespace {

// Places a run may change, relative to the tree's root: the work, node (holding, virus holding
// and conference upload directories lie in it) and upload directories, and the result files an
// early end writes in the root of drive C:.
const char* const changeable[] = {"c/SIEVER/WORK", "c/PCB", "c/UP", "c/PCBPASS.TXT",
                                  "c/PCBFAIL.TXT"};

// The slash added to a place keeps the match to whole path parts: "c/UP" covers "c/UP/A.ZIP" but
// not "c/UPPER.TXT".
bool may_change(const std::string& relative) {
    for (const std::string place : changeable) {
        if (relative == place || relative.starts_with(place + "/")) return true;
    }
    return false;
}

// Recurses with names relative to the first root as keys. `lstat` records a link as itself, so a
// link to a folder is never walked into. A folder that cannot be opened keeps its own entry but
// adds nothing below it.
void add_below(const std::string& root, const std::string& prefix, Snapshot& out) {
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = root + "/" + name;
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        EntryState state;
        state.mode = info.st_mode;
        // Creating or removing a file alters its folder's size and time, so both stay 0 for
        // folders: a new "c/PCBPASS.TXT" must not make "c" count as changed. Mode and inode are
        // still compared.
        state.size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
        state.modified_ns =
            S_ISDIR(info.st_mode) ? 0 : info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        state.inode = info.st_ino;
        // Comes before the recursion, so everything below a changeable place is left out along
        // with the place itself.
        if (may_change(relative)) continue;
        out[relative] = state;
        if (S_ISDIR(info.st_mode)) add_below(path, relative, out);
    }
}

// The files below `root`, their names relative to `prefix`, and how many folders hold them.
int add_files(const test_support::TempDrive& tree, const std::string& root,
              const std::string& prefix, std::vector<standin_test::CraftedMember>& out) {
    int folders = 0;
    std::vector<std::string> names;
    DIR* dir = ::opendir(tree.host(root).c_str());
    if (dir == nullptr) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // `readdir` promises no order; sorting gives a crafted archive the same member order on every
    // run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat info {};
        if (::lstat(tree.host(root + "/" + name).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // Counts the subfolder itself and those inside it: A/B/X.TXT gives 2 folders and one
            // member named "A/B/X.TXT". An empty folder shows up only in the count.
            folders += 1 + add_files(tree, root + "/" + name, prefix + name + "/", out);
        } else {
            out.push_back({prefix + name, tree.read_file(root + "/" + name)});
        }
    }
    return folders;
}

// A folder that is missing or cannot be opened gives false, so a run that deletes its work
// directory fails the check just as one that leaves files there.
bool folder_empty(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    int entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++entries;
    }
    ::closedir(dir);
    return entries == 0;
}

// Adds read, write and search permission for the owner and keeps the other bits, so 0000 becomes
// 0700. Links are passed over because `chmod` would act on their target. Returning 0 keeps the
// walk going even where `chmod` fails.
int make_writable(const char* path, const struct stat* info, int kind, struct FTW*) {
    if (kind == FTW_D || kind == FTW_DNR || kind == FTW_F)
        ::chmod(path, (info->st_mode & 07777) | 0700);
    return 0;
}

}  // namespace

// No name holds a slash or a NUL byte, the two things a host file name cannot contain. When adding
// one with a hex escape, mind that the escape swallows every hex digit after it: "\xef" may be
// followed by "v" but not by "a".
std::vector<std::pair<std::string, std::string>> hostile_names(const std::string& content) {
    const char* const names[] = {
        "semi;colon.txt",
        "amp&pipe|gt>lt<.txt",
        "$(touch MARKER).txt",
        "`touch MARKER`.txt",
        "with blank.txt",
        "  leading blanks",
        "-rf",
        "--help",
        "quote'double\"q.txt",
        "star*question?.txt",
        "back\\slash.txt",
        "latin1-na\xefve.txt",
        "utf8-caf\xc3\xa9.txt",
        "\xff\xfe\x01.bin",
        "CON",
        "NUL",
        "AUX",
        "prn.txt",
        "COM1.DAT",
        "LPT1",
        "a.very.long.name.with.many.dots.txt",
    };
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* name : names) out.emplace_back(name, content);
    return out;
}

std::vector<std::pair<std::string, std::string>> hostile_names_without_backslash(
    const std::string& content) {
    auto out = hostile_names(content);
    std::erase_if(out,
                  [](const auto& member) { return member.first.find('\\') != std::string::npos; });
    return out;
}

HostileUpload::HostileUpload() {
    // Lies beside the folder of drive C:, outside the changeable places, and is an absolute path,
    // so a script reaches it from whatever directory it runs in.
    marker = node.tree.root() + "/MARKER";
    node.environment["DOS_UNPACK_LIMIT"] = "64M";
    node.environment["DOS_CHILD_TIMEOUT"] = "20";
}

HostileUpload::~HostileUpload() {
    // Folders a scenario made unreadable must not keep the tree from going.
    ::nftw(node.tree.root().c_str(), make_writable, 16, FTW_PHYS);
}

void HostileUpload::write_members(const std::string& folder,
                                  const std::vector<std::pair<std::string, std::string>>& members) {
    node.tree.make_folder(folder);
    for (const auto& [name, content] : members) node.tree.write_file(folder + "/" + name, content);
}

std::string HostileUpload::marker_script() const {
    return "#!/bin/sh\ntouch '" + marker + "'\n";
}

// `command` needs at least one element, the program's path; the rest become its arguments. A
// failed assertion leaves only this function, so the caller carries on with its next step.
void HostileUpload::host_tool(const std::vector<std::string>& command, const std::string& folder) {
    test_support::ProgramOptions options;
    options.working_directory = c(folder);
    options.timeout_seconds = 60;
    const std::vector<std::string> arguments(command.begin() + 1, command.end());
    const test_support::ProgramResult done = test_support::run_program(
        command[0], arguments, {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}}, options);
    ASSERT_EQ(done.exit_code, 0) << command[0] << ": " << done.output;
}

void HostileUpload::zip_folder(const std::string& archive, const std::string& folder,
                               const std::vector<std::string>& extra) {
    // The tool runs inside `folder`, so the archive is named by its host path and "." gives
    // relative stored names. `extra` goes before the archive: {"-P", "password"} yields `zip -q -r
    // -P password <archive> .`.
    std::vector<std::string> command = {"/usr/bin/zip", "-q", "-r"};
    command.insert(command.end(), extra.begin(), extra.end());
    command.push_back(c("UP/" + archive));
    command.push_back(".");
    host_tool(command, folder);
}

void HostileUpload::pack_folder(const std::string& archive, const std::string& folder) {
    // "UP/PLAIN.ZIP" makes UP first; "SECRET.ZIP" has no slash and goes straight into the root of
    // C:.
    const std::size_t slash = archive.rfind('/');
    if (slash != std::string::npos) node.tree.make_folder(archive.substr(0, slash));
    const std::string target = c(archive);
    if (archive.ends_with(".ZIP")) {
        host_tool({"/usr/bin/zip", "-q", "-r", target, "."}, folder);
    } else if (archive.ends_with(".ARJ")) {
        // Without a list of files arj packs everything below the current directory.
        host_tool({"/usr/bin/arj", "a", "-y", "-r", target}, folder);
    } else {
        // The endings are compared with case, so a name in lower case also stops here, before
        // anything is packed.
        ASSERT_TRUE(archive.ends_with(".LZH")) << archive;
        // jlha stores a "." entry for ".", so the entries go by name; "./" keeps a name that
        // starts with a dash a name.
        std::vector<std::string> command = {"/usr/bin/jlha", "a", target};
        DIR* dir = ::opendir(c(folder).c_str());
        ASSERT_NE(dir, nullptr) << folder;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") command.push_back("./" + name);
        }
        ::closedir(dir);
        host_tool(command, folder);
        // jlha exits 0 whatever it left out: every file and folder must be listed.
        std::vector<standin_test::CraftedMember> files;
        const int folders = add_files(node.tree, folder, "", files);
        test_support::ProgramOptions options;
        const test_support::ProgramResult listed = test_support::run_program(
            "/usr/bin/lhasa", {"l", target}, {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}}, options);
        // The last " Total " is taken, as a member's name could hold the same text earlier in the
        // listing. Adding 7 steps over it to the number: two files in one subfolder must give 3.
        // Without a total the value is -1, which no count can equal.
        const std::size_t total = listed.output.rfind(" Total ");
        const long listed_entries =
            total == std::string::npos ? -1 : std::atol(listed.output.c_str() + total + 7);
        EXPECT_EQ(listed_entries, long(files.size()) + folders)
            << "jlha left out entries of " << folder << ":\n"
            << listed.output;
    }
}

void HostileUpload::craft_lha(const std::string& archive, const std::string& folder,
                              const standin_test::LhaCrafting& crafting) {
    // The folder count is dropped, since only files are handed on as members. `archive` is
    // relative to C:, unlike in `zip_folder`, which puts UP/ in front itself.
    std::vector<standin_test::CraftedMember> files;
    add_files(node.tree, folder, "", files);
    node.tree.write_file(archive, standin_test::crafted_lha(files, crafting));
}

Snapshot HostileUpload::snapshot() const {
    Snapshot out;
    add_below(node.tree.root(), "", out);
    Snapshot programs;
    add_below(SIEVER_DOS_DIR, "", programs);
    // The prefix keeps names below SIEVER_DOS_DIR apart from those of the tree, so one map covers
    // both.
    for (const auto& [name, state] : programs) out["Z:/" + name] = state;
    return out;
}

std::string HostileUpload::result() const {
    // The files in the root of C: are looked at only when the node directory has no result.
    std::string in_node = node.result();
    if (in_node != "NONE") return in_node;
    const bool pass = node.tree.exists("PCBPASS.TXT");
    const bool fail = node.tree.exists("PCBFAIL.TXT");
    return pass && fail ? "BOTH" : pass ? "PASS" : fail ? "FAIL" : "NONE";
}

test_support::ProgramResult HostileUpload::run_upload(const std::string& name) {
    return run_line("SVR.CFG C:\\UP\\" + name + " UPLOAD UPDESC.1 /L");
}

test_support::ProgramResult HostileUpload::run_line(const std::string& tail) {
    // The node's files are written first, so the snapshot holds them as the run finds them.
    node.tree.write_file("PCB/SVR.CFG", test_support::crlf_lines(node.config));
    // siever starts in an empty host folder of the tree, which must stay empty: a name of the
    // upload that a shell ever read as a command ("$(touch MARKER)") would leave its file there.
    const std::string start_folder = node.tree.root() + "/START";
    ::mkdir(start_folder.c_str(), 0755);
    // START has to exist by now, because a path found only in the later snapshot counts as
    // changed.
    const Snapshot before = snapshot();
    test_support::ProgramOptions options;
    // Twice the limit lets a run that is merely slow, say 40 seconds, end by itself and fail the
    // time check with its real figures.
    options.timeout_seconds = int(wall_limit_seconds) * 2;
    options.working_directory = start_folder;
    test_support::ProgramResult ran;
    if (measure_run_alone) {
        const std::string peak_file = node.tree.root() + "/PEAK";
        ran = node.run_arguments({"peak", peak_file, SIEVER_BIN_DIR "/siever", tail}, options,
                                 SIEVER_TEST_CHILD);
        // The figure measured for the helper gives way to the one it wrote to PEAK. That file has
        // to be gone before the second snapshot, or it would be reported as a change.
        std::ifstream peak(peak_file);
        ran.max_rss_kb = 0;
        peak >> ran.max_rss_kb;
        ::unlink(peak_file.c_str());
    } else {
        ran = node.run(tail, options);
    }

    // Non-fatal checks, so one failure does not hide the next; fatal ones cannot be used in a
    // function that returns a value.
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_LT(ran.wall_seconds, wall_limit_seconds);
    EXPECT_LT(ran.max_rss_kb, memory_limit_kb);
    const std::string outcome = result();
    EXPECT_TRUE(outcome == "PASS" || outcome == "FAIL") << outcome << "\n" << ran.output;
    EXPECT_TRUE(folder_empty(c("SIEVER/WORK"))) << "the work directory was not emptied";
    EXPECT_TRUE(folder_empty(start_folder)) << "a file appeared where siever started";
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "something of the upload ran";
    const Snapshot after = snapshot();
    // Finds new and altered paths, while the loop after it finds missing ones. A file renamed from
    // A to B is reported by both: "changed: B" and "gone: A".
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == state) << "changed: " << path;
    }
    for (const auto& [path, state] : before) {
        EXPECT_TRUE(after.count(path)) << "gone: " << path;
    }
    return ran;
}

}  // namespace hostile
