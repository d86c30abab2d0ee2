// Nested archives holding a member named like the DOS name another entry of the work directory is
// listed under. A host name that is no DOS name ("nested archive.zip") is listed under an alias
// ("XXXXXX~1.ZIP") numbered among the folder's names; a member that arrives under exactly that
// name takes it over, and the entry is listed under another alias. The tester must still unpack
// and remove the archive it listed, never the member, and every member must reach the scanner
// and the checks after the unpacking (the summary line's dates show that a member was unpacked).

#include <dirent.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_text.h"
#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;
using Members = std::vector<std::pair<std::string, std::string>>;

const std::string clean = "clean\r\n";

// The date of the file inside a sound member, which no other file of an upload has: the summary
// line of the description shows it as the oldest date only when that file was unpacked.
const char* const member_date = "1994-03-05 10:41:37";
const char* const member_date_listed = "Oldest:03/05/94";

// What the member named like an entry of the work directory holds.
enum class Member {
    EicarText,       // the EICAR file itself
    ArchiveOfEicar,  // an archive of the nested archive's kind holding EICAR.COM
    CleanText,       // a harmless text
    SoundArchive,    // an archive of the nested archive's kind holding CLEAN.TXT, dated
};

// ".ZIP", ".ARJ" or ".LZH": the kind of archive a host name ends in, in any case.
std::string kind_of(const std::string& host_name) {
    return dos::upper_dos(host_name.substr(host_name.size() - 4));
}

// The DOS name `host_name` is listed under in a folder whose host names are `names` (it among
// them).
std::string listed_as(const std::vector<std::string>& names, const std::string& host_name) {
    const std::vector<std::string> dos = dos::folder_dos_names(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == host_name) return dos[i];
    }
    ADD_FAILURE() << host_name << " is not among the names";
    return {};
}

class AliasUpload : public HostileUpload {
protected:
    AliasUpload() {
        node.config[33] = "Y";  // the summary line, with the oldest file's date
    }

    // The bytes of an archive of the kind `extension` names (".ZIP", ".ARJ", ".LZH") holding
    // `members`, packed by its own host archiver; `dated`: every member dated member_date.
    std::string packed(const std::string& extension, const Members& members, bool dated = false) {
        const std::string made = "MADE/" + std::to_string(++archives_made_) + extension;
        const std::string folder = "SRC" + std::to_string(archives_made_);
        write_members(folder, members);
        if (dated) {
            for (const auto& member : members) {
                host_tool({"/usr/bin/touch", "-d", member_date, member.first}, folder);
            }
        }
        pack_folder(made, folder);
        return node.tree.read_file(made);
    }

    std::string member_bytes(Member member, const std::string& extension) {
        switch (member) {
            case Member::EicarText:
                return hostile::eicar;
            case Member::CleanText:
                return clean;
            case Member::ArchiveOfEicar:
                return packed(extension, {{"EICAR.COM", hostile::eicar}});
            case Member::SoundArchive:
                return packed(extension, {{"CLEAN.TXT", clean}}, true);
        }
        return {};
    }

    // The host names at the top of C:\<folder>.
    std::vector<std::string> top_names(const std::string& folder) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(c(folder).c_str());
        if (dir == nullptr) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }

    // Runs C:\UP\<upload> and checks how it ended: "HOLD0" (a damaged archive), "VIRUS" or
    // "PASS"; a passed upload whose sound member was unpacked shows that member's date.
    void run_and_expect(const std::string& upload, const std::string& ends, Member member) {
        const test_support::ProgramResult ran = run_upload(upload);
        const std::string description = node.tree.read_file("PCB/UPDESC.1");
        if (ends == "PASS") {
            EXPECT_EQ(result(), "PASS") << ran.output;
            EXPECT_TRUE(node.tree.exists("UP/" + upload));
            if (member == Member::SoundArchive) {
                EXPECT_NE(description.find(member_date_listed), std::string::npos)
                    << "the sound member was not unpacked:\n"
                    << description;
            }
        } else {
            EXPECT_EQ(result(), "FAIL") << ran.output;
            EXPECT_TRUE(node.tree.exists("PCB/" + ends + "/" + upload)) << ran.output;
        }
        if (ends == "HOLD0") {
            EXPECT_NE(description.find("has failed integrity testing"), std::string::npos)
                << description;
        }
    }

private:
    int archives_made_ = 0;
};

// The nested archive's own DOS name, taken over by its member.
struct OwnName {
    const char* name;
    const char* upload;  // C:\UP\<upload>, packed from C:\OUTER by its own host archiver
    const char* nested;  // the nested archive's host name in C:\OUTER
    Member member;
    const char* ends;
};

void PrintTo(const OwnName& shift, std::ostream* out) {
    *out << shift.name;
}

class AliasOfTheArchive : public AliasUpload, public ::testing::WithParamInterface<OwnName> {};

