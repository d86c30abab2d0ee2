// The swapped start: the tester's memory image out to XMS, EMS or the swap file while the child
// runs, and back, with real children on a temporary drive tree.
#include "tester/exec/swapped_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "platform/dos/dos_memory.h"
#include "platform/dos/load_execute.h"
#include "platform/host/host_fs_posix.h"
#include "platform/host/presenter.h"
#include "platform/machine.h"
#include "tests/support/forwarding_host.h"
#include "tests/tester/exec/dos_tree.h"

namespace {

using testing::HasSubstr;
using testing_exec::DosTree;

// An owner that stands for another program, whose blocks the swap must leave alone.
constexpr std::uint16_t other_owner = 0x0042;

// Starts the real child on the tree; `during` runs while the tester is swapped out.
struct ChildLoader : exec::ProgramLoader {
    DosTree& tree;
    std::function<void()> during;
    std::string output;
    int starts = 0;

    explicit ChildLoader(DosTree& t) : tree(t) {}
    // By the time this is called the runner has swapped the tester out, so `during` sees memory as
    // the child would. It runs before the start is tried, and so also for a program that turns out
    // to be missing. The start is counted even then.
    dos::Result<int> load_and_execute(const exec::ExecBlock& block) override {
        ++starts;
        if (during) during();
        dos::ExecRequest request;
        request.program = block.program_path;
        request.tail = block.tail;
        // Collects what the child prints, so that a test can read its answer without a screen.
        request.output = [this](std::string_view bytes) { output += bytes; };
        return dos::load_and_execute(tree.drives(), tree.files(), {}, request);
    }
    dos::Result<std::string> canonical_name(std::string_view path) override {
        return tree.files().canonical_name(path);
    }
};

// These tests look at memory and exit codes, so the screen calls do nothing.
struct BlankScreen : exec::LocalScreen {
    void save_screen() override {}
    void restore_screen() override {}
    void fill_rectangle(int, int, int, int, int) override {}
    void write_local(std::string_view) override {}
    void move_cursor(int, int) override {}
    void repaint() override {}
};

// What the swap looked like while the child ran.
struct DuringChild {
    std::uint16_t tester_block = 0;
    // True when none of the tester's further blocks still belongs to it.
    bool further_free = false;
    int xms_handles = 0;
    int ems_handles = 0;
    std::string swap_file;  // what the child said of the host file
};

class SwappedStart : public ::testing::Test {
protected:
    void SetUp() override {
        DosTree::install_child(tree_.c_path("BIN/CHILD.EXE"));
        // The swap file goes into this directory. Without it the disk cannot serve as a medium.
        testing_exec::fs::create_directories(tree_.c_path("NODE"));
    }

    // The tester: its block with 0x1234 paragraphs above the resident part, two blocks of its
    // own with one of another program's between them, all filled with known bytes.
    void build(int xms_kilobytes, int ems_kilobytes, int further = 2) {
        // A size of 0 leaves that kind of memory out. Calling build again replaces the DOS memory
        // but adds to further_, so a test that builds twice must clear the list first.
        dos_memory_ = std::make_unique<dos::DosMemory>(memory_, xms_kilobytes, ems_kilobytes);
        const auto process = dos_memory_->create_process(exec::resident_paragraphs + 0x1234);
        ASSERT_TRUE(process.ok());
        psp_ = process.value.psp;
        dos::MemoryArena& arena = dos_memory_->arena();
        for (int i = 0; i < further; ++i) {
            // Two blocks get 0x300 and 0x401 paragraphs. A larger number gets small ones from 0x20
            // up, so that 18 blocks take 0x20 to 0x31. As the sizes differ, two blocks that
            // changed places would show.
            const auto block =
                arena.allocate(std::uint16_t(further > 2 ? 0x20 + i : 0x300 + i * 0x101), psp_);
            ASSERT_TRUE(block.ok());
            further_.push_back(block.value);
            if (i == 0) {
                // The foreign block follows the first further block, so the tester's memory is not
                // one continuous run.
                ASSERT_TRUE(arena.allocate(0x80, other_owner).ok());
            }
        }
        int seed = 1;
        for (const exec::MemoryRegion& region : image_regions()) {
            for (std::size_t i = 0; i < std::size_t(region.paragraphs) * 16; ++i) {
                // The first part repeats after 256 bytes, and i >> 9 changes it from one 512 byte
                // stretch to the next, so shifted data is noticed. In the first region byte 0 is
                // 17, byte 1 is 48 and byte 512 is 17 ^ 1 = 16. The seed sets the regions apart.
                memory_.at(region.segment)[i] = std::uint8_t((i * 31 + seed * 17) ^ (i >> 9));
            }
            ++seed;
        }
        // Both are the reference for expect_image_back and must be taken after the fill and before
        // a command runs.
        image_before_ = image();
        arena_before_ = arena_text();
    }

