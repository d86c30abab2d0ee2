// Moving an upload to a holding directory, and the work directory of a run.

#include "tester/holding.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "tester/run_context.h"
#include "tester/work_directory.h"
#include "tests/support/dos_error_print.h"
#include "tests/tester/run_fixture.h"

namespace {

using test_support::RunFixture;

// A listing entry: the name in columns 1 to 12, the size right-aligned in columns 15 to 21.
const std::string entry = "FILE.ZIP" + std::string(6, ' ') + "     12" + "  01-01-94  A file\r\n";
// Size field by count: 8 characters of name and 6 blanks fill columns 1 to 14, then "   5000"
// fills 15 to 21. The entry above starts with 12 there, so finding 5000 shows that the field was
// rewritten in place. The notice follows as a line of its own.
const std::string moved_entry =
    "FILE.ZIP" + std::string(6, ' ') + "   5000" + "  01-01-94  A file\r\nNOTICE\r\n";
const std::string upload(5000, 'u');  // more than one copy block

// Fills in the job fields that the move reads. The path is cut after its last backslash, which
// stays with the directory: "C:\UP\FILE.ZIP" gives "C:\UP\" and "FILE.ZIP". A path without a
// backslash would give an empty directory and the whole text as the name, since npos + 1 wraps to
// 0.
void set_upload(tester::RunContext& run, const std::string& path) {
    run.job.upload_path = path;
    const std::size_t slash = path.rfind('\\');
    run.job.upload_dir = path.substr(0, slash + 1);
    run.job.upload_name = path.substr(slash + 1);
    run.job.description_path = "C:\\PCB\\UPDESC.1";
    run.job.notice = "NOTICE";
}

TEST(MoveToHolding, MovesTheUploadKeepingItsDate) {
    RunFixture f;
    f.tree.write_file("UP/FILE.ZIP", upload);
    f.tree.write_file("PCB/UPDESC.1", entry);
    f.tree.make_folder("HOLD");
    // The time has to be read before the move, because the source file is gone afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(f.tree.host("UP/FILE.ZIP").c_str(), &before), 0);
    set_upload(*f.run, "C:\\UP\\FILE.ZIP");

    tester::move_to_holding(*f.run, "C:\\HOLD");
    EXPECT_FALSE(f.tree.exists("UP/FILE.ZIP"));
    EXPECT_EQ(f.tree.read_file("HOLD/FILE.ZIP"), upload);
    struct stat after {};
    ASSERT_EQ(::stat(f.tree.host("HOLD/FILE.ZIP").c_str(), &after), 0);
    // DOS file times count in steps of two seconds, so a date carried over through them may differ
    // by that much from the host's.
    EXPECT_LE(std::abs(after.st_mtime - before.st_mtime), 2);
    EXPECT_EQ(f.run->job.upload_size, 5000u);
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), moved_entry);
    // The notice is used up once it stands in the description, so a later step that writes the
    // job's notice can't add it a second time.
    EXPECT_TRUE(f.run->job.notice.empty());
}

// The holding directory is shared by every node and holds the conference's private-upload
// list: an upload of a name that is there never replaces that file.
TEST(MoveToHolding, AFileOfTheSameNameThereIsKept) {
    // The name the upload gets when its own is taken: a 1 goes between the base name and the
    // extension, so PRIV.LST becomes PRIV1.LST. The file already there keeps both its name and its
    // content.
    struct Case {
        const char* name;
        const char* kept_as;
    } const cases[] = {
        {"PRIV.LST", "PRIV1.LST"},  // the private-upload list
        {"GAME.ZIP", "GAME1.ZIP"},  // an earlier caller's held upload
    };
    for (const Case& c : cases) {
        // A new tree for each case, because the move changes the description and empties the
        // upload folder.
        RunFixture f;
        const std::string there = std::string("what was there as ") + c.name;
        f.tree.write_file(std::string("HOLD/") + c.name, there);
        f.tree.write_file(std::string("UP/") + c.name, upload);
        f.tree.write_file("PCB/UPDESC.1", entry);
        set_upload(*f.run, std::string("C:\\UP\\") + c.name);

        tester::move_to_holding(*f.run, "C:\\HOLD");
        EXPECT_EQ(f.tree.read_file(std::string("HOLD/") + c.name), there);
        EXPECT_EQ(f.tree.read_file(std::string("HOLD/") + c.kept_as), upload) << c.name;
        EXPECT_FALSE(f.tree.exists(std::string("UP/") + c.name));
        // The notice names the file as it was kept.
        EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"),
                  moved_entry + std::string(31, ' ') + "| A file of that name was there: kept as " +
                      c.kept_as + ".\r\n");
    }
}

