// SIEVER end to end over the image tests and the finishing steps: the real program, the
// archiver, TDCHECK and COMMAND.COM stand-ins on drive Z:, archives made and read back by the
// host's own tools.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/pcboard_layout.h"
#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"
#include "tests/support/text_lines.h"
#include "tests/tester/gif_builder.h"

namespace {

using test_support::crlf_lines;
using test_support::padded;

using test_support::ProgramResult;

// Runs the whole program on a temporary drive and judges it by what it leaves behind: marker
// files, the upload or its new archive, the holding directory, the description and the screen
// output. A test first adjusts the configuration lines kept in the fixture, then places an upload
// with its description, then calls run, which writes the configuration files and starts the
// program. Changes made after run therefore have no effect on it. Archives are packed and read
// back with host tools, so the results do not rest on the program's own view of them.
const std::string indent(31, ' ');

// A PCBoard listing line for `name` of `size` bytes.
std::string listing_line(const std::string& name, std::size_t size, const std::string& text) {
    const std::string digits = std::to_string(size);
    return padded(name, 14) + std::string(7 - digits.size(), ' ') + digits + "  03-05-94  " + text;
}

// Runs a shell command inside the folder and returns its output with the error text mixed in, so a
// failing tool shows up in the comparison. The exit status is dropped, and if the shell cannot be
// started the result is empty.
std::string host_output(const std::string& folder, const std::string& command) {
    const std::string line = "cd '" + folder + "' && " + command + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

// A plain substring search, used where the rest of the text, such as an archive listing's layout
// or today's date, is not fixed by the test.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A node on drive C: (C:\PCB, work directory C:\SIEVER\WORK, uploads in C:\UP, conference 0
// with C:\PCB\HOLD as holding directory), the stand-ins on Z:, every format accepted.
class FinishNode : public ::testing::Test, public test_support::PcbNode {
protected:
    FinishNode() : PcbNode(test_support::NodeLayout::Plain) {
        config[4] = config[6] = config[8] = "Z:\\";  // archiver locations
        config[5] = config[7] = config[9] = "Y";     // ZIP, LHA, ARJ accepted
        config[11] = config[14] = config[19] = "Y";  // GIF, TeleDisk, other files
        config[13] = "Z:\\TDCHECK.EXE";
        config[29] = "C:\\PCB\\CMT.TXT";  // comment file
        config[34] = "640x480x16";
        std::filesystem::remove(tree.host("UP/FILE.TXT"));  // every test uploads its own
        tree.make_folder("PCB/HOLD");
        tree.make_folder("PCB/PUB");
        tree.write_file("PCB/CMT.TXT", "Tested by SIEVER\r\n");
        tree.write_file("PCB/AD.TXT", "Call our board\r\n");
        environment.erase("DOS_SPEAKER_LOG");
        environment["DOS_TIMER_SPEED"] = "1000";
        environment["COMSPEC"] = "Z:\\COMMAND.COM";
    }

    ProgramResult run(const std::string& upload, const std::string& mode = "UPLOAD") {
        // Conference 0's record: its upload directory, C:\PCB\HOLD as holding directory.
        conference_data =
            pcb::conference_file({{conference_upload_dir, "C:\\PCB\\HOLD\\PRIV.LST"}});
        return PcbNode::run("SVR.CFG C:\\UP\\" + upload + " " + mode + " UPDESC.1 /L");
    }

    // Stores the upload and a one-line description whose size already matches it, so a size that
    // differs afterwards comes from a change to the file.
    void upload(const std::string& name, const std::string& bytes, const std::string& text) {
        tree.write_file("UP/" + name, bytes);
        tree.write_file("PCB/UPDESC.1", listing_line(name, bytes.size(), text) + "\r\n");
    }

    // An archive packed by a host tool from the files given (name and content).
    void archive_upload(const std::string& name, const std::string& tool,
                        const std::vector<std::pair<std::string, std::string>>& members) {
        tree.make_folder("SRC");
        std::string names;
        for (const auto& [member, content] : members) {
            tree.write_file("SRC/" + member, content);
            names += " " + member;
        }
        // The tool runs inside SRC, so the members are stored under the names given, without the
        // host's path.
        host_output(tree.host("SRC"), tool + " " + tree.host("UP/" + name) + names);
        // SRC lies on the drive the program will see, so it is removed before the run.
        host_output(tree.host(""), "rm -rf SRC");
        // The size can be read only now, after the packing.
        tree.write_file(
            "PCB/UPDESC.1",
            listing_line(name, tree.read_file("UP/" + name).size(), "An archive") + "\r\n");
    }

    // Requires one marker and the absence of the other. With both or neither present, passed and
    // failed are both false, so a leftover marker from an earlier run makes the check fail.
    bool passed() const {
        return tree.exists("PCB/PCBPASS.TXT") && !tree.exists("PCB/PCBFAIL.TXT");
    }
    bool failed() const {
        return tree.exists("PCB/PCBFAIL.TXT") && !tree.exists("PCB/PCBPASS.TXT");
    }

    std::string conference_upload_dir = "C:\\PCB\\PUB\\";
};

TEST_F(FinishNode, GifUploadPassesWithItsResolutionNote) {
    test_support::GifPicture picture;
    picture.colour_bits = 7;
    const std::string gif = test_support::gif_bytes(picture);
    upload("PIC.GIF", gif, "A picture");
    const ProgramResult result = run("PIC.GIF");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(passed()) << result.output;
    // No comment, no conversion: the picture is as uploaded.
    EXPECT_EQ(tree.read_file("UP/PIC.GIF"), gif);
    const std::string line = listing_line("PIC.GIF", gif.size(), "A picture");
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"), padded(line, 60) + "  Res: 640x480x256\r\n");
    EXPECT_FALSE(tree.exists("PCB/SVRCMT.BAT"));
}

// A non-zero aspect value alone is enough for the image test to fail the picture. The file must
// arrive in the holding directory byte for byte, and the "1" set below adds the uploader to the
// last line of the notice.
TEST_F(FinishNode, DamagedGifUploadGoesToHolding) {
    test_support::GifPicture picture;
    picture.aspect = 1;
    const std::string gif = test_support::gif_bytes(picture);
    upload("PIC.GIF", gif, "A picture");
    pcboard_dat[164] = "1";
    const ProgramResult result = run("PIC.GIF");
    EXPECT_TRUE(failed()) << result.output;
    EXPECT_FALSE(tree.exists("UP/PIC.GIF"));
    EXPECT_EQ(tree.read_file("PCB/HOLD/PIC.GIF"), gif);
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              listing_line("PIC.GIF", gif.size(), "A picture") + "\r\n" + indent +
                  "| (PIC.GIF) has failed GIFTEST integrity\r\n" + indent +
                  "| testing!. It has been left in the holding\r\n" + indent +
                  "| directory.   Uploaded By:The Sysop\r\n");
    EXPECT_TRUE(
        contains(result.output, "(PIC.GIF) Failed integrity check.  Moving to Holding DIR"));
}

TEST_F(FinishNode, TeleDiskImages) {
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const std::string header("TD\x00\x00\x15\x00\x02\x00\x00\x02", 10);
    const std::string sound = header + "\xE2\x7B\xFF";
    upload("DISK.TD0", sound, "A disk");
    EXPECT_TRUE(run("DISK.TD0").exit_code == 0 && passed());
    EXPECT_EQ(tree.read_file("UP/DISK.TD0"), sound);

    ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
    // The damaged image differs from the sound one in a single byte. The pass marker of the first
    // run has just been removed; left in place, it would make failed() false whatever this run
    // did.
    const std::string damaged = header + "\xE2\x7C\xFF";
    upload("DISK.TD0", damaged, "A disk");
    const ProgramResult result = run("DISK.TD0");
    EXPECT_TRUE(failed()) << result.output;
    EXPECT_EQ(tree.read_file("PCB/HOLD/DISK.TD0"), damaged);
    EXPECT_FALSE(tree.exists("UP/DISK.TD0"));
    // This notice says "moved" where the one for a GIF says "left", and it names no uploader
    // because that setting is "0" here.
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              listing_line("DISK.TD0", damaged.size(), "A disk") + "\r\n" + indent +
                  "| (DISK.TD0) has failed TDCHECK integrity\r\n" + indent +
                  "| testing!. It has been moved to the holding\r\n" + indent + "| directory.\r\n");
}

