// The cache of the host file layer: what it keeps holds true after every change made through
// it, and a clean-up or the look-ups of a large folder by DOS names cost one listing of it,
// whatever the spelling of its host names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/host_fs_cache.h"
#include "platform/host/host_fs_posix.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/forwarding_host.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Error;
using test_support::TempDrive;

// The POSIX layer, counting the folders it lists.
class CountingLists final : public test_support::ForwardingHost {
public:
    int stat(const std::string& r, const dos::HostPath& p, dos::HostStat& o) override {
        ++stats;
        return ForwardingHost::stat(r, p, o);
    }
    int list(const std::string& r, const dos::HostPath& f,
             std::vector<dos::HostEntry>& o) override {
        ++lists;
        return ForwardingHost::list(r, f, o);
    }
    int stat_entries(const std::string& r, const dos::HostPath& f,
                     const std::vector<std::string>& n,
                     std::vector<dos::HostEntryState>& o) override {
        // Counts names and not calls: one request for two entries adds 2.
        stated += n.size();
        // Handed straight to the next layer, so states read in a batch add to stated and not to
        // stats.
        return next().stat_entries(r, f, n, o);
    }
    int remove(const std::string& r, const dos::HostPath& p) override {
        ++removals;
        return ForwardingHost::remove(r, p);
    }
    int lists = 0;
    int stats = 0;
    int removals = 0;
    std::size_t stated = 0;
};

// Collects matches until the search returns anything but None. A search that fails looks the same
// here as one that has run out, so callers that rely on the names compare the count or the list.
std::vector<std::string> dos_names(dos::DosFiles& files, const std::string& pattern) {
    std::vector<std::string> out;
    dos::FindData found;
    for (dos::Error more = files.find_first(pattern, 0, found); more == Error::None;
         more = files.find_next(found)) {
        out.push_back(found.name);
    }
    return out;
}

// Host names no DOS name is spelled as: lower case, mixed case, long names with aliases.
const std::vector<std::string> spellings = {"file", "File", "a long file name number "};

// Builds names such as "file7.txt" for the two short spellings and "a long file name number
// 7.text" for the long one. The long one fits neither the eight characters nor the three of a DOS
// name, so it can be reached only by an alias.
std::string host_name(const std::string& spelling, int i) {
    return spelling + std::to_string(i) + (spelling.size() > 4 ? ".text" : ".txt");
}

TEST(HostFsCache, ACleanUpByDosNamesListsTheFolderOnce) {
    constexpr int count = 300;
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        TempDrive tree;
        for (int i = 0; i < count; ++i) tree.write_file("W/" + host_name(spelling, i), "x");
        CountingLists host;
        // Made anew for each spelling, so the counts below start at zero, and declared before
        // files, which works through it to the end.
        dos::DosFiles files(tree.drives(), host);
        files.set_sole_user(true);
        const std::vector<std::string> names = dos_names(files, "C:\\W\\*.*");
        ASSERT_EQ(names.size(), std::size_t(count));
        // The search read each entry's state, and the folder is held as listed: a removal by
        // its DOS name only removes it.
        const int stats_before = host.stats;
        for (const std::string& name : names) {
            ASSERT_EQ(files.remove("C:\\W\\" + name), Error::None) << name;
        }
        // Finding the host name behind each DOS name must come from the held listing, with no look
        // at the disk.
        EXPECT_EQ(host.stats - stats_before, 0);
        EXPECT_EQ(host.removals, count);
        EXPECT_TRUE(dos_names(files, "C:\\W\\*.*").empty());
        // This view is not given the counting host, so it shows what is really on disk and its own
        // listing does not add to the count below.
        EXPECT_TRUE(dos_names(*tree.another_view(), "C:\\W\\*.*").empty());
        // One listing covers the first search, all 300 removals and the closing search.
        EXPECT_EQ(host.lists, 1);
    }
}

TEST(HostFsCache, LookUpsByDosNameListTheFolderOnce) {
    constexpr int count = 300;
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        TempDrive tree;
        for (int i = 0; i < count; ++i) tree.write_file("W/" + host_name(spelling, i), "x");
        CountingLists host;
        dos::DosFiles files(tree.drives(), host);
        files.set_sole_user(true);
        for (const std::string& name : dos_names(files, "C:\\W\\*.*")) {
            const dos::Result<dos::Handle> opened = files.open("C:\\W\\" + name, dos::Access::Read);
            ASSERT_TRUE(opened.ok()) << name;
            files.close(opened.value);
            // By the same name in lower case: the DOS name again, never another file.
            std::string lower = name;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            // A pattern without wildcards must find exactly one entry, and give it back under its
            // upper-case DOS name.
            EXPECT_EQ(dos_names(files, "C:\\W\\" + lower), std::vector<std::string>{name});
        }
        // The first search, then 300 opens and 300 single-name searches, all served from one
        // listing.
        EXPECT_EQ(host.lists, 1);
    }
}

