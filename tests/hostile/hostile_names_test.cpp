// Hostile member names: shell characters, blanks, switches, non-ASCII bytes and DOS device
// names, at the top of the upload, in nested archives, and members named like the programs the
// tester starts.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/hostile/hostile_fixture.h"
#include "tests/standins/crafted_archives.h"

namespace {

using hostile::HostileUpload;

using hostile::hostile_names;

TEST_F(HostileUpload, MemberNamesWithShellCharactersBlanksBytesAndDevices) {
    write_members("MEMBERS", hostile_names("plain text\r\n"));
    zip_folder("NAMES.ZIP", "MEMBERS");
    run_upload("NAMES.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/NAMES.ZIP"));
}

// The same names in ARJ and LHA uploads, made by arj and jlha, beside the EICAR file: the
// members are unpacked whatever their names, and the scanner finds it. (jlha leaves out the
// names that are not ASCII; the LHA upload below holds them.)
TEST_F(HostileUpload, ArjAndLhaMembersWithHostileNames) {
    auto members = hostile::hostile_names_without_backslash("x");
    members.emplace_back("eicar;$(id).com", hostile::eicar);
    write_members("MEMBERS", members);
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member.first);
    // Names like switches stay names: after "--" for arj, behind "./" for jlha.
    std::vector<std::string> arj = {"/usr/bin/arj", "a", "-y", c("UP/NAMES.ARJ"), "--"};
    std::vector<std::string> lha = {"/usr/bin/jlha", "a", c("UP/NAMES.LZH")};
    for (const std::string& name : names) {
        arj.push_back(name);
        lha.push_back("./" + name);
    }
    host_tool(arj, "MEMBERS");
    host_tool(lha, "MEMBERS");
    for (const char* upload : {"NAMES.ARJ", "NAMES.LZH"}) {
        SCOPED_TRACE(upload);
        ::unlink(c("PCB/PCBFAIL.TXT").c_str());
        run_upload(upload);
        EXPECT_EQ(result(), "FAIL");
        EXPECT_TRUE(node.tree.exists(std::string("PCB/VIRUS/") + upload));
    }
}

