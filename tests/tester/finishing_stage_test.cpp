// The finishing steps on a drive tree with the archiver stand-ins: conversion, advertisement,
// description update and comment, the archives read back with the host's own tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "tester/archive_comment.h"
#include "tester/conversion.h"
#include "tester/description_update.h"
#include "tester/pipeline.h"
#include "tests/tester/stage_run.h"

namespace {

using tester::ArchiveKind;

// Pads the added summary line so that it lines up under the listing line: name 14, size 7, two
// spaces and an 8-character date make 31 columns. The bar then stands in column 31 counting from
// 0, and the text after "| " begins in column 33, right under "An upload".
const std::string indent(31, ' ');

// Standard output of a host command run in `folder`.
std::string host_output(const std::string& folder, const std::string& command) {
    // The error stream of the last command in the line is merged into the result, so a test that
    // compares the whole output also fails on a tool's complaint. The exit status is not passed
    // on; callers judge by the text or by the files left behind. The folder stands in single
    // quotes, so it must not hold one itself.
    const std::string line = "cd '" + folder + "' && " + command + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        // Appends by the count read, not as a C string, so zero bytes in a tool's output survive.
        // A read of 0 bytes ends the loop.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The pipeline's step of that name.
const tester::PipelineStep& step_named(std::string_view name) {
    // Looked up by name, so a test doesn't depend on the step's place in the pipeline.
    const std::span<const tester::PipelineStep> steps = tester::pipeline_steps();
    const auto found =
        std::find_if(steps.begin(), steps.end(),
                     [name](const tester::PipelineStep& s) { return s.name == name; });
    // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded and the
    // first step handed back, so that the end iterator is not dereferenced.
    EXPECT_NE(found, steps.end()) << name;
    return found != steps.end() ? *found : steps.front();
}

// Builds a listing line without its line end. NOTE.TXT with size 14 gives the name, 6 spaces to
// fill 14 columns, then 5 spaces and "14" to fill 7. The size may have at most 7 digits, because
// the pad count is unsigned, and a name longer than 14 would be cut by the resize.
std::string listing_line(const std::string& name, std::size_t size) {
    std::string line = name;
    line.resize(14, ' ');
    const std::string digits = std::to_string(size);
    return line + std::string(7 - digits.size(), ' ') + digits + "  01-01-94  An upload";
}

// Each test gets a fresh drive tree that looks as if an upload had just been unpacked: two files
// in the work directory, with an advertisement and a comment file configured. Converting an
// archive packs what is in the work directory, so a test changes those files to change what the
// new archive holds.
class Finishing : public ::testing::Test {
protected:
    Finishing() {
        stage.tree.write_file("SIEVER/WORK/README.TXT", "read me\r\n");
        stage.tree.write_file("SIEVER/WORK/PROG.EXE", std::string(3000, 'x'));
        stage.run->config.ad_file = "C:\\PCB\\AD.TXT";
        stage.tree.write_file("PCB/AD.TXT", "Call our BBS\r\n");
        stage.run->config.comment_file = "C:\\PCB\\CMT.TXT";
        stage.tree.write_file("PCB/CMT.TXT", "Tested by SIEVER\r\n");
    }

    // An upload `name` in C:\UP, packed by the host tool from the work directory's files.
    void archive_upload(const std::string& name, ArchiveKind kind, const std::string& tool) {
        // The tool's output is dropped; the existence check below is what detects a failed
        // packing. The kind is given apart from the name and the tool, so that a test can set up
        // an archive whose extension doesn't match its format.
        host_output(stage.tree.host("SIEVER/WORK"),
                    tool + " " + stage.tree.host("UP/" + name) + " README.TXT PROG.EXE");
        // A failed ASSERT leaves this helper alone, not the calling test, which then goes on
        // without the upload being set.
        ASSERT_TRUE(stage.tree.exists("UP/" + name));
        stage.set_upload("C:\\UP\\" + name, kind);
    }

    void convert_to(ArchiveKind target, const std::string& format) {
        // The target is held in both the job and the configuration, and the two are kept equal
        // here. The format text must be changed along with them.
        stage.run->job.convert_to = target;
        stage.run->config.convert_to = target;
        stage.run->config.convert_format = format;
    }

    // Reads the date and time through the emulated DOS calls, so the result is in packed DOS
    // words, ready for bit masks.
    dos::DosDateTime stamp_of(const std::string& dos_path) {
        dos::DosFiles& files = stage.machine->files();
        const dos::Result<dos::Handle> opened = files.open(dos_path, dos::Access::Read);
        EXPECT_TRUE(opened.ok()) << dos_path;
        const dos::DosDateTime stamp = files.get_file_time(opened.value).value;
        // Closed before returning, so no handle stays open on an upload that the conversion is
        // about to delete.
        files.close(opened.value);
        return stamp;
    }

    test_support::StageRun stage;
};

TEST_F(Finishing, LzhConvertedToZipKeepingItsDateToTheMinute) {
    archive_upload("GAME.LZH", ArchiveKind::Lzh, "jlha a");
    // The odd seconds are deliberate: a time on a full minute could not show that the seconds are
    // dropped.
    host_output(stage.tree.host("UP"), "touch -d '1994-03-05 10:41:37' GAME.LZH");
    const dos::DosDateTime old_stamp = stamp_of("C:\\UP\\GAME.LZH");
    convert_to(ArchiveKind::Zip, "ZIP");

    tester::convert_upload(*stage.run);

    const tester::UploadJob& job = stage.run->job;
    EXPECT_EQ(job.upload_path, "C:\\UP\\GAME.ZIP");
    EXPECT_EQ(job.upload_name, "GAME.ZIP");
    EXPECT_EQ(job.kind, ArchiveKind::Zip);
    // The archiver commands must change together with the kind, or a later step would work on the
    // new ZIP with the old format's archiver.
    EXPECT_EQ(job.commands.add, "Z:\\PKZIP.EXE -ex -a -k -p -r ");
    EXPECT_FALSE(stage.tree.exists("UP/GAME.LZH"));
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "GAME.ZIP\n");
    // Sorted, because the order of the members in the archive is not part of what is tested.
    const std::string listing = host_output(stage.tree.host("UP"), "unzip -Z1 GAME.ZIP | sort");
    EXPECT_EQ(listing, "PROG.EXE\nREADME.TXT\n");
    const dos::DosDateTime new_stamp = stamp_of("C:\\UP\\GAME.ZIP");
    EXPECT_EQ(new_stamp.date, old_stamp.date);
    // A DOS time word keeps the seconds, halved, in its low five bits. 10:41:37 is 10 * 2048 + 41
    // * 32 plus the halved seconds; masking leaves 21792, which is exactly 10:41:00.
    EXPECT_EQ(new_stamp.time, old_stamp.time & ~0x1F);
    // Guards the check above: had the old stamp carried no seconds, it would pass without proving
    // anything.
    EXPECT_NE(old_stamp.time & 0x1F, 0);
    EXPECT_TRUE(stage.screen_shows("File Successfully Converted"));
}

TEST_F(Finishing, DotInADirectoryNameCutsTheBase) {
    // The relative path leads from SIEVER/WORK up to the root of the drive; the archive is then
    // moved into the folder whose name has a dot.
    host_output(stage.tree.host("SIEVER/WORK"), "zip -q ../../FILE.ZIP README.TXT PROG.EXE");
    stage.tree.make_folder("UP.NEW");
    host_output(stage.tree.host(""), "mv FILE.ZIP UP.NEW/FILE.ZIP");
    stage.set_upload("C:\\UP.NEW\\FILE.ZIP", ArchiveKind::Zip);
    convert_to(ArchiveKind::Arj, "ARJ");
    tester::convert_upload(*stage.run);
    // The base ends at the first dot of the whole path, not at the last: "C:\UP.NEW\FILE.ZIP" is
    // cut to "C:\UP" and gets ".ARJ". The new archive therefore lands in the root, while
    // upload_dir still names the old folder.
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP.ARJ");
    EXPECT_EQ(stage.run->job.upload_name, "UP.ARJ");
    EXPECT_EQ(stage.run->job.upload_dir, "C:\\UP.NEW\\");
    EXPECT_FALSE(stage.tree.exists("UP.NEW/FILE.ZIP"));
    const std::string listing = host_output(stage.tree.host(""), "arj l UP.ARJ");
    EXPECT_TRUE(contains(listing, "README.TXT")) << listing;
}

TEST_F(Finishing, ZipToZipIsNotConverted) {
    archive_upload("FILE.ZIP", ArchiveKind::Zip, "zip -q");
    const std::string before = stage.tree.read_file("UP/FILE.ZIP");
    // Run as a pipeline step instead of calling convert_upload directly, because the decision
    // whether to convert belongs to the step. The result tells whether the step ran.
    const tester::PipelineStep& conversion = step_named("convert_upload");

    // A target that is the upload's own kind leaves it alone: not even repacked.
    convert_to(ArchiveKind::Zip, "ZIP");
    EXPECT_FALSE(tester::run_pipeline_step(*stage.run, conversion));
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "FILE.ZIP\n");
    EXPECT_EQ(stage.tree.read_file("UP/FILE.ZIP"), before);
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\FILE.ZIP");
    EXPECT_FALSE(stage.screen_shows("Converting File"));

