// Nested archives unpacked over what the upload unpacked before them: a member of the same name
// or path replaces a file whose content is in the upload alone. The scanner must still see it.

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;
using Members = std::vector<std::pair<std::string, std::string>>;

struct Overwrite {
    const char* name;
    Members outer;   // the upload's own members beside the nested archives
    Members first;   // the members of FIRST.ZIP, unpacked first
    Members second;  // the members of SECOND.ZIP (none: no second archive)
};

void PrintTo(const Overwrite& overwrite, std::ostream* out) {
    *out << overwrite.name;
}

class NestedOverwrite : public HostileUpload, public ::testing::WithParamInterface<Overwrite> {
protected:
    // C:\OUTER\<archive> made of `members`.
    void nested_zip(const std::string& archive, const Members& members) {
        const std::string folder = "SRC_" + archive;
        write_members(folder, members);
        host_tool({"/usr/bin/zip", "-q", "-r", c("OUTER/" + archive), "."}, folder);
    }
};

TEST_P(NestedOverwrite, TheContentWrittenOverIsStillScanned) {
    const Overwrite& overwrite = GetParam();
    write_members("OUTER", overwrite.outer);
    nested_zip("FIRST.ZIP", overwrite.first);
    if (!overwrite.second.empty()) nested_zip("SECOND.ZIP", overwrite.second);
    zip_folder("OVER.ZIP", "OUTER");
    run_upload("OVER.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/OVER.ZIP"));
}

const std::string clean = "clean\r\n";

// 40 folders deep: past the 64 characters of a DOS path.
std::string deep(int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "D/";
    return path + "EVIL.COM";
}
const std::string deep_path = deep(40);

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, NestedOverwrite,
    ::testing::Values(
        Overwrite{"AFileOfTheUpload", {{"EVIL.COM", hostile::eicar}}, {{"EVIL.COM", clean}}, {}},
        Overwrite{"AFileInAFolder",
                  {{"DIR/EVIL.COM", hostile::eicar}, {"README.TXT", clean}},
                  {{"DIR/EVIL.COM", clean}},
                  {}},
        Overwrite{"AFileDeeperThanDosPathsGo",
                  {{deep_path, hostile::eicar}, {"README.TXT", clean}},
                  {{deep_path, clean}},
                  {}},
        Overwrite{"AFileOfAnotherNestedArchive",
                  {{"README.TXT", clean}},
                  {{"EVIL.COM", hostile::eicar}},
                  {{"EVIL.COM", clean}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ARJ and LHA uploads written over the same way: the scanner looks into their copies too.
TEST_F(HostileUpload, ArjAndLhaUploadsWrittenOverByANestedZip) {
    write_members("SRC", {{"EVIL.COM", clean}});
    node.tree.make_folder("OUTER");
    host_tool({"/usr/bin/zip", "-q", c("OUTER/INNER.ZIP"), "EVIL.COM"}, "SRC");
    write_members("OUTER", {{"EVIL.COM", hostile::eicar}});
    host_tool({"/usr/bin/arj", "a", "-y", c("UP/OVER.ARJ"), "EVIL.COM", "INNER.ZIP"}, "OUTER");
    host_tool({"/usr/bin/jlha", "a", c("UP/OVER.LZH"), "EVIL.COM", "INNER.ZIP"}, "OUTER");
    for (const char* upload : {"OVER.ARJ", "OVER.LZH"}) {
        SCOPED_TRACE(upload);
        ::unlink(c("PCB/PCBFAIL.TXT").c_str());
        run_upload(upload);
        EXPECT_EQ(result(), "FAIL");
        EXPECT_TRUE(node.tree.exists(std::string("PCB/VIRUS/") + upload));
    }
}

// A nested archive's member that cannot land where the upload's own entry is: a file where a
// folder is, or a file over a read-only file. It is not written, so it must not be lost
// unscanned either: the unpacking fails and the upload is held.
TEST_F(HostileUpload, NestedMemberThatCannotLandIsNeverLostUnscanned) {
    struct Case {
        const char* name;
        const char* member;  // the nested archive's member, holding the EICAR file
        bool read_only;      // the upload's own entry of that name is a read-only file
    };
    for (const Case& item :
         {Case{"over a folder", "DIR", false}, Case{"over a read-only file", "X.COM", true}}) {
        SCOPED_TRACE(item.name);
        ::unlink(c("PCB/PCBPASS.TXT").c_str());
        ::unlink(c("PCB/PCBFAIL.TXT").c_str());
        host_tool({"/bin/rm", "-rf", c("OUTER"), c("SRC")});
        write_members("SRC", {{item.member, hostile::eicar}});
        node.tree.make_folder("OUTER");
        host_tool({"/usr/bin/zip", "-q", c("OUTER/INNER.ZIP"), item.member}, "SRC");
        if (item.read_only) {
            write_members("OUTER", {{item.member, clean}});
            ::chmod(c(std::string("OUTER/") + item.member).c_str(), 0444);
        } else {
            write_members("OUTER", {{std::string(item.member) + "/README.TXT", clean}});
        }
        ::unlink(c("UP/LAND.ZIP").c_str());
        zip_folder("LAND.ZIP", "OUTER");
        run_upload("LAND.ZIP");
        EXPECT_EQ(result(), "FAIL");
        EXPECT_FALSE(node.tree.exists("UP/LAND.ZIP"));
    }
}

// A nested archive holding an archive of its own name writes it over itself; the tester then
// deletes it as the archive it has unpacked, unpacked or not.
TEST_F(HostileUpload, NestedArchiveWrittenOverByAMemberOfItsName) {
    write_members("DEEP", {{"EICAR.COM", hostile::eicar}});
    node.tree.make_folder("SELF");
    host_tool({"/usr/bin/zip", "-q", c("SELF/INNER.ZIP"), "EICAR.COM"}, "DEEP");
    node.tree.make_folder("OUTER");
    host_tool({"/usr/bin/zip", "-q", c("OUTER/INNER.ZIP"), "INNER.ZIP"}, "SELF");
    write_members("OUTER", {{"README.TXT", clean}});
    zip_folder("OVER.ZIP", "OUTER");
    run_upload("OVER.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/OVER.ZIP"));
}

// What BBS uploads often hold: a description beside an archive with a description of its own.
// The nested one still takes its place, and the upload, scanned again, passes.
TEST_F(HostileUpload, NestedDescriptionOverTheUploadsOwnPasses) {
    write_members("SRC", {{"FILE_ID.DIZ", "Disk one of two\r\n"}, {"PART1.TXT", clean}});
    node.tree.make_folder("OUTER");
    host_tool({"/usr/bin/zip", "-q", "-r", c("OUTER/DISK1.ZIP"), "."}, "SRC");
    write_members("OUTER", {{"FILE_ID.DIZ", "The whole package\r\n"}});
    zip_folder("PACKAGE.ZIP", "OUTER");
    run_upload("PACKAGE.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/PACKAGE.ZIP"));
}

}  // namespace
