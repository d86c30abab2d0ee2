// The archiver stand-ins against the real host archivers: each command text of each kind.

#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "tests/standins/archive_kinds.h"

namespace standin_test {
namespace {

class Archivers : public StandinTest, public ::testing::WithParamInterface<ArchiveKind> {
protected:
    const ArchiveKind& kind() const { return GetParam(); }
    // This and up_host name the same file, one as a DOS program sees it and the other as the host
    // does: C:\UP\GOOD.ZIP here is GOOD.ZIP in the host folder behind C:\UP.
    std::string up(const std::string& name) const { return "C:\\UP\\" + name + kind().extension; }
    fs::path up_host(const std::string& name) const { return c("UP") / (name + kind().extension); }

    // A sound archive C:\UP\name made by the host archiver from make_source().
    void make_sound(const std::string& name) {
        const Ran made = host_pack(kind(), make_source(), up_host(name));
        ASSERT_EQ(made.code, 0) << made.output;
    }
    Ran test_text(const std::string& dos_archive) const {
        return dos(kind().reader, words(kind().test, {dos_archive}));
    }
    // The DOS name of the file of C:\UP whose host name is `host_name`, as DOS lists it now.
    std::string up_dos_name(const std::string& host_name) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(c("UP"))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::vector<std::string> dos_names = dos::folder_dos_names(names);
        const auto at = std::find(names.begin(), names.end(), host_name) - names.begin();
        return "C:\\UP\\" + dos_names.at(std::size_t(at));
    }
};

// The kind's name becomes the end of the test's name, so a failure shows whether ZIP, ARJ or LHA
// was at work.
INSTANTIATE_TEST_SUITE_P(Standin, Archivers, ::testing::ValuesIn(archive_kinds()),
                         [](const auto& info) { return info.param.name; });

TEST_P(Archivers, TestPassesSoundAndFailsDamagedTruncatedJunkAndMissing) {
    make_sound("GOOD");
    const std::string sound = read_file(up_host("GOOD"));
    std::string flipped = sound;
    // Bytes in the middle of the member data, past the first header.
    for (std::size_t i = sound.size() / 3; i < sound.size() / 3 + 8; ++i) flipped[i] ^= 0x5A;
    write_file(up_host("FLIPPED"), flipped);
    write_file(up_host("SHORT"), sound.substr(0, sound.size() * 2 / 3));
    // The smallest possible cut: one byte missing from the end must already make the test fail.
    write_file(up_host("LASTBYTE"), sound.substr(0, sound.size() - 1));
    write_file(up_host("JUNK"), "This is a plain text file and no archive at all.\r\n");

    struct Case {
        std::string archive;
        bool sound;
    };
    for (const Case& item :
         {Case{"GOOD", true}, Case{"FLIPPED", false}, Case{"SHORT", false}, Case{"LASTBYTE", false},
          Case{"JUNK", false}, Case{"MISSING", false}}) {
        // MISSING is never written, so its case covers an archive that is not there. The junk file
        // does have the right extension, so only its content can give it away.
        const Ran ran = test_text(up(item.archive));
        if (item.sound) {
            EXPECT_EQ(ran.code, 0) << item.archive << ": " << ran.output;
        } else {
            EXPECT_GT(ran.code, 0) << item.archive << ": " << ran.output;
        }
    }
    EXPECT_TRUE(files_below(work()).empty()) << "a test writes nothing";
}

// The host archiver stops at the archive's end (ZIP: reads the central directory alone); a
// member behind it, which a reader that goes on would unpack, is tested and unpacked by nobody.
// Padding behind the end, as XMODEM leaves an upload, is no member.
TEST_P(Archivers, AMemberBehindTheArchivesEndFailsTestAndUnpacking) {
    make_sound("GOOD");
    const std::string sound = read_file(up_host("GOOD"));
    const fs::path hidden_source = c("HIDDEN");
    write_file(hidden_source / "HIDDEN.COM", "hidden behind the end\r\n");
    const fs::path hidden = c("HIDDEN") / ("H" + kind().extension);
    ASSERT_EQ(host_pack(kind(), hidden_source, hidden).code, 0);
    const std::string member = member_bytes(kind(), read_file(hidden));
    write_file(up_host("PADDED"), sound + std::string(128, '\x1A'));
    write_file(up_host("BEHIND"), sound + member);
    write_file(up_host("PADBEHIND"), sound + std::string(128, '\x1A') + member);
    struct Case {
        const char* archive;
        bool sound;
    };
    for (const Case& item : {Case{"GOOD", true}, Case{"PADDED", true}, Case{"BEHIND", false},
                             Case{"PADBEHIND", false}}) {
        SCOPED_TRACE(item.archive);
        const Ran tested = test_text(up(item.archive));
        EXPECT_EQ(tested.code == 0, item.sound) << tested.output;
        const Ran unpacked = dos(kind().reader, words(kind().extract, {up(item.archive)}));
        EXPECT_EQ(unpacked.code == 0, item.sound) << unpacked.output;
        EXPECT_EQ(files_below(work()).empty(), !item.sound) << unpacked.output;
        fs::remove_all(work());
        fs::create_directories(work());
    }
}

TEST_P(Archivers, ExtractRecreatesStoredFolders) {
    make_sound("GOOD");
    const Ran ran = dos(kind().reader, words(kind().extract, {up("GOOD")}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    const std::vector<std::string> files = files_below(work());
    // The source holds a.txt in small letters. Passing the paths through dos_view makes the
    // comparison independent of the case in which the tool wrote them.
    EXPECT_EQ(dos_view(files), (std::vector<std::string>{"A.TXT", "SUB/B.TXT", "SUB/DEEP/C.DAT"}));
    for (const std::string& file : files) {
        // Compares by DOS name but reads by host name, since the host may tell upper and lower
        // case apart. The 3000 equal bytes show that the content came through unpacking whole.
        if (dos_view({file})[0] == "SUB/DEEP/C.DAT") {
            EXPECT_EQ(read_file(work(file)), std::string(3000, 'c'));
        }
    }
    EXPECT_EQ(unsafe_entry(work()), "");
}

TEST_P(Archivers, ExtractOverwritesAnExistingFileWhateverItsCase) {
    make_sound("GOOD");
    // The existing name is in capitals and the stored one in small letters. On a host that tells
    // case apart, a plain unpacking would put a.txt beside it and leave "old" in place.
    write_file(work("A.TXT"), "old");
    const Ran ran = dos(kind().reader, words(kind().extract, {up("GOOD")}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    // The member lands on the existing file: no second file that differs only by case.
    EXPECT_EQ(read_file(work("A.TXT")), "alpha\r\n");
    EXPECT_EQ(dos_view(files_below(work())),
              (std::vector<std::string>{"A.TXT", "SUB/B.TXT", "SUB/DEEP/C.DAT"}));
}

// A member cannot land where a read-only file or a folder of its name is: it is not written,
// as on DOS, and the unpacking fails instead of losing it unnoticed.
TEST_P(Archivers, ExtractOverAReadOnlyFileOrAFolderFails) {
    make_sound("GOOD");
    for (const bool read_only : {true, false}) {
        SCOPED_TRACE(read_only ? "over a read-only file" : "over a folder");
        // Starts each round with an empty work folder, as the first round leaves a read-only A.TXT
        // and the other members behind, and the second needs a folder of that name.
        fs::remove_all(work());
        fs::create_directories(work());
        if (read_only) {
            write_file(work("A.TXT"), "kept");
            // This replaces the whole set of permissions, so no write bit is left for anyone.
            fs::permissions(work("A.TXT"), fs::perms::owner_read | fs::perms::group_read);
        } else {
            // Writing a file below A.TXT makes A.TXT itself a folder, and one with content that
            // can be checked afterwards.
            write_file(work("A.TXT/INSIDE.TXT"), "kept");
        }
        const Ran ran = dos(kind().reader, words(kind().extract, {up("GOOD")}));
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_NE(ran.output.find("cannot replace the entry of its name"), std::string::npos)
            << ran.output;
        // The entry in the way must come through unchanged in both rounds, whatever the exit code
        // says.
        EXPECT_EQ(read_file(read_only ? work("A.TXT") : work("A.TXT/INSIDE.TXT")), "kept");
        // The members that could land did.
        EXPECT_EQ(dos_view(files_below(work())),
                  (std::vector<std::string>{read_only ? "A.TXT" : "A.TXT/INSIDE.TXT", "SUB/B.TXT",
                                            "SUB/DEEP/C.DAT"}));
    }
}

// An unpacking that yields nothing fails: what the file holds would be left to no one (the tester
// deletes a nested archive it unpacked). lhasa unpacks nothing from a file that is no LHA
// archive, or from a member header it cannot read, and exits 0.
TEST_P(Archivers, ExtractOfAFileHoldingNoMemberFails) {
    make_sound("GOOD");
    const std::string sound = read_file(up_host("GOOD"));
    write_file(up_host("JUNK"), "This is a plain text file and no archive at all.\r\n");
    // The archive's first header, then no member.
    std::string empty;
    if (kind().name == "ZIP") {
        empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    } else if (kind().name == "ARJ") {
        // The main header (with its CRC and an empty extended header), then the end mark.
        const std::size_t size = std::size_t(std::uint8_t(sound[2]) | std::uint8_t(sound[3]) << 8);
        ASSERT_EQ(sound.substr(4 + size + 4, 2), std::string(2, '\0'));
        empty = sound.substr(0, 4 + size + 4 + 2) + std::string("\x60\xEA\0\0", 4);
    } else {
        empty = std::string("\x20\x00-lh5-", 7) + "but no member header follows";
    }
    write_file(up_host("EMPTY"), empty);
    for (const char* archive : {"JUNK", "EMPTY"}) {
        const Ran ran = dos(kind().reader, words(kind().extract, {up(archive)}));
        EXPECT_GT(ran.code, 0) << archive << ": " << ran.output;
        EXPECT_TRUE(files_below(work()).empty()) << archive;
    }
}

// unzip and arj would take "X*" for every archive it matches: the one named is the only one
// tested and unpacked, though another beside it is junk.
TEST_P(Archivers, AnArchiveNamedLikeAPatternIsTheOnlyOneWorkedOn) {
    const fs::path source = root_ / "one";
    write_file(source / "A.TXT", "alone\r\n");
    const std::string pattern = "X*" + kind().extension;
    ASSERT_EQ(host_pack(kind(), source, c("UP") / pattern).code, 0);
    write_file(c("UP") / ("XJ" + kind().extension), "junk, no archive\r\n");
    const std::string dos_name = up_dos_name(pattern);

    Ran ran = test_text(dos_name);
    EXPECT_EQ(ran.code, 0) << ran.output;
    ran = dos(kind().reader, words(kind().extract, {dos_name}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(dos_view(files_below(work())), std::vector<std::string>{"A.TXT"});
    write_file(work("NEW.TXT"), "new\r\n");
    ran = dos(kind().writer, words(kind().add, {dos_name, "C:\\WORK\\NEW.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    // Listed under a plain name, which the host archivers take as it is.
    const fs::path plain = root_ / ("PLAIN" + kind().extension);
    fs::copy_file(c("UP") / pattern, plain);
    EXPECT_EQ(host_members(kind(), plain), (std::vector<std::string>{"A.TXT", "NEW.TXT"}));
    EXPECT_EQ(read_file(c("UP") / ("XJ" + kind().extension)), "junk, no archive\r\n");
}

// unzip and arj also read "?" and "[...]" in an archive's name as a pattern: each is taken as
// it stands, and the junk archive beside it that the pattern matches is never read.
TEST_P(Archivers, EveryPatternCharacterInAnArchiveNameIsTakenAsItStands) {
    const fs::path source = root_ / "one";
    write_file(source / "A.TXT", "alone\r\n");
    write_file(c("UP") / ("XJ" + kind().extension), "junk, no archive\r\n");
    for (const std::string stem : {"X?", "X[J]"}) {
        const std::string host_name = stem + kind().extension;
        ASSERT_EQ(host_pack(kind(), source, c("UP") / host_name).code, 0) << stem;
        const std::string dos_name = up_dos_name(host_name);
        Ran ran = test_text(dos_name);
        EXPECT_EQ(ran.code, 0) << stem << ": " << ran.output;
        ran = dos(kind().reader, words(kind().extract, {dos_name}));
        EXPECT_EQ(ran.code, 0) << stem << ": " << ran.output;
        EXPECT_EQ(dos_view(files_below(work())), std::vector<std::string>{"A.TXT"}) << stem;
        fs::remove_all(work("A.TXT"));
    }
}

TEST_P(Archivers, AddWithoutFilesPacksEverythingBelowTheCurrentDirectory) {
    make_source();
    // The work folder gets a copy of the source tree, since an add command without operands takes
    // what lies below the current directory.
    fs::copy(root_ / "src", work(), fs::copy_options::recursive);
    const Ran ran = dos(kind().writer, words(kind().add, {up("NEW")}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    // Members keep the case of their host files. The sort goes by byte value, which puts capitals
    // before small letters, so a.txt comes last.
    EXPECT_EQ(host_members(kind(), up_host("NEW")),
              (std::vector<std::string>{"SUB/B.TXT", "SUB/DEEP/C.DAT", "a.txt"}));
}

TEST_P(Archivers, AddStoresNamesBelowHereRelativeAndOthersByNameAlone) {
    make_sound("GOOD");
    write_file(work("FILE_ID.DIZ"), "A fine upload\r\n");
    write_file(work("NEST/N.TXT"), "nested\r\n");
    write_file(c("AD.TXT"), "Call our BBS\r\n");
    // Two of the files are below the current directory, C:\WORK. NOTE how they are stored:
    // NEST\N.TXT keeps its folder, while C:\AD.TXT, from outside, goes in without any path. The
    // three members already there stay.
    const Ran ran = dos(kind().writer, words(kind().add, {up("GOOD"), "C:\\WORK\\FILE_ID.DIZ",
                                                          "C:\\WORK\\NEST\\N.TXT", "C:\\AD.TXT"}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(host_members(kind(), up_host("GOOD")),
              (std::vector<std::string>{"AD.TXT", "FILE_ID.DIZ", "NEST/N.TXT", "SUB/B.TXT",
                                        "SUB/DEEP/C.DAT", "a.txt"}));
}

TEST_P(Archivers, AddOfAPlainUploadCreatesTheArchive) {
    // No archive named NOTE exists yet, only the text file beside its place, so the add command
    // has to create it.
    write_file(c("UP/NOTE.TXT"), "just a note\r\n");
    const Ran ran = dos(kind().writer, words(kind().add, {up("NOTE"), "C:\\UP\\NOTE.TXT"}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(host_members(kind(), up_host("NOTE")), (std::vector<std::string>{"NOTE.TXT"}));
}

TEST_P(Archivers, AddOfAMissingFileFails) {
    make_sound("GOOD");
    const Ran ran = dos(kind().writer, words(kind().add, {up("GOOD"), "C:\\WORK\\NONE.TXT"}));
    // A sound archive is not enough: a named file that does not exist must show in the exit code
    // and not be passed over.
    EXPECT_GT(ran.code, 0) << ran.output;
}

TEST_P(Archivers, DeleteMatchesMembersAsDosNames) {
    make_sound("GOOD");
    // The stored name is a.txt: DOS asks for A.TXT.
    Ran ran = dos(kind().writer, words(kind().remove, {up("GOOD"), "A.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    // The member is stored as SUB/B.TXT, so the backslash of the DOS path has to match the slash
    // in the archive.
    ran = dos(kind().writer, words(kind().remove, {up("GOOD"), "SUB\\B.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(host_members(kind(), up_host("GOOD")), (std::vector<std::string>{"SUB/DEEP/C.DAT"}));
}

// The last member deleted is deleted too, though arj then removes the archive and unzip refuses
// to list the one zip leaves.
TEST_P(Archivers, DeletingTheLastMemberSucceeds) {
    const fs::path source = root_ / "one";
    write_file(source / "A.TXT", "alone\r\n");
    const Ran made = host_pack(kind(), source, up_host("ONE"));
    ASSERT_EQ(made.code, 0) << made.output;
    const Ran ran = dos(kind().writer, words(kind().remove, {up("ONE"), "A.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    // Gone, or left without a member (zip's: an end record alone).
    if (fs::exists(up_host("ONE"))) {
        if (kind().name == "ZIP") {
            EXPECT_EQ(read_file(up_host("ONE")).substr(0, 4), "PK\x05\x06");
        } else {
            EXPECT_EQ(host_members(kind(), up_host("ONE")), std::vector<std::string>{});
        }
    }
}

TEST_P(Archivers, DeleteFailsForAMissingMemberOrArchive) {
    make_sound("GOOD");
    Ran ran = dos(kind().writer, words(kind().remove, {up("GOOD"), "NONE.TXT"}));
    EXPECT_GT(ran.code, 0) << ran.output;
    // make_source gives three members, and a failed deletion must leave all three.
    EXPECT_EQ(host_members(kind(), up_host("GOOD")).size(), 3u) << "nothing deleted";
    ran = dos(kind().writer, words(kind().remove, {up("MISSING"), "A.TXT"}));
    EXPECT_GT(ran.code, 0) << ran.output;
}

TEST_P(Archivers, NamesBeginningWithADashStayNames) {
    make_sound("GOOD");
    write_file(work("-DASH.TXT"), "dash\r\n");
    // A name such as -DASH.TXT could be taken for a switch by the host archiver, so it has to
    // arrive there as an operand.
    Ran ran = dos(kind().writer, words(kind().add, {up("GOOD"), "C:\\WORK\\-DASH.TXT"}));
    ASSERT_EQ(ran.code, 0) << ran.output;
    const std::vector<std::string> added = host_members(kind(), up_host("GOOD"));
    EXPECT_EQ(added.size(), 4u);
    // The name may be stored with "./" in front, and either form is accepted.
    EXPECT_TRUE(std::find(added.begin(), added.end(), "-DASH.TXT") != added.end() ||
                std::find(added.begin(), added.end(), "./-DASH.TXT") != added.end())
        << ::testing::PrintToString(added);
    // The deletion gives the bare name, which must find the member in whichever form it was
    // stored. The count then falls from four back to three.
    ran = dos(kind().writer, words(kind().remove, {up("GOOD"), "-DASH.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(host_members(kind(), up_host("GOOD")).size(), 3u) << "added, then deleted";
}

// zip and arj would work on NAME.ZIP or NAME.ARJ instead; jlha would leave NAME.BAK behind.
TEST_P(Archivers, AnArchiveNamedWithoutExtensionIsTheOneWorkedOn) {
    make_sound("GOOD");
    fs::rename(up_host("GOOD"), c("UP/GOOD"));
    // A sound archive under the name zip or arj would try, beside a junk one without extension.
    fs::copy_file(c("UP/GOOD"), c("UP/JUNK" + kind().extension));
    write_file(c("UP/JUNK"), "This is a plain text file and no archive at all.\r\n");
    // A file that belongs to someone else, under the name an archiver might use for its backup.
    // Its content is compared at the end, so overwriting it would show as well as deleting it.
    write_file(c("UP/GOOD.BAK"), "another caller's upload\r\n");

    EXPECT_EQ(dos(kind().reader, words(kind().test, {"C:\\UP\\GOOD"})).code, 0);
    EXPECT_GT(dos(kind().reader, words(kind().test, {"C:\\UP\\JUNK"})).code, 0);
    Ran ran = dos(kind().reader, words(kind().extract, {"C:\\UP\\GOOD"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(dos_view(files_below(work())).size(), 3u);

    write_file(work("FILE_ID.DIZ"), "A fine upload\r\n");
    ran = dos(kind().writer, words(kind().add, {"C:\\UP\\GOOD", "C:\\WORK\\FILE_ID.DIZ"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    ran = dos(kind().writer, words(kind().remove, {"C:\\UP\\GOOD", "A.TXT"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    // Both changes must be in the file without extension: FILE_ID.DIZ was added and a.txt is gone.
    EXPECT_EQ(host_members(kind(), c("UP/GOOD")),
              (std::vector<std::string>{"FILE_ID.DIZ", "SUB/B.TXT", "SUB/DEEP/C.DAT"}));
    EXPECT_EQ(dos_view(files_below(c("UP"))),
              dos_view({"GOOD", "GOOD.BAK", "JUNK", "JUNK" + kind().extension}))
        << "nothing left beside the archive";
    EXPECT_EQ(read_file(c("UP/GOOD.BAK")), "another caller's upload\r\n");
}

TEST_P(Archivers, ChangingAnArchiveLeavesNothingBesideIt) {
    make_sound("GOOD");
    write_file(c("UP/GOOD.BAK"), "another caller's upload\r\n");
    write_file(work("FILE_ID.DIZ"), "A fine upload\r\n");
    Ran ran = dos(kind().writer, words(kind().add, {up("GOOD"), "C:\\WORK\\FILE_ID.DIZ"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    // Deletes the member just added, so that both kinds of change have run before the folder is
    // listed.
    ran = dos(kind().writer, words(kind().remove, {up("GOOD"), "FILE_ID.DIZ"}));
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(files_below(c("UP")), dos_view({"GOOD.BAK", "GOOD" + kind().extension}));
    EXPECT_EQ(read_file(c("UP/GOOD.BAK")), "another caller's upload\r\n");
}

TEST_P(Archivers, AReadOnlyArchiveOrDriveIsNotChanged) {
    make_sound("GOOD");
    write_file(work("FILE_ID.DIZ"), "A fine upload\r\n");
    const std::string before = read_file(up_host("GOOD"));
    // Maps the folder behind C:\UP a second time, as a read-only drive D:. The same archive can
    // then be reached by a path that allows changes and by one that does not.
    extra_drives_ = ";D=" + c("UP").string() + ":ro";
    const std::string on_d = "D:\\GOOD" + kind().extension;
    // Reading through D: has to work first. Otherwise the two failures below could come from a
    // drive that is not there.
    EXPECT_EQ(dos(kind().reader, words(kind().test, {on_d})).code, 0) << "drive D: is mapped";
    EXPECT_GT(dos(kind().writer, words(kind().add, {on_d, "C:\\WORK\\FILE_ID.DIZ"})).code, 0);
    EXPECT_GT(dos(kind().writer, words(kind().remove, {on_d, "A.TXT"})).code, 0);
    // With the extra drive gone, the archive is reached through C: again, and the file's own
    // missing write bit is the reason left for refusing.
    extra_drives_.clear();
    fs::permissions(up_host("GOOD"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_GT(dos(kind().writer, words(kind().add, {up("GOOD"), "C:\\WORK\\FILE_ID.DIZ"})).code, 0);
    EXPECT_GT(dos(kind().writer, words(kind().remove, {up("GOOD"), "A.TXT"})).code, 0);
    // Compares every byte after the four refused commands, so a change made before a command
    // failed would show too.
    EXPECT_EQ(read_file(up_host("GOOD")), before);
    EXPECT_EQ(dos(kind().reader, words(kind().test, {up("GOOD")})).code, 0) << "reading is fine";

    // The work directory seen as the root of a read-only drive: nothing is unpacked there.
    fs::permissions(up_host("GOOD"), fs::perms::owner_write, fs::perm_options::add);
    extra_drives_ = ";D=" + work().string() + ":ro";
    // The current directory is now the read-only root, where unpacking would put its files. The
    // archive itself is still named on C:.
    cwd_ = "D:\\";
    EXPECT_GT(dos(kind().reader, words(kind().extract, {up("GOOD")})).code, 0);
    // The file written at the start of the test is still there and no member has joined it.
    EXPECT_EQ(files_below(work()), (std::vector<std::string>{"FILE_ID.DIZ"}));
}

TEST_P(Archivers, CommandTextsNotUnderstoodFail) {
    make_sound("GOOD");
    // In order: no words at all, a switch that is not known, a test without an archive, a test
    // with two archives, and a deletion that names no member.
    for (const std::vector<std::string>& text :
         {std::vector<std::string>{}, std::vector<std::string>{"-q", up("GOOD")},
          words(kind().test, {}), words(kind().test, {up("GOOD"), up("GOOD")}),
          words(kind().remove, {up("GOOD")})}) {
        // Only the deletion text belongs to the writer. For ARJ and LHA both programs are the
        // same, so the choice matters for ZIP, where PKZIP.EXE deletes and PKUNZIP.EXE tests.
        const std::string program =
            text == words(kind().remove, {up("GOOD")}) ? kind().writer : kind().reader;
        const Ran ran = dos(program, text);
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_NE(ran.output.find(program), std::string::npos) << "names itself: " << ran.output;
    }
}

}  // namespace
}  // namespace standin_test
