// The record an unpacking leaves with its folder, and what it says of the spelling of the
// folder's entries: a merge into a folder whose entries are all spelled as DOS spells them looks
// only at the spelling an arriving name can meet, and must land every member just as a merge
// that reads the folder's names. Whatever lands in another spelling takes that away, in every
// way an archive can bring one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>

#include "standins/shared/host_tree.h"
#include "standins/shared/safe_unpack.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"
#include "tests/support/temp_drive.h"

namespace standin_test {
namespace {

bool operator==(const standin::LandedRecord& a, const standin::LandedRecord& b) {
    return a.bytes == b.bytes && a.archive == b.archive && a.archive_inode == b.archive_inode &&
           a.archive_bytes == b.archive_bytes && a.dos_spelled == b.dos_spelled;
}

TEST(LandedRecordText, EveryRecordReadsBackAsWritten) {
    const standin::LandedRecord records[] = {
        {},
        {12345, "NEST007.ZIP", 99, 4096, true},
        {1, "", 0, 0, true},
        // Names an archive may have: blanks at either end, digits and words like the record's.
        {7, " 1 X.ZIP", 3, 5, false},
        {7, "dos 5 5 5 ", 3, 5, true},
        {~std::uint64_t(0), "Long Name.zip", ~std::uint64_t(0), ~std::uint64_t(0), false},
    };
    for (const standin::LandedRecord& record : records) {
        const std::string text = standin::landed_record_text(record);
        SCOPED_TRACE(text);
        const std::optional<standin::LandedRecord> read = standin::parse_landed_record(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == record);
    }
}

// Records written before they told the spelling read as records that do not know it; what is no
// record is none (the folder's tree is then counted and its names read).
TEST(LandedRecordText, OlderRecordsDoNotKnowTheSpelling) {
    struct Case {
        const char* text;
        std::optional<standin::LandedRecord> read;
    };
    const Case cases[] = {
        {"5 0 0 ", standin::LandedRecord{5, "", 0, 0, false}},
        {"118680 42 300 NEST001.ZIP", standin::LandedRecord{118680, "NEST001.ZIP", 42, 300, false}},
        {"9 1 2 dos 3 4 5 X", standin::LandedRecord{9, "dos 3 4 5 X", 1, 2, false}},
        {"", std::nullopt},
        {"dos", std::nullopt},
        {"dos ", std::nullopt},
        {"dos 5 0 0", std::nullopt},
        {"5 0 0", std::nullopt},
        {"DOS 5 0 0 ", std::nullopt},
        {"yes 5 0 0 ", std::nullopt},
        {"-5 0 0 ", std::nullopt},
        {"dos +5 0 0 ", std::nullopt},
        {"dos  5 0 0 ", std::nullopt},
        {"5 x 0 ", std::nullopt},
        {"99999999999999999999 0 0 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<standin::LandedRecord> read = standin::parse_landed_record(c.text);
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_TRUE(*read == *c.read);
        }
    }
}

// One entry of a test tree: a file (with its text), a read-only file, a folder or a link.
struct Entry {
    enum Kind { File, ReadOnly, Folder, Link } kind = File;
    std::string path;
    std::string text;  // of a file; the target of a link
};

void make(const fs::path& root, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        const fs::path path = root / entry.path;
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
            case Entry::Folder:
                fs::create_directories(path);
                break;
            case Entry::Link:
                fs::create_symlink(entry.text, path);
                break;
            default:
                write_file(path, entry.text);
                if (entry.kind == Entry::ReadOnly) fs::permissions(path, fs::perms(0444));
        }
    }
}

// Every entry below `root` (links not followed): folders end in '/', files show their text.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            out[relative] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[relative + "/"] = "";
        } else {
            out[relative] = read_file(it->path());
        }
    }
    return out;
}

struct MergeCase {
    const char* what;
    std::vector<Entry> target;                 // every entry directly in it DOS-spelled
    std::vector<Entry> arriving;               // what the merge moves in
    std::map<std::string, std::string> after;  // the target then
    bool all_landed = true;
    bool still_dos_spelled = true;  // when it was so before
};