    // The same step and upload with another target do run, so the refusal above came from the
    // equal kinds and not from the setup.
    convert_to(ArchiveKind::Arj, "ARJ");
    EXPECT_TRUE(tester::run_pipeline_step(*stage.run, conversion));
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "FILE.ARJ\n");
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\FILE.ARJ");
}

TEST_F(Finishing, PlainFileToArjWithTheAdvertisementAndSummary) {
    stage.tree.write_file("UP/NOTE.TXT", "a plain note\r\n");
    // 14 is the true size of the note: 12 characters and the line end.
    stage.tree.write_file("PCB/UPDESC.1", listing_line("NOTE.TXT", 14) + "\r\n");
    stage.set_upload("C:\\UP\\NOTE.TXT", ArchiveKind::None);
    convert_to(ArchiveKind::Arj, "ARJ");
    stage.run->config.add_summary = true;
    stage.run->job.newest_date = "01/02/94";
    stage.run->job.oldest_date = "01/02/94";

    tester::convert_upload(*stage.run);
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\NOTE.ARJ");
    EXPECT_FALSE(stage.tree.exists("UP/NOTE.TXT"));
    tester::add_advertisement_and_update_description(*stage.run);

    const std::string listing = host_output(stage.tree.host("UP"), "arj l NOTE.ARJ");
    EXPECT_TRUE(contains(listing, "NOTE.TXT")) << listing;
    EXPECT_TRUE(contains(listing, "AD.TXT")) << listing;
    // README.TXT still lies in the work directory from the fixture. A plain upload must be packed
    // by itself, without those files.
    EXPECT_FALSE(contains(listing, "README.TXT")) << listing;
    // The note and the advertisement.
    EXPECT_EQ(stage.run->job.file_count, 2);
    // Measured after the advertisement went in, so the description must show the final size and
    // not the one right after the conversion.
    const std::size_t size = stage.tree.read_file("UP/NOTE.ARJ").size();
    EXPECT_EQ(stage.tree.read_file("PCB/UPDESC.1"),
              listing_line("NOTE.ARJ", size) + "\r\n" + indent +
                  "| Files:2   Newest:01/02/94   Oldest:01/02/94\r\n");
    // Both steps must end in the work directory, whatever folder they worked in.
    EXPECT_EQ(stage.machine->files().current_directory().value, "C:\\SIEVER\\WORK");
}