// The cache itself, held: each change made through it shows in what it gives next.
class HeldCache : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write_file("W/one.txt", "1");
        tree.write_file("W/two.txt", "2");
        // From here on a kept listing is believed without a check of the folder, so only changes
        // made through the cache, or forget_kept_folders(), alter what it gives.
        cache.trust_kept_folders(true);
    }
    // The names in W as the cache gives them now. Entries with an empty name are slots left by
    // removals and are skipped; sorting makes the result independent of the listing's order.
    std::vector<std::string> names() {
        std::shared_ptr<const dos::HostListing> listing;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(cache.list_kept(root(), {"W"}, listing), 0);
        std::vector<std::string> out;
        for (const dos::HostEntry& entry : listing->entries) {
            if (!entry.name.empty()) out.push_back(entry.name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::uint64_t version() {
        std::shared_ptr<const dos::HostListing> listing;
        EXPECT_EQ(cache.list_kept(root(), {"W"}, listing), 0);
        return listing->version;
    }
    // Drive 2 is C:, counting from A: as 0. The paths given to the cache are relative to this
    // folder.
    const std::string& root() { return tree.drives().drive(2)->host_root; }
    TempDrive tree;
    CountingLists host;
    // Built on host, so it must stay declared after it: members are initialised in the order they
    // are declared.
    dos::CachingHostFileSystem cache{host};
};

TEST_F(HeldCache, ARemovalTakesOutOneEntryUnderANewVersion) {
    const std::uint64_t first = version();
    ASSERT_NE(first, 0u);
    // Asking again without a change gives the same version, so a different number does mean a
    // different listing.
    EXPECT_EQ(version(), first);
    ASSERT_EQ(cache.remove_writable(root(), {"W", "one.txt"}), 0);
    std::shared_ptr<const dos::HostListing> listing;
    ASSERT_EQ(cache.list_kept(root(), {"W"}, listing), 0);
    EXPECT_NE(listing->version, first);
    // The new listing names the version it came from and the slot that was emptied. Whoever holds
    // something derived from the old version can follow with that one entry.
    EXPECT_EQ(listing->previous, first);
    EXPECT_TRUE(listing->entries[listing->dropped].name.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"two.txt"});
    // The removal was worked into the kept listing; the folder was not read again.
    EXPECT_EQ(host.lists, 1);
    EXPECT_FALSE(tree.exists("W/one.txt"));
}

TEST_F(HeldCache, ANewNameIsListedAndAChildsChangeSeenAfterItsRun) {
    // Called for its effect: the listing must already be kept, or the changes below would simply
    // be found by a first reading.
    names();
    std::unique_ptr<dos::HostFile> made;
    ASSERT_EQ(cache.create(root(), {"W", "three.txt"}, true, true, made), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"one.txt", "three.txt", "two.txt"}));
    ASSERT_EQ(cache.make_directory(root(), {"W", "sub"}), 0);
    // The file moves to another folder, so W loses the name and gains none.
    ASSERT_EQ(cache.rename(root(), {"W", "two.txt"}, {"W", "sub", "two.txt"}), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"one.txt", "sub", "three.txt"}));
    // Behind its back: unseen while held, seen once a child's run is noted.
    tree.write_file("W/child.txt", "c");
    EXPECT_EQ(names(), (std::vector<std::string>{"one.txt", "sub", "three.txt"}));
    // Drops what is kept, so the next request reads the folder from disk and finds child.txt.
    cache.forget_kept_folders();
    EXPECT_EQ(names(), (std::vector<std::string>{"child.txt", "one.txt", "sub", "three.txt"}));
}

TEST_F(HeldCache, AnEntrysStateIsReadAgainAfterAWriteThroughItsFile) {
    names();
    std::vector<dos::HostEntryState> states;
    ASSERT_EQ(cache.stat_entries(root(), {"W"}, {"one.txt", "two.txt"}, states), 0);
    ASSERT_EQ(states[0].stat.size_bytes, 1u);
    ASSERT_EQ(cache.stat_entries(root(), {"W"}, {"one.txt", "two.txt"}, states), 0);
    // Two requests for two names each reached the host as 2 names and not 4: the second was
    // answered from what was kept.
    EXPECT_EQ(host.stated, 2u);  // kept
    std::unique_ptr<dos::HostFile> file;
    ASSERT_EQ(cache.open(root(), {"W", "one.txt"}, true, file), 0);
    int done = 0;
    // Four bytes written at offset 1 of a one-byte file make it 5 bytes long. The file stays open,
    // so the new size must show without waiting for a close.
    ASSERT_EQ(file->write_at(1, "more", 4, done), 0);
    ASSERT_EQ(cache.set_owner_write(root(), {"W", "two.txt"}, false), 0);
    ASSERT_EQ(cache.stat_entries(root(), {"W"}, {"one.txt", "two.txt"}, states), 0);
    EXPECT_EQ(states[0].stat.size_bytes, 5u);
    EXPECT_FALSE(states[1].stat.owner_write);
    // Both entries were changed, one through its file and one by its write permission, so both are
    // read again: 2 + 2.
    EXPECT_EQ(host.stated, 4u);
    ASSERT_EQ(cache.set_owner_write(root(), {"W", "two.txt"}, true), 0);
}

// Not held: nothing of an entry is kept, and a listing only while the folder's change time
// shows it unchanged.
TEST(SharedCache, EntriesAreReadAfreshAndAChangedFolderListedAgain) {
    TempDrive tree;
    tree.write_file("W/one.txt", "1");
    CountingLists host;
    // trust_kept_folders() is not called here, which is the whole difference from the fixture
    // above.
    dos::CachingHostFileSystem cache(host);
    const std::string& root = tree.drives().drive(2)->host_root;
    std::vector<dos::HostEntryState> states;
    ASSERT_EQ(cache.stat_entries(root, {"W"}, {"one.txt"}, states), 0);
    ASSERT_EQ(cache.stat_entries(root, {"W"}, {"one.txt"}, states), 0);
    // The same single name asked for twice reaches the host twice.
    EXPECT_EQ(host.stated, 2u);
    std::shared_ptr<const dos::HostListing> listing;
    ASSERT_EQ(cache.list_kept(root, {"W"}, listing), 0);
    // Written past the cache, which is told nothing: the change to the folder itself has to bring
    // about the second listing.
    tree.write_file("W/two.txt", "2");
    ASSERT_EQ(cache.list_kept(root, {"W"}, listing), 0);
    EXPECT_EQ(listing->entries.size(), 2u);
}

}  // namespace