// A merge told that the target's entries are DOS-spelled lands every member as a merge that reads
// the target's names: a name equal but for case lands over the entry there, a read-only file or
// an entry of another kind stays, folders merge, a link is never gone through. It says the
// target stays so spelled only while nothing of another spelling landed in it.
TEST(StandinMergeBySpelling, LandsAsTheMergeThatReadsTheNames) {
    const std::vector<Entry> target = {{Entry::File, "README.TXT", "old"},
                                       {Entry::ReadOnly, "LOCKED.TXT", "kept"},
                                       {Entry::File, "SUB/ONE.TXT", "1"},
                                       {Entry::File, "DATA", "data"},
                                       {Entry::File, "LONG NAME.TEXT", "long"}};
    const std::map<std::string, std::string> before = {
        {"DATA", "data"},      {"LOCKED.TXT", "kept"}, {"LONG NAME.TEXT", "long"},
        {"README.TXT", "old"}, {"SUB/", ""},           {"SUB/ONE.TXT", "1"}};
    const auto with = [&](std::map<std::string, std::string> changes) {
        std::map<std::string, std::string> out = before;
        for (auto& [path, text] : changes) out[path] = text;
        return out;
    };
    const MergeCase cases[] = {
        {"a lower-case name over a writable file",
         {},
         {{Entry::File, "readme.txt", "new"}},
         with({{"README.TXT", "new"}})},
        {"the same name over a writable file",
         {},
         {{Entry::File, "README.TXT", "new"}},
         with({{"README.TXT", "new"}})},
        {"a mixed-case long name over a long name",
         {},
         {{Entry::File, "Long Name.Text", "new"}},
         with({{"LONG NAME.TEXT", "new"}})},
        {"a lower-case name at a read-only file",
         {},
         {{Entry::File, "locked.txt", "new"}},
         before,
         false},
        {"the same name at a read-only file",
         {},
         {{Entry::File, "LOCKED.TXT", "new"}},
         before,
         false},
        {"a lower-case folder merges",
         {},
         {{Entry::File, "sub/two.txt", "2"}},
         with({{"SUB/two.txt", "2"}})},
        {"a folder at a file", {}, {{Entry::File, "data/IN.TXT", "in"}}, before, false},
        {"a file at a folder", {}, {{Entry::File, "sub", "file"}}, before, false},
        {"a new upper-case name", {}, {{Entry::File, "NEW.TXT", "n"}}, with({{"NEW.TXT", "n"}})},
        {"a new upper-case long name",
         {},
         {{Entry::File, "NEW LONG.TEXT", "n"}},
         with({{"NEW LONG.TEXT", "n"}})},
        {"a new lower-case name",
         {},
         {{Entry::File, "new.txt", "n"}},
         with({{"new.txt", "n"}}),
         true,
         false},
        {"a new padded name",
         {},
         {{Entry::File, "PAD .TXT", "p"}},
         with({{"PAD .TXT", "p"}}),
         true,
         false},
        {"a new lower-case folder",
         {},
         {{Entry::File, "deep/IN.TXT", "in"}},
         with({{"deep/", ""}, {"deep/IN.TXT", "in"}}),
         true,
         false},
        {"a lower-case name, then names it meets",
         {},
         {{Entry::File, "new.txt", "n"},
          {Entry::File, "a.txt", "a"},
          {Entry::File, "b.txt", "b"},
          {Entry::File, "readme.txt", "new"}},
         with({{"new.txt", "n"}, {"a.txt", "a"}, {"b.txt", "b"}, {"README.TXT", "new"}}),
         true,
         false},
        {"a link in the target is not gone through",
         {{Entry::Link, "LINK", "../OUTSIDE"}},
         {{Entry::File, "link/X.TXT", "x"}},
         with({{"LINK", "-> ../OUTSIDE"}}),
         false},
        {"a link in the target is not replaced",
         {{Entry::Link, "LINK", "../OUTSIDE"}},
         {{Entry::File, "link", "x"}},
         with({{"LINK", "-> ../OUTSIDE"}}),
         false},
    };
    for (const MergeCase& c : cases) {
        for (const bool by_spelling : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (by_spelling ? ", by spelling" : ", by names"));
            test_support::TempDrive tree;
            const fs::path to = tree.host("TO");
            make(to, target);
            make(to, c.target);
            make(tree.host("FROM"), c.arriving);
            fs::create_directories(tree.host("OUTSIDE"));
            standin::MergeFacts facts{.dos_spelled = by_spelling};
            EXPECT_EQ(standin::merge_tree(tree.host("FROM"), to.string(), &facts), c.all_landed);
            EXPECT_EQ(tree_of(to), c.after);
            EXPECT_EQ(facts.dos_spelled, by_spelling && c.still_dos_spelled);
            EXPECT_TRUE(tree_of(tree.host("OUTSIDE")).empty());
        }
    }
}

