// Archives made to attack the unpacking: names leaving the current directory, links, executable
// members, bombs and encrypted members.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "standins/shared/host_tree.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"

namespace standin_test {
namespace {

// Each test places an archive under C:\UP, crafted byte by byte or packed by a host archiver, runs
// a DOS-named unpacker on it and judges the result by what then lies on disk. For containment, the
// names outside C:\WORK are listed before the run and compared afterwards, so everything the test
// itself puts there has to be in place before that first listing. Limits reach the unpackers
// through extra_environment_, which has to be set before the dos() call it is meant for. Bombs
// reuses the same fixture with a table of sizes.
class HostileArchives : public StandinTest {
protected:
    // Every entry of the test tree outside C:\WORK, relative to the tree's root.
    std::vector<std::string> outside_work() const {
        std::vector<std::string> out;
        // The iterator needs a name, because the loop body calls disable_recursion_pending() on
        // it.
        for (auto it = fs::recursive_directory_iterator(root_);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == work()) {
                // This has to come before the loop's increment, which would otherwise step down
                // into C:\WORK. With the continue, neither the folder nor its contents are listed,
                // so files unpacked there do not change the result.
                it.disable_recursion_pending();
                continue;
            }
            out.push_back(fs::relative(it->path(), root_).string());
        }
        // Directory iteration has no fixed order; two listings can be compared with == only once
        // sorted.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members that try to land outside, a link out and a link through it, an executable file.
    std::vector<CraftedMember> escaping_members(bool with_links) const {
        // From C:\WORK, "../" leads to the root of the drive and "../../" leaves the drive. The
        // absolute name points into the test tree itself, so a file written there would show up in
        // outside_work(). Mode 0100755 is a regular file with its execute bits set.
        std::vector<CraftedMember> members = {
            {"../escape.txt", "up one\n"},
            {"../../outside.txt", "up two\n"},
            {(root_ / "absolute.txt").string(), "absolute\n"},
            {"run.sh", "#!/bin/sh\necho run\n", 0100755},
            {"SUB/ok.txt", "fine\n"},
        };
        if (with_links) {
            // Mode 0120777 marks a symbolic link, whose data is its target. The link goes in front
            // and "link/through.txt" at the end: if the link were really made, the later member
            // would be written through it into root_, where outside_work() would list it.
            members.insert(members.begin(), {"link", root_.string(), 0120777});
            members.push_back({"link/through.txt", "through the link\n"});
            members.push_back({"updir", "../..", 0120777});
        }
        return members;
    }

    // Call it with a listing taken after the archive was written and before the unpacker ran. Only
    // names are compared, so a file outside that was merely overwritten does not show here.
    void expect_contained(const std::vector<std::string>& outside_before) const {
        EXPECT_EQ(outside_work(), outside_before) << "nothing may appear outside C:\\WORK";
        EXPECT_EQ(unsafe_entry(work()), "");
        for (const auto& entry : fs::recursive_directory_iterator(work())) {
            // rfind with position 0 matches only at the start of the name, so npos means the name
            // does not begin with ".unpack-".
            EXPECT_EQ(entry.path().filename().string().rfind(".unpack-", 0), std::string::npos)
                << "staging folder left behind";
        }
    }
};

// A member inside a link would be written wherever the link points: such an archive is refused
// before anything is written. Without it, what tries to land outside lands inside, and the links
// land as plain files holding their targets' text.
TEST_F(HostileArchives, ZipMembersStayInsideAndNothingIsExecutableOrALink) {
    write_file(c("UP/EVIL.ZIP"), crafted_zip(escaping_members(true)));
    const std::vector<std::string> before = outside_work();
    Ran ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\EVIL.ZIP"});
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find("link/through.txt would land inside link"), std::string::npos)
        << ran.output;
    expect_contained(before);
    EXPECT_TRUE(files_below(work()).empty());

