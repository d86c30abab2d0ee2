// DOS file services holding the drives to themselves: what one listing read is reused, yet every
// change the program makes itself, and whatever a child program may have done, shows at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;
namespace attr = dos::attr;
using dos::Error;

constexpr std::uint8_t everything = attr::Hidden | attr::System | attr::Directory;

// "NAME size attributes date" of every entry a search of `pattern` finds.
std::vector<std::string> listing(dos::DosFiles& files, std::string_view pattern) {
    std::vector<std::string> out;
    dos::FindData found;
    for (dos::Error more = files.find_first(pattern, everything, found); more == Error::None;
         more = files.find_next(found)) {
        out.push_back(found.name + " " + std::to_string(found.size) + " " +
                      std::to_string(found.attributes) + " " + std::to_string(found.stamp.date) +
                      ":" + std::to_string(found.stamp.time));
    }
    return out;
}

void write_dos_file(dos::DosFiles& files, std::string_view path, std::string_view text) {
    const auto handle = files.create(path);
    ASSERT_TRUE(handle.ok());
    ASSERT_EQ(files.write(handle.value, text.data(), int(text.size())).value, int(text.size()));
    ASSERT_EQ(files.close(handle.value), Error::None);
}

class SoleUser : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write_file("W/KEEP.TXT", "keep");
        tree.write_file("W/SUB/INNER.TXT", "inner");
        tree.write_file("W/SUB/DEEP/LOW.TXT", "low");
        files().set_sole_user(true);
    }
    dos::DosFiles& files() { return tree.files(); }
    TempDrive tree;
};