    // Lists what has to survive the swap: the main block above the resident part, then the further
    // blocks. The sizes are read from the arena at the time of the call, so this fits while the
    // tester holds its full memory. In the child's time the main block is cut down to the resident
    // part, and the first region would be empty.
    std::vector<exec::MemoryRegion> image_regions() {
        const std::uint16_t main_size = dos_memory_->arena().block(psp_).value.size_paragraphs;
        std::vector<exec::MemoryRegion> out{{std::uint16_t(psp_ + exec::resident_paragraphs),
                                             std::uint16_t(main_size - exec::resident_paragraphs)}};
        for (const std::uint16_t segment : further_) {
            out.push_back({segment, dos_memory_->arena().block(segment).value.size_paragraphs});
        }
        return out;
    }
    std::string image() {
        std::string out;
        for (const exec::MemoryRegion& region : image_regions()) {
            out.append(reinterpret_cast<const char*>(memory_.at(region.segment)),
                       std::size_t(region.paragraphs) * 16);
        }
        return out;
    }
    // Writes the chain as segment/owner/size, so a block that moved, changed hands or was split
    // makes the text differ.
    std::string arena_text() {
        std::string out;
        for (const dos::MemoryBlock& b : dos_memory_->arena().blocks().value) {
            out += std::to_string(b.segment) + "/" + std::to_string(b.owner) + "/" +
                   std::to_string(b.size_paragraphs) + " ";
        }
        return out;
    }

    // A child that uses all the memory it can get: every free block is filled with 0xCC.
    void trample_free_memory() {
        dos::MemoryArena& arena = dos_memory_->arena();
        std::vector<std::uint16_t> taken;
        for (;;) {
            std::uint16_t largest = 0;
            // A request for 0xFFFF paragraphs cannot be met and serves to learn the size of the
            // largest free block. The loop takes that block and asks again until nothing is left.
            arena.allocate(0xFFFF, 0x7777, &largest);
            if (largest == 0) break;
            const auto block = arena.allocate(largest, 0x7777);
            ASSERT_TRUE(block.ok());
            std::memset(memory_.at(block.value), 0xCC, std::size_t(largest) * 16);
            taken.push_back(block.value);
        }
        // The blocks are given back, because the tester needs the room to grow again when the
        // child ends.
        for (const std::uint16_t segment : taken) arena.free(segment);
    }

    // Notes the state first and tramples the memory last. After that the old bytes are no longer
    // in the freed memory, so an image that comes back right must have come from the medium.
    void watch_child() {
        loader_.during = [this] {
            during_.tester_block = dos_memory_->arena().block(psp_).value.size_paragraphs;
            during_.further_free = true;
            for (const std::uint16_t segment : further_) {
                // The lookup may fail, because the segment need not be the start of a block any
                // more after it was freed. That counts as free, and so does a block with another
                // owner.
                const auto block = dos_memory_->arena().block(segment);
                during_.further_free =
                    during_.further_free && (!block.ok() || block.value.owner != psp_);
            }
            during_.xms_handles = dos_memory_->xms() ? dos_memory_->xms()->handles_in_use() : 0;
            during_.ems_handles = dos_memory_->ems() ? dos_memory_->ems()->handles_in_use() : 0;
            trample_free_memory();
        };
    }