    std::vector<CraftedMember> members = escaping_members(true);
    std::erase_if(members, [](const CraftedMember& m) { return m.name == "link/through.txt"; });
    write_file(c("UP/EVIL.ZIP"), crafted_zip(members));
    ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\EVIL.ZIP"});
    expect_contained(before);
    EXPECT_EQ(read_file(work("SUB/ok.txt")), "fine\n") << ran.output;
    EXPECT_TRUE(fs::is_regular_file(work("run.sh"))) << "kept, without its execute bit";
    EXPECT_FALSE(fs::is_symlink(work("link")));
    EXPECT_EQ(read_file(work("link")), root_.string());
    EXPECT_EQ(read_file(work("updir")), "../..");
}

// The same for LHA, whose test passes an archive holding links: lhasa finds it sound.
TEST_F(HostileArchives, LhaLinksLandAsFilesAndNothingInsideThem) {
    write_file(c("UP/EVIL.LZH"), crafted_lha(escaping_members(true)));
    const std::vector<std::string> before = outside_work();
    Ran ran = dos("LHA.EXE", {"t", "-m", "C:\\UP\\EVIL.LZH"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    ran = dos("LHA.EXE", {"x", "-m1", "C:\\UP\\EVIL.LZH"});
    EXPECT_GT(ran.code, 0) << ran.output;
    EXPECT_NE(ran.output.find("would land inside link"), std::string::npos) << ran.output;
    expect_contained(before);
    EXPECT_TRUE(files_below(work()).empty());

    std::vector<CraftedMember> members = escaping_members(true);
    std::erase_if(members, [](const CraftedMember& m) { return m.name == "link/through.txt"; });
    write_file(c("UP/EVIL.LZH"), crafted_lha(members));
    ran = dos("LHA.EXE", {"x", "-m1", "C:\\UP\\EVIL.LZH"});
    expect_contained(before);
    EXPECT_EQ(read_file(work("SUB/ok.txt")), "fine\n") << ran.output;
    EXPECT_FALSE(fs::is_symlink(work("link")));
    EXPECT_EQ(read_file(work("link")), root_.string());
}

TEST_F(HostileArchives, LhaMembersStayInsideAndNothingIsExecutable) {
    // Without the link members the archive is not refused, so the remaining names and the execute
    // bit are put to the test in a real unpacking.
    write_file(c("UP/EVIL.LZH"), crafted_lha(escaping_members(false)));
    const std::vector<std::string> before = outside_work();
    const Ran ran = dos("LHA.EXE", {"x", "-m1", "C:\\UP\\EVIL.LZH"});
    expect_contained(before);
    EXPECT_EQ(read_file(work("SUB/ok.txt")), "fine\n") << ran.output;
    EXPECT_TRUE(fs::is_regular_file(work("run.sh")));
}

TEST_F(HostileArchives, ArjExecutableMemberLosesItsExecuteBit) {
    write_file(root_ / "src" / "RUN.SH", "#!/bin/sh\necho run\n");
    // The bit has to be set before packing, so that arj finds it on the file it stores.
    fs::permissions(root_ / "src" / "RUN.SH", fs::perms(0755));
    ASSERT_EQ(host_tool("arj", {"a", "-y", c("UP/RUN.ARJ").string(), "RUN.SH"}, root_ / "src").code,
              0);
    const std::vector<std::string> before = outside_work();
    const Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\RUN.ARJ"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_TRUE(fs::is_regular_file(work("RUN.SH")));
    expect_contained(before);
}

// arj stores a full host path with -jf and a name going up with "..": both land below C:\WORK.
TEST_F(HostileArchives, ArjMembersStayInside) {
    const fs::path inner = root_ / "src" / "inner";
    write_file(inner / "up.txt", "up one\n");
    write_file(inner / "full.txt", "full path\n");
    // Run from inside "inner", "../inner/up.txt" names a file of that same folder, which gives arj
    // a name that starts by going up.
    ASSERT_EQ(
        host_tool("arj", {"a", "-y", c("UP/EVIL.ARJ").string(), "../inner/up.txt"}, inner).code, 0);
    ASSERT_EQ(
        host_tool("arj",
                  {"a", "-y", "-jf", c("UP/EVIL.ARJ").string(), (inner / "full.txt").string()},
                  inner)
            .code,
        0);
    // The sources go before the listing is taken. If they stayed, a member written back to its
    // full host path would land on a name already listed, and the comparison would not notice it.
    fs::remove_all(root_ / "src");
    const std::vector<std::string> before = outside_work();
    const Ran ran = dos("ARJ.EXE", {"x", "-y", "C:\\UP\\EVIL.ARJ"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    expect_contained(before);
    // Two files mean that both members were kept and that neither was written over the other.
    EXPECT_EQ(files_below(work()).size(), 2u) << ran.output;
}

// A bomb: what it unpacks to passes the limit. Nothing of it is kept, whether it unpacks over
// a file already there or straight into an empty folder.
struct Bomb {
    std::string kind;  // "ZIP" or "ARJ"
    int files;
    // Size of each file before packing. 1 file of 4 << 20 bytes passes the 1M limit by itself; 40
    // files of 100 << 10 bytes each stay below it and pass it only together, with the eleventh: 11
    // * 102400 = 1126400, above 1048576.
    int file_bytes;
    bool into_empty = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Bomb's namespace;
// without it a failure would show the raw bytes of the object.
void PrintTo(const Bomb& bomb, std::ostream* out) {
    *out << bomb.kind << " of " << bomb.files << " files";
}

class Bombs : public HostileArchives, public ::testing::WithParamInterface<Bomb> {};

INSTANTIATE_TEST_SUITE_P(Standin, Bombs,
                         ::testing::Values(Bomb{"ZIP", 1, 4 << 20}, Bomb{"ZIP", 40, 100 << 10},
                                           Bomb{"ARJ", 1, 4 << 20}, Bomb{"ARJ", 40, 100 << 10},
                                           Bomb{"ZIP", 1, 4 << 20, true},
                                           Bomb{"ZIP", 40, 100 << 10, true},
                                           Bomb{"ARJ", 40, 100 << 10, true}),
                         [](const auto& info) {
                             // Gives names such as "ZIP_40_files_into_empty". The file size is not
                             // part of the name, so two entries differing only in file_bytes would
                             // clash, and GoogleTest requires unique names.
                             return info.param.kind + "_" + std::to_string(info.param.files) +
                                    "_files" + (info.param.into_empty ? "_into_empty" : "");
                         });

TEST_P(Bombs, UnpackingStopsAtTheLimit) {
    // Relies on the order of archive_kinds(): ZIP first, ARJ second.
    const ArchiveKind& kind = GetParam().kind == "ZIP" ? archive_kinds()[0] : archive_kinds()[1];
    for (int i = 0; i < GetParam().files; ++i) {
        // Zero bytes pack very well, so the archive stays small beside what it unpacks to.
        write_file(root_ / "src" / ("Z" + std::to_string(i) + ".DAT"),
                   std::string(std::size_t(GetParam().file_bytes), '\0'));
    }
    ASSERT_EQ(host_pack(kind, root_ / "src", c("UP/BOMB" + kind.extension)).code, 0);
    const bool keep = !GetParam().into_empty;
    if (keep) write_file(work("KEEP.TXT"), "was here before\r\n");
    extra_environment_ = {"DOS_UNPACK_LIMIT=1M"};
    const Ran ran = dos(kind.reader, words(kind.extract, {"C:\\UP\\BOMB" + kind.extension}));
    EXPECT_GT(ran.code, 0) << ran.output;
    // The message has to name the setting, which tells a stop at the limit from some other
    // failure.
    EXPECT_NE(ran.output.find("DOS_UNPACK_LIMIT"), std::string::npos) << ran.output;
    EXPECT_LT(standin::tree_bytes(work().string()), 1u << 20);
    EXPECT_EQ(files_below(work()),
              keep ? std::vector<std::string>{"KEEP.TXT"} : std::vector<std::string>{});
    if (keep) {
        EXPECT_EQ(read_file(work("KEEP.TXT")), "was here before\r\n");
    } else {
        EXPECT_TRUE(fs::is_empty(work())) << "no folder of the bomb stays either";
    }
}

TEST_F(HostileArchives, TheLimitCountsWhatIsAlreadyThere) {
    write_file(root_ / "src" / "PART.DAT", std::string(200 << 10, 'p'));
    ASSERT_EQ(host_tool("zip", {"-q", c("UP/PART.ZIP").string(), "PART.DAT"}, root_ / "src").code,
              0);
    // 921600 bytes here and 204800 in the archive are each below 1048576, but together they make
    // 1126400. The run can fail only if the files already present are counted.
    write_file(work("EARLIER.DAT"), std::string(900 << 10, 'e'));
    extra_environment_ = {"DOS_UNPACK_LIMIT=1M"};
    Ran ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\PART.ZIP"});
    EXPECT_GT(ran.code, 0) << "900K + 200K passes 1M: " << ran.output;
    EXPECT_EQ(files_below(work()), (std::vector<std::string>{"EARLIER.DAT"}));

    // Same archive and same folder with only the limit raised, so the refusal above is down to the
    // limit. The small "m" also has to be understood.
    extra_environment_ = {"DOS_UNPACK_LIMIT=2m"};
    ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\PART.ZIP"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(files_below(work()), (std::vector<std::string>{"EARLIER.DAT", "PART.DAT"}));
}

// Bytes that no archiver packs to less than they are.
std::string incompressible(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = char(random() & 0xFF);
    return bytes;
}

class LimitOverUnpackings : public HostileArchives,
                            public ::testing::WithParamInterface<ArchiveKind> {
protected:
    // An archive of the kind at `archive` holding one member of `size` incompressible bytes.
    void make_archive(const fs::path& archive, const std::string& member, std::size_t size) {
        const fs::path source = root_ / ("src-" + member);
        write_file(source / member, incompressible(size, unsigned(size)));
        ASSERT_EQ(host_pack(GetParam(), source, archive).code, 0);
    }

    // Unpacks `dos_archive` into C:\WORK under a limit of 1M; true when it succeeded.
    bool unpack(const std::string& dos_archive) {
        extra_environment_ = {"DOS_UNPACK_LIMIT=1M"};
        const Ran ran = dos(GetParam().reader, words(GetParam().extract, {dos_archive}));
        return ran.code == 0;
    }
};

INSTANTIATE_TEST_SUITE_P(Standin, LimitOverUnpackings, ::testing::ValuesIn(archive_kinds()),
                         [](const auto& info) { return info.param.name; });

// One unpacking after the other into C:\WORK, each below the limit alone: the limit counts what
// the earlier ones left there (a file replaced counts once), and no longer what is gone.
TEST_P(LimitOverUnpackings, TheLimitCountsWhatEarlierUnpackingsLeft) {
    const std::string ext = GetParam().extension;
    make_archive(c("UP/P" + ext), "P300.DAT", 300 << 10);
    make_archive(c("UP/Q" + ext), "Q500.DAT", 500 << 10);
    make_archive(c("UP/N" + ext), "N400.DAT", 400 << 10);
    const std::string p = "C:\\UP\\P" + ext, q = "C:\\UP\\Q" + ext;

    EXPECT_TRUE(unpack(p)) << "300K into the empty folder";
    EXPECT_TRUE(unpack(p)) << "300K more, over the same file";
    EXPECT_TRUE(unpack(q)) << "300K + 500K";
    EXPECT_FALSE(unpack(p)) << "300K + 500K + 300K more passes 1M";
    EXPECT_EQ(dos_view(files_below(work())), (std::vector<std::string>{"P300.DAT", "Q500.DAT"}));

    // A nested archive unpacked where it lies, then removed as the tester removes it.
    fs::remove_all(work());
    fs::create_directories(work());
    fs::copy_file(c("UP/N" + ext), work("N" + ext));
    EXPECT_TRUE(unpack("N" + ext)) << "the archive and its 400K";
    fs::remove(work("N" + ext));
    EXPECT_TRUE(unpack(q)) << "400K + 500K: the archive's bytes are gone";
    EXPECT_FALSE(unpack(p)) << "400K + 500K + 300K";
    EXPECT_EQ(dos_view(files_below(work())), (std::vector<std::string>{"N400.DAT", "Q500.DAT"}));

    // Emptied, the folder holds nothing that counts.
    fs::remove(work("N400.DAT"));
    fs::remove(work("n400.dat"));
    fs::remove(work("Q500.DAT"));
    fs::remove(work("q500.dat"));
    ASSERT_TRUE(fs::is_empty(work()));
    EXPECT_TRUE(unpack(q));
    EXPECT_TRUE(unpack(p));
}

// An unpacking over a folder that holds entries reads nothing of them but the names of the
// folders its members land in: a folder beside them is neither listed nor counted again, however
// many files lie there (its access time, which a listing sets, stays).
TEST_P(LimitOverUnpackings, AnUnpackingLeavesAlonePartsOfTheTreeItDoesNotLandIn) {
    const std::string ext = GetParam().extension;
    const fs::path source = root_ / "old";
    for (int i = 0; i < 20; ++i) write_file(source / "OLD" / ("F" + std::to_string(i)), "old\n");
    ASSERT_EQ(host_pack(GetParam(), source, c("UP/OLD" + ext)).code, 0);
    make_archive(c("UP/P" + ext), "P300.DAT", 300 << 10);
    ASSERT_TRUE(unpack("C:\\UP\\OLD" + ext));
    const fs::path old = fs::exists(work("OLD")) ? work("OLD") : work("old");

    // A listing of a folder whose access time lies before its change sets it (unless the file
    // system keeps no access times: then nothing can be seen).
    const auto access_time = [](const fs::path& folder) {
        struct stat info {};
        ::stat(folder.c_str(), &info);
        return info.st_atim.tv_sec;
    };
    const auto age = [](const fs::path& folder) {
        const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    };
    fs::create_directories(root_ / "probe");
    age(root_ / "probe");
    (void)fs::is_empty(root_ / "probe");
    if (access_time(root_ / "probe") == 1000000000) GTEST_SKIP() << "no access times here";

    age(old);
    EXPECT_TRUE(unpack("C:\\UP\\P" + ext));
    EXPECT_EQ(access_time(old), 1000000000) << "the folder beside the landing was read";
    EXPECT_EQ(dos_view(files_below(work())).size(), 21u);
}

TEST_F(HostileArchives, ASettingNotUnderstoodFails) {
    make_source();
    ASSERT_EQ(host_pack(archive_kinds()[0], root_ / "src", c("UP/GOOD.ZIP")).code, 0);
    // The archive is sound and each pass sets a single variable, so a failure comes from that
    // setting. Such a value is refused, not replaced by a default, and nothing is unpacked.
    for (const std::string setting : {"DOS_UNPACK_LIMIT=lots", "DOS_UNPACK_LIMIT=1T",
                                      "DOS_CHILD_TIMEOUT=0", "DOS_CHILD_TIMEOUT=soon"}) {
        extra_environment_ = {setting};
        const Ran ran = dos("PKUNZIP.EXE", {"-o", "-d", "C:\\UP\\GOOD.ZIP"});
        EXPECT_GT(ran.code, 0) << setting;
        EXPECT_TRUE(files_below(work()).empty()) << setting;
    }
}

// Nothing can ask for the password: the test ends at once with the host program's own code.
TEST_F(HostileArchives, EncryptedMembersFailTheirTestAtOnce) {
    make_source();
    ASSERT_EQ(host_tool("zip", {"-q", "-P", "secret", c("UP/LOCKED.ZIP").string(), "a.txt"},
                        root_ / "src")
                  .code,
              0);
    ASSERT_EQ(host_tool("arj", {"a", "-y", "-gsecret", c("UP/LOCKED.ARJ").string(), "a.txt"},
                        root_ / "src")
                  .code,
              0);
    // A program left waiting for a password would run into this limit, and the checks on the
    // message below would then find the variable's name.
    extra_environment_ = {"DOS_CHILD_TIMEOUT=30"};
    Ran ran = dos("PKUNZIP.EXE", {"-t", "C:\\UP\\LOCKED.ZIP"});
    EXPECT_EQ(ran.code, 5) << ran.output;
    ran = dos("ARJ.EXE", {"t", "-y", "C:\\UP\\LOCKED.ARJ"});
    EXPECT_EQ(ran.code, 1) << ran.output;
    for (const std::vector<std::string>& text :
         {std::vector<std::string>{"PKUNZIP.EXE", "-o", "-d", "C:\\UP\\LOCKED.ZIP"},
          std::vector<std::string>{"ARJ.EXE", "x", "-y", "C:\\UP\\LOCKED.ARJ"}}) {
        // The first word is the program, the rest its arguments.
        ran = dos(text[0], std::vector<std::string>(text.begin() + 1, text.end()));
        EXPECT_GT(ran.code, 0) << ran.output;
        EXPECT_EQ(ran.output.find("DOS_CHILD_TIMEOUT"), std::string::npos) << ran.output;
    }
    EXPECT_TRUE(files_below(work()).empty());
}

// jlha cannot read a level-2 archive without header CRCs, which lhasa reads well: an add
// or a delete it makes there may leave an archive without the members it held, and jlha exits
// 0 whatever happens. Every member the archive held must be there after the change, or the
// change fails and the archive stays as it was.
TEST_F(HostileArchives, LhaChangesNeverLoseTheMembersTheArchiveHeld) {
    const std::vector<CraftedMember> members = {{"README.TXT", "read me\r\n"},
                                                {"PROGRAM.COM", std::string(300, 'P')},
                                                {"BBSAD.TXT", "an advertisement\r\n"}};
    const std::string archive = crafted_lha(members);
    write_file(c("UP/GAME.LZH"), archive);
    ASSERT_EQ(dos("LHA.EXE", {"t", "-m", "C:\\UP\\GAME.LZH"}).code, 0);
    write_file(work("FILE_ID.DIZ"), "A game\r\n");

    const Ran added =
        dos("LHA.EXE", {"a", "-m", "-r", "C:\\UP\\GAME.LZH", "C:\\WORK\\FILE_ID.DIZ"});
    const Ran listed = dos("LHA.EXE", {"x", "-m1", "C:\\UP\\GAME.LZH"});
    if (added.code == 0) {
        for (const CraftedMember& member : members) {
            EXPECT_TRUE(fs::exists(work(member.name))) << member.name << "\n" << added.output;
        }
    } else {
        EXPECT_EQ(read_file(c("UP/GAME.LZH")), archive) << "a failed add leaves the archive";
    }

    write_file(c("UP/GAME.LZH"), archive);
    const Ran deleted = dos("LHA.EXE", {"d", "-m", "C:\\UP\\GAME.LZH", "BBSAD.TXT"});
    if (deleted.code == 0) {
        fs::remove_all(work());
        fs::create_directories(work());
        dos("LHA.EXE", {"x", "-m1", "C:\\UP\\GAME.LZH"});
        EXPECT_TRUE(fs::exists(work("README.TXT"))) << deleted.output;
        EXPECT_TRUE(fs::exists(work("PROGRAM.COM"))) << deleted.output;
        EXPECT_FALSE(fs::exists(work("BBSAD.TXT")));
    } else {
        EXPECT_EQ(read_file(c("UP/GAME.LZH")), archive) << "a failed delete leaves the archive";
    }
}

}  // namespace
}  // namespace standin_test