TEST_F(Finishing, IntoTheConferenceUploadDirectory) {
    struct Case {
        // The directory as the configuration gives it, with or without the closing backslash.
        // ends_in is where the archive must turn up, relative to the root of C: and with host
        // slashes.
        std::string directory;
        bool slash_description;
        std::string ends_in;
    } const cases[] = {
        {"C:\\PCB\\PUB\\", false, "PCB/PUB/GAME.ARJ"},
        {"C:\\PCB\\PUB", false, "PCB/PUB/GAME.ARJ"},
        {"C:\\PCB\\PUB\\", true, "UP/GAME.ARJ"},
        {"\\PCB\\PUB\\", false, "UP/GAME.ARJ"},  // not a full path
        // A folder that cannot be used: the archive goes beside the upload.
        {"C:\\PCB\\NONE\\", false, "UP/GAME.ARJ"},
        {"D:\\", false, "UP/GAME.ARJ"},  // a read-only drive
    };
    // PCB/NONE is not created, which makes it the unusable folder of its case.
    stage.tree.make_folder("PCB/PUB");
    for (const Case& c : cases) {
        archive_upload("GAME.ZIP", ArchiveKind::Zip, "zip -q");
        convert_to(ArchiveKind::Arj, "ARJ");
        stage.run->pcb_dat.conference_upload_dir = c.directory;
        stage.run->job.slash_description = c.slash_description;
        tester::convert_upload(*stage.run);
        EXPECT_TRUE(stage.tree.exists(c.ends_in)) << c.directory << " " << c.slash_description;
        // The two listings joined must be one single name: the old ZIP is gone, the archive exists
        // in one place, and no temporary files remain in either folder.
        EXPECT_EQ(host_output(stage.tree.host("UP"), "ls") +
                      host_output(stage.tree.host("PCB/PUB"), "ls"),
                  "GAME.ARJ\n")
            << c.directory << " " << c.slash_description;
        std::string expected_path = "C:\\" + c.ends_in;
        // Turns the host form into the DOS form, PCB/PUB/GAME.ARJ into C:\PCB\PUB\GAME.ARJ.
        for (char& ch : expected_path) ch = ch == '/' ? '\\' : ch;
        EXPECT_EQ(stage.run->job.upload_path, expected_path);
        // Without this the next case could find the name taken and get a numbered one.
        std::remove(stage.tree.host(c.ends_in).c_str());
    }
}