// What it replaced is counted either way; and two arriving names equal but for case (a merge of
// folders nobody settled) still make one file, whichever comes first, which the facts tell.
TEST(StandinMergeBySpelling, CountsWhatItReplacesAndMeetsWhatLandedBeforeInTheMerge) {
    test_support::TempDrive tree;
    make(tree.host("TO"), {{Entry::File, "OLD.TXT", "12345"}});
    make(tree.host("FROM"), {{Entry::File, "old.txt", "1"}});
    standin::MergeFacts facts{.dos_spelled = true};
    EXPECT_TRUE(standin::merge_tree(tree.host("FROM"), tree.host("TO"), &facts));
    EXPECT_EQ(facts.replaced_bytes, 5u);
    EXPECT_TRUE(facts.dos_spelled);

    make(tree.host("BOTH"), {{Entry::File, "dup.txt", "a"}, {Entry::File, "DUP.TXT", "b"}});
    facts = {.dos_spelled = true};
    EXPECT_TRUE(standin::merge_tree(tree.host("BOTH"), tree.host("TO"), &facts));
    EXPECT_NE(tree.exists("TO/dup.txt"), tree.exists("TO/DUP.TXT"));
    EXPECT_EQ(facts.dos_spelled, tree.exists("TO/DUP.TXT"));
    EXPECT_TRUE(tree_of(tree.host("BOTH")).empty());
}

// A target that holds names equal but for case (made there by others): an arriving name meets
// the entry of its own spelling when there is one, as it did before the target's names were
// read, else one of them; whichever comes first of many arriving names.
TEST(StandinMergeBySpelling, TwinsInTheTargetMeetTheirOwnSpelling) {
    test_support::TempDrive tree;
    make(tree.host("TO"), {{Entry::File, "foo.txt", "lower"}, {Entry::File, "FOO.TXT", "upper"}});
    std::vector<Entry> arriving = {{Entry::File, "FOO.TXT", "new"}};
    for (int i = 0; i < 50; ++i) arriving.push_back({Entry::File, "N" + std::to_string(i), "n"});
    make(tree.host("FROM"), arriving);
    standin::MergeFacts facts;
    EXPECT_TRUE(standin::merge_tree(tree.host("FROM"), tree.host("TO"), &facts));
    EXPECT_EQ(tree.read_file("TO/FOO.TXT"), "new");
    EXPECT_EQ(tree.read_file("TO/foo.txt"), "lower");
    EXPECT_FALSE(facts.dos_spelled);

    make(tree.host("AGAIN"), {{Entry::File, "Foo.Txt", "again"}});
    EXPECT_TRUE(standin::merge_tree(tree.host("AGAIN"), tree.host("TO")));
    EXPECT_NE(tree.read_file("TO/FOO.TXT") == "again", tree.read_file("TO/foo.txt") == "again");
    EXPECT_FALSE(tree.exists("TO/Foo.Txt"));
}

// A folder merged into loses its own record: what it holds is no longer what that says.
TEST(StandinMergeBySpelling, AFolderMergedIntoLosesItsRecord) {
    test_support::TempDrive tree;
    make(tree.host("TO"), {{Entry::File, "SUB/ONE.TXT", "1"}});
    standin::write_landed_record(tree.host("TO/SUB"), {1, "", 0, 0, true});
    make(tree.host("FROM"), {{Entry::File, "sub/two.txt", "22"}});
    standin::MergeFacts facts{.dos_spelled = true};
    EXPECT_TRUE(standin::merge_tree(tree.host("FROM"), tree.host("TO"), &facts));
    EXPECT_EQ(standin::read_landed_record(tree.host("TO/SUB")), std::nullopt);
    EXPECT_TRUE(facts.dos_spelled);
}

// Unpackings one after the other into C:\WORK, as nested archives are unpacked, with a shell
// script for the host program: the record tells the spelling of what is there after each.
class SpellingRecord : public StandinTest {
protected:
    standin::UnpackOutcome unpack(const std::string& script) const {
        standin::HostCommand command = standin::host_command("sh", {"-c", script});
        command.timeout_s = 30;
        return standin::unpack_safely(command, work().string(), std::uint64_t(1) << 30);
    }
    bool dos_spelled() const {
        const std::optional<standin::LandedRecord> record =
            standin::read_landed_record(work().string());
        EXPECT_TRUE(record.has_value());
        return record && record->dos_spelled;
    }
};