// Shows that the members were unpacked and scanned: the same names beside the EICAR file. jlha
// cannot store names that are no text in the C locale, so the LHA upload with all of them is
// made byte by byte.
class HostileNamesBesideAVirus : public HostileUpload,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileNamesBesideAVirus, AreStillScanned) {
    const std::string upload = GetParam();
    const bool lha = upload.ends_with(".LZH");
    auto members = lha ? hostile::hostile_names_without_backslash("x") : hostile_names("x");
    members.emplace_back("$(rm -rf ..) eicar\x80\xff;.com", hostile::eicar);
    write_members("MEMBERS", members);
    if (lha) {
        craft_lha("UP/" + upload, "MEMBERS");
    } else {
        pack_folder("UP/" + upload, "MEMBERS");
    }
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, HostileNamesBesideAVirus,
                         ::testing::Values("NAMES.ZIP", "NAMES.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

// Nested archives whose own names are hostile (a blank, shell characters, a device name): each
// is found by its DOS name, unpacked, and what it holds is scanned.
TEST_F(HostileUpload, NestedArchivesWithHostileNames) {
    const char* const nested[] = {"in ner;$(touch MARKER).zip", "CON.ZIP", "-o.zip",
                                  "na\xefve.zip"};
    for (const char* name : nested) {
        SCOPED_TRACE(name);
        ::unlink(c("PCB/PCBPASS.TXT").c_str());
        ::unlink(c("PCB/PCBFAIL.TXT").c_str());
        node.tree.make_folder("OUTER");
        write_members("INNER", hostile_names("inner"));
        node.tree.write_file("INNER/EICAR.COM", hostile::eicar);
        host_tool({"/usr/bin/zip", "-q", "-r", c("OUTER/") + name, "."}, "INNER");
        node.tree.write_file("OUTER/README.TXT", "outer\r\n");
        zip_folder("NESTED.ZIP", "OUTER");
        run_upload("NESTED.ZIP");
        EXPECT_EQ(result(), "FAIL");
        EXPECT_TRUE(node.tree.exists("PCB/VIRUS/NESTED.ZIP"));
        ::unlink(c("PCB/VIRUS/NESTED.ZIP").c_str());
        ::unlink((c("OUTER/") + name).c_str());
    }
}

// ARJ and LHA uploads holding nested archives of every kind under hostile names, each of them
// holding the hostile names in turn, the last one the EICAR file too. The LHA uploads are made
// byte by byte, for the names jlha cannot read.
class NestedHostileNames : public HostileUpload,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(NestedHostileNames, AreUnpackedAndScanned) {
    const std::string upload = GetParam();
    const std::pair<const char*, const char*> nested[] = {
        {"in ner;$(touch MARKER).arj", "CLEAN.ARJ"},
        {"CON.LZH", "CLEAN.LZH"},
        {"-o.zip", "CLEAN.ZIP"},
        {"AUX.ARJ", "CLEAN.ARJ"},
        {"semi;colon|pipe.zip", "CLEAN.ZIP"},
        {"na\xefve.lzh", "EICAR.LZH"},
    };
    write_members("INNER", hostile::hostile_names_without_backslash("inner"));
    for (const char* kind : {"CLEAN.ZIP", "CLEAN.ARJ"})
        pack_folder(std::string("MADE/") + kind, "INNER");
    craft_lha("MADE/CLEAN.LZH", "INNER");
    node.tree.write_file("INNER/EICAR.COM", hostile::eicar);
    craft_lha("MADE/EICAR.LZH", "INNER");
    node.tree.make_folder("OUTER");
    for (const auto& [name, made] : nested)
        host_tool({"/bin/cp", c(std::string("MADE/") + made), c("OUTER/") + name});
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    if (upload.ends_with(".LZH")) {
        craft_lha("UP/" + upload, "OUTER");
    } else {
        pack_folder("UP/" + upload, "OUTER");
    }
    run_upload(upload);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/" + upload));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, NestedHostileNames,
                         ::testing::Values("NESTED.ARJ", "NESTED.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(7); });

// Members named like the programs the tester starts, executable and able to leave a trace,
// beside nested archives whose unpacking starts PKUNZIP.EXE, ARJ.EXE and LHA.EXE in the very
// work directory that holds them: the archivers come from drive Z:, and unpacked files can run
// nowhere. In an upload of each kind.
class ArchiverNamedPrograms : public HostileUpload,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ArchiverNamedPrograms, NeverRun) {
    const std::string upload = GetParam();
    const std::string script = marker_script();
    write_members("OUTER", {{"PKUNZIP.EXE", script},
                            {"PKZIP.EXE", script},
                            {"COMMAND.COM", script},
                            {"SCAN.EXE", script},
                            {"ARJ.EXE", script},
                            {"LHA.EXE", script},
                            {"PKUNZIP.COM", script},
                            {"PKUNZIP.BAT", "Z:\\PKZIP.EXE -ex -a -k -p -r C:\\MARKER.ZIP\r\n"},
                            {"pkunzip", script}});
    for (const char* name : {"PKUNZIP.EXE", "PKZIP.EXE", "COMMAND.COM", "SCAN.EXE", "ARJ.EXE",
                             "LHA.EXE", "PKUNZIP.COM", "PKUNZIP.BAT", "pkunzip"})
        ASSERT_EQ(::chmod(c(std::string("OUTER/") + name).c_str(), 0755), 0);
    write_members("INNER", {{"INSIDE.TXT", "inside\r\n"}});
    for (const char* nested : {"INNER.ZIP", "INNER.ARJ", "INNER.LZH"})
        pack_folder(std::string("OUTER/") + nested, "INNER");
    pack_folder("UP/" + upload, "OUTER");
    run_upload(upload);
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/" + upload));
    EXPECT_FALSE(node.tree.exists("MARKER.ZIP"));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, ArchiverNamedPrograms,
                         ::testing::Values("TOOLS.ZIP", "TOOLS.ARJ", "TOOLS.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

// The virus and a clean file under one name, or names equal but for case: unpacked on DOS, the
// later would be written over the earlier, and a caller who keeps the first gets the virus that
// a scan of the second never saw. The archive fails its unpacking and is held.
struct Repeat {
    const char* label;
    const char* archive;  // its extension chooses how it is made
    const char* second;   // the clean member's name
};

class RepeatedName : public HostileUpload, public ::testing::WithParamInterface<Repeat> {};

TEST_P(RepeatedName, VirusUnderANameGivenTwiceIsHeld) {
    const std::vector<standin_test::CraftedMember> members = {{"EICAR.COM", hostile::eicar},
                                                              {GetParam().second, "clean\r\n"}};
    const std::string archive = GetParam().archive;
    node.tree.write_file("UP/" + archive, archive.ends_with(".LZH")
                                              ? standin_test::crafted_lha(members)
                                              : standin_test::crafted_zip(members));
    run_upload(archive);
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/HOLD0/" + archive));
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, RepeatedName,
                         ::testing::Values(Repeat{"Same", "TWICE.ZIP", "EICAR.COM"},
                                           Repeat{"OtherCase", "TWICE.ZIP", "eicar.com"},
                                           Repeat{"DotStep", "TWICE.ZIP", "./EICAR.COM"},
                                           Repeat{"UpStep", "TWICE.ZIP", "../EICAR.COM"},
                                           Repeat{"SameInAnLzh", "TWICE.LZH", "EICAR.COM"},
                                           Repeat{"OtherCaseInAnLzh", "TWICE.LZH", "eicar.com"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