// TeleDisk images in an archive are checked under their DOS names; one that begins with "-"
// still reaches TDCHECK as a file, not as a switch.
TEST_F(FinishNode, TeleDiskImagesInAZipWhateverTheirNames) {
    const std::string header("TD\x00\x00\x15\x00\x02\x00\x00\x02", 10);
    const std::string sound = header + "\xE2\x7B\xFF";
    const std::string damaged = header + "\xE2\x7C\xFF";
    struct Case {
        std::string member;
        std::string image;
        bool passes;
    } const cases[] = {
        {"DISK.TD0", sound, true},
        {"-DISK.TD0", sound, true},
        {"-BAD.TD0", damaged, false},
    };
    // The old archive is removed along with the markers because zip adds to an archive that
    // already exists, and a member of the previous case would then be tested again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
        ::unlink(tree.host("PCB/HOLD/DISKS.ZIP").c_str());
        ::unlink(tree.host("UP/DISKS.ZIP").c_str());
        // The "./" keeps zip itself from reading a name such as -DISK.TD0 as an option; zip stores
        // the member without it.
        archive_upload("DISKS.ZIP", "zip -q", {{"./" + c.member, c.image}});
        const ProgramResult result = run("DISKS.ZIP");
        EXPECT_EQ(passed(), c.passes) << result.output;
        EXPECT_EQ(failed(), !c.passes) << result.output;
        EXPECT_EQ(tree.exists("PCB/HOLD/DISKS.ZIP"), !c.passes);
        if (!c.passes) {
            EXPECT_TRUE(contains(tree.read_file("PCB/UPDESC.1"),
                                 "| (" + c.member + ") has failed TDCHECK integrity"));
        }
    }
}