// The holding directory is given in lower case and without the final backslash that upload_dir
// has, and still counts as the same place. The file keeps its name, with no "kept as" line, but
// the size and the notice are written as after a real move.
TEST(MoveToHolding, AlreadyInTheHoldingDirectory) {
    RunFixture f;
    f.tree.write_file("HOLD/FILE.ZIP", upload);
    f.tree.write_file("PCB/UPDESC.1", entry);
    set_upload(*f.run, "C:\\HOLD\\FILE.ZIP");
    tester::move_to_holding(*f.run, "c:\\hold");
    EXPECT_EQ(f.tree.read_file("HOLD/FILE.ZIP"), upload);
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), moved_entry);
}

// The trailing "\." makes the two directory texts differ although they name one folder. A move
// that trusted the text alone would open its own source as the target and cut it to nothing, or
// delete it after the copy.
TEST(MoveToHolding, SameFileUnderAnotherSpellingIsNotCopiedOntoItself) {
    RunFixture f;
    f.tree.write_file("HOLD/FILE.ZIP", upload);
    f.tree.write_file("PCB/UPDESC.1", entry);
    set_upload(*f.run, "C:\\HOLD\\FILE.ZIP");
    tester::move_to_holding(*f.run, "C:\\HOLD\\.");
    EXPECT_EQ(f.tree.read_file("HOLD/FILE.ZIP"), upload);
}

// An upload that cannot be moved stays where it is, and the description, whose notice says it
// was moved, says that it stays.
const std::string stays_line =
    std::string(31, ' ') + "| It could not be moved there and stays where it was uploaded.\r\n";

// An empty setting means there is no holding directory. The size and the notice are still written,
// and the line saying that the upload stays comes after them, because the notice alone would tell
// the reader that the file was moved.
TEST(MoveToHolding, WithoutAHoldingDirectoryTheUploadStays) {
    RunFixture f;
    f.tree.write_file("UP/FILE.ZIP", upload);
    f.tree.write_file("PCB/UPDESC.1", entry);
    set_upload(*f.run, "C:\\UP\\FILE.ZIP");
    tester::move_to_holding(*f.run, "");
    EXPECT_EQ(f.tree.read_file("UP/FILE.ZIP"), upload);
    EXPECT_FALSE(f.tree.exists("FILE.ZIP"));  // not in the root of the drive
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), moved_entry + stays_line);
}

// The source may be deleted only after a complete copy, so both kinds of failure must leave all
// 5000 bytes in place. The description ends up the same as with no holding directory at all.
TEST(MoveToHolding, AFailedCopyLeavesTheUploadInPlace) {
    for (const char* directory : {"C:\\NOHOLD", "D:\\"}) {  // missing; a read-only drive
        SCOPED_TRACE(directory);
        RunFixture f;
        f.tree.write_file("UP/FILE.ZIP", upload);
        f.tree.write_file("PCB/UPDESC.1", entry);
        set_upload(*f.run, "C:\\UP\\FILE.ZIP");
        tester::move_to_holding(*f.run, directory);
        EXPECT_EQ(f.tree.read_file("UP/FILE.ZIP"), upload);
        EXPECT_FALSE(f.tree.exists("FILE.ZIP", 'D'));
        EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), moved_entry + stays_line);
    }
}

// HOLD and the description both exist, so the upload is the one thing missing. Unlike a failed
// copy, this writes neither size nor notice nor a "stays" line, and the job keeps its notice for
// later use.
TEST(MoveToHolding, MissingUploadTouchesNothing) {
    RunFixture f;
    f.tree.write_file("PCB/UPDESC.1", entry);
    f.tree.make_folder("HOLD");
    set_upload(*f.run, "C:\\UP\\FILE.ZIP");
    tester::move_to_holding(*f.run, "C:\\HOLD");
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), entry);
    EXPECT_EQ(f.run->job.notice, "NOTICE");
}

