#pragma once
// Hostile uploads end to end: the real siever on a PCBoard node, with an archive or file made
// for each scenario by the host tools. Every run is checked for what must hold whatever the
// upload: siever ends by itself within a generous time with bounded memory, writes its result
// file, leaves its work directory empty, changes nothing outside the work, holding, upload and
// node directories, and runs nothing that came with the upload.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/standins/crafted_archives.h"
#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"

namespace hostile {

// The EICAR test file: the one signature the shipped scanner database knows.
inline const std::string eicar =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// Bounds on every run: far above what a sound run takes, far below a hang or a blow-up.
constexpr double wall_limit_seconds = 30;
constexpr long memory_limit_kb = 512 * 1024;

// Host names no DOS name can be, each of which means something to a shell, a command line or
// DOS: what a member called so must stay a name and nothing else. Each holds `content`.
std::vector<std::pair<std::string, std::string>> hostile_names(const std::string& content);

// The same without the names holding a backslash, which arj and jlha read as a path separator
// in a name they are given.
std::vector<std::pair<std::string, std::string>> hostile_names_without_backslash(
    const std::string& content);

// One entry of a tree snapshot: kind and mode, size, modification time and inode.
struct EntryState {
    unsigned mode = 0;
    long long size = 0;
    long long modified_ns = 0;
    unsigned long long inode = 0;
    bool operator==(const EntryState&) const = default;
};
using Snapshot = std::map<std::string, EntryState>;

class HostileUpload : public ::testing::Test {
protected:
    HostileUpload();
    ~HostileUpload() override;

    // Host path of `relative` below drive C:.
    std::string c(const std::string& relative) const { return node.tree.host(relative); }

    // Host files below C:\<folder> (made first), each name to its content.
    void write_members(const std::string& folder,
                       const std::vector<std::pair<std::string, std::string>>& members);
    // A shell script that would touch the marker file if anything ever ran it.
    std::string marker_script() const;

    // Runs a host tool in C:\<folder>; fails the test when it does not exit with 0.
    void host_tool(const std::vector<std::string>& command, const std::string& folder = "");
    // zip -q -r C:\UP\<archive> of everything in C:\<folder>, stored paths relative to it.
    void zip_folder(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& extra = {});
    // Everything in C:\<folder>, stored paths relative to it, packed into C:\<archive> by the
    // host archiver its extension names: zip for ".ZIP", arj for ".ARJ", jlha for ".LZH". The
    // archive's folder is made first.
    void pack_folder(const std::string& archive, const std::string& folder);
    // The same as an LHA archive made byte by byte, its members stored: jlha leaves out names
    // that are no text in the C locale (exiting 0 all the same) and takes a tenth of a second a
    // call, too long for chains of archives or thousands of members.
    void craft_lha(const std::string& archive, const std::string& folder,
                   const standin_test::LhaCrafting& crafting = {});

    // Runs siever on C:\UP\<name> (an upload run, local) and checks what every run must hold.
    test_support::ProgramResult run_upload(const std::string& name);
    // The same for a whole command line, as PCBoard would pass it.
    test_support::ProgramResult run_line(const std::string& tail);

    // What the node directory holds as result: "PASS", "FAIL", "BOTH" or "NONE"; the result
    // files an early end writes in the root of drive C: count too.
    std::string result() const;

    test_support::PcbNode node;
    std::string marker;  // host path of the file a script of the upload would make
    // Set: a run's peak memory counts siever and its programs only. Otherwise it counts the
    // test's own resident memory too, which a forked child holds until it starts siever (much
    // of it, with AddressSanitizer keeping freed memory).
    bool measure_run_alone = false;

private:
    Snapshot snapshot() const;
};

}  // namespace hostile
