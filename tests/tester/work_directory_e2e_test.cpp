// SIEVER end to end over where the upload and the work directory are: an upload named without
// its full path, an upload or a holding directory inside the work directory, and a work directory
// that cannot be made or entered. The run never tests one file in place of another, never
// empties away what it must keep, and never unpacks anywhere but in its work directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/tester/archive_node.h"

namespace {

namespace fs = std::filesystem;
using test_support::ArchiveNode;
using test_support::eicar;
using test_support::padded;
using test_support::ProgramResult;

class WorkPlaces : public ArchiveNode {
protected:
    // A second writable drive E: beside C:.
    void map_drive_e() {
        fs::create_directories(tree.root() + "/e");
        environment["DOS_DRIVES"] = "C=" + tree.host("") + ";E=" + tree.root() + "/e";
    }
    // Conference 0 with its upload and holding directories (26 characters each at most).
    void conference(const std::string& upload_dir, const std::string& holding_dir) {
        std::string file = {static_cast<char>(44), static_cast<char>(1)};
        std::string record(300, ' ');
        record.replace(185, 26, padded(upload_dir + "\\", 26));
        record.replace(241, 26, padded(holding_dir + "\\PRIV.LST", 26));
        tree.write_file("PCB/CNAMES.@@@", file + record + record);
    }
    ProgramResult run_line(const std::string& tail, bool own_conference = false) {
        return run_with_files(tail, !own_conference);
    }
    // The upload was not touched, nor was its description, and the run failed.
    void expect_failed_untouched(const ProgramResult& result, const std::string& upload,
                                 const std::string& bytes, const std::string& description) {
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
        EXPECT_FALSE(tree.exists("PCB/PCBPASS.TXT"));
        ASSERT_TRUE(tree.exists(upload)) << result.output;
        EXPECT_EQ(tree.read_file(upload), bytes);
        EXPECT_EQ(tree.read_file("PCB/UPDESC.1"), description);
    }
};

// A plain upload named as PCBoard may name it, relative to the current drive or directory
// (C:\PCB): the file tested, scanned and moved is the one named, not a name in the work
// directory, where nothing of that name lies.
TEST_F(WorkPlaces, UploadNamedWithoutItsFullPathIsTheFileTested) {
    struct Case {
        const char* what;
        const char* named;  // on the command line
        const char* lies;   // below C:
        std::string content;
        bool work_on_e;  // the work directory on drive E:
        const char* ends;
    };
    const Case cases[] = {
        {"a name in the current directory", "NOTE.TXT", "PCB/NOTE.TXT", eicar(), false,
         "PCB/VIRUS/NOTE.TXT"},
        {"a path from the current directory", "..\\UP\\NOTE.TXT", "UP/NOTE.TXT", eicar(), false,
         "PCB/VIRUS/NOTE.TXT"},
        {"a name on the drive", "C:NOTE.TXT", "PCB/NOTE.TXT", eicar(), false, "PCB/VIRUS/NOTE.TXT"},
        {"a path from the root, the work directory on another drive", "\\UP\\NOTE.TXT",
         "UP/NOTE.TXT", eicar(), true, "PCB/VIRUS/NOTE.TXT"},
        {"a clean file", "NOTE.TXT", "PCB/NOTE.TXT", "clean\r\n", false, "PCB/NOTE.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.work_on_e) {
            map_drive_e();
            config[1] = "E:\\WORK";
        }
        tree.write_file(c.lies, c.content);
        tree.write_file("PCB/UPDESC.1", listing_entry("NOTE.TXT", "A note"));
        const ProgramResult result =
            run_line(std::string("SVR.CFG ") + c.named + " UPLOAD UPDESC.1 /L");
        EXPECT_EQ(result.exit_code, 0);
        const bool infected = c.content == eicar();
        EXPECT_EQ(tree.exists("PCB/PCBFAIL.TXT"), infected) << result.output;
        EXPECT_EQ(tree.exists("PCB/PCBPASS.TXT"), !infected);
        EXPECT_EQ(tree.read_file(c.ends), c.content);
        if (infected) {
            EXPECT_FALSE(tree.exists(c.lies));
            EXPECT_NE(tree.read_file("PCB/UPDESC.1").find("| Virus-Infected Program!"),
                      std::string::npos);
        }
        for (const char* left : {c.ends, c.lies, "PCB/PCBFAIL.TXT", "PCB/PCBPASS.TXT"})
            ::unlink(tree.host(left).c_str());
        config[1] = "C:\\SIEVER\\WORK";
        environment["DOS_DRIVES"] = "C=" + tree.host("");
    }
}

// A ZIP named so: its integrity test, unpacking and scan work on the upload, not on a name in
// the work directory.
TEST_F(WorkPlaces, ArchiveNamedWithoutItsPathIsTheArchiveTested) {
    member("EICAR.COM", eicar());
    pack("ZIP", tree.host("PCB/FILE.ZIP"));
    const std::string packed = tree.read_file("PCB/FILE.ZIP");
    const ProgramResult result = run_line("SVR.CFG FILE.ZIP UPLOAD UPDESC.1 /L");
    EXPECT_TRUE(tree.exists("PCB/PCBFAIL.TXT")) << result.output;
    EXPECT_EQ(tree.read_file("PCB/VIRUS/FILE.ZIP"), packed) << result.output;
    EXPECT_FALSE(tree.exists("PCB/FILE.ZIP"));
}

// An upload that lies in the work directory, at its top or in a folder of it, is never emptied
// away with it: the run fails before the work directory is touched, the upload and whatever
// else lies there stay, and the caller's description gets no notice (nothing of it is the
// caller's doing).
TEST_F(WorkPlaces, UploadInTheWorkDirectoryIsKept) {
    struct Case {
        const char* what;
        const char* upload;  // below C:
        const char* named;
    };
    const Case cases[] = {
        {"at the top", "SIEVER/WORK/FILE.TXT", "C:\\SIEVER\\WORK\\FILE.TXT"},
        {"in a folder", "SIEVER/WORK/SUB/FILE.TXT", "C:\\SIEVER\\WORK\\SUB\\FILE.TXT"},
        {"named another way", "SIEVER/WORK/FILE.TXT", "C:\\PCB\\..\\SIEVER\\.\\WORK\\FILE.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write_file(c.upload, eicar());
        tree.write_file("SIEVER/WORK/OTHER.TXT", "another caller's file\r\n");
        const std::string description = tree.read_file("PCB/UPDESC.1");
        const ProgramResult result =
            run_line(std::string("SVR.CFG ") + c.named + " UPLOAD UPDESC.1 /L");
        expect_failed_untouched(result, c.upload, eicar(), description);
        EXPECT_TRUE(tree.exists("SIEVER/WORK/OTHER.TXT"));
        EXPECT_NE(result.output.find("The Upload Lies in the Work Directory!"), std::string::npos)
            << result.output;
        EXPECT_FALSE(tree.exists("PCB/VIRUS/FILE.TXT"));
        ::unlink(tree.host(c.upload).c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

// A holding directory inside the work directory would be emptied with it, with the uploads held
// there before: the run fails before the work directory is touched, the upload left in place.
TEST_F(WorkPlaces, HoldingDirectoryInsideTheWorkDirectory) {
    struct Case {
        const char* what;
        const char* virus_dir;    // configuration line 4
        const char* upload_dir;   // the conference's
        const char* holding_dir;  // the conference's
        const char* held;         // what an earlier run left in the one inside, below C:
        const char* text;         // what the Last Status line says
    };
    const Case cases[] = {
        {"the holding directory", "C:\\PCB\\VIRUS", "C:\\PCB\\UP0", "C:\\SIEVER\\WORK\\HOLD",
         "SIEVER/WORK/HOLD/OLD.ZIP", "The Holding DIR Lies in the Work Directory!"},
        {"the virus holding directory", "C:\\SIEVER\\WORK\\VIRUS", "C:\\PCB\\UP0", "C:\\PCB\\HOLD0",
         "SIEVER/WORK/VIRUS/OLD.ZIP", "The VIRUS Holding DIR Lies in the Work Directory!"},
        {"the conference upload directory", "C:\\PCB\\VIRUS", "C:\\SIEVER\\WORK\\UP0",
         "C:\\PCB\\HOLD0", "SIEVER/WORK/UP0/OLD.ZIP", "The Upload DIR Lies in the Work Directory!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config[3] = c.virus_dir;
        conference(c.upload_dir, c.holding_dir);
        tree.write_file(c.held, "held before\r\n");
        tree.write_file("UP/FILE.TXT", eicar());
        const std::string description = tree.read_file("PCB/UPDESC.1");
        const ProgramResult result = run_line(upload_line() + " /L", true);
        expect_failed_untouched(result, "UP/FILE.TXT", eicar(), description);
        EXPECT_EQ(tree.read_file(c.held), "held before\r\n");
        EXPECT_NE(result.output.find(c.text), std::string::npos) << result.output;
        ::unlink(tree.host(c.held).c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

// A work directory that cannot be made or entered: the run fails instead of unpacking into the
// directory that happens to be current (the node directory, where a member named PCBOARD.DAT
// would replace PCBoard's own), the upload stays where it is, no notice blames the caller.
TEST_F(WorkPlaces, WorkDirectoryThatCannotBeMadeOrEntered) {
    struct Case {
        const char* what;
        std::string work_dir;
    };
    const Case cases[] = {
        {"a file in its place", "C:\\SIEVER\\WORK"},
        {"a name too long for any folder", "C:\\SIEVER\\" + std::string(300, 'W')},
        {"a drive that is not there", "Q:\\WORK"},
        {"a folder that cannot be made", "C:\\NONE\\WORK"},
    };
    member("PCBOARD.DAT", "not PCBoard's\r\n");
    member("EICAR.COM", eicar());
    pack_upload("ZIP", "FILE.ZIP");
    const std::string packed = tree.read_file("UP/FILE.ZIP");
    ::rmdir(tree.host("SIEVER/WORK").c_str());
    tree.write_file("SIEVER/WORK", "a file where the work directory would be\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config[1] = c.work_dir;
        const std::string description = tree.read_file("PCB/UPDESC.1");
        const ProgramResult result = run_line(upload_line_for("FILE.ZIP"));
        expect_failed_untouched(result, "UP/FILE.ZIP", packed, description);
        EXPECT_EQ(tree.read_file("PCB/pcboard.dat"), test_support::crlf_lines(pcboard_dat));
        EXPECT_FALSE(tree.exists("PCB/EICAR.COM"));
        EXPECT_FALSE(tree.exists("PCB/VIRUS/FILE.ZIP"));
        EXPECT_NE(result.output.find("Cannot Make or Enter the Work Directory!"), std::string::npos)
            << result.output;
        EXPECT_EQ(tree.read_file("SIEVER/WORK"), "a file where the work directory would be\r\n");
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
    }
}

}  // namespace