TEST_F(Finishing, FailedPackingKeepsTheUpload) {
    struct Case {
        std::string name;
        ArchiveKind kind;
        std::string tool;
        ArchiveKind target;
        std::string format;
    } const cases[] = {
        {"GAME.LZH", ArchiveKind::Lzh, "jlha a", ArchiveKind::Zip, "ZIP"},
        // The new archive would bear the old one's name.
        {"GAME.ARJ", ArchiveKind::Zip, "zip -q", ArchiveKind::Arj, "ARJ"},
    };
    // Both directories are set because the cases pack to ZIP and to ARJ.
    stage.run->config.zip_dir = "Z:\\NONE\\";  // no archiver there: packing fails
    stage.run->config.arj_dir = "Z:\\NONE\\";
    for (const Case& c : cases) {
        archive_upload(c.name, c.kind, c.tool);
        const std::string before = stage.tree.read_file("UP/" + c.name);
        // A copy, not a reference, since the conversion works on the job itself and this has to
        // hold the state before it.
        const tester::ArchiverCommands old_commands = stage.run->job.commands;
        convert_to(c.target, c.format);

        tester::convert_upload(*stage.run);

        const tester::UploadJob& job = stage.run->job;
        EXPECT_EQ(stage.tree.read_file("UP/" + c.name), before) << c.name;
        // The exact listing also rules out a half-written archive left beside the upload.
        EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), c.name + "\n");
        EXPECT_EQ(job.upload_path, "C:\\UP\\" + c.name);
        EXPECT_EQ(job.upload_name, c.name);
        EXPECT_EQ(job.kind, c.kind);
        // Kind and commands must still fit the upload that stays, as later steps use them on it.
        EXPECT_EQ(job.commands.add, old_commands.add);
        EXPECT_TRUE(stage.screen_shows("File Conversion Failed!"));
        std::remove(stage.tree.host("UP/" + c.name).c_str());
    }
}