// A plain file is packed into a new ARJ archive, named after the upload, that goes to the
// conference upload directory while the original disappears. config[28] is set as well as the
// target format; the tests that convert archives leave it empty.
TEST_F(FinishNode, PlainFileConvertedToArjWithTheAdvertisement) {
    config[20] = "C:\\PCB\\AD.TXT";
    config[27] = "ARJ";
    config[28] = "Y";
    config[33] = "Y";  // summary line
    upload("NOTE.TXT", "a plain note\r\n", "A note");
    // Done after upload(), since writing the file would set its time to now.
    host_output(tree.host("UP"), "touch -d '1994-03-05 10:41:37' NOTE.TXT");
    const ProgramResult result = run("NOTE.TXT");
    EXPECT_TRUE(passed()) << result.output;
    EXPECT_FALSE(tree.exists("UP/NOTE.TXT"));
    // Into the conference upload directory.
    ASSERT_TRUE(tree.exists("PCB/PUB/NOTE.ARJ")) << result.output;
    const std::string listing = host_output(tree.host("PCB/PUB"), "arj l NOTE.ARJ");
    EXPECT_TRUE(contains(listing, "NOTE.TXT")) << listing;
    EXPECT_TRUE(contains(listing, "AD.TXT")) << listing;
    const std::string description = tree.read_file("PCB/UPDESC.1");
    const std::size_t size = tree.read_file("PCB/PUB/NOTE.ARJ").size();
    // The size listed is the final archive's, with the advertisement and the comment.
    EXPECT_EQ(description.substr(0, description.find("\r\n")),
              listing_line("NOTE.ARJ", size, "A note"));
    // Two files are counted, the note and the advertisement, but both dates are the note's. The
    // advertisement was written during this test, so dating it would have made the newest date
    // today's.
    EXPECT_EQ(description.substr(description.find("\r\n")),
              "\r\n" + indent + "| Files:2   Newest:03/05/94   Oldest:03/05/94\r\n");
    // The comment goes onto the new ARJ archive.
    EXPECT_TRUE(contains(host_output(tree.host("PCB/PUB"), "arj v NOTE.ARJ"), "Tested by SIEVER"));
    EXPECT_TRUE(contains(result.output, "Testing of (NOTE.ARJ) is Successful!"));
}