// Each change made through the services themselves, and the listing it must alter.
TEST_F(SoleUser, EveryOwnChangeShowsInTheNextListing) {
    struct Case {
        const char* what;
        const char* listed;  // the search that must see it
        std::function<void(dos::DosFiles&)> change;
    };
    const Case cases[] = {
        {"create", "C:\\W\\*.*",
         [](dos::DosFiles& f) { write_dos_file(f, "C:\\W\\NEW.TXT", "n"); }},
        {"write through an open handle", "C:\\W\\*.*",
         [](dos::DosFiles& f) {
             const auto handle = f.open("C:\\W\\KEEP.TXT", dos::Access::ReadWrite);
             ASSERT_TRUE(handle.ok());
             f.seek(handle.value, 0, dos::SeekOrigin::End);
             EXPECT_EQ(f.write(handle.value, "more", 4).value, 4);
             f.close(handle.value);
         }},
        {"truncate", "C:\\W\\*.*",
         [](dos::DosFiles& f) {
             const auto handle = f.open("C:\\W\\KEEP.TXT", dos::Access::Write);
             ASSERT_TRUE(handle.ok());
             f.seek(handle.value, 1, dos::SeekOrigin::Begin);
             f.write(handle.value, "", 0);
             f.close(handle.value);
         }},
        {"date set on a read handle", "C:\\W\\*.*",
         [](dos::DosFiles& f) {
             const auto handle = f.open("C:\\W\\KEEP.TXT", dos::Access::Read);
             ASSERT_TRUE(handle.ok());
             EXPECT_EQ(f.set_file_time(handle.value, {0x2821, 0x6000}), Error::None);
             f.close(handle.value);
         }},
        {"remove", "C:\\W\\*.*", [](dos::DosFiles& f) { f.remove("C:\\W\\KEEP.TXT"); }},
        {"rename within the folder", "C:\\W\\*.*",
         [](dos::DosFiles& f) { f.rename("C:\\W\\KEEP.TXT", "C:\\W\\MOVED.TXT"); }},
        {"rename into a sub-folder", "C:\\W\\SUB\\*.*",
         [](dos::DosFiles& f) { f.rename("C:\\W\\KEEP.TXT", "C:\\W\\SUB\\MOVED.TXT"); }},
        {"attributes", "C:\\W\\*.*",
         [](dos::DosFiles& f) { f.set_attributes("C:\\W\\KEEP.TXT", attr::Hidden); }},
        {"read-only", "C:\\W\\*.*",
         [](dos::DosFiles& f) { f.set_attributes("C:\\W\\KEEP.TXT", attr::ReadOnly); }},
        {"make a folder", "C:\\W\\*.*",
         [](dos::DosFiles& f) { f.make_directory("C:\\W\\NEWDIR"); }},
        {"a folder renamed: what was below it", "C:\\W\\SUB\\DEEP\\*.*",
         [](dos::DosFiles& f) {
             f.rename("C:\\W\\SUB", "C:\\W\\OLD");
             f.make_directory("C:\\W\\SUB");
             f.make_directory("C:\\W\\SUB\\DEEP");
         }},
        {"a folder below the root renamed and made again", "C:\\W\\*.*",
         [](dos::DosFiles& f) {
             f.rename("C:\\W", "C:\\OLD");
             f.make_directory("C:\\W");
             write_dos_file(f, "C:\\W\\NEW.TXT", "n");
             // Not into the folder renamed, by a descriptor kept of its old path.
             EXPECT_FALSE(f.get_attributes("C:\\OLD\\NEW.TXT").ok());
         }},
        {"a folder removed and made again", "C:\\W\\SUB\\DEEP\\*.*",
         [](dos::DosFiles& f) {
             f.remove("C:\\W\\SUB\\DEEP\\LOW.TXT");
             f.remove_directory("C:\\W\\SUB\\DEEP");
             f.make_directory("C:\\W\\SUB\\DEEP");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDrive fresh;
        fresh.write_file("W/KEEP.TXT", "keep");
        fresh.write_file("W/SUB/INNER.TXT", "inner");
        fresh.write_file("W/SUB/DEEP/LOW.TXT", "low");
        dos::DosFiles& f = fresh.files();
        f.set_sole_user(true);
        // Both searches are read once before the change, so both are kept.
        const std::vector<std::string> before = listing(f, c.listed);
        listing(f, "C:\\W\\*.*");
        c.change(f);
        const std::vector<std::string> after = listing(f, c.listed);
        EXPECT_NE(after, before);
        // What services reading the drive afresh see.
        EXPECT_EQ(after, listing(*fresh.another_view(), c.listed));
    }
}

TEST_F(SoleUser, AListingIsKeptUntilAChildProgramHasRun) {
    const std::vector<std::string> before = listing(files(), "C:\\W\\*.*");
    // Changed behind the services' back, as only a child program may while they hold the
    // drives: the kept listing stands...
    tree.write_file("W/BYCHILD.TXT", "c");
    tree.write_file("W/KEEP.TXT", "rewritten by the child");
    EXPECT_EQ(listing(files(), "C:\\W\\*.*"), before);
    // ...until the child's end is noted.
    files().note_child_run();
    const std::vector<std::string> after = listing(files(), "C:\\W\\*.*");
    EXPECT_EQ(after, listing(*tree.another_view(), "C:\\W\\*.*"));
    EXPECT_EQ(after.size(), before.size() + 1);
    // The same for where a folder's name leads.
    EXPECT_EQ(listing(files(), "C:\\W\\SUB\\*.TXT").size(), 1u);
    std::filesystem::rename(tree.host("W/SUB"), tree.host("W/GONE"));
    tree.write_file("W/SUB/OTHER.TXT", "o");
    tree.write_file("W/SUB/MORE.TXT", "m");
    files().note_child_run();
    EXPECT_EQ(listing(files(), "C:\\W\\SUB\\*.TXT"),
              listing(*tree.another_view(), "C:\\W\\SUB\\*.TXT"));
    EXPECT_EQ(listing(files(), "C:\\W\\SUB\\*.TXT").size(), 2u);
}

// The DOS name of a folder that needs an alias, in the folder `parent` ("C:\\W").
std::string alias_of_folder(dos::DosFiles& files, const std::string& parent) {
    dos::FindData found;
    for (dos::Error more = files.find_first(parent + "\\*.*", everything, found);
         more == Error::None; more = files.find_next(found)) {
        if ((found.attributes & attr::Directory) && found.name.find('~') != std::string::npos) {
            return found.name;
        }
    }
    return {};
}

// A file named like a folder's alias takes that name from it; once this program removes the
// file, the folder's path by its old alias must no longer lead there.
TEST_F(SoleUser, RemovingANameLikeAnAliasMovesTheAliasOfAFolder) {
    TempDrive fresh;
    fresh.write_file("A/long folder name/IN.TXT", "in");
    const std::string first = alias_of_folder(*fresh.another_view(), "C:\\A");
    ASSERT_FALSE(first.empty());
    fresh.write_file("A/" + first, "a file with the alias's name");
    dos::DosFiles& f = fresh.files();
    f.set_sole_user(true);
    const std::string second = alias_of_folder(f, "C:\\A");
    ASSERT_FALSE(second.empty());
    ASSERT_NE(second, first);
    EXPECT_EQ(listing(f, "C:\\A\\" + second + "\\*.TXT").size(), 1u);
    ASSERT_EQ(f.remove("C:\\A\\" + first), Error::None);
    for (const std::string& name : {first, second}) {
        const std::string pattern = "C:\\A\\" + name + "\\*.TXT";
        EXPECT_EQ(listing(f, pattern), listing(*fresh.another_view(), pattern)) << pattern;
    }
}

// The first name a search lists with a "~" in it: an alias, or a name like one.
std::string first_alias(dos::DosFiles& files, const std::string& pattern) {
    dos::FindData found;
    for (dos::Error more = files.find_first(pattern, everything, found); more == Error::None;
         more = files.find_next(found)) {
        if (found.name.find('~') != std::string::npos) return found.name;
    }
    return {};
}

// Removals one after another from a listing the services keep, as a clean-up makes them: the
// listing left must be what services reading afresh see, also where one name's going changes
// another's DOS name (a case group, alias numbers) and where a removal is refused.
TEST(SoleUserRemovals, TheKeptListingStaysTrue) {
    const std::string all = "C:\\W\\*.*";
    struct Removal {
        std::string name;  // "~": the first name listed with a "~" at that moment
        Error result;
    };
    struct Case {
        const char* what;
        std::vector<std::string> files;  // host names below C:\W
        bool alias_twin;  // a file is made with the name the first aliased file would have
        std::vector<Removal> removals;
    };
    const Case cases[] = {
        {"all of a folder, as the clean-up",
         {"A.TXT", "B.TXT", "C.DAT", "D"},
         false,
         {{"A.TXT", Error::None},
          {"B.TXT", Error::None},
          {"C.DAT", Error::None},
          {"D", Error::None},
          {"A.TXT", Error::FileNotFound}}},
        {"the keeper of a case group: the other takes the DOS name",
         {"Dup.txt", "dup.TXT", "OTHER.TXT"},
         false,
         {{"DUP.TXT", Error::None}, {"DUP.TXT", Error::None}, {"OTHER.TXT", Error::None}}},
        {"an upper-case keeper: the other loses its alias",
         {"DUP.TXT", "dup.txt"},
         false,
         {{"DUP.TXT", Error::None}, {"DUP.TXT", Error::None}}},
        {"aliased names, by their aliases",
         {"long name one.txt", "long name two.txt", "X.TXT"},
         false,
         {{"~", Error::None}, {"X.TXT", Error::None}, {"~", Error::None}}},
        {"a name like an alias frees its number for the aliased one",
         {"long name one.txt", "Y.TXT"},
         true,
         {{"Y.TXT", Error::None}, {"~", Error::None}}},
        {"a folder is refused",
         {"SUB/IN.TXT", "F.TXT"},
         false,
         {{"SUB", Error::AccessDenied}, {"F.TXT", Error::None}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDrive tree;
        for (const std::string& name : c.files) tree.write_file("W/" + name, "x");
        if (c.alias_twin) tree.write_file("W/" + first_alias(*tree.another_view(), all), "twin");
        dos::DosFiles& f = tree.files();
        f.set_sole_user(true);
        listing(f, all);  // kept, with every entry's state
        for (const Removal& removal : c.removals) {
            const std::string name = removal.name == "~" ? first_alias(f, all) : removal.name;
            EXPECT_EQ(f.remove("C:\\W\\" + name), removal.result) << name;
            EXPECT_EQ(listing(f, all), listing(*tree.another_view(), all)) << name;
        }
    }
    // A read-only file stays, and so does what the listing says of it.
    TempDrive tree;
    tree.write_file("W/LOCKED.TXT", "x");
    tree.write_file("W/OPEN.TXT", "x");
    dos::DosFiles& f = tree.files();
    ASSERT_EQ(f.set_attributes("C:\\W\\LOCKED.TXT", attr::ReadOnly), Error::None);
    f.set_sole_user(true);
    listing(f, all);
    EXPECT_EQ(f.remove("C:\\W\\LOCKED.TXT"), Error::AccessDenied);
    EXPECT_EQ(f.remove("C:\\W\\OPEN.TXT"), Error::None);
    EXPECT_EQ(listing(f, all), listing(*tree.another_view(), all));
}

TEST(SharedDrives, EntriesAreReadAfreshByDefault) {
    TempDrive tree;
    tree.write_file("W/KEEP.TXT", "keep");
    auto& files = tree.files();
    const std::vector<std::string> before = listing(files, "C:\\W\\*.*");
    tree.write_file("W/KEEP.TXT", "changed by another program");
    tree.write_file("W/OTHER.TXT", "o");
    const std::vector<std::string> after = listing(files, "C:\\W\\*.*");
    EXPECT_EQ(after, listing(*tree.another_view(), "C:\\W\\*.*"));
    EXPECT_NE(listing(files, "C:\\W\\KEEP.TXT"), (std::vector<std::string>{before.back()}));
}

}  // namespace
