// Hostile inputs of other kinds: encrypted archives (nothing may wait for a password), an upload
// that is a directory, a FIFO, a link or unreadable, and description files that are one huge
// line, millions of lines or not text at all.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <tuple>

#include "tester/description.h"
#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

TEST_F(HostileUpload, EncryptedZipFailsItsTestWithoutWaiting) {
    write_members("SECRET", {{"README.TXT", "secret\r\n"}});
    zip_folder("LOCKED.ZIP", "SECRET", {"-P", "password"});
    run_upload("LOCKED.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/LOCKED.ZIP"));
}

TEST_F(HostileUpload, EncryptedArjFailsItsTestWithoutWaiting) {
    write_members("SECRET", {{"README.TXT", "secret\r\n"}});
    host_tool({"/usr/bin/arj", "a", "-y", "-gpassword", c("UP/LOCKED.ARJ"), "README.TXT"},
              "SECRET");
    run_upload("LOCKED.ARJ");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/LOCKED.ARJ"));
}

// A ZIP holding an encrypted ZIP or ARJ, which nothing can look into without its password (and
// nothing waits for one). At the top level the tester's unpacking of it fails and the upload is
// held; in a folder, where the tester unpacks nothing, the scanner reports that it could not
// look.
struct EncryptedNested {
    const char* name;
    const char* where;  // the nested archive, below C:\OUTER; its extension chooses the archiver
    const char* upload_ends_in;
};

class EncryptedNestedArchive : public HostileUpload,
                               public ::testing::WithParamInterface<EncryptedNested> {};