// The deny list took PROG.EXE out of the work directory only, for the conversion to leave it
// out; when the conversion fails, the upload that stays loses it as without a conversion.
TEST_F(Finishing, FailedConversionStillDeletesTheProhibitedMembers) {
    archive_upload("GAME.LZH", ArchiveKind::Lzh, "jlha a");
    // Done after packing, so the upload still holds PROG.EXE while the work directory has lost it.
    std::remove(stage.tree.host("SIEVER/WORK/PROG.EXE").c_str());
    stage.run->job.prohibited_in_upload = {"PROG.EXE"};
    stage.run->config.zip_dir = "Z:\\NONE\\";  // no archiver there: packing fails
    convert_to(ArchiveKind::Zip, "ZIP");
    tester::convert_upload(*stage.run);
    EXPECT_TRUE(stage.screen_shows("File Conversion Failed!"));
    const std::string members = host_output(stage.tree.host("UP"), "lhasa l GAME.LZH");
    // The search is case-sensitive, and this listing shows the names in lower case.
    EXPECT_TRUE(contains(members, "readme.txt")) << members;
    EXPECT_FALSE(contains(members, "prog.exe")) << members;
    // The list is emptied once the members are deleted, so nothing is left pending for this
    // upload.
    EXPECT_TRUE(stage.run->job.prohibited_in_upload.empty());
}

TEST_F(Finishing, FilesAlreadyThereAreNeverPackedIntoOrOverwritten) {
    // Another upload bears the new archive's name: the conversion takes a free one.
    archive_upload("GAME.LZH", ArchiveKind::Lzh, "jlha a");
    stage.tree.write_file("UP/GAME.ZIP", "another upload");
    convert_to(ArchiveKind::Zip, "ZIP");
    tester::convert_upload(*stage.run);
    EXPECT_EQ(stage.tree.read_file("UP/GAME.ZIP"), "another upload");
    EXPECT_FALSE(stage.tree.exists("UP/GAME.LZH"));
    // The free name comes from a digit put after the base: GAME is taken, so GAME1.
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\GAME1.ZIP");
    EXPECT_EQ(stage.run->job.upload_name, "GAME1.ZIP");
    EXPECT_EQ(stage.run->job.kind, ArchiveKind::Zip);
    EXPECT_EQ(host_output(stage.tree.host("UP"), "unzip -Z1 GAME1.ZIP | sort"),
              "PROG.EXE\nREADME.TXT\n");
    EXPECT_TRUE(stage.screen_shows("File Successfully Converted"));
    // Cleared away so that the exact folder listings further down show the next upload alone.
    std::remove(stage.tree.host("UP/GAME.ZIP").c_str());
    std::remove(stage.tree.host("UP/GAME1.ZIP").c_str());

    // A plain upload that already bears the archive's name: its own name is free for its
    // conversion, which holds it.
    stage.tree.write_file("UP/NOTE.ARJ", "no archive\r\n");
    stage.set_upload("C:\\UP\\NOTE.ARJ", ArchiveKind::None);
    convert_to(ArchiveKind::Arj, "ARJ");
    tester::convert_upload(*stage.run);
    EXPECT_EQ(stage.run->job.kind, ArchiveKind::Arj);
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\NOTE.ARJ");
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "NOTE.ARJ\n");
    // Prints the member NOTE.ARJ out of the archive NOTE.ARJ, which proves that the original text
    // was packed before its file was replaced.
    EXPECT_TRUE(contains(host_output(stage.tree.host("UP"), "arj p -y NOTE.ARJ NOTE.ARJ"),
                         "no archive\r\n"));
    std::remove(stage.tree.host("UP/NOTE.ARJ").c_str());

    // The conference upload directory holds a file of that name already: the new archive
    // goes there under a free name.
    stage.tree.write_file("PCB/PUB/FILE.ARJ", "an earlier upload");
    // The ARJ target set for the plain upload still applies here.
    archive_upload("FILE.ZIP", ArchiveKind::Zip, "zip -q");
    stage.run->pcb_dat.conference_upload_dir = "C:\\PCB\\PUB\\";
    tester::convert_upload(*stage.run);
    EXPECT_EQ(stage.tree.read_file("PCB/PUB/FILE.ARJ"), "an earlier upload");
    EXPECT_EQ(stage.run->job.upload_path, "C:\\PCB\\PUB\\FILE1.ARJ");
    EXPECT_EQ(stage.run->job.upload_name, "FILE1.ARJ");
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "");
    EXPECT_TRUE(contains(host_output(stage.tree.host("PCB/PUB"), "arj l FILE1.ARJ"), "README.TXT"));
    EXPECT_EQ(host_output(stage.tree.host("PCB/PUB"), "ls"), "FILE.ARJ\nFILE1.ARJ\n")
        << "the packing folder is left behind";
    EXPECT_FALSE(stage.tree.exists("PCB/SVRJRNL.$$$")) << "the journal is left behind";
}

