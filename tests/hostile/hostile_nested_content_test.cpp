// Nested archives that are not what their names say: the EICAR file itself under an archive's
// name, a ZIP holding it under an ARJ or LHA name, an archive with the EICAR file in front of it,
// an LHA member header that holds nothing. lhasa unpacks nothing from a file that is no LHA
// archive and exits 0; lhasa and arj look past leading bytes for an archive and unpack what they
// find there. A nested archive that cannot be unpacked whole fails the upload as a damaged one:
// it is never deleted with content the scanner did not see. In a folder the tester unpacks
// nothing and the scanner looks at the file as it is. A sound nested archive still passes.

#include <ostream>
#include <string>

#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

enum class Content {
    Eicar,                // the EICAR file itself
    ZipOfEicar,           // a ZIP holding EICAR.COM
    ZipOfEicarAndAnLha,   // a stored ZIP holding EICAR.COM and a sound LHA archive
    ZipOfEicarAndAnArj,   // a stored ZIP holding EICAR.COM and a sound ARJ archive
    EicarBeforeAnLha,     // the EICAR file, then a sound LHA archive
    EicarBeforeAnArj,     // the EICAR file, then a sound ARJ archive
    LhaHeaderOfNothing,   // the start of an LHA member header, then the EICAR file
    SoundArchive,         // a sound archive of the kind its name says, holding CLEAN.TXT
    SoundArchiveOfEicar,  // the same holding EICAR.COM
};

struct Disguise {
    const char* name;
    const char* upload;  // C:\UP\<upload>, packed from C:\OUTER by its own host archiver
    const char* nested;  // below C:\OUTER
    Content content;
    const char* ends;  // "HOLD0" (damaged), "VIRUS" or "PASS"
};

void PrintTo(const Disguise& disguise, std::ostream* out) {
    *out << disguise.name;
}

class NestedContent : public HostileUpload, public ::testing::WithParamInterface<Disguise> {
protected:
    // C:\<archive>, packed from a folder of its own holding `members`.
    std::string packed(const std::string& archive,
                       const std::vector<std::pair<std::string, std::string>>& members) {
        const std::string folder = "SRC_" + archive;
        write_members(folder, members);
        pack_folder("MADE/" + archive, folder);
        return node.tree.read_file("MADE/" + archive);
    }

    std::string nested_bytes(const std::string& nested, Content content) {
        const std::string clean = "clean\r\n";
        switch (content) {
            case Content::Eicar:
                return hostile::eicar;
            case Content::ZipOfEicar:
                return packed("EICAR.ZIP", {{"EICAR.COM", hostile::eicar}});
            case Content::ZipOfEicarAndAnLha:
            case Content::ZipOfEicarAndAnArj: {
                const std::string inner =
                    content == Content::ZipOfEicarAndAnLha ? "CLEAN.LZH" : "CLEAN.ARJ";
                write_members("SRC_STORED", {{"EICAR.COM", hostile::eicar},
                                             {inner, packed(inner, {{"CLEAN.TXT", clean}})}});
                // Stored, so the archive inside lies as it is among the ZIP's bytes.
                host_tool({"/usr/bin/zip", "-q", "-0", c("MADE/STORED.ZIP"), "EICAR.COM", inner},
                          "SRC_STORED");
                return node.tree.read_file("MADE/STORED.ZIP");
            }
            case Content::EicarBeforeAnLha:
                return hostile::eicar + packed("CLEAN.LZH", {{"CLEAN.TXT", clean}});
            case Content::EicarBeforeAnArj:
                return hostile::eicar + packed("CLEAN.ARJ", {{"CLEAN.TXT", clean}});
            case Content::LhaHeaderOfNothing:
                return std::string("\x20\x00-lh5-", 7) + hostile::eicar;
            case Content::SoundArchive:
            case Content::SoundArchiveOfEicar: {
                const std::string extension = nested.substr(nested.size() - 4);
                return content == Content::SoundArchive
                           ? packed("SOUND" + extension, {{"CLEAN.TXT", clean}})
                           : packed("INFECTED" + extension, {{"EICAR.COM", hostile::eicar}});
            }
        }
        return {};
    }
};