// With swapping on, every child starts directly while the tester's image sits in the hidden
// swap file (no XMS, no EMS); the comment's batch file is run by the interpreter started the
// same way.
TEST_F(FinishNode, SwappedStartsRunEveryStep) {
    config[17] = "Y";  // swap
    config[20] = "C:\\PCB\\AD.TXT";
    config[27] = "ARJ";
    config[33] = "Y";  // summary line
    environment["DOS_XMS"] = "0";
    environment["DOS_EMS"] = "0";
    archive_upload("FILE.ZIP", "zip -q", {{"README.TXT", "read me\r\n"}});
    const ProgramResult result = run("FILE.ZIP");
    EXPECT_TRUE(passed()) << result.output;
    EXPECT_FALSE(tree.exists("UP/FILE.ZIP"));
    // One listing shows that unpacking, repacking, adding the advertisement and commenting all
    // ran: each leaves its own text in the archive.
    const std::string listing = host_output(tree.host("PCB/PUB"), "arj v FILE.ARJ");
    EXPECT_TRUE(contains(listing, "README.TXT")) << listing;
    EXPECT_TRUE(contains(listing, "AD.TXT")) << listing;
    EXPECT_TRUE(contains(listing, "Tested by SIEVER")) << listing;
    // The check stops before the date because README.TXT was created during the test and carries
    // the current day.
    EXPECT_TRUE(contains(tree.read_file("PCB/UPDESC.1"), indent + "| Files:2   Newest:"))
        << tree.read_file("PCB/UPDESC.1");
    // Counts leftover swap and comment batch files. The names are put into capitals first because
    // the host tells cases apart, and "0" means that both kinds were cleaned up.
    EXPECT_EQ(host_output(tree.host("PCB"), "ls -a | tr a-z A-Z | grep -c -e SWAP -e SVRCMT"),
              "0\n");
}

// A read-only file in the swap file's place and no XMS or EMS: the image has nowhere to go, so
// no child starts and the integrity test fails.
TEST_F(FinishNode, WithNowhereForTheImageNoChildStarts) {
    // Swapping is on and both kinds of extra memory are off, so the swap file is the one place
    // left for the image. The archive itself is sound; the failure comes from the unpacking
    // program that could not start.
    config[17] = "Y";
    environment["DOS_XMS"] = "0";
    environment["DOS_EMS"] = "0";
    tree.write_file("PCB/SWAP.FIL", "");
    ::chmod(tree.host("PCB/SWAP.FIL").c_str(), 0444);
    archive_upload("FILE.ZIP", "zip -q", {{"README.TXT", "read me\r\n"}});
    const std::string archive = tree.read_file("UP/FILE.ZIP");
    const ProgramResult result = run("FILE.ZIP");
    EXPECT_TRUE(failed()) << result.output;
    EXPECT_EQ(tree.read_file("PCB/HOLD/FILE.ZIP"), archive);
    EXPECT_TRUE(contains(result.output, "Failed Integrity Test")) << result.output;
}