// The PCB folder exists but the description doesn't. The file is created with the notice alone,
// since there is no listing line whose size could be set.
TEST(MoveToHolding, DescriptionFileCreatedOrLeftAlone) {
    RunFixture f;
    f.tree.write_file("UP/FILE.ZIP", upload);
    f.tree.make_folder("HOLD");
    f.tree.make_folder("PCB");
    set_upload(*f.run, "C:\\UP\\FILE.ZIP");
    tester::move_to_holding(*f.run, "C:\\HOLD");
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), "NOTICE\r\n");

    // A read-only description gets nothing; the move itself has happened.
    f.tree.write_file("UP/FILE.ZIP", upload);
    // Writing the file through the tree again is not the point here: the attribute is set through
    // the DOS layer, the one the run itself uses, so the run sees the description as read-only.
    ASSERT_EQ(f.run->files().set_attributes("C:\\PCB\\UPDESC.1", dos::attr::ReadOnly),
              dos::Error::None);
    // The first move emptied the notice, so a new text is needed to show that nothing was
    // appended. HOLD still has the FILE.ZIP of the first move, which is why only the source's
    // absence is checked below.
    f.run->job.notice = "SECOND";
    tester::move_to_holding(*f.run, "C:\\HOLD");
    EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), "NOTICE\r\n");
    EXPECT_FALSE(f.tree.exists("UP/FILE.ZIP"));
}

// The description is 300000 bytes, nearly all NUL and without a line end. NUL bytes must not end
// the text early, and the length must not cut it short. The empty holding directory adds the
// "stays" line too.
TEST(MoveToHolding, LongBinaryDescription) {
    RunFixture f;
    f.tree.write_file("UP/FILE.ZIP", upload);
    std::string description(300000, '\0');
    description[0] = 'X';
    f.tree.write_file("PCB/UPDESC.1", description);
    set_upload(*f.run, "C:\\UP\\FILE.ZIP");
    tester::move_to_holding(*f.run, "");
    const std::string after = f.tree.read_file("PCB/UPDESC.1");
    // The 8 bytes are "NOTICE" with CR and LF. The sum leaves no room for a line break before the
    // notice, even though the description doesn't end in one.
    ASSERT_EQ(after.size(), description.size() + 8 + stays_line.size());
    // Offset 14 is column 15, where the size field starts. It is overwritten in place even when
    // the line holds NUL bytes instead of a listing entry, so the length stays the same.
    EXPECT_EQ(after.substr(14, 7), "   5000");
    EXPECT_EQ(after.substr(after.size() - 8 - stays_line.size()), "NOTICE\r\n" + stays_line);
}

// Only the parent folder SIEVER is made beforehand. The last part of the path is created by the
// call, which then makes it the current directory.
TEST(PrepareWorkDirectory, CreatesAndEntersIt) {
    RunFixture f;
    f.run->config.work_dir = "C:\\SIEVER\\WORK";
    f.tree.make_folder("SIEVER");
    tester::prepare_work_directory(*f.run);
    EXPECT_TRUE(f.tree.exists("SIEVER/WORK"));
    // DOS counts drives from A as 0, so 2 is drive C.
    EXPECT_EQ(f.run->files().current_drive(), 2);
    EXPECT_EQ(f.run->files().current_directory().value, "C:\\SIEVER\\WORK");
}

// Files and whole subfolders go, while the directory itself stays and is entered. Otherwise a
// description left by an earlier upload could be taken for one that belongs to this run.
TEST(PrepareWorkDirectory, EmptiesWhatAnEarlierRunLeft) {
    RunFixture f;
    f.run->config.work_dir = "C:\\WORK";
    f.tree.write_file("WORK/FILE_ID.DIZ", "another upload's description");
    f.tree.write_file("WORK/SUB/OLD.TXT", "old");
    tester::prepare_work_directory(*f.run);
    EXPECT_TRUE(f.tree.exists("WORK"));
    EXPECT_FALSE(f.tree.exists("WORK/FILE_ID.DIZ"));
    EXPECT_FALSE(f.tree.exists("WORK/SUB"));
    EXPECT_EQ(f.run->files().current_directory().value, "C:\\WORK");
}