TEST_P(NestedContent, IsNeverDeletedUnseen) {
    const Disguise& disguise = GetParam();
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    node.tree.write_file(std::string("OUTER/") + disguise.nested,
                         nested_bytes(disguise.nested, disguise.content));
    pack_folder(std::string("UP/") + disguise.upload, "OUTER");
    const test_support::ProgramResult ran = run_upload(disguise.upload);
    const std::string ends = disguise.ends;
    if (ends == "PASS") {
        EXPECT_EQ(result(), "PASS") << ran.output;
        EXPECT_TRUE(node.tree.exists(std::string("UP/") + disguise.upload));
    } else {
        EXPECT_EQ(result(), "FAIL") << ran.output;
        EXPECT_TRUE(node.tree.exists("PCB/" + ends + "/" + disguise.upload)) << ran.output;
    }
    if (ends == "HOLD0") {
        EXPECT_NE(node.tree.read_file("PCB/UPDESC.1").find("has failed integrity testing"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostileUpload, NestedContent,
    ::testing::Values(
        Disguise{"EicarAsLzh", "NESTED.ZIP", "INNER.LZH", Content::Eicar, "HOLD0"},
        Disguise{"EicarAsArj", "NESTED.ZIP", "INNER.ARJ", Content::Eicar, "HOLD0"},
        Disguise{"EicarAsZip", "NESTED.ARJ", "INNER.ZIP", Content::Eicar, "HOLD0"},
        Disguise{"EicarAsLzhInAnLha", "NESTED.LZH", "INNER.LZH", Content::Eicar, "HOLD0"},
        Disguise{"ZipOfEicarAsLzh", "NESTED.ZIP", "INNER.LZH", Content::ZipOfEicar, "HOLD0"},
        Disguise{"ZipOfEicarAsArj", "NESTED.LZH", "INNER.ARJ", Content::ZipOfEicar, "HOLD0"},
        Disguise{"ZipOfEicarAndAnLhaAsLzh", "NESTED.ZIP", "INNER.LZH", Content::ZipOfEicarAndAnLha,
                 "HOLD0"},
        Disguise{"ZipOfEicarAndAnArjAsArj", "NESTED.ZIP", "INNER.ARJ", Content::ZipOfEicarAndAnArj,
                 "HOLD0"},
        Disguise{"EicarBeforeAnLha", "NESTED.ARJ", "INNER.LZH", Content::EicarBeforeAnLha, "HOLD0"},
        Disguise{"EicarBeforeAnArj", "NESTED.ZIP", "INNER.ARJ", Content::EicarBeforeAnArj, "HOLD0"},
        Disguise{"LhaHeaderOfNothing", "NESTED.ZIP", "INNER.LZH", Content::LhaHeaderOfNothing,
                 "HOLD0"},
        // In a folder nothing is unpacked: the scanner sees the file itself, and looks into a
        // ZIP whatever its name.
        Disguise{"EicarAsLzhInAFolder", "NESTED.ZIP", "SUB/INNER.LZH", Content::Eicar, "VIRUS"},
        Disguise{"EicarAsArjInAFolder", "NESTED.LZH", "SUB/INNER.ARJ", Content::Eicar, "VIRUS"},
        Disguise{"EicarAsZipInAFolder", "NESTED.ARJ", "SUB/INNER.ZIP", Content::Eicar, "VIRUS"},
        Disguise{"ZipOfEicarAsLzhInAFolder", "NESTED.ZIP", "SUB/INNER.LZH", Content::ZipOfEicar,
                 "VIRUS"},
        Disguise{"ZipOfEicarAsArjInAFolder", "NESTED.ZIP", "SUB/INNER.ARJ", Content::ZipOfEicar,
                 "VIRUS"},
        Disguise{"ZipOfEicarAndAnLhaAsLzhInAFolder", "NESTED.ZIP", "SUB/INNER.LZH",
                 Content::ZipOfEicarAndAnLha, "VIRUS"},
        // Sound nested archives are unpacked as before.
        Disguise{"SoundLha", "NESTED.ZIP", "INNER.LZH", Content::SoundArchive, "PASS"},
        Disguise{"SoundArj", "NESTED.LZH", "INNER.ARJ", Content::SoundArchive, "PASS"},
        Disguise{"SoundZip", "NESTED.ARJ", "INNER.ZIP", Content::SoundArchive, "PASS"},
        Disguise{"SoundLhaOfEicar", "NESTED.ZIP", "INNER.LZH", Content::SoundArchiveOfEicar,
                 "VIRUS"},
        Disguise{"SoundArjOfEicar", "NESTED.ZIP", "INNER.ARJ", Content::SoundArchiveOfEicar,
                 "VIRUS"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