// The comment file is set for all three formats. ZIP and ARJ must show its text when read back,
// while the LHA archive must stay the same byte for byte and still pass.
TEST_F(FinishNode, CommentsOnZipAndArjButNotOnLha) {
    struct Case {
        std::string name;
        std::string tool;
        std::string read_back;
        bool commented;
    } const cases[] = {
        {"FILE.ZIP", "zip -q", "unzip -z FILE.ZIP", true},
        {"FILE.ARJ", "arj a -y", "arj v FILE.ARJ", true},
        {"FILE.LZH", "jlha a", "lhasa v FILE.LZH", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive_upload(c.name, c.tool, {{"README.TXT", "read me\r\n"}});
        // Taken before the run, to be compared with the file afterwards.
        const std::string before = tree.read_file("UP/" + c.name);
        ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
        const ProgramResult result = run(c.name);
        EXPECT_TRUE(passed()) << result.output;
        EXPECT_EQ(contains(host_output(tree.host("UP"), c.read_back), "Tested by SIEVER"),
                  c.commented);
        if (!c.commented) {
            EXPECT_EQ(tree.read_file("UP/" + c.name), before);
        }
        // The listing gives the size of the archive as it finally is, its comment included.
        const std::string description = tree.read_file("PCB/UPDESC.1");
        // The size is read again after the run: for ZIP and ARJ the comment has made the file
        // longer than when the description was written.
        EXPECT_EQ(description.substr(0, description.find("\r\n")),
                  listing_line(c.name, tree.read_file("UP/" + c.name).size(), "An archive"));
        // Both spellings are checked because the host's file names are case-sensitive and DOS
        // names are not.
        EXPECT_FALSE(tree.exists("PCB/SVRCMT.BAT"));
        EXPECT_FALSE(tree.exists("PCB/svrcmt.bat"));
    }
}

TEST_F(FinishNode, LzhConvertedToZipKeepingItsDate) {
    // Besides the target format, the comment is switched off so that the archive's date stays as
    // the conversion set it.
    config[27] = "ZIP";
    config[29] = "";  // no comment: nothing changes the new archive after its packing
    archive_upload("GAME.LZH", "jlha a", {{"README.TXT", "read me\r\n"}, {"GAME.EXE", "MZ game"}});
    // The seconds are 37 so that the check further down can tell a copied minute, which gives
    // 10:41:00, from a fully copied time.
    host_output(tree.host("UP"), "touch -d '1994-03-05 10:41:37' GAME.LZH");
    conference_upload_dir = "";  // the converted archive stays beside the upload
    const ProgramResult result = run("GAME.LZH");
    EXPECT_TRUE(passed()) << result.output;
    // The whole folder is compared, which also shows that the original LZH is gone and that
    // nothing was left beside the new archive.
    EXPECT_EQ(host_output(tree.host("UP"), "ls"), "GAME.ZIP\n");
    EXPECT_EQ(host_output(tree.host("UP"), "unzip -Z1 GAME.ZIP | tr a-z A-Z | sort"),
              "GAME.EXE\nREADME.TXT\n");
    // -C makes unzip ignore case in the member name, since the case in which the packer stored it
    // does not matter here.
    EXPECT_EQ(host_output(tree.host("UP"), "unzip -p -C GAME.ZIP GAME.EXE"), "MZ game");
    // The date and time to the minute.
    EXPECT_EQ(host_output(tree.host("UP"), "date -r GAME.ZIP '+%Y-%m-%d %H:%M:%S'"),
              "1994-03-05 10:41:00\n");
    const std::string description = tree.read_file("PCB/UPDESC.1");
    EXPECT_EQ(
        description,
        listing_line("GAME.ZIP", tree.read_file("UP/GAME.ZIP").size(), "An archive") + "\r\n");
    EXPECT_TRUE(contains(result.output, "Testing of (GAME.ZIP) is Successful!"));
}

// One damaged picture is enough to fail the archive, even beside a sound one. The notice names the
// member that failed, PIC.GIF, while the file moved to the holding directory is the whole
// unchanged ZIP.
TEST_F(FinishNode, DamagedGifInAZipMovesTheWholeArchive) {
    test_support::GifPicture damaged;
    // The picture ends right after its image data, and the image test takes that for damage.
    damaged.after_image.clear();
    archive_upload(
        "PICS.ZIP", "zip -q",
        {{"GOOD.GIF", test_support::gif_bytes({})}, {"PIC.GIF", test_support::gif_bytes(damaged)}});
    const std::string archive = tree.read_file("UP/PICS.ZIP");
    const ProgramResult result = run("PICS.ZIP");
    EXPECT_TRUE(failed()) << result.output;
    EXPECT_FALSE(tree.exists("UP/PICS.ZIP"));
    EXPECT_EQ(tree.read_file("PCB/HOLD/PICS.ZIP"), archive);
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              listing_line("PICS.ZIP", archive.size(), "An archive") + "\r\n" + indent +
                  "| (PIC.GIF) has failed GIFTEST integrity\r\n" + indent +
                  "| testing!. It has been left in the holding\r\n" + indent + "| directory.\r\n");
}