    // The error text goes to file descriptor 2, where a death test reads it. _Exit ends the
    // process without running destructors, so the drive tree stays for the parent process, which
    // still looks at it.
    exec::SwapPlatform platform() {
        return exec::SwapPlatform{*dos_memory_, tree_.files(), psp_,
                                  [](std::string_view text) { host::write_all(2, text); },
                                  [](int code) { std::_Exit(code); }};
    }

    // run_command with swapping on, over the swapped start.
    int run(const std::string& line) {
        exec::SwapPlatform swap = platform();
        exec::RunnerSettings settings;
        settings.swap = true;
        settings.node_dir = "C:\\NODE";
        exec::CommandRunner runner(settings, loader_, screen_, &swap);
        const int result = runner.run_command(line);
        // The runner ends with this function, so its state is copied for the test.
        state_ = runner.last_swap_state();
        return result;
    }

    void expect_image_back() {
        // Compared with EXPECT_TRUE because EXPECT_EQ would print both images, about 100 KB each,
        // on a failure.
        EXPECT_TRUE(image() == image_before_) << "the memory image differs after the round trip";
        EXPECT_EQ(arena_text(), arena_before_);
        if (dos_memory_->xms()) {
            EXPECT_EQ(dos_memory_->xms()->handles_in_use(), 0);
        }
        if (dos_memory_->ems()) {
            EXPECT_EQ(dos_memory_->ems()->handles_in_use(), 0);
        }
        EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("NODE/SWAP.FIL")));
    }

    DosTree tree_;
    pc::Memory memory_;
    // Works on memory_, which is declared before it and so outlives it.
    std::unique_ptr<dos::DosMemory> dos_memory_;
    std::uint16_t psp_ = 0;
    std::vector<std::uint16_t> further_;
    std::string image_before_;
    std::string arena_before_;
    // Refers to tree_, which must be declared first.
    ChildLoader loader_{tree_};
    BlankScreen screen_;
    DuringChild during_;
    exec::SwapState state_;
};

TEST_F(SwappedStart, XmsTakesTheImageFirst) {
    build(1024, 512);
    watch_child();
    EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit 3"), 3);
    EXPECT_EQ(state_.status, exec::SwapStatus::Success);
    // The tester keeps its resident part alone while the child runs.
    EXPECT_EQ(during_.tester_block, exec::resident_paragraphs);
    EXPECT_TRUE(during_.further_free);
    EXPECT_EQ(during_.xms_handles, 1);
    EXPECT_EQ(during_.ems_handles, 0);
    EXPECT_EQ(state_.further_blocks.size(), 2u);
    EXPECT_EQ(state_.main_size, exec::resident_paragraphs + 0x1234);
    EXPECT_EQ(state_.kept_size, 0x70);
    // The main block without its resident part, plus both further blocks: 0x1935 paragraphs, or
    // 103248 bytes.
    EXPECT_EQ(state_.total_size, 0x1234u + 0x300 + 0x401);
    expect_image_back();
}

TEST_F(SwappedStart, EmsWhenThereIsNoXms) {
    build(0, 512);
    watch_child();
    EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit 0"), 0);
    EXPECT_EQ(during_.ems_handles, 1);
    EXPECT_TRUE(during_.further_free);
    expect_image_back();
}

TEST_F(SwappedStart, TheHiddenSwapFileWhenThereIsNeither) {
    build(0, 0);
    watch_child();
    const std::string swap_file = tree_.c_path("NODE/SWAP.FIL");
    EXPECT_EQ(run("C:\\BIN\\CHILD.EXE dosattrib " + swap_file), 0);
    // The child saw it as a hidden file; afterwards it is gone.
    EXPECT_EQ(loader_.output.substr(0, 4), "0x22");
    EXPECT_EQ(state_.swap_file_name, "C:\\NODE\\SWAP.FIL");
    EXPECT_TRUE(during_.further_free);
    expect_image_back();
    EXPECT_EQ(dos_memory_->arena().block(psp_).value.size_paragraphs, state_.main_size);
}

