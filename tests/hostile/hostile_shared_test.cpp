// Uploads named like files that other callers and the sysop keep in the folders every node
// shares: the holding directory (which holds the conference's private-upload list), the virus
// holding directory and the conference upload directory. A failing, infected or converted
// upload never replaces such a file: it is kept under a free name, which its description gives.

#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

struct Taken {
    const char* name;
    const char* upload;  // C:\UP\<upload>
    const char* packer;  // the archive kind it is made as: ".ZIP", ".ARJ", ".LZH"; "" plain
    bool infected;       // else cut short (an archive) or of a refused type (a plain file)
    const char* folder;  // where it goes, and where a file of its name lies already
    const char* kept_as;
};

void PrintTo(const Taken& taken, std::ostream* out) {
    *out << taken.name;
}

class TakenName : public HostileUpload, public ::testing::WithParamInterface<Taken> {};

TEST_P(TakenName, TheFileThereStaysAndTheUploadIsKeptBesideIt) {
    const Taken& taken = GetParam();
    const std::string upload = taken.upload;
    const std::string there = "kept there before: " + std::string(taken.folder) + "/" + upload;
    node.tree.write_file(std::string(taken.folder) + "/" + upload, there);
    if (std::string(taken.packer).empty()) {
        node.config[19] = "N";  // files that are no archive are refused
        node.tree.write_file("UP/" + upload, "a plain file\r\n");
    } else {
        write_members("SRC", {{"README.TXT", "read me\r\n"},
                              {taken.infected ? "EICAR.COM" : "PROG.EXE",
                               taken.infected ? hostile::eicar : std::string(4000, 'p')}});
        const std::string packed = "PACKED" + std::string(taken.packer);
        pack_folder(packed, "SRC");
        std::string bytes = node.tree.read_file(packed);
        if (!taken.infected) bytes.resize(bytes.size() * 2 / 3);
        ::unlink(c(packed).c_str());
        node.tree.write_file("UP/" + upload, bytes);
    }
    const std::string sent = node.tree.read_file("UP/" + upload);

    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_EQ(node.tree.read_file(std::string(taken.folder) + "/" + upload), there);
    const std::string kept = std::string(taken.folder) + "/" + taken.kept_as;
    ASSERT_TRUE(node.tree.exists(kept));
    EXPECT_TRUE(node.tree.read_file(kept) == sent) << "the upload is not whole";
    EXPECT_FALSE(node.tree.exists("UP/" + upload));
    const std::string description = node.tree.read_file("PCB/UPDESC.1");
    EXPECT_NE(description.find("| A file of that name was there: kept as " +
                               std::string(taken.kept_as) + ".\r\n"),
              std::string::npos)
        << description;
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, TakenName,
    ::testing::Values(Taken{"ThePrivateUploadList", "PRIV.LST", ".ZIP", false, "PCB/HOLD0",
                            "PRIV1.LST"},
                      Taken{"AHeldZip", "GAME.ZIP", ".ZIP", false, "PCB/HOLD0", "GAME1.ZIP"},
                      Taken{"AHeldArj", "GAME.ARJ", ".ARJ", false, "PCB/HOLD0", "GAME1.ARJ"},
                      Taken{"AHeldLzh", "GAME.LZH", ".LZH", false, "PCB/HOLD0", "GAME1.LZH"},
                      Taken{"ARefusedFile", "GAMEFILE.TXT", "", false, "PCB/HOLD0", "GAMEFIL1.TXT"},
                      Taken{"AnInfectedZip", "GAME.ZIP", ".ZIP", true, "PCB/VIRUS", "GAME1.ZIP"},
                      Taken{"AnInfectedArj", "GAME.ARJ", ".ARJ", true, "PCB/VIRUS", "GAME1.ARJ"},
                      Taken{"AnInfectedLzh", "GAME.LZH", ".LZH", true, "PCB/VIRUS", "GAME1.LZH"}),
    [](const auto& info) { return std::string(info.param.name); });

// A converted upload goes into the conference upload directory beside an earlier caller's
// upload of the same name, not over it; its description names it as kept.
TEST_F(HostileUpload, AConvertedUploadBesideAnotherOfItsName) {
    node.config[27] = "ARJ";
    node.tree.write_file("PCB/UP0/GAME.ARJ", "an earlier caller's upload");
    write_members("SRC", {{"README.TXT", "read me\r\n"}});
    pack_folder("UP/GAME.ZIP", "SRC");
    node.tree.write_file("PCB/UPDESC.1", "GAME.ZIP          100  12-22-26  A game\r\n");
    run_upload("GAME.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_EQ(node.tree.read_file("PCB/UP0/GAME.ARJ"), "an earlier caller's upload");
    ASSERT_TRUE(node.tree.exists("PCB/UP0/GAME1.ARJ"));
    EXPECT_EQ(node.tree.read_file("PCB/UP0/GAME1.ARJ").substr(0, 2), "\x60\xEA");  // ARJ
    EXPECT_FALSE(node.tree.exists("UP/GAME.ZIP"));
    EXPECT_EQ(node.tree.read_file("PCB/UPDESC.1").substr(0, 13), "GAME1.ARJ    ");
}

}  // namespace