// A prohibited picture removed from the work directory before a conversion is gone for the
// image test too: it is not opened, found missing and taken for a damaged GIF.
TEST_F(FinishNode, GifDeletedAsProhibitedIsNotTested) {
    // The list names BAD.GIF, and the conversion set on the next line is what makes the program
    // remove it from the work directory. The picture is damaged on purpose: if it were still
    // tested, the upload would fail.
    config[21] = "C:\\PCB\\DENY.LST";
    config[27] = "ARJ";
    tree.write_file("PCB/DENY.LST", "BAD.GIF\r\n");
    test_support::GifPicture damaged;
    damaged.after_image.clear();
    archive_upload("PICS.ZIP", "zip -q",
                   {{"BAD.GIF", test_support::gif_bytes(damaged)}, {"README.TXT", "read me\r\n"}});
    const ProgramResult result = run("PICS.ZIP");
    EXPECT_TRUE(passed()) << result.output;
    EXPECT_FALSE(contains(result.output, "Failed integrity check")) << result.output;
    const std::string listing = host_output(tree.host("PCB/PUB"), "arj l PICS.ARJ");
    EXPECT_TRUE(contains(listing, "README.TXT")) << listing;
    EXPECT_FALSE(contains(listing, "BAD.GIF")) << listing;
}

// Both members are damaged, so a pass shows that neither was opened. The image test takes files
// with the extension GIF at the top level of the work directory; SUB/PIC.GIF lies too deep and
// PIC.GI has another extension.
TEST_F(FinishNode, GifsInSubDirectoriesAndOtherNamesAreNotTested) {
    test_support::GifPicture damaged;
    damaged.after_image.clear();
    const std::string bad = test_support::gif_bytes(damaged);
    // The folder must exist before archive_upload writes the member into it.
    tree.make_folder("SRC/SUB");
    archive_upload("PICS.ZIP", "zip -q -r", {{"SUB/PIC.GIF", bad}, {"PIC.GI", bad}});
    const ProgramResult result = run("PICS.ZIP");
    EXPECT_TRUE(passed()) << result.output;
    EXPECT_TRUE(tree.exists("UP/PICS.ZIP"));
}

// A GIF is not unpacked, so the summary counts the upload itself as one file and uses its own date
// for both ends.
TEST_F(FinishNode, GifSummaryShowsOneFileAndItsOwnDate) {
    config[33] = "Y";
    const std::string gif = test_support::gif_bytes({});
    upload("PIC.GIF", gif, "A picture");
    host_output(tree.host("UP"), "touch -d '1994-03-05 10:41:37' PIC.GIF");
    const ProgramResult result = run("PIC.GIF");
    EXPECT_TRUE(passed()) << result.output;
    const std::string line = listing_line("PIC.GIF", gif.size(), "A picture");
    const std::string summary = indent + "| Files:1   Newest:03/05/94   Oldest:03/05/94";
    // Line 1 has room for the resolution note.
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              padded(line, 61) + "  Res: 640x480x16\r\n" + summary + "\r\n");
}

// Advertisement, conversion and summary are all switched on, and the fixture sets a comment file,
// yet in TEST mode none of them is applied. The archive and its description must stay byte for
// byte the same, and the verdict is still given.
TEST_F(FinishNode, TestOnlyRunLeavesTheUploadAsItIs) {
    config[20] = "C:\\PCB\\AD.TXT";
    config[27] = "ARJ";
    config[33] = "Y";
    archive_upload("FILE.ZIP", "zip -q", {{"README.TXT", "read me\r\n"}});
    const std::string archive = tree.read_file("UP/FILE.ZIP");
    const std::string description = tree.read_file("PCB/UPDESC.1");
    const ProgramResult result = run("FILE.ZIP", "TEST");
    EXPECT_TRUE(passed()) << result.output;
    EXPECT_EQ(host_output(tree.host("UP"), "ls"), "FILE.ZIP\n");
    EXPECT_EQ(tree.read_file("UP/FILE.ZIP"), archive);
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"), description);
}

}  // namespace
