// Moving files into folders that several nodes share: a free numbered name instead of another
// file's, claimed so that processes moving files there at the same moment never meet.

#include "tester/shared_folder.h"
#include "platform/dos/dos_names.h"
#include "tester/copy_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/fault_injection.h"
#include "platform/machine.h"
#include "tester/run_context.h"
#include "tester/upload_change.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

TEST(NumberedName, KeepsTheExtensionWithinDosNames) {
    struct Case {
        const char* name;
        int number;
        const char* expected;
    } const cases[] = {
        {"GAME.ZIP", 0, "GAME.ZIP"},
        {"GAME.ZIP", 1, "GAME1.ZIP"},
        {"GAME.ZIP", 10, "GAME10.ZIP"},
        {"GAMEFILE.ZIP", 1, "GAMEFIL1.ZIP"},
        {"GAMEFILE.ZIP", 12, "GAMEFI12.ZIP"},
        {"GAMEFILE.ZIP", 9999, "GAME9999.ZIP"},
        {"PRIV.LST", 3, "PRIV3.LST"},
        {"README", 2, "README2"},
        {"A.B", 1, "A1.B"},
        {"game.lzh", 7, "game7.lzh"},
        {"LONGNAMEFILE.TEXT", 1, "LONGNAM1.TEX"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::numbered_name(c.name, c.number), c.expected) << c.name << " " << c.number;
    }
}

// Drive C: and a second writable drive E:, both on the tree, and a node's run over them whose
// node directory is C:\NODE.
class SharedFolder : public ::testing::Test {
protected:
    SharedFolder() {
        ::mkdir((tree.root() + "/e").c_str(), 0777);
        tree.make_folder("SHARED");
        tree.make_folder("UP");
        node = make_node("NODE");
    }

    // A node's run of its own (own DOS file services, own node directory C:\<directory>).
    struct Node {
        std::unique_ptr<pc::Machine> machine;
        std::unique_ptr<tester::RunContext> run;
    };
    Node make_node(const std::string& directory) const {
        tree.make_folder(directory);
        pc::MachineSettings settings;
        settings.environment["DOS_DRIVES"] = "C=" + tree.host("") + ";E=" + tree.root() +
                                             "/e;D=" + tree.host("", 'D') +
                                             ":ro;Z=" + tree.host("", 'Z');
        settings.environment["DOS_CWD"] = "C:\\";
        settings.environment["DOS_TIMER_SPEED"] = "1000";
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = tree.root();
        settings.host_cwd = tree.host("");
        std::string problem;
        Node made;
        made.machine = pc::Machine::create(settings, problem);
        EXPECT_TRUE(made.machine) << problem;
        made.run = std::make_unique<tester::RunContext>(*made.machine);
        made.run->config.node_dir = "C:\\" + directory;
        return made;
    }

    void move_at_once(bool held);

    std::string move(const std::string& from, const std::string& folder, const std::string& name) {
        return tester::move_to_free_name(*node.run, from, folder, name);
    }