TEST_F(SwappedStart, EachMediumFailingInTurn) {
    struct Case {
        const char* what;
        int xms;
        int ems;
        std::function<void(dos::DosMemory&)> fail;
        int xms_during;
        int ems_during;
        bool swap_file_during;
    } const cases[] = {
        {"XMS allocation", 1024, 512, [](dos::DosMemory& m) { m.xms()->fail_allocation(); }, 0, 1,
         false},
        {"an XMS move", 1024, 512, [](dos::DosMemory& m) { m.xms()->fail_move(2); }, 0, 1, false},
        {"EMS allocation", 0, 512, [](dos::DosMemory& m) { m.ems()->fail_allocation(); }, 0, 0,
         true},
        {"an EMS move", 0, 512, [](dos::DosMemory& m) { m.ems()->fail_move(3); }, 0, 0, true},
        {"XMS too small", 16, 512, [](dos::DosMemory&) {}, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        further_.clear();
        build(c.xms, c.ems);
        c.fail(*dos_memory_);
        watch_child();
        bool swap_file = false;
        // Copied before `during` is replaced, since the new function calls the old one and would
        // otherwise call itself.
        const auto watch = loader_.during;
        loader_.during = [&] {
            // Looked up while the child's turn lasts, as the file is gone again once the command
            // returns.
            swap_file = testing_exec::fs::exists(tree_.c_path("NODE/SWAP.FIL"));
            watch();
        };
        EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit 0"), 0);
        EXPECT_EQ(during_.xms_handles, c.xms_during);
        EXPECT_EQ(during_.ems_handles, c.ems_during);
        EXPECT_EQ(swap_file, c.swap_file_during);
        expect_image_back();
    }
}

TEST_F(SwappedStart, NoMediumStartsNothing) {
    build(1024, 512);
    dos_memory_->xms()->fail_allocation();
    dos_memory_->ems()->fail_move(1);
    // The node directory does not exist: the swap file cannot be made.
    exec::SwapPlatform swap = platform();
    exec::RunnerSettings settings;
    settings.swap = true;
    settings.node_dir = "C:\\NONODE";
    exec::CommandRunner runner(settings, loader_, screen_, &swap);
    EXPECT_EQ(runner.run_command("C:\\BIN\\CHILD.EXE exit 0"),
              exec::swap_status_code(exec::SwapStatus::NoMedium));
    EXPECT_EQ(runner.last_swap_state().status, exec::SwapStatus::NoMedium);
    // Without a place for the image the child must not start, as it would overwrite the tester.
    EXPECT_EQ(loader_.starts, 0);
    EXPECT_EQ(dos_memory_->xms()->handles_in_use(), 0);
    EXPECT_EQ(dos_memory_->ems()->handles_in_use(), 0);
    // The attempts that failed must leave the tester as it was, with its blocks at full size and
    // no handle in use.
    expect_image_back();
}

TEST_F(SwappedStart, ABlockThatIsNotTheTestersOwn) {
    build(1024, 512);
    // The block at the tester's PSP now names another owner, and the swap has to stop at that
    // before it moves anything.
    dos_memory_->arena().set_owner(psp_, other_owner);
    EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit 0"),
              exec::swap_status_code(exec::SwapStatus::MemoryBlocks));
    EXPECT_EQ(loader_.starts, 0);
    EXPECT_EQ(dos_memory_->xms()->handles_in_use(), 0);
    // The arena's text is not compared, as the changed owner makes it differ from arena_before_.
    EXPECT_TRUE(image() == image_before_);
}

