// SIEVER end to end where a BBS really loses uploads: a drive nearly full while an upload is
// changed, an archiver killed while it adds to the upload, the tester killed while it converts
// one. After each the upload is whole under its own name (or converted whole), and the next run
// on the node leaves nothing behind.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "tests/tester/upload_safety.h"

namespace {

namespace fs = std::filesystem;
using test_support::ArchiveNode;
using test_support::ProgramResult;

class UploadSafety : public ArchiveNode {
protected:
    UploadSafety() {
        tree.write_file("PCB/AD.TXT", "Call our board\r\n");
        tree.write_file("UP/NEXT.TXT", "the next caller's upload\r\n");
    }
    ~UploadSafety() override {
        if (mounted_) ::umount2(tree.host("UP").c_str(), MNT_DETACH);
    }

    // The folder C:\UP on a file system of its own with `free_kb` left free beside what it
    // holds now (an empty tmpfs, then its content copied in); false when it cannot be mounted.
    bool nearly_full_upload_drive(std::size_t used_bytes, std::size_t free_kb) {
        const fs::path up = tree.host("UP");
        const fs::path keep = fs::path(tree.root()) / "up-content";
        fs::rename(up, keep);
        fs::create_directories(up);
        const std::string size = "size=" + std::to_string(used_bytes / 1024 + 64 + free_kb) + "k";
        if (::mount("tmpfs", up.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            fs::remove(up);
            fs::rename(keep, up);
            return false;
        }
        mounted_ = true;
        for (const auto& entry : fs::directory_iterator(keep)) {
            fs::copy(entry.path(), up / entry.path().filename());
        }
        return true;
    }

    // The next caller's run on the node: a plain upload, nothing changed.
    void next_run() {
        const std::vector<std::string> saved = config;
        config[20] = config[26] = config[27] = config[29] = "";
        run("SVR.CFG C:\\UP\\NEXT.TXT UPLOAD UPDESC.1 /L");
        config = saved;
    }

    // The upload C:\UP\<name> as packed (`packed`), or changed whole: the archiver passes it
    // and it holds every member it held.
    void expect_whole(const std::string& kind, const std::string& name, const std::string& packed,
                      const std::vector<std::string>& members) {
        ASSERT_TRUE(tree.exists("UP/" + name)) << "the upload is gone";
        if (tree.read_file("UP/" + name) == packed) return;
        EXPECT_TRUE(test_support::host_sound(kind, tree.host("UP/" + name)))
            << "the changed upload is damaged";
        const std::vector<std::string> now = this->members(kind, "UP/" + name);
        for (const std::string& member : members) {
            EXPECT_NE(std::find(now.begin(), now.end(), member), now.end())
                << member << " is no longer in the upload";
        }
    }

    bool mounted_ = false;
};

// A drive with room for less than the archiver needs: jlha then cuts the archive short and still
// exits 0, and the listing shows the member whose data is cut. The upload keeps its bytes, or
// is changed whole.
TEST_F(UploadSafety, LhaAddOnANearlyFullDrive) {
    config[26] = "Y";  // FILE_ID.DIZ from the caller's description
    config[20] = "C:\\PCB\\AD.TXT";
    const std::string data = test_support::noise(900 * 1024, 1);
    member("DATA.BIN", data);
    member("README.TXT", "read me\r\n");
    pack_upload("LHA", "FILE.LZH");
    const std::string packed = tree.read_file("UP/FILE.LZH");
    const std::size_t kb = packed.size() / 1024;
    for (const std::size_t free_kb : {kb / 2, kb + kb / 2, 2 * kb + kb / 2, 3 * kb + kb / 2}) {
        SCOPED_TRACE("free KB " + std::to_string(free_kb));
        if (mounted_) ::umount2(tree.host("UP").c_str(), MNT_DETACH);
        mounted_ = false;
        fs::remove_all(fs::path(tree.root()) / "up-content");
        tree.write_file("UP/FILE.LZH", packed);
        tree.write_file("PCB/UPDESC.1", listing_entry("FILE.LZH", "A caller's description"));
        if (!nearly_full_upload_drive(packed.size(), free_kb)) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        const ProgramResult result = run(upload_line_for("FILE.LZH"));
        EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
        expect_whole("LHA", "FILE.LZH", packed, {"DATA.BIN", "README.TXT"});
        EXPECT_EQ(test_support::leftovers(tree.host("UP")), std::vector<std::string>{});
    }
}

// The same drive under a conversion from ZIP to LHA: the ZIP upload stays until a sound LHA
// archive has taken its place.
TEST_F(UploadSafety, ZipToLhaOnANearlyFullDrive) {
    config[27] = "LZH";
    // The big member packed last: cut short, it is still listed.
    member("SOUND.WAV", test_support::noise(900 * 1024, 2));
    member("README.TXT", "read me\r\n");
    pack_upload("ZIP", "FILE.ZIP");
    const std::string packed = tree.read_file("UP/FILE.ZIP");
    const std::size_t kb = packed.size() / 1024;
    for (const std::size_t free_kb : {kb / 2, kb + kb / 2, 3 * kb}) {
        SCOPED_TRACE("free KB " + std::to_string(free_kb));
        if (mounted_) ::umount2(tree.host("UP").c_str(), MNT_DETACH);
        mounted_ = false;
        fs::remove_all(fs::path(tree.root()) / "up-content");
        fs::remove(tree.host("UP/FILE.LZH"));
        tree.write_file("UP/FILE.ZIP", packed);
        tree.write_file("PCB/UPDESC.1", listing_entry("FILE.ZIP", "A caller's description"));
        if (!nearly_full_upload_drive(packed.size(), free_kb)) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        const ProgramResult result = run(upload_line_for("FILE.ZIP"));
        EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
        if (tree.exists("UP/FILE.ZIP")) {
            EXPECT_EQ(tree.read_file("UP/FILE.ZIP"), packed);
            EXPECT_FALSE(tree.exists("UP/FILE.LZH"));
            // The description names the upload that stands.
            EXPECT_EQ(tree.read_file("PCB/UPDESC.1").substr(0, 9), "FILE.ZIP ");
        } else {
            ASSERT_TRUE(tree.exists("UP/FILE.LZH")) << "the upload is gone";
            EXPECT_TRUE(test_support::host_sound("LHA", tree.host("UP/FILE.LZH")));
            EXPECT_EQ(members("LHA", "UP/FILE.LZH"),
                      (std::vector<std::string>{"README.TXT", "SOUND.WAV"}));
            EXPECT_EQ(tree.read_file("PCB/UPDESC.1").substr(0, 9), "FILE.LZH ");
        }
        EXPECT_EQ(test_support::leftovers(tree.host("UP")), std::vector<std::string>{});
    }
}

// kill -9 of LHA.EXE at moments spread over its add (the description file, then the
// advertisement): the upload is never left under another name, and the next step never makes a
// new archive in its place.
TEST_F(UploadSafety, LhaExeKilledDuringAnAdd) {
    config[26] = "Y";
    config[20] = "C:\\PCB\\AD.TXT";
    member("DATA.BIN", test_support::noise(200 * 1024, 3));
    member("README.TXT", "read me\r\n");
    pack_upload("LHA", "FILE.LZH");
    const std::string packed = tree.read_file("UP/FILE.LZH");
    std::mt19937 pick(22);
    int kills = 0;
    for (int round = 0; round < 8; ++round) {
        const int delay_us = round * 40000 + int(pick() % 20000);
        SCOPED_TRACE("killed after " + std::to_string(delay_us) + " us");
        tree.write_file("UP/FILE.LZH", packed);
        tree.write_file("PCB/UPDESC.1", listing_entry("FILE.LZH", "A caller's description"));
        ProgramResult result;
        {
            const test_support::Killer killer(
                tree.root(), std::string(SIEVER_DOS_DIR) + "/LHA.EXE",
                [](const std::string& line) { return line.find(" a ") != std::string::npos; },
                std::chrono::microseconds(delay_us));
            result = run(upload_line_for("FILE.LZH"));
            kills += killer.killed();
        }
        EXPECT_TRUE(tree.exists("PCB/PCBPASS.TXT")) << result.output;
        expect_whole("LHA", "FILE.LZH", packed, {"DATA.BIN", "README.TXT"});
        next_run();
        expect_whole("LHA", "FILE.LZH", packed, {"DATA.BIN", "README.TXT"});
        EXPECT_EQ(test_support::leftovers(tree.root()), std::vector<std::string>{});
    }
    EXPECT_GT(kills, 0);
}

// kill -9 of the tester at moments spread over a conversion from ZIP to LHA: the ZIP upload is
// whole under its own name, or the converted one is; the next run on the node leaves no copy
// set aside, no work folder and no second archive of the upload.
TEST_F(UploadSafety, TesterKilledDuringAConversion) {
    config[27] = "LZH";
    member("DATA.BIN", test_support::noise(200 * 1024, 4));
    member("README.TXT", "read me\r\n");
    pack_upload("ZIP", "FILE.ZIP");
    const std::string packed = tree.read_file("UP/FILE.ZIP");
    std::mt19937 pick(33);
    int kills = 0;
    for (int round = 0; round < 10; ++round) {
        const int delay_us = round * 50000 + int(pick() % 25000);
        SCOPED_TRACE("killed after " + std::to_string(delay_us) + " us");
        fs::remove(tree.host("UP/FILE.LZH"));
        tree.write_file("UP/FILE.ZIP", packed);
        tree.write_file("PCB/UPDESC.1", listing_entry("FILE.ZIP", "A caller's description"));
        {
            const test_support::Killer killer(
                tree.root(), std::string(SIEVER_DOS_DIR) + "/LHA.EXE",
                [](const std::string& line) { return line.find(" a ") != std::string::npos; },
                std::chrono::microseconds(delay_us), std::string(SIEVER_BIN_DIR) + "/siever");
            run(upload_line_for("FILE.ZIP"));
            kills += killer.killed();
        }
        test_support::wait_for_no_marked_process(tree.root());
        next_run();
        if (tree.exists("UP/FILE.ZIP")) {
            EXPECT_EQ(tree.read_file("UP/FILE.ZIP"), packed);
            EXPECT_FALSE(tree.exists("UP/FILE.LZH")) << "a second archive of the upload";
        } else {
            ASSERT_TRUE(tree.exists("UP/FILE.LZH")) << "the upload is gone";
            EXPECT_TRUE(test_support::host_sound("LHA", tree.host("UP/FILE.LZH")));
        }
        EXPECT_EQ(test_support::leftovers(tree.root()), std::vector<std::string>{});
    }
    EXPECT_GT(kills, 0);
}

}  // namespace
