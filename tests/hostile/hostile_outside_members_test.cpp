// Bytes of an archive upload that no member is made of: a self-extractor's program, the
// archive's comment, bytes behind its end. No archiver unpacks them, so only a scan of the
// upload itself sees them; the scanner here knows the EICAR text wherever it stands (a body
// signature), as a full database knows the viruses of a self-extractor's program.

#include <fstream>
#include <iterator>
#include <string>

#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

std::string hex_of(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

class OutsideMembers : public HostileUpload {
protected:
    OutsideMembers() {
        node.tree.make_folder("DB");
        node.tree.write_file("DB/body.ndb", "Test.EICAR.Body:0:*:" + hex_of(hostile::eicar) + "\n");
        node.environment["DOS_SCAN_DB"] = c("DB");
        write_members("IN", {{"README.TXT", "A clean program's manual.\r\n"},
                             {"TOOL.COM", std::string(200, '\x90')}});
    }

    std::string read(const std::string& relative) const {
        std::ifstream in(c(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::string& relative, const std::string& bytes) {
        node.tree.write_file(relative, bytes);
    }

    // The run fails and the upload goes to the virus holding directory, whole.
    void expect_found(const std::string& upload, const std::string& bytes) {
        run_upload(upload);
        EXPECT_EQ(result(), "FAIL");
        ASSERT_TRUE(node.tree.exists("PCB/VIRUS/" + upload)) << node.tree.read_file("PCB/UPDESC.1");
        EXPECT_EQ(read("PCB/VIRUS/" + upload), bytes);
    }
};

// A ZIP self-extractor whose program carries the virus: the archive is sound and its members
// are clean, and the program runs first on every downloader's machine.
TEST_F(OutsideMembers, SelfExtractorsProgram) {
    zip_folder("PLAIN.ZIP", "IN");
    const std::string program =
        "MZ PKWARE self-extractor " + hostile::eicar + std::string(100, '\0');
    write("UP/GAME.EXE", program + read("UP/PLAIN.ZIP"));
    host_tool({"/usr/bin/zip", "-q", "-A", c("UP/GAME.EXE")});
    expect_found("GAME.EXE", read("UP/GAME.EXE"));
}

// Behind the end of a ZIP, an ARJ and an LHA archive, and in a ZIP's own comment.
TEST_F(OutsideMembers, BehindTheEndOfEveryKindAndInAZipComment) {
    for (const char* upload : {"TAIL.ZIP", "TAIL.ARJ", "TAIL.LZH"}) {
        SCOPED_TRACE(upload);
        pack_folder(std::string("UP/") + upload, "IN");
        write(std::string("UP/") + upload, read(std::string("UP/") + upload) + hostile::eicar);
        expect_found(upload, read(std::string("UP/") + upload));
    }
    zip_folder("NOTE.ZIP", "IN");
    std::string zip = read("UP/NOTE.ZIP");
    // The end record is the last 22 bytes; its last two give the comment's length.
    ASSERT_EQ(zip.compare(zip.size() - 22, 4, "PK\x05\x06"), 0);
    zip[zip.size() - 2] = static_cast<char>(hostile::eicar.size());
    write("UP/NOTE.ZIP", zip + hostile::eicar);
    expect_found("NOTE.ZIP", zip + hostile::eicar);
}

// The same archives without the virus pass: the scan of the upload itself finds nothing else.
TEST_F(OutsideMembers, CleanArchivesOfEveryKindPass) {
    for (const char* upload : {"CLEAN.ZIP", "CLEAN.ARJ", "CLEAN.LZH"}) {
        SCOPED_TRACE(upload);
        ::unlink(c("PCB/PCBPASS.TXT").c_str());
        pack_folder(std::string("UP/") + upload, "IN");
        run_upload(upload);
        EXPECT_EQ(result(), "PASS");
        EXPECT_TRUE(node.tree.exists(std::string("UP/") + upload));
    }
}

}  // namespace