TEST_F(SwappedStart, TheChildsCodeAndAFailedStart) {
    build(1024, 0);
    // Three commands on one build: each can work only if the one before it put the memory back.
    for (const int code : {0, 1, 255}) {
        EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit " + std::to_string(code)), code);
        EXPECT_EQ(state_.status, exec::SwapStatus::Success);
    }
    // The loader calls `during` before it tries the program, so the free memory is trampled for
    // the missing program too, and the image still has to come back.
    watch_child();
    EXPECT_EQ(run("C:\\BIN\\MISSING.EXE -t C:\\UP\\FILE.ZIP"), 2);
    EXPECT_EQ(state_.status, exec::SwapStatus::StartFailed);
    EXPECT_EQ(state_.exit_code, 2);
    expect_image_back();
}

TEST_F(SwappedStart, OnlySixteenFurtherBlocksAreSwapped) {
    build(1024, 0, 18);
    watch_child();
    std::vector<bool> owned_during;
    const auto watch = loader_.during;
    // Ownership is noted before watch() tramples the free memory. The two blocks that stay with
    // the tester are not free, so the trampling passes them by and they match the image
    // afterwards.
    loader_.during = [&] {
        for (const std::uint16_t segment : further_) {
            const auto block = dos_memory_->arena().block(segment);
            owned_during.push_back(block.ok() && block.value.owner == psp_);
        }
        watch();
    };
    EXPECT_EQ(run("C:\\BIN\\CHILD.EXE exit 0"), 0);
    EXPECT_EQ(state_.further_blocks.size(), 16u);
    ASSERT_EQ(owned_during.size(), 18u);
    EXPECT_EQ(std::count(owned_during.begin(), owned_during.end(), true), 2);
    // The first 16 in the order of allocation are swapped, and the last two stay.
    EXPECT_TRUE(owned_during[16] && owned_during[17]);
    expect_image_back();
}

// A host file layer on which a file takes no more than `room` bytes: a full disk.
class FullDisk : public test_support::ForwardingHost {
public:
    explicit FullDisk(std::uint64_t room) : room_(room) {}

private:
    class LimitedFile : public dos::HostFile {
    public:
        LimitedFile(std::unique_ptr<dos::HostFile> file, std::uint64_t room)
            : file_(std::move(file)), room_(room) {}
        int read_at(std::uint64_t offset, void* buffer, int count, int& done) override {
            return file_->read_at(offset, buffer, count, done);
        }
        int write_at(std::uint64_t offset, const void* data, int count, int& done) override {
            // The comparison comes first because room_ - offset would wrap round for an offset
            // past the room. With room for 100000 bytes, a write of 4096 at 99000 is cut to 1000,
            // and a write at 100000 to 0. The caller learns of it through `done`, not through an
            // error.
            const std::uint64_t fits = offset >= room_ ? 0 : room_ - offset;
            return file_->write_at(offset, data, int(std::min<std::uint64_t>(fits, count)), done);
        }
        int stat(dos::HostStat& out) override { return file_->stat(out); }
        int truncate(std::uint64_t size) override { return file_->truncate(size); }
        int set_modified(std::int64_t seconds) override { return file_->set_modified(seconds); }
        int get_dos_attrib(int& bits) override { return file_->get_dos_attrib(bits); }
        int set_dos_attrib(int bits) override { return file_->set_dos_attrib(bits); }

    private:
        std::unique_ptr<dos::HostFile> file_;
        std::uint64_t room_;
    };

    // A file is wrapped if the call before it succeeded. On a problem `out` is left alone and the
    // code is passed on.
    int wrap(int problem, std::unique_ptr<dos::HostFile>& out) override {
        if (problem == 0) out = std::make_unique<LimitedFile>(std::move(out), room_);
        return problem;
    }

    std::uint64_t room_;
};