TEST_P(AliasOfTheArchive, TheArchiveListedIsTheOneRemoved) {
    const OwnName& shift = GetParam();
    const std::string nested = shift.nested;
    const std::string kind = kind_of(nested);
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    const std::string taken = listed_as({"README.TXT", nested}, nested);
    node.tree.write_file("OUTER/" + nested,
                         packed(kind, {{taken, member_bytes(shift.member, kind)}}));
    ASSERT_EQ(listed_as(top_names("OUTER"), nested), taken);
    pack_folder(std::string("UP/") + shift.upload, "OUTER");
    run_and_expect(shift.upload, shift.ends, shift.member);
}

// A member under an archive's name that is no archive fails the upload as a damaged archive,
// once the archive that held it is gone: so does one under an alias.
INSTANTIATE_TEST_SUITE_P(
    HostileUpload, AliasOfTheArchive,
    ::testing::Values(
        OwnName{"ZipEicarText", "ALIAS.ZIP", "nested archive.zip", Member::EicarText, "HOLD0"},
        OwnName{"ZipArchiveOfEicar", "ALIAS.ZIP", "nested archive.zip", Member::ArchiveOfEicar,
                "VIRUS"},
        OwnName{"ZipCleanText", "ALIAS.ZIP", "nested archive.zip", Member::CleanText, "HOLD0"},
        OwnName{"ZipSoundArchive", "ALIAS.ZIP", "nested archive.zip", Member::SoundArchive, "PASS"},
        OwnName{"ArjEicarText", "ALIAS.ARJ", "nested archive.arj", Member::EicarText, "HOLD0"},
        OwnName{"ArjArchiveOfEicar", "ALIAS.ARJ", "nested archive.arj", Member::ArchiveOfEicar,
                "VIRUS"},
        OwnName{"ArjCleanText", "ALIAS.ARJ", "nested archive.arj", Member::CleanText, "HOLD0"},
        OwnName{"ArjSoundArchive", "ALIAS.ARJ", "nested archive.arj", Member::SoundArchive, "PASS"},
        OwnName{"LzhEicarText", "ALIAS.LZH", "nested archive.lzh", Member::EicarText, "HOLD0"},
        OwnName{"LzhArchiveOfEicar", "ALIAS.LZH", "nested archive.lzh", Member::ArchiveOfEicar,
                "VIRUS"},
        OwnName{"LzhCleanText", "ALIAS.LZH", "nested archive.lzh", Member::CleanText, "HOLD0"},
        OwnName{"LzhSoundArchive", "ALIAS.LZH", "nested archive.lzh", Member::SoundArchive, "PASS"},
        // Nested archives of other kinds than the upload's.
        OwnName{"ArjInAZip", "ALIAS.ZIP", "nested archive.arj", Member::CleanText, "HOLD0"},
        OwnName{"LzhInAnArj", "ALIAS.ARJ", "nested archive.lzh", Member::ArchiveOfEicar, "VIRUS"},
        OwnName{"ZipInAnLha", "ALIAS.LZH", "nested archive.zip", Member::CleanText, "HOLD0"},
        // A lower-case host name is listed upper-cased: its upper-cased member lands over it,
        // as on DOS, and what lands there goes with it as the archive unpacked. The scanner
        // looks at the copy of the upload all the same.
        OwnName{"LowerZipEicarText", "ALIAS.ZIP", "nested.zip", Member::EicarText, "VIRUS"},
        OwnName{"LowerZipArchiveOfEicar", "ALIAS.ZIP", "nested.zip", Member::ArchiveOfEicar,
                "VIRUS"},
        OwnName{"LowerArjArchiveOfEicar", "ALIAS.ZIP", "nested.arj", Member::ArchiveOfEicar,
                "VIRUS"},
        OwnName{"LowerLzhArchiveOfEicar", "ALIAS.ARJ", "nested.lzh", Member::ArchiveOfEicar,
                "VIRUS"},
        // An upper-case host name too long for DOS is listed under an alias too, while every
        // name of the work directory is still in upper case: the member named like that alias
        // lands beside it, as the member of any other alias does.
        OwnName{"UpperLongZipEicarText", "ALIAS.ZIP", "NESTEDARCHIVE.ZIP", Member::EicarText,
                "HOLD0"},
        OwnName{"UpperLongArjInAnLhaArchiveOfEicar", "ALIAS.LZH", "NESTEDARCHIVE.ARJ",
                Member::ArchiveOfEicar, "VIRUS"},
        OwnName{"UpperLongLzhInAZipSoundArchive", "ALIAS.ZIP", "NESTED.ARCHIVE.LZH",
                Member::SoundArchive, "PASS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two deep: the member named like the first nested archive is itself an archive, holding a
// second nested archive with a member named like it.
struct TwoDeep {
    const char* name;
    const char* upload;
    const char* first;   // host name in C:\OUTER
    const char* second;  // host name inside the first's member
    Member member;       // what the second's member holds
    const char* ends;
};

void PrintTo(const TwoDeep& deep, std::ostream* out) {
    *out << deep.name;
}

class AliasTwoDeep : public AliasUpload, public ::testing::WithParamInterface<TwoDeep> {};

TEST_P(AliasTwoDeep, EveryLevelIsUnpackedAndScanned) {
    const TwoDeep& deep = GetParam();
    const std::string first = deep.first;
    const std::string second = deep.second;
    const std::string second_kind = kind_of(second);
    const std::string first_kind = kind_of(first);
    // Each lands beside README.TXT (and, the second, beside the member it came in, whose name
    // is no alias of its own group).
    const std::string second_taken = listed_as({"README.TXT", second}, second);
    const std::string second_bytes =
        packed(second_kind, {{second_taken, member_bytes(deep.member, second_kind)}});
    const std::string first_taken = listed_as({"README.TXT", first}, first);
    const std::string first_member = packed(first_kind, {{second, second_bytes}});
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    node.tree.write_file("OUTER/" + first, packed(first_kind, {{first_taken, first_member}}));
    pack_folder(std::string("UP/") + deep.upload, "OUTER");
    run_and_expect(deep.upload, deep.ends, deep.member);
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, AliasTwoDeep,
    ::testing::Values(TwoDeep{"ZipZipEicarText", "DEEP.ZIP", "first nested.zip",
                              "second nested.zip", Member::EicarText, "HOLD0"},
                      TwoDeep{"ZipArjArchiveOfEicar", "DEEP.ZIP", "first nested.zip",
                              "second nested.arj", Member::ArchiveOfEicar, "VIRUS"},
                      TwoDeep{"ArjLzhCleanText", "DEEP.ARJ", "first nested.arj",
                              "second nested.lzh", Member::CleanText, "HOLD0"},
                      TwoDeep{"LzhZipSoundArchive", "DEEP.LZH", "first nested.lzh",
                              "second nested.zip", Member::SoundArchive, "PASS"},
                      TwoDeep{"LzhLzhArchiveOfEicar", "DEEP.LZH", "first nested.lzh",
                              "second nested.lzh", Member::ArchiveOfEicar, "VIRUS"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sibling: a member of NESTED.<kind> named like the alias of another archive that the upload
// unpacked beside it, which the pass lists after it (so the member arrives before that one is
// unpacked, and takes its DOS name).
struct Sibling {
    const char* name;
    const char* upload;
    const char* nested;      // NESTED.<kind> in C:\OUTER, holding the member
    const char* other;       // the start of the long host name of the other archive
    const char* other_kind;  // its extension: ".ZIP", ".ARJ", ".LZH"
    Member other_holds;      // what the other archive is: ArchiveOfEicar or SoundArchive
    Member member;           // what the member named like the other's alias holds
    const char* ends;
};

void PrintTo(const Sibling& sibling, std::ostream* out) {
    *out << sibling.name;
}

class AliasOfAnotherEntry : public AliasUpload, public ::testing::WithParamInterface<Sibling> {};

TEST_P(AliasOfAnotherEntry, BothArchivesAreUnpackedAndScanned) {
    const Sibling& sibling = GetParam();
    const std::string nested = sibling.nested;
    const std::string other_kind = sibling.other_kind;
    // A long name whose alias the listing puts after NESTED.<kind>.
    std::string other;
    std::string taken;
    for (int n = 1; n < 100 && taken <= nested; ++n) {
        other = sibling.other + std::to_string(n) + other_kind;
        taken = listed_as({"README.TXT", nested, other}, other);
    }
    ASSERT_GT(taken, nested);
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    node.tree.write_file("OUTER/" + other, member_bytes(sibling.other_holds, other_kind));
    const std::string kind = kind_of(nested);
    node.tree.write_file("OUTER/" + nested,
                         packed(kind, {{taken, member_bytes(sibling.member, other_kind)}}));
    ASSERT_EQ(listed_as(top_names("OUTER"), other), taken);
    pack_folder(std::string("UP/") + sibling.upload, "OUTER");
    run_and_expect(sibling.upload, sibling.ends, sibling.member);
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, AliasOfAnotherEntry,
    ::testing::Values(
        Sibling{"ZipSoundBesideAnArjOfEicar", "SIBLING.ZIP", "NESTED.ZIP", "other archive ", ".ARJ",
                Member::ArchiveOfEicar, Member::SoundArchive, "VIRUS"},
        Sibling{"ZipArchiveOfEicarBesideASoundArj", "SIBLING.ZIP", "NESTED.ZIP", "other archive ",
                ".ARJ", Member::SoundArchive, Member::ArchiveOfEicar, "VIRUS"},
        Sibling{"ArjSoundBesideASoundLzh", "SIBLING.ARJ", "NESTED.ARJ", "other archive ", ".LZH",
                Member::SoundArchive, Member::SoundArchive, "PASS"},
        Sibling{"LzhCleanTextBesideAnArjOfEicar", "SIBLING.LZH", "NESTED.LZH", "other archive ",
                ".ZIP", Member::ArchiveOfEicar, Member::CleanText, "HOLD0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