    std::string e(const std::string& relative) const { return tree.root() + "/e/" + relative; }
    static std::string read(const std::string& host_path) {
        std::ifstream in(host_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& host_path, const std::string& content) {
        fs::create_directories(fs::path(host_path).parent_path());
        std::ofstream(host_path, std::ios::binary) << content;
    }
    std::set<std::string> names_in(const std::string& host_folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(host_folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    test_support::TempDrive tree;
    Node node;
};

TEST_F(SharedFolder, AFileThereIsNeverReplaced) {
    // From the same drive (renamed) and from another one (copied first), into a folder where
    // the name, its first numbered name and a folder of the next are taken.
    struct Case {
        const char* what;
        std::string from;  // DOS path of the file moved
        std::string host_from;
    } const cases[] = {
        {"within the drive", "C:\\UP\\GAME.ZIP", tree.host("UP/GAME.ZIP")},
        {"from another drive", "E:\\UP\\GAME.ZIP", e("UP/GAME.ZIP")},
    };
    for (const Case& c : cases) {
        fs::remove_all(tree.host("SHARED"));
        tree.write_file("SHARED/GAME.ZIP", "an earlier caller's upload");
        tree.write_file("SHARED/game1.zip", "one in lower case");  // DOS names ignore case
        tree.make_folder("SHARED/GAME2.ZIP");
        write(c.host_from, "this caller's upload");
        const fs::file_time_type stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
        fs::last_write_time(c.host_from, stamp);

        EXPECT_EQ(move(c.from, "C:\\SHARED\\", "GAME.ZIP"), "GAME3.ZIP") << c.what;
        EXPECT_EQ(tree.read_file("SHARED/GAME.ZIP"), "an earlier caller's upload") << c.what;
        EXPECT_EQ(tree.read_file("SHARED/game1.zip"), "one in lower case") << c.what;
        EXPECT_EQ(tree.read_file("SHARED/GAME3.ZIP"), "this caller's upload") << c.what;
        EXPECT_FALSE(fs::exists(c.host_from)) << c.what;
        const auto kept = fs::last_write_time(tree.host("SHARED/GAME3.ZIP"));
        EXPECT_LE(std::chrono::abs(kept - stamp), std::chrono::seconds(2)) << c.what;
        EXPECT_EQ(names_in(tree.host("SHARED")),
                  (std::set<std::string>{"GAME.ZIP", "game1.zip", "GAME2.ZIP", "GAME3.ZIP"}))
            << c.what << ": nothing else is left there";
        EXPECT_TRUE(names_in(tree.host("NODE")).empty()) << c.what << ": the journal is left";
    }
}

// While a node holds its drives it trusts the listings it read, but other nodes change the
// shared folders behind them. A name that another node took since is never replaced: the claim
// learns it from the refused rename and goes on to the next name; a name freed since is at worst
// passed over.
TEST_F(SharedFolder, ListingsMadeStaleByAnotherNodeLoseNothing) {
    struct Change {
        const char* what;
        std::vector<std::pair<std::string, std::string>> added;  // by the other node: name, content
        std::vector<std::string> folders;                        // made by the other node
        std::vector<std::string> removed;                        // by the other node
        std::set<std::string> ours;                              // the names ours may get
    } const changes[] = {
        {"names taken",
         {{"GAME.ZIP", "another node's upload"}, {"GAME1.ZIP", "and its next"}},
         {},
         {},
         {"GAME2.ZIP"}},
        {"a name taken in lower case",
         {{"game.zip", "the sysop's file"}},
         {},
         {},
         {"GAME.ZIP", "GAME1.ZIP"}},
        {"a folder of the name", {}, {"GAME.ZIP"}, {}, {"GAME1.ZIP"}},
        {"a name freed", {}, {}, {"GAME.ZIP"}, {"GAME.ZIP", "GAME1.ZIP"}},
    };
    struct From {
        const char* what;
        std::string from;
        std::string host_from;
    } const froms[] = {
        {"within the drive", "C:\\UP\\GAME.ZIP", tree.host("UP/GAME.ZIP")},
        {"from another drive", "E:\\UP\\GAME.ZIP", e("UP/GAME.ZIP")},
    };
    for (const bool held : {true, false}) {
        for (const Change& change : changes) {
            for (const From& from : froms) {
                SCOPED_TRACE(std::string(held ? "held: " : "fresh: ") + change.what + ", " +
                             from.what);
                fs::remove_all(tree.host("SHARED"));
                tree.make_folder("SHARED");
                std::map<std::string, std::string> there;  // host name to content
                for (const std::string& name : change.removed) {
                    tree.write_file("SHARED/" + name, "removed by the other node");
                }
                write(from.host_from, "this caller's upload");
                const Node own = make_node("NODE");
                dos::DosFiles& files = own.machine->files();
                files.set_sole_user(held);
                // The folder as this node listed it, before the other node changed it.
                dos::FindData found;
                files.find_first("C:\\SHARED\\*.*", dos::attr::Directory, found);
                for (const auto& [name, content] : change.added) {
                    tree.write_file("SHARED/" + name, content);
                    there[name] = content;
                }
                for (const std::string& name : change.folders) tree.make_folder("SHARED/" + name);
                for (const std::string& name : change.removed) {
                    ::unlink(tree.host("SHARED/" + name).c_str());
                }

                const std::string kept =
                    tester::move_to_free_name(*own.run, from.from, "C:\\SHARED\\", "GAME.ZIP");
                EXPECT_TRUE(change.ours.count(kept)) << "kept as \"" << kept << "\"";
                for (const auto& [name, content] : there) {
                    EXPECT_EQ(tree.read_file("SHARED/" + name), content) << name;
                }
                for (const std::string& name : change.folders) {
                    EXPECT_TRUE(fs::is_directory(tree.host("SHARED/" + name))) << name;
                }
                if (!kept.empty()) {
                    EXPECT_EQ(tree.read_file("SHARED/" + kept), "this caller's upload");
                }
                EXPECT_FALSE(fs::exists(from.host_from));
                std::set<std::string> expected =
                    change.ours.count(kept) ? std::set<std::string>{kept} : std::set<std::string>{};
                for (const auto& [name, content] : there) expected.insert(name);
                for (const std::string& name : change.folders) expected.insert(name);
                EXPECT_EQ(names_in(tree.host("SHARED")), expected) << "nothing else is there";
            }
        }
    }
}

TEST_F(SharedFolder, AFreeNameIsTakenAsItIs) {
    tree.write_file("UP/PRIV.LST", "upload");
    EXPECT_EQ(move("C:\\UP\\PRIV.LST", "C:\\SHARED\\", "PRIV.LST"), "PRIV.LST");
    EXPECT_EQ(tree.read_file("SHARED/PRIV.LST"), "upload");
    write(e("UP/NOTE.TXT"), "note");
    EXPECT_EQ(move("E:\\UP\\NOTE.TXT", "C:\\SHARED\\", "NOTE.TXT"), "NOTE.TXT");
    EXPECT_EQ(tree.read_file("SHARED/NOTE.TXT"), "note");
}

TEST_F(SharedFolder, WorkFoldersOfOtherNodesAreLeftAlone) {
    tree.write_file("SHARED/SVRAB12C.$$$/GAME.ZIP", "another node's copy on its way");
    write(e("UP/GAME.ZIP"), "upload");
    EXPECT_EQ(move("E:\\UP\\GAME.ZIP", "C:\\SHARED\\", "GAME.ZIP"), "GAME.ZIP");
    EXPECT_EQ(tree.read_file("SHARED/SVRAB12C.$$$/GAME.ZIP"), "another node's copy on its way");
    EXPECT_EQ(names_in(tree.host("SHARED")), (std::set<std::string>{"SVRAB12C.$$$", "GAME.ZIP"}));
}

TEST_F(SharedFolder, AMoveThatCannotBeMadeLeavesTheFileWhereItWas) {
    struct Case {
        const char* what;
        std::string from;
        std::string host_from;
        std::string folder;
    } const cases[] = {
        {"no such folder", "C:\\UP\\GAME.ZIP", tree.host("UP/GAME.ZIP"), "C:\\NONE\\"},
        {"no such folder on another drive", "E:\\UP\\GAME.ZIP", e("UP/GAME.ZIP"), "C:\\NONE\\"},
        {"a read-only drive", "C:\\UP\\GAME.ZIP", tree.host("UP/GAME.ZIP"), "D:\\"},
    };
    for (const Case& c : cases) {
        write(c.host_from, "upload");
        EXPECT_EQ(move(c.from, c.folder, "GAME.ZIP"), "") << c.what;
        EXPECT_EQ(read(c.host_from), "upload") << c.what;
    }
    EXPECT_TRUE(names_in(tree.host("", 'D')).empty());

    // Only files move: not a link (nor what it leads to), not a folder.
    tree.write_file("ELSEWHERE.TXT", "another file");
    ASSERT_EQ(::symlink(tree.host("ELSEWHERE.TXT").c_str(), tree.host("UP/LINK.ZIP").c_str()), 0);
    tree.make_folder("UP/DIR.ZIP/INSIDE");
    EXPECT_EQ(move("C:\\UP\\LINK.ZIP", "C:\\SHARED\\", "LINK.ZIP"), "");
    EXPECT_EQ(move("C:\\UP\\DIR.ZIP", "C:\\SHARED\\", "DIR.ZIP"), "");
    EXPECT_TRUE(fs::is_symlink(tree.host("UP/LINK.ZIP")));
    EXPECT_TRUE(tree.exists("UP/DIR.ZIP/INSIDE"));
    EXPECT_TRUE(names_in(tree.host("SHARED")).empty());
}

// A move into another drive ended (kill -9) on its way: the next run on the node puts back
// the upload as it was, alone, and leaves every other file there alone, among them the one
// whose name was taken (the copy then claimed the next name).
TEST_F(SharedFolder, AMoveEndedOnItsWayIsUndoneByTheNextRun) {
    struct Case {
        const char* what;
        const char* fault;
    } const cases[] = {
        {"while copying", "write:2:kill"},
        {"as the copy claims its name", "rename:1:kill"},
        {"before the upload is gone", "unlink:1:kill"},
    };
    for (const Case& c : cases) {
        fs::remove_all(tree.host("SHARED"));
        tree.write_file("SHARED/GAME.ZIP", "an earlier caller's upload");
        write(e("UP/GAME.ZIP"), "this caller's upload");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("SIEVER_FAULT", c.fault, 1);
            ::unsetenv("SIEVER_FAULT_LOG");
            dos::reload_fault_setting();
            const Node own = make_node("NODE");
            tester::move_to_free_name(*own.run, "E:\\UP\\GAME.ZIP", "C:\\SHARED\\", "GAME.ZIP");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;

        const Node next = make_node("NODE");
        tester::recover_interrupted_changes(*next.run);
        EXPECT_EQ(read(e("UP/GAME.ZIP")), "this caller's upload") << c.what;
        EXPECT_EQ(tree.read_file("SHARED/GAME.ZIP"), "an earlier caller's upload") << c.what;
        EXPECT_EQ(names_in(tree.host("SHARED")), std::set<std::string>{"GAME.ZIP"}) << c.what;
        EXPECT_TRUE(names_in(tree.host("NODE")).empty()) << c.what << ": the journal is left";
    }
}

// A run ended (kill -9) after its copy took its name and the upload was gone, before it closed
// its work folder. The next upload of that path on the node is another caller's: the next run
// must not take the placed file for an unfinished one and remove it, nor touch the new upload.
TEST_F(SharedFolder, APlacementFinishedButForItsFolderIsLeftToItsOwner) {
    write(e("UP/GAME.ZIP"), "the first caller's upload");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const Node own = make_node("NODE");
        dos::DosFiles& files = own.run->files();
        const std::string folder = tester::open_work_folder(*own.run, "C:\\SHARED");
        const std::string made = folder + "\\GAME.ZIP";
        const bool placed =
            !folder.empty() && tester::copy_file(files, "E:\\UP\\GAME.ZIP", made) &&
            tester::note_placement(*own.run, made, "C:\\SHARED\\GAME.ZIP", "E:\\UP\\GAME.ZIP") &&
            files.rename(made, "C:\\SHARED\\GAME.ZIP") == dos::Error::None &&
            files.remove("E:\\UP\\GAME.ZIP") == dos::Error::None;
        ::_exit(placed ? 0 : 1);  // ends as a kill would: the folder stays, its lock goes
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    write(e("UP/GAME.ZIP"), "the next caller's upload");

    const Node next = make_node("NODE");
    tester::recover_interrupted_changes(*next.run);
    EXPECT_EQ(tree.read_file("SHARED/GAME.ZIP"), "the first caller's upload");
    EXPECT_EQ(read(e("UP/GAME.ZIP")), "the next caller's upload");
    EXPECT_EQ(names_in(tree.host("SHARED")), std::set<std::string>{"GAME.ZIP"});
    EXPECT_TRUE(names_in(tree.host("NODE")).empty()) << "the journal is left";
}

// Nodes moving files of one name into one folder at the same moment, from the same drive and
// from another: every file arrives whole under a name of its own. `held`: each node holds its
// drives, trusting what it listed, and lists the shared folder before the others start.
void SharedFolder::move_at_once(bool held) {
    constexpr int nodes = 6;
    constexpr int rounds = 25;
    for (int node = 0; node < nodes; ++node) {
        for (int round = 0; round < rounds; ++round) {
            const std::string name =
                "N" + std::to_string(node) + "/R" + std::to_string(round) + ".ZIP";
            const std::string content =
                "upload of node " + std::to_string(node) + " round " + std::to_string(round);
            if (node % 2 == 0) {
                tree.write_file(name, content);
            } else {
                write(e(name), content);
            }
        }
    }
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int node = 0; node < nodes; ++node) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            const Node own = make_node("NODE" + std::to_string(node));
            if (held) {
                dos::DosFiles& files = own.machine->files();
                files.set_sole_user(true);
                dos::FindData found;
                files.find_first("C:\\SHARED\\*.*", dos::attr::Directory, found);
            }
            char go = 0;
            if (::read(start[0], &go, 1) != 0) ::_exit(2);  // all start when the pipe closes
            const std::string drive = node % 2 == 0 ? "C:" : "E:";
            for (int round = 0; round < rounds; ++round) {
                const std::string from =
                    drive + "\\N" + std::to_string(node) + "\\R" + std::to_string(round) + ".ZIP";
                if (tester::move_to_free_name(*own.run, from, "C:\\SHARED\\", "GAME.ZIP").empty()) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a move failed";
    }
    std::set<std::string> contents;
    for (const std::string& name : names_in(tree.host("SHARED"))) {
        EXPECT_TRUE(name.starts_with("GAME")) << name << " is left there";
        contents.insert(tree.read_file("SHARED/" + name));
    }
    EXPECT_EQ(contents.size(), std::size_t(nodes * rounds)) << "uploads were lost";
    for (int node = 0; node < nodes; ++node) {
        for (int round = 0; round < rounds; ++round) {
            EXPECT_TRUE(contents.count("upload of node " + std::to_string(node) + " round " +
                                       std::to_string(round)));
        }
    }
}

TEST_F(SharedFolder, NodesMovingAtOnceNeverMeet) {
    move_at_once(false);
}

TEST_F(SharedFolder, NodesMovingAtOnceNeverMeetThroughHeldListings) {
    move_at_once(true);
}

}  // namespace