// The format decides, not the extension: an upload named .ARJ with ZIP contents is still
// converted, and the new archive takes over the same name. That the ARJ tool can list it shows
// that the contents really changed.
TEST_F(Finishing, ArchiveRepackedUnderItsOwnName) {
    archive_upload("FILE.ARJ", ArchiveKind::Zip, "zip -q");  // a ZIP archive named .ARJ
    convert_to(ArchiveKind::Arj, "ARJ");
    tester::convert_upload(*stage.run);
    EXPECT_EQ(stage.run->job.upload_path, "C:\\UP\\FILE.ARJ");
    EXPECT_EQ(stage.run->job.kind, ArchiveKind::Arj);
    EXPECT_EQ(host_output(stage.tree.host("UP"), "ls"), "FILE.ARJ\n");
    EXPECT_TRUE(contains(host_output(stage.tree.host("UP"), "arj l FILE.ARJ"), "PROG.EXE"));
}

TEST_F(Finishing, CommentsOnZipAndArj) {
    struct Case {
        std::string name;
        ArchiveKind kind;
        std::string tool;
        std::string read_back;
    } const cases[] = {
        {"FILE.ZIP", ArchiveKind::Zip, "zip -q", "unzip -z FILE.ZIP"},
        {"FILE.ARJ", ArchiveKind::Arj, "arj a -y", "arj v FILE.ARJ"},
    };
    for (const Case& c : cases) {
        archive_upload(c.name, c.kind, c.tool);
        // The comment is read back with the host's own tool, so the check doesn't rest on the
        // message on the screen alone.
        tester::add_comment(*stage.run);
        const std::string shown = host_output(stage.tree.host("UP"), c.read_back);
        EXPECT_TRUE(contains(shown, "Tested by SIEVER")) << c.name << "\n" << shown;
        EXPECT_TRUE(stage.screen_shows("Comment successfully added to archive")) << c.name;
        // The temporary batch file must be gone. Both spellings are checked because they are two
        // different files on a case-sensitive host.
        EXPECT_FALSE(stage.tree.exists("PCB/SVRCMT.BAT"));
        EXPECT_FALSE(stage.tree.exists("PCB/svrcmt.bat"));
    }
}

TEST_F(Finishing, CommentFailureIsReported) {
    archive_upload("FILE.ZIP", ArchiveKind::Zip, "zip -q");
    stage.run->config.comment_file = "C:\\PCB\\NONE.TXT";  // the redirection fails
    // Changed after packing, so the job points at an archive that does not exist, in addition to
    // the missing comment file.
    stage.run->job.upload_path = "C:\\UP\\MISSING.ZIP";
    tester::add_comment(*stage.run);
    EXPECT_TRUE(stage.screen_shows("Unable to add comment to archive!"));
    // The batch file has to be removed on the failing path too.
    EXPECT_FALSE(stage.tree.exists("PCB/SVRCMT.BAT"));
}

}  // namespace