// After an unpacking into an empty folder the record knows whether every name there is
// DOS-spelled: the names as the settling leaves them count (a padded name loses its blanks, a
// link becomes a file).
TEST_F(SpellingRecord, AnUnpackingIntoAnEmptyFolderTellsTheSpelling) {
    struct Case {
        const char* script;
        bool dos_spelled;
    };
    const Case cases[] = {
        {"echo 1 > ONE.TXT && mkdir SUB && echo 2 > SUB/two.txt", true},
        {"echo 1 > 'ONE .TXT' && echo 2 > 'TWO.TXT '", true},
        {"echo 1 > 'LONG NAME.TEXT'", true},
        {"true", true},
        {"echo 1 > ONE.TXT && echo 2 > two.txt", false},
        {"echo 1 > 'one .txt'", false},
        {"mkdir sub", false},
        {"ln -s / link", false},
        {"echo 1 > 'Long Name.Text'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(work());
        fs::create_directories(work());
        ASSERT_EQ(unpack(c.script).end, standin::UnpackEnd::Done);
        EXPECT_EQ(dos_spelled(), c.dos_spelled);
    }
}

// An unpacking over entries keeps the spelling known only while what lands new is DOS-spelled;
// one that lands nothing keeps it as it was, and so does a failed one.
TEST_F(SpellingRecord, AnUnpackingOverEntriesKeepsItTrue) {
    struct Step {
        const char* script;
        standin::UnpackEnd end;
        bool dos_spelled;
    };
    const Step steps[] = {
        {"echo 1 > KEEP.TXT", standin::UnpackEnd::Done, true},
        {"echo 2 > keep.txt && echo 3 > NEW.TXT", standin::UnpackEnd::Done, true},
        {"echo 4 > 'ANOTHER .TXT' && mkdir SUB", standin::UnpackEnd::Done, true},
        {"echo bad > DUP.TXT && echo good > dup.txt", standin::UnpackEnd::NamesMet, true},
        {"mkdir keep.txt", standin::UnpackEnd::NotLanded, true},
        {"echo 5 > lower.txt && mkdir KEEP.TXT", standin::UnpackEnd::NotLanded, false},
        {"echo 6 > LATER.TXT", standin::UnpackEnd::Done, false},
        {"echo bad > DUP.TXT && echo good > dup.txt", standin::UnpackEnd::NamesMet, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.script);
        EXPECT_EQ(unpack(step.script).end, step.end);
        EXPECT_EQ(dos_spelled(), step.dos_spelled);
    }
    EXPECT_EQ(files_below(work()), (std::vector<std::string>{"ANOTHER.TXT", "KEEP.TXT", "LATER.TXT",
                                                             "NEW.TXT", "lower.txt"}));
    EXPECT_EQ(read_file(work("KEEP.TXT")), "2\n");
}

// A name in another spelling that an earlier unpacking left is found by a later one that meets
// it: the record of the folder no longer says its names are DOS-spelled. So too when the record
// is one written before records told the spelling.
TEST_F(SpellingRecord, ALaterUnpackingMeetsWhatAnEarlierLeftInAnotherSpelling) {
    struct Case {
        const char* earlier;
        const char* later;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"echo 1 > foo.txt", "echo 2 > FOO.TXT", {"KEEP.TXT", "foo.txt"}},
        {"echo 1 > 'foo .txt'", "echo 2 > FOO.TXT", {"KEEP.TXT", "foo.txt"}},
        {"echo 1 > 'Long Name.Text'", "echo 2 > 'LONG NAME.TEXT'", {"KEEP.TXT", "Long Name.Text"}},
        {"mkdir sub && echo 1 > sub/ONE.TXT",
         "mkdir SUB && echo 2 > SUB/TWO.TXT",
         {"KEEP.TXT", "sub/ONE.TXT", "sub/TWO.TXT"}},
        {"ln -s / link", "echo 2 > LINK", {"KEEP.TXT", "link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier);
        fs::remove_all(work());
        fs::create_directories(work());
        ASSERT_EQ(unpack("echo 0 > KEEP.TXT").end, standin::UnpackEnd::Done);
        ASSERT_TRUE(dos_spelled());
        ASSERT_EQ(unpack(c.earlier).end, standin::UnpackEnd::Done);
        EXPECT_FALSE(dos_spelled());
        EXPECT_EQ(unpack(c.later).end, standin::UnpackEnd::Done);
        EXPECT_EQ(files_below(work()), c.files);
    }

    fs::remove_all(work());
    write_file(work("foo.txt"), "1\n");
    const std::string older = "5 0 0 ";
    ASSERT_EQ(::setxattr(work().c_str(), "user.siever.landed", older.data(), older.size(), 0), 0);
    EXPECT_EQ(unpack("echo 2 > FOO.TXT").end, standin::UnpackEnd::Done);
    EXPECT_EQ(files_below(work()), std::vector<std::string>{"foo.txt"});
    EXPECT_EQ(read_file(work("foo.txt")), "2\n");
}

// While an unpacking changes the folder, the folder has no record: one that stops half-way
// leaves none that says what no longer holds.
TEST_F(SpellingRecord, NoRecordWhileTheFolderChanges) {
    if (::access("/usr/bin/getfattr", X_OK) != 0) GTEST_SKIP() << "no getfattr to look with";
    ASSERT_EQ(unpack("echo 1 > KEEP.TXT").end, standin::UnpackEnd::Done);
    ASSERT_TRUE(dos_spelled());
    const std::string probe =
        "if /usr/bin/getfattr -n user.siever.landed " + work().string() +
        " >/dev/null 2>&1; then echo has > SEEN.TXT; else echo none > SEEN.TXT; fi";
    ASSERT_EQ(unpack(probe).end, standin::UnpackEnd::Done);
    EXPECT_EQ(read_file(work("SEEN.TXT")), "none\n");
    EXPECT_TRUE(dos_spelled());
}

// The same through the archiver stand-ins, with archives of each kind made byte by byte: an
// archive unpacked over what earlier ones left cannot make the folder's record claim DOS
// spellings that are not there, by lower-case names, padded names the settling renames, long
// names, links or folders; a later archive's members still meet what they would meet on DOS.
class NestedSpelling : public StandinTest, public ::testing::WithParamInterface<ArchiveKind> {
protected:
    Ran unpack(const std::string& name, const std::vector<CraftedMember>& members) {
        const ArchiveKind& kind = GetParam();
        write_file(c("UP") / (name + kind.extension), crafted_archive(kind.extension, members));
        return dos(kind.reader, words(kind.extract, {"C:\\UP\\" + name + kind.extension}));
    }
};

INSTANTIATE_TEST_SUITE_P(Standin, NestedSpelling, ::testing::ValuesIn(archive_kinds()),
                         [](const auto& info) { return info.param.name; });

TEST_P(NestedSpelling, ALaterArchiveMeetsWhatAnEarlierLeft) {
    struct Case {
        const char* what;
        std::vector<CraftedMember> earlier, later;
        bool later_lands;
        std::map<std::string, std::string> dos_view;  // upper-cased path to text
    };
    const Case cases[] = {
        {"a lower-case name",
         {{"foo.txt", "1"}},
         {{"FOO.TXT", "2"}},
         true,
         {{"FOO.TXT", "2"}, {"KEEP.TXT", "0"}}},
        {"a padded name",
         {{"foo .txt", "1"}},
         {{"FOO.TXT", "2"}},
         true,
         {{"FOO.TXT", "2"}, {"KEEP.TXT", "0"}}},
        {"a long name",
         {{"Long Name.Text", "1"}},
         {{"LONG NAME.TEXT", "2"}},
         true,
         {{"KEEP.TXT", "0"}, {"LONG NAME.TEXT", "2"}}},
        {"a link",
         {{"link", "/etc/passwd", 0120777}},
         {{"LINK", "2"}},
         true,
         {{"KEEP.TXT", "0"}, {"LINK", "2"}}},
        {"a lower-case folder",
         {{"sub/ONE.TXT", "1"}},
         {{"SUB/TWO.TXT", "2"}},
         true,
         {{"KEEP.TXT", "0"}, {"SUB/ONE.TXT", "1"}, {"SUB/TWO.TXT", "2"}}},
        {"a folder named like an upper-case file",
         {{"data/IN.TXT", "1"}},
         {{"DATA", "2"}},
         false,
         {{"DATA/IN.TXT", "1"}, {"KEEP.TXT", "0"}}},
    };
    // The earlier archive's members land over what the first left, or come with it into the
    // empty folder.
    for (const Case& c : cases)
        for (const bool together : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (together ? ", into the empty folder" : ""));
            fs::remove_all(work());
            fs::create_directories(work());
            std::vector<CraftedMember> first_members = {{"KEEP.TXT", "0"}};
            if (together)
                first_members.insert(first_members.end(), c.earlier.begin(), c.earlier.end());
            const Ran first = unpack("FIRST", first_members);
            ASSERT_EQ(first.code, 0) << first.output;
            if (!together) {
                const Ran earlier = unpack("EARLIER", c.earlier);
                ASSERT_EQ(earlier.code, 0) << earlier.output;
            }
            const Ran later = unpack("LATER", c.later);
            EXPECT_EQ(later.code == 0, c.later_lands) << later.output;
            std::map<std::string, std::string> seen;
            for (const std::string& file : files_below(work())) {
                EXPECT_TRUE(seen.emplace(dos_view({file})[0], read_file(work(file))).second)
                    << "two files DOS takes for one: " << file;
            }
            EXPECT_EQ(seen, c.dos_view);
            EXPECT_EQ(unsafe_entry(work()), "");
        }
}

}  // namespace
}  // namespace standin_test