TEST_F(SwappedStart, AFullDiskFailsTheDiskMedium) {
    build(0, 0);
    // The image has 103248 bytes, so the disk fills up near its end, after most of it was written.
    FullDisk disk(100000);
    std::string problem;
    std::optional<dos::DriveMap> drives =
        dos::DriveMap::parse(tree_.drives_setting(), "", "", problem);
    ASSERT_TRUE(drives) << problem;
    dos::DosFiles files(*drives, disk);
    exec::SwapPlatform swap = platform();
    // The same platform with the DOS files on the limited disk in place of the tree's own.
    exec::SwapPlatform on_full_disk{swap.memory, files, swap.psp, swap.write_error,
                                    swap.end_process};
    exec::RunnerSettings settings;
    settings.swap = true;
    settings.node_dir = "C:\\NODE";
    exec::CommandRunner runner(settings, loader_, screen_, &on_full_disk);
    EXPECT_EQ(runner.run_command("C:\\BIN\\CHILD.EXE exit 0"),
              exec::swap_status_code(exec::SwapStatus::NoMedium));
    EXPECT_EQ(loader_.starts, 0);
    EXPECT_TRUE(image() == image_before_);
    // The tester's blocks must be whole again after the failed attempt, since no child ran and
    // nothing else would put them back.
    EXPECT_EQ(arena_text(), arena_before_);

    // With room for the whole image the same disk serves.
    FullDisk roomy(1 << 20);
    dos::DosFiles roomy_files(*drives, roomy);
    exec::SwapPlatform on_roomy_disk{swap.memory, roomy_files, swap.psp, swap.write_error,
                                     swap.end_process};
    exec::CommandRunner roomy_runner(settings, loader_, screen_, &on_roomy_disk);
    // Set this late because the first runner must not start a child at all. The count of 1 below
    // covers both runners.
    watch_child();
    EXPECT_EQ(roomy_runner.run_command("C:\\BIN\\CHILD.EXE exit 0"), 0);
    EXPECT_EQ(loader_.starts, 1);
    expect_image_back();
}

TEST_F(SwappedStart, AReadBackThatFailsEndsTheProcess) {
    build(1024, 0);
    // Three regions go out; the fourth move is the first one back.
    dos_memory_->xms()->fail_move(4);
    // The tester's image is lost at this point, so there is no program to return to, and the
    // process ends with 255 and a message. EXPECT_EXIT runs the command in a process of its own,
    // which leaves the test program running.
    EXPECT_EXIT(run("C:\\BIN\\CHILD.EXE exit 0"), testing::ExitedWithCode(255),
                "\r\nSWAP: Unable to reload program.\r\n");
}

TEST_F(SwappedStart, ASwapFileGoneDuringTheChildEndsTheProcess) {
    build(0, 0);
    loader_.during = [this] {
        tree_.files().set_attributes("C:\\NODE\\SWAP.FIL", 0);
        tree_.files().remove("C:\\NODE\\SWAP.FIL");
    };
    EXPECT_EXIT(run("C:\\BIN\\CHILD.EXE exit 0"), testing::ExitedWithCode(255),
                "SWAP: Unable to reload program.");
}

TEST_F(SwappedStart, ACutSwapFileEndsTheProcessAndIsDeletedAllTheSame) {
    build(0, 0);
    const std::string swap_file = tree_.c_path("NODE/SWAP.FIL");
    // The main block alone has 0x1234 * 16 = 74560 bytes, so 40000 cannot hold even that.
    loader_.during = [&] { testing_exec::fs::resize_file(swap_file, 40000); };
    EXPECT_EXIT(run("C:\\BIN\\CHILD.EXE exit 0"), testing::ExitedWithCode(255),
                "SWAP: Unable to reload program.");
    // Memory changed in the death test's process is not seen here, but the disk is shared, so the
    // check on the file holds for that process.
    EXPECT_FALSE(testing_exec::fs::exists(swap_file));
}

TEST_F(SwappedStart, MemoryTheChildKeptEndsTheProcess) {
    build(1024, 0);
    // A child that stays resident in the memory right above the resident part.
    loader_.during = [this] { dos_memory_->arena().allocate(0x10, 0x7777); };
    EXPECT_EXIT(run("C:\\BIN\\CHILD.EXE exit 0"), testing::ExitedWithCode(255),
                "SWAP: Unable to reload program.");
}

}  // namespace