TEST_P(EncryptedNestedArchive, IsNeverTakenForClean) {
    const std::string nested = c(std::string("OUTER/") + GetParam().where);
    write_members("SECRET", {{"EICAR.COM", hostile::eicar}});
    node.tree.make_folder("OUTER/SUB");
    if (nested.ends_with(".ARJ")) {
        host_tool({"/usr/bin/arj", "a", "-y", "-gpassword", nested, "EICAR.COM"}, "SECRET");
    } else {
        host_tool({"/usr/bin/zip", "-q", "-P", "password", nested, "EICAR.COM"}, "SECRET");
    }
    node.tree.write_file("OUTER/OUTER.TXT", "outer\r\n");
    zip_folder("NESTED.ZIP", "OUTER");
    run_upload("NESTED.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists(GetParam().upload_ends_in));
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, EncryptedNestedArchive,
    ::testing::Values(EncryptedNested{"AtTheTopLevel", "INNER.ZIP", "PCB/HOLD0/NESTED.ZIP"},
                      EncryptedNested{"InAFolder", "SUB/LOCKED.ZIP", "PCB/VIRUS/NESTED.ZIP"},
                      EncryptedNested{"ArjAtTheTopLevel", "INNER.ARJ", "PCB/HOLD0/NESTED.ZIP"},
                      EncryptedNested{"ArjInAFolder", "SUB/LOCKED.ARJ", "PCB/VIRUS/NESTED.ZIP"}),
    [](const auto& info) { return std::string(info.param.name); });

// An upload that is no regular file is nothing siever can test: it ends at once with a result,
// without opening (and so blocking on) a FIFO, following a link or moving the thing. Named as an
// upload of each kind.
class UploadOfEachKind : public HostileUpload, public ::testing::WithParamInterface<const char*> {
protected:
    std::string named(const std::string& stem) const { return stem + GetParam(); }
};

TEST_P(UploadOfEachKind, ThatIsADirectory) {
    const std::string upload = named("FOLDER");
    node.tree.write_file("UP/" + upload + "/INSIDE.TXT", "inside\r\n");
    run_upload(upload);
    EXPECT_TRUE(node.tree.exists("UP/" + upload + "/INSIDE.TXT"));
}

// An upload the tester cannot read is not passed unscanned: it counts as found.
TEST_P(UploadOfEachKind, ThatIsAFifo) {
    const std::string upload = named("PIPE");
    ASSERT_EQ(::mkfifo(c("UP/" + upload).c_str(), 0666), 0);
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
}

TEST_P(UploadOfEachKind, ThatIsALinkToAFileOutside) {
    const std::string upload = named("LINK");
    write_members("MEMBERS", {{"README.TXT", "r\r\n"}});
    pack_folder("SECRET" + std::string(GetParam()), "MEMBERS");
    const std::string secret = node.tree.read_file("SECRET" + std::string(GetParam()));
    ASSERT_EQ(::symlink(c("SECRET" + std::string(GetParam())).c_str(), c("UP/" + upload).c_str()),
              0);
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_EQ(node.tree.read_file("SECRET" + std::string(GetParam())), secret);
}

// Unreadable by its mode (root reads it all the same; the run must end with a result either way).
TEST_P(UploadOfEachKind, ThatIsUnreadable) {
    const std::string upload = named("CLOSED");
    write_members("MEMBERS", {{"README.TXT", "r\r\n"}});
    pack_folder("UP/" + upload, "MEMBERS");
    ASSERT_EQ(::chmod(c("UP/" + upload).c_str(), 0), 0);
    run_upload(upload);
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, UploadOfEachKind, ::testing::Values(".ZIP", ".ARJ", ".LZH"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

// The caller's description is one line of 2 MB without a line end; a damaged upload of each
// kind makes the tester rewrite it with its notice.
struct Damaged {
    const char* upload;
    const char* content;
};

class HugeCallersDescription : public HostileUpload,
                               public ::testing::WithParamInterface<Damaged> {};

TEST_P(HugeCallersDescription, IsRewrittenWithTheNotice) {
    const std::string line(2u << 20, 'D');
    node.tree.write_file("PCB/UPDESC.1", line);
    node.tree.write_file(std::string("UP/") + GetParam().upload, GetParam().content);
    run_upload(GetParam().upload);
    EXPECT_EQ(result(), "FAIL");
    const std::string rewritten = node.tree.read_file("PCB/UPDESC.1");
    EXPECT_NE(rewritten.find("has failed integrity testing"), std::string::npos);
    EXPECT_LT(rewritten.size(), line.size() + 4096);
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, HugeCallersDescription,
                         ::testing::Values(Damaged{"BROKEN.ZIP", "PK\x03\x04 but nothing more"},
                                           Damaged{"BROKEN.ARJ", "\x60\xea but nothing more"},
                                           Damaged{"BROKEN.LZH", "\x20\x7f-lh5- but nothing more"}),
                         [](const auto& info) { return std::string(info.param.upload).substr(7); });

// The caller's description is not text: NUL bytes, control characters, an end-of-file mark.
// The FILE_ID.DIZ made of it goes into an upload of each kind.
class DescriptionThatIsNotText : public HostileUpload,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(DescriptionThatIsNotText, GoesIntoTheArchive) {
    const std::string upload = GetParam();
    std::string binary;
    for (int i = 0; i < 64 * 1024; ++i) binary.push_back(char((i * 7) & 0xFF));
    node.tree.write_file("PCB/UPDESC.1", binary);
    node.config[26] = "Y";  // build a FILE_ID.DIZ from it
    write_members("MEMBERS", {{"README.TXT", "r\r\n"}});
    pack_folder("UP/" + upload, "MEMBERS");
    run_upload(upload);
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, DescriptionThatIsNotText,
                         ::testing::Values("PLAIN.ZIP", "PLAIN.ARJ", "PLAIN.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

// Descriptions inside an upload of each kind: a FILE_ID.DIZ of one huge line, and a DESC.SDI
// that is binary; each replaces the caller's description as far as it is text.
class DescriptionInsideTheArchive : public HostileUpload,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(DescriptionInsideTheArchive, ThatIsOneHugeLineOrBinary) {
    const std::string upload = GetParam();
    std::string binary;
    for (int i = 0; i < 64 * 1024; ++i) binary.push_back(char((i * 13) & 0xFF));
    // The binary file's first line is one NUL byte, which no caller's listing gets.
    const std::tuple<const char*, std::string, char> cases[] = {
        {"FILE_ID.DIZ", std::string(2u << 20, 'L'), 'L'},
        {"DESC.SDI", binary, '\r'},
    };
    for (const auto& [name, content, first_kept] : cases) {
        SCOPED_TRACE(name);
        ::unlink(c("PCB/PCBPASS.TXT").c_str());
        // A well-formed listing entry: name, size ending in column 21, date, text from column 34.
        node.tree.write_file("PCB/UPDESC.1", upload + "            1  12-22-26  Described\r\n");
        write_members(std::string("IN_") + name, {{name, content}, {"README.TXT", "r\r\n"}});
        ::unlink(c("UP/" + upload).c_str());
        pack_folder("UP/" + upload, std::string("IN_") + name);
        run_upload(upload);
        EXPECT_EQ(result(), "PASS");
        // The header's first 33 characters stay, the rest comes from the archive's file.
        const std::string rewritten = node.tree.read_file("PCB/UPDESC.1");
        EXPECT_EQ(rewritten.substr(0, 8), upload);
        EXPECT_EQ(rewritten.substr(31, 2), "  ");
        EXPECT_EQ(rewritten[33], first_kept);
        // Of a huge line, only the head is read and written.
        EXPECT_LT(rewritten.size(), 33 + tester::description_read_limit + 4096);
    }
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, DescriptionInsideTheArchive,
                         ::testing::Values("DESC.ZIP", "DESC.ARJ", "DESC.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

}  // namespace

namespace {

// A FILE_ID.DIZ that is a folder, not a file: the caller's description stays a description.
TEST_F(HostileUpload, DescriptionInsideTheArchiveThatIsAFolder) {
    node.tree.write_file("PCB/UPDESC.1", "DESC.ZIP            1  12-22-26  Described\r\n");
    write_members("IN", {{"FILE_ID.DIZ/INSIDE.TXT", "inside\r\n"}, {"README.TXT", "r\r\n"}});
    zip_folder("DESC.ZIP", "IN");
    run_upload("DESC.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_EQ(node.tree.read_file("PCB/UPDESC.1").substr(0, 8), "DESC.ZIP");
}

// A FILE_ID.DIZ of millions of empty lines, which packs to almost nothing: only the lines the
// description takes are read.
TEST_F(HostileUpload, DescriptionInsideTheArchiveOfMillionsOfLines) {
    node.tree.write_file("PCB/UPDESC.1", "DESC.ZIP            1  12-22-26  Described\r\n");
    write_members("IN", {{"FILE_ID.DIZ", "First\r\n" + std::string(24u << 20, '\n')},
                         {"README.TXT", "r\r\n"}});
    zip_folder("DESC.ZIP", "IN");
    run_upload("DESC.ZIP");
    EXPECT_EQ(result(), "PASS");
    // The size field is the archive's; from column 22 on: the first line and 25 more, empty.
    std::string expected = "  12-22-26  First\r\n";
    for (int line = 0; line < 25; ++line) expected += std::string(31, ' ') + "| \r\n";
    EXPECT_EQ(node.tree.read_file("PCB/UPDESC.1").substr(21), expected);
}

}  // namespace