// "C:\WK" has 5 characters and is entered but not emptied, whereas "C:\WORK" with 7 is emptied in
// the test above. A very short path is thus spared, which limits the damage when the setting
// points at the root or close to it.
TEST(PrepareWorkDirectory, AShortSettingIsNotEmptied) {
    RunFixture f;
    f.run->config.work_dir = "C:\\WK";
    f.tree.write_file("WK/LEFT.TXT", "x");
    tester::prepare_work_directory(*f.run);
    EXPECT_TRUE(f.tree.exists("WK/LEFT.TXT"));
    EXPECT_EQ(f.run->files().current_directory().value, "C:\\WK");
}

// What the run must keep, inside its work directory, keeps the work directory from being used.
TEST(WorkDirectoryConflict, WhatLiesInTheWorkDirectory) {
    using Place = void (*)(tester::RunContext&, const std::string&);
    // Each Place sets one path of the run, so that a table row can name the setting it tries. The
    // lambdas capture nothing, which lets them convert to plain function pointers. This name hides
    // the file content constant of the same name within the test.
    const Place upload = [](tester::RunContext& run, const std::string& path) {
        run.job.upload_path = path;
    };
    const Place description = [](tester::RunContext& run, const std::string& path) {
        run.job.description_path = path;
    };
    const Place holding = [](tester::RunContext& run, const std::string& path) {
        run.pcb_dat.holding_dir = path;
    };
    const Place upload_dir = [](tester::RunContext& run, const std::string& path) {
        run.pcb_dat.conference_upload_dir = path;
    };
    const Place virus = [](tester::RunContext& run, const std::string& path) {
        run.config.virus_dir = path;
    };
    const Place node = [](tester::RunContext& run, const std::string& path) {
        run.config.node_dir = path;
    };
    struct Case {
        const char* what;
        std::string work_dir;
        Place place;
        std::string path;
        std::string conflict;
    };
    // An empty conflict means that the directory may be used. "C:\WORKS" begins with the text
    // "C:\WORK" but lies beside it, so a match has to end at a path separator. Case and "\." parts
    // don't matter. Only one direction counts: a node directory that holds the work directory is
    // no conflict.
    const Case cases[] = {
        {"the upload at the top", "C:\\WORK", upload, "C:\\WORK\\FILE.ZIP",
         "The Upload Lies in the Work Directory!"},
        {"the upload in a folder", "C:\\WORK", upload, "C:\\WORK\\SUB\\FILE.ZIP",
         "The Upload Lies in the Work Directory!"},
        {"the upload beside it", "C:\\WORK", upload, "C:\\WORKS\\FILE.ZIP", ""},
        {"the upload, the work directory the root", "C:\\", upload, "C:\\UP\\FILE.ZIP",
         "The Upload Lies in the Work Directory!"},
        {"the description", "C:\\WORK", description, "C:\\WORK\\UPDESC.1",
         "The Description File Lies in the Work Directory!"},
        {"the holding directory itself", "C:\\WORK", holding, "C:\\WORK",
         "The Holding DIR Lies in the Work Directory!"},
        {"the upload directory, with its backslash", "C:\\WORK", upload_dir, "C:\\WORK\\UP\\",
         "The Upload DIR Lies in the Work Directory!"},
        {"the virus holding directory", "C:\\WORK", virus, "c:\\work\\.\\virus",
         "The VIRUS Holding DIR Lies in the Work Directory!"},
        {"the node directory", "C:\\WORK", node, "C:\\WORK\\PCB",
         "The Node DIR Lies in the Work Directory!"},
        {"the node directory holding the work directory", "C:\\PCB\\WORK", node, "C:\\PCB", ""},
        {"a work directory not made yet", "C:\\NEW\\WORK", upload, "C:\\UP\\FILE.ZIP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        // The same tree is built for each case, so that the paths exist and the settings alone
        // make the difference. NEW is left out on purpose of its row, which tries a work directory
        // that doesn't exist yet.
        for (const char* folder :
             {"WORK/SUB", "WORKS", "WORK/UP", "WORK/VIRUS", "WORK/PCB", "PCB/WORK", "UP"}) {
            f.tree.make_folder(folder);
        }
        for (const char* file : {"WORK/FILE.ZIP", "WORK/SUB/FILE.ZIP", "WORKS/FILE.ZIP",
                                 "UP/FILE.ZIP", "WORK/UPDESC.1"}) {
            f.tree.write_file(file, "x");
        }
        f.run->config.work_dir = c.work_dir;
        c.place(*f.run, c.path);
        EXPECT_EQ(tester::work_directory_conflict(*f.run), c.conflict);
    }
}

}  // namespace
