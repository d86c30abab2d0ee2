// DOS file services over a temporary drive tree: resolution, handles, read-only rules, links
// and special files, bad input.

#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/dos_error_print.h"
#include "tests/support/forwarding_host.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Error;
using test_support::TempDrive;

// Reads from the current position to the end, so callers that have written must seek back first.
// The block of 7 bytes is small on purpose of splitting: "01AB456xyz!" takes a read of 7, one of 4
// and one of 0 that ends the loop.
std::string read_all(dos::DosFiles& files, dos::Handle handle) {
    std::string out;
    char block[7];
    for (;;) {
        const auto got = files.read(handle, block, sizeof block);
        EXPECT_EQ(got.error, Error::None);
        // Leaving on an error as well keeps a failing handle from looping for ever.
        if (!got.ok() || got.value == 0) break;
        out.append(block, std::size_t(got.value));
    }
    return out;
}

// Returns a file's content, or the error code in angle brackets when the open fails, so that a
// failed comparison also shows which error it was.
std::string read_path(dos::DosFiles& files, std::string_view path) {
    const auto handle = files.open(path, dos::Access::Read);
    EXPECT_EQ(handle.error, Error::None) << path;
    if (!handle.ok()) return "<" + std::to_string(dos::error_code(handle.error)) + ">";
    std::string text = read_all(files, handle.value);
    files.close(handle.value);
    return text;
}

// Looks at the mode bit itself and does not try to write, because root may write whatever the mode
// says. A file that is not there gives false.
bool owner_write(const std::string& host_path) {
    struct stat info {};
    return ::stat(host_path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

TEST(DosFilesResolve, MixedCaseOnTheHost) {
    TempDrive tree;
    tree.write_file("Work/Sub Dir/ReadMe.Txt", "mixed");
    tree.write_file("Work/UPPER.TXT", "upper");
    tree.write_file("Work/lower.txt", "lower");
    tree.write_file("Work/dup.txt", "dup lower");
    tree.write_file("Work/DUP.TXT", "dup upper");
    auto& files = tree.files();
    struct Case {
        const char* path;
        const char* content;
    };
    // Each row names a host file in another spelling than the one on disk or through detours in
    // the path. The two files dup.txt and DUP.TXT differ in case alone, so their contents tell
    // which one was chosen.
    const Case cases[] = {
        {"C:\\WORK\\LOWER.TXT", "lower"},
        {"c:\\work\\upper.txt", "upper"},
        {"C:/Work/Lower.Txt", "lower"},
        {"C:\\\\WORK\\\\\\LOWER.TXT", "lower"},  // empty components count as one backslash
        {"\\WORK\\.\\LOWER.TXT", "lower"},
        {"C:\\WORK\\SUB\\..\\LOWER.TXT", "lower"},  // folded before the host sees anything
        {"C:\\WORK\\Sub Dir\\README.TXT", "mixed"},
        {"C:\\WORK\\SUB DIR\\readme.txt", "mixed"},
        {"C:\\WORK\\DUP.TXT", "dup upper"},  // exact spelling first
        {"C:\\WORK\\dup.txt", "dup lower"},
        {"C:\\WORK\\Dup.Txt", "dup upper"},  // else the one that keeps the DOS name
    };
    for (const Case& item : cases)
        EXPECT_EQ(read_path(files, item.path), item.content) << item.path;

    // The alias of a folder that is no DOS name leads into it as well.
    dos::FindData found;
    ASSERT_EQ(files.find_first("C:\\WORK\\*.*", dos::attr::Directory, found), Error::None);
    std::string alias;
    do {
        // The search returns plain files along with folders, so the attribute has to be checked
        // before the tilde is trusted to mean a folder.
        if ((found.attributes & dos::attr::Directory) &&
            found.name.find('~') != std::string::npos) {
            alias = found.name;
        }
    } while (files.find_next(found) == Error::None);
    ASSERT_FALSE(alias.empty());
    EXPECT_EQ(read_path(files, "C:\\WORK\\" + alias + "\\README.TXT"), "mixed");
}

TEST(DosFilesResolve, CreationKeepsTheGivenNameOnlyWhenNothingMatches) {
    TempDrive tree;
    tree.write_file("work/file_id.diz", "old text");
    auto& files = tree.files();
    auto handle = files.create("C:\\WORK\\FILE_ID.DIZ");
    ASSERT_TRUE(handle.ok()) << handle.error;
    ASSERT_EQ(files.write(handle.value, "new", 3).value, 3);
    files.close(handle.value);
    // The existing file was truncated and rewritten; no second spelling appeared.
    EXPECT_EQ(tree.read_file("work/file_id.diz"), "new");
    // The drive tree is asked with the host's own spelling, where case counts; the DOS view would
    // find the file under either name.
    EXPECT_FALSE(tree.exists("work/FILE_ID.DIZ"));
    EXPECT_FALSE(tree.exists("WORK"));

    handle = files.create("C:\\WORK\\New.Txt");
    ASSERT_TRUE(handle.ok()) << handle.error;
    files.close(handle.value);
    // With nothing to match, the new file takes the caller's spelling, New.Txt, inside the host
    // folder that is still called work.
    EXPECT_TRUE(tree.exists("work/New.Txt"));
}

// Create-new claims a name only when nothing has it: a file of the name in another case, or a
// folder, is left as it is.
TEST(DosFilesResolve, CreateNewNeverOpensWhatIsThere) {
    TempDrive tree;
    tree.write_file("work/file_id.diz", "old text");
    auto& files = tree.files();
    // The name is taken although the host spells it in lower case, and the same error answers for
    // a folder on the next line.
    EXPECT_EQ(files.create_new("C:\\WORK\\FILE_ID.DIZ").error, Error::FileExists);
    EXPECT_EQ(files.create_new("C:\\WORK").error, Error::FileExists);
    EXPECT_EQ(tree.read_file("work/file_id.diz"), "old text");
    EXPECT_EQ(files.create_new("D:\\NEW.TXT").error, Error::WriteProtected);

    auto handle = files.create_new("C:\\WORK\\NEW.TXT");
    ASSERT_TRUE(handle.ok()) << handle.error;
    ASSERT_EQ(files.write(handle.value, "mine", 4).value, 4);
    files.close(handle.value);
    // The file made above now blocks its own name in another case, and its content shows that the
    // refused call did not truncate it.
    EXPECT_EQ(files.create_new("C:\\WORK\\new.txt").error, Error::FileExists);
    EXPECT_EQ(tree.read_file("work/NEW.TXT"), "mine");
}

// A name's two fields are blank-padded on DOS: blanks at the end of the name or of the extension
// (a configuration line, an environment value "SET PCBDAT=... ", a pcboard.dat line with ".@@@"
// put behind it) name the same file, and a dot before no extension names the plain name.
TEST(DosFilesResolve, BlanksAtTheEndOfNameOrExtensionDoNotCount) {
    TempDrive tree;
    tree.write_file("PCB/X.CFG", "cfg");
    tree.write_file("PCB/CNAMES.@@@", "conference");
    tree.write_file("PCB/NOEXT", "plain");
    tree.write_file("PCB/Sub Dir/IN.TXT", "inner");
    auto& files = tree.files();
    struct Case {
        const char* path;
        const char* content;
    };
    // Blanks are dropped at the end of the name and of the extension in each part of the path,
    // folders included. In the last row ".. " therefore still means the parent folder, and SUB DIR
    // keeps the blank in its middle.
    const Case cases[] = {
        {"C:\\PCB\\X.CFG ", "cfg"},
        {"C:\\PCB   \\X.CFG", "cfg"},
        {"C:\\PCB\\X .CFG  ", "cfg"},
        {"C:\\PCB\\CNAMES  .@@@", "conference"},
        {"C:\\PCB\\NOEXT.", "plain"},
        {"C:\\PCB\\NOEXT .  ", "plain"},
        {"C:\\PCB\\SUB DIR \\IN.TXT ", "inner"},  // a blank inside a name stays
        {"C:\\PCB\\SUB DIR\\.. \\X.CFG", "cfg"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(read_path(files, item.path), item.content) << item.path;
        EXPECT_TRUE(files.get_attributes(item.path).ok()) << item.path;
    }
    // SWAP.FIL does not exist, so the blanks go while the name is worked out and not by matching a
    // file.
    EXPECT_EQ(files.canonical_name("C:\\PCB \\SWAP.FIL ").value, "C:\\PCB\\SWAP.FIL");

    // What is made under such a name is the file of the padded name, not a second one.
    auto handle = files.create("C:\\PCB\\X.CFG ");
    ASSERT_TRUE(handle.ok()) << handle.error;
    files.close(handle.value);
    // The empty content proves that create found and truncated the existing X.CFG.
    EXPECT_EQ(tree.read_file("PCB/X.CFG"), "");
    handle = files.create("C:\\PCB\\AD .TXT");
    ASSERT_TRUE(handle.ok()) << handle.error;
    files.close(handle.value);
    EXPECT_TRUE(tree.exists("PCB/AD.TXT"));
    EXPECT_EQ(files.make_directory("C:\\WORK "), Error::None);
    EXPECT_TRUE(tree.exists("WORK"));
    EXPECT_EQ(files.change_directory("C:\\WORK \\"), Error::None);
    EXPECT_EQ(files.current_directory().value, "C:\\WORK");
    // Both names of a rename are trimmed, the old one to AD.TXT and the new one to AD2.TXT.
    EXPECT_EQ(files.rename("C:\\PCB\\AD.TXT ", "C:\\PCB\\AD2 .TXT"), Error::None);
    EXPECT_TRUE(tree.exists("PCB/AD2.TXT"));
    EXPECT_EQ(files.remove("C:\\PCB\\AD2.TXT  "), Error::None);
    EXPECT_FALSE(tree.exists("PCB/AD2.TXT"));
    // Had a blank reached the host at any step above, one of these names would now exist.
    for (const char* stray : {"PCB/X.CFG ", "PCB/AD .TXT", "WORK ", "PCB/AD2 .TXT"}) {
        EXPECT_FALSE(tree.exists(stray)) << stray;
    }

    // Device names are padded alike.
    handle = files.create("C:\\PCB\\NUL  ");
    ASSERT_TRUE(handle.ok()) << handle.error;
    files.close(handle.value);
    EXPECT_FALSE(tree.exists("PCB/NUL"));
    EXPECT_FALSE(tree.exists("PCB/NUL  "));
    // A device name is recognised by its first field, so an extension makes no difference. The
    // console is refused, unlike the null device.
    EXPECT_EQ(files.open("C:\\CON .TXT", dos::Access::Read).error, Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\PCB\\AUX "), Error::AccessDenied);
}

TEST(DosFilesResolve, DotDotAndLinksNeverLeaveTheDrive) {
    TempDrive tree;
    tree.write_file("secret.txt", "outside", 'D');
    tree.write_file("inside.txt", "inside");
    tree.make_folder("work");
    // Links pointing out of the drive, as a folder and as a file.
    ASSERT_EQ(::symlink(tree.host("", 'D').c_str(), tree.host("out").c_str()), 0);
    ASSERT_EQ(::symlink(tree.host("secret.txt", 'D').c_str(), tree.host("work/s.txt").c_str()), 0);
    // The host resolves a relative link from the folder that holds it: from work, two levels up is
    // the folder with both drive trees, and d lies below it.
    ASSERT_EQ(::symlink("../../d/secret.txt", tree.host("work/rel.txt").c_str()), 0);
    auto& files = tree.files();
    struct Case {
        const char* path;
        Error error;
    };
    // A link met on the way to a file fails like a folder that does not exist, while a link as the
    // last part is found and then refused. Too many ".." are an error and do not stop quietly at
    // the root.
    const Case cases[] = {
        {"C:\\..\\D\\SECRET.TXT", Error::PathNotFound},
        {"C:\\WORK\\..\\..\\D\\SECRET.TXT", Error::PathNotFound},
        {"C:\\.. \\D\\SECRET.TXT", Error::PathNotFound},  // ".. " is ".." too
        {"C:..\\SECRET.TXT", Error::PathNotFound},
        {"C:\\OUT\\SECRET.TXT", Error::PathNotFound},  // a link is no folder
        {"C:\\WORK\\S.TXT", Error::AccessDenied},      // nor a file that can be opened
        {"C:\\WORK\\REL.TXT", Error::AccessDenied},
        {"C:\\OUT", Error::AccessDenied},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(files.open(item.path, dos::Access::Read).error, item.error) << item.path;
        // The same error for reading and writing shows that it comes from resolving the path, not
        // from the access mode.
        EXPECT_EQ(files.open(item.path, dos::Access::ReadWrite).error, item.error) << item.path;
    }
    EXPECT_EQ(files.create("C:\\OUT\\NEW.TXT").error, Error::PathNotFound);
    EXPECT_EQ(files.create("C:\\WORK\\S.TXT").error, Error::AccessDenied);
    EXPECT_EQ(files.change_directory("C:\\OUT"), Error::PathNotFound);
    EXPECT_EQ(files.make_directory("C:\\OUT\\X"), Error::PathNotFound);
    EXPECT_EQ(files.rename("C:\\INSIDE.TXT", "C:\\OUT\\INSIDE.TXT"), Error::PathNotFound);
    // Drive D is the target of the links, so its unchanged file and the absence of NEW.TXT show
    // that no call above got through.
    EXPECT_EQ(tree.read_file("secret.txt", 'D'), "outside");
    EXPECT_FALSE(tree.exists("NEW.TXT", 'D'));

    // ".." at the root of a relative path stays an error too, after a change of directory.
    ASSERT_EQ(files.change_directory("C:\\WORK"), Error::None);
    // One step up from C:\WORK is the root and still works; the second step on the next line goes
    // past it.
    EXPECT_EQ(read_path(files, "..\\INSIDE.TXT"), "inside");
    EXPECT_EQ(files.open("..\\..\\INSIDE.TXT", dos::Access::Read).error, Error::PathNotFound);
}

TEST(DosFilesResolve, LinkIsListedAsAFileAndDeletingItDeletesTheLink) {
    TempDrive tree;
    tree.write_file("target.txt", "keep me");
    // The target lies on the same drive, so what follows is how links are treated in general and
    // not just those that lead outside.
    ASSERT_EQ(::symlink(tree.host("target.txt").c_str(), tree.host("link.txt").c_str()), 0);
    auto& files = tree.files();
    dos::FindData found;
    ASSERT_EQ(files.find_first("C:\\LINK.TXT", 0, found), Error::None);
    EXPECT_EQ(found.name, "LINK.TXT");
    EXPECT_EQ(found.attributes, dos::attr::Archive);
    const auto attributes = files.get_attributes("C:\\LINK.TXT");
    ASSERT_TRUE(attributes.ok());
    EXPECT_EQ(attributes.value, dos::attr::Archive);
    // Attributes are refused on the link, although it could be listed and its attributes read.
    EXPECT_EQ(files.set_attributes("C:\\LINK.TXT", dos::attr::Hidden), Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\LINK.TXT"), Error::None);
    EXPECT_FALSE(tree.exists("link.txt"));
    // remove acted on the link's own name and did not follow it.
    EXPECT_EQ(tree.read_file("target.txt"), "keep me");
}

TEST(DosFilesResolve, FifoIsListedButOpeningFailsWithoutBlocking) {
    TempDrive tree;
    ASSERT_EQ(::mkfifo(tree.host("pipe").c_str(), 0666), 0);
    auto& files = tree.files();
    dos::FindData found;
    // The listing works from the directory entry and does not need to open the FIFO.
    ASSERT_EQ(files.find_first("C:\\*.*", 0, found), Error::None);
    EXPECT_EQ(found.name, "PIPE");
    // Were the FIFO really opened, these calls would block forever (no writer, no reader).
    EXPECT_EQ(files.open("C:\\PIPE", dos::Access::Read).error, Error::AccessDenied);
    EXPECT_EQ(files.open("C:\\PIPE", dos::Access::Write).error, Error::AccessDenied);
    EXPECT_EQ(files.create("C:\\PIPE").error, Error::AccessDenied);
    EXPECT_EQ(files.set_attributes("C:\\PIPE", dos::attr::ReadOnly), Error::AccessDenied);
    // Removing needs no open either, so a FIFO can still be deleted.
    EXPECT_EQ(files.remove("C:\\PIPE"), Error::None);
    EXPECT_FALSE(tree.exists("pipe"));
}

// Making a device node needs privileges on Linux; without them the first assertion ends the test.
TEST(DosFilesResolve, DevicesAndSocketsAreListedButNeverOpened) {
    TempDrive tree;
    // A character device (the host's null device, numbers 1,3) and a listening Unix socket.
    ASSERT_EQ(::mknod(tree.host("chardev").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = tree.host("sock");
    // The length must be strictly below the array size to leave room for the final NUL that strcpy
    // writes. A very long temporary folder name stops the test here.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto& files = tree.files();
    dos::FindData found;
    std::vector<std::string> names;
    // The loop ends at the first result other than None, which is how a search says that there are
    // no more names.
    for (dos::Error more = files.find_first("C:\\*.*", 0, found); more == Error::None;
         more = files.find_next(found)) {
        names.push_back(found.name);
        EXPECT_EQ(found.attributes, dos::attr::Archive) << found.name;
    }
    // Besides the names this fixes their order, CHARDEV before SOCK.
    EXPECT_EQ(names, (std::vector<std::string>{"CHARDEV", "SOCK"}));
    for (const char* path : {"C:\\CHARDEV", "C:\\SOCK"}) {
        EXPECT_EQ(files.open(path, dos::Access::Read).error, Error::AccessDenied) << path;
        EXPECT_EQ(files.open(path, dos::Access::ReadWrite).error, Error::AccessDenied) << path;
        EXPECT_EQ(files.create(path).error, Error::AccessDenied) << path;
        EXPECT_EQ(files.set_attributes(path, dos::attr::Hidden), Error::AccessDenied) << path;
    }
    ::close(listener);
}

// Follows one file through mixed calls; each expected position depends on those before it. After
// ten digits and a one-byte read the position is 1, the seek makes it 2, "AB" replaces bytes 2 and
// 3, and the next read gets '4' at position 4.
TEST(DosFilesHandles, ReadWriteSeekMixed) {
    TempDrive tree;
    auto& files = tree.files();
    const auto handle = files.create("C:\\DATA.BIN");
    ASSERT_TRUE(handle.ok());
    const dos::Handle h = handle.value;
    ASSERT_EQ(files.write(h, "0123456789", 10).value, 10);
    EXPECT_EQ(files.seek(h, 0, dos::SeekOrigin::Begin).value, 0u);
    char byte = 0;
    ASSERT_EQ(files.read(h, &byte, 1).value, 1);
    EXPECT_EQ(byte, '0');
    // A write behind the read-ahead must show in the next read.
    ASSERT_EQ(files.seek(h, 1, dos::SeekOrigin::Current).value, 2u);
    ASSERT_EQ(files.write(h, "AB", 2).value, 2);
    EXPECT_EQ(files.seek(h, 0, dos::SeekOrigin::Current).value, 4u);
    ASSERT_EQ(files.read(h, &byte, 1).value, 1);
    EXPECT_EQ(byte, '4');
    // Three before the end of 10 bytes is 7. The four bytes written there replace "789" and add
    // one, so the size becomes 11.
    EXPECT_EQ(files.seek(h, -3, dos::SeekOrigin::End).value, 7u);
    ASSERT_EQ(files.write(h, "xyz!", 4).value, 4);
    EXPECT_EQ(files.file_size(h).value, 11u);
    files.seek(h, 0, dos::SeekOrigin::Begin);
    EXPECT_EQ(read_all(files, h), "01AB456xyz!");
    // A write of 0 bytes cuts the file at the position.
    files.seek(h, 5, dos::SeekOrigin::Begin);
    EXPECT_EQ(files.write(h, "", 0).value, 0);
    EXPECT_EQ(files.file_size(h).value, 5u);
    // Before the start: the seek is taken, reading there fails.
    EXPECT_EQ(files.seek(h, -10, dos::SeekOrigin::Current).error, Error::None);
    // The position is 5 - 10 = -5 here: seek accepts it and the error appears at the read.
    EXPECT_EQ(files.read(h, &byte, 1).error, Error::AccessDenied);
    EXPECT_EQ(files.close(h), Error::None);
    EXPECT_EQ(tree.read_file("DATA.BIN"), "01AB4");
    // A closed handle is invalid at once, for a second close as well as for a read.
    EXPECT_EQ(files.close(h), Error::InvalidHandle);
    EXPECT_EQ(files.read(h, &byte, 1).error, Error::InvalidHandle);
}

TEST(DosFilesHandles, TwoHandlesOnOneFileSeeEachOthersWrites) {
    TempDrive tree;
    tree.write_file("SHARED.TXT", std::string(40000, 'a'));
    auto& files = tree.files();
    const auto reader = files.open("C:\\SHARED.TXT", dos::Access::Read);
    const auto writer = files.open("C:\\SHARED.TXT", dos::Access::ReadWrite);
    ASSERT_TRUE(reader.ok() && writer.ok());
    char byte = 0;
    ASSERT_EQ(files.read(reader.value, &byte, 1).value, 1);  // the reader has read ahead now
    files.seek(writer.value, 1, dos::SeekOrigin::Begin);
    ASSERT_EQ(files.write(writer.value, "Z", 1).value, 1);
    // The reader took its first byte before the change and stands at position 1. It must get the
    // new byte, so a write through one handle has to make read-ahead held by another handle void.
    ASSERT_EQ(files.read(reader.value, &byte, 1).value, 1);
    EXPECT_EQ(byte, 'Z');
    // Access modes are kept.
    EXPECT_EQ(files.write(reader.value, "x", 1).error, Error::AccessDenied);
    files.close(reader.value);
    files.close(writer.value);
    const auto write_only = files.open("C:\\SHARED.TXT", dos::Access::Write);
    ASSERT_TRUE(write_only.ok());
    EXPECT_EQ(files.read(write_only.value, &byte, 1).error, Error::AccessDenied);
    files.close(write_only.value);
}

TEST(DosFilesHandles, ByteByByteReadingMatchesTheFile) {
    TempDrive tree;
    std::string content;
    // The letters repeat every 23 bytes, which no power of two is a multiple of. A block lost or
    // read twice at a buffer boundary therefore shifts the letters: 4096 bytes off is 2 letters
    // off.
    for (int i = 0; i < 70000; ++i) content += char('A' + i % 23);
    tree.write_file("BIG.TXT", content);
    auto& files = tree.files();
    const auto handle = files.open("C:\\BIG.TXT", dos::Access::Read);
    ASSERT_TRUE(handle.ok());
    std::string got;
    char byte = 0;
    while (files.read(handle.value, &byte, 1).value == 1) got += byte;
    EXPECT_EQ(got, content);
    // A large read past the read-ahead, then a seek back into it.
    files.seek(handle.value, 10, dos::SeekOrigin::Begin);
    std::string block(50000, '\0');
    // One call has to deliver the full count, however many host reads it takes.
    ASSERT_EQ(files.read(handle.value, block.data(), 50000).value, 50000);
    EXPECT_EQ(block, content.substr(10, 50000));
    files.seek(handle.value, 5, dos::SeekOrigin::Begin);
    // Position 5 lies before the large read, so the byte must not come from whatever a buffer
    // still holds of later data.
    ASSERT_EQ(files.read(handle.value, &byte, 1).value, 1);
    EXPECT_EQ(byte, content[5]);
    files.close(handle.value);
}

TEST(DosFilesHandles, TooManyOpenFiles) {
    TempDrive tree;
    tree.write_file("A.TXT", "a");
    auto& files = tree.files();
    std::vector<dos::Handle> open;
    // Opens the same file again and again until the table of handles is full, then checks which
    // error ends it.
    for (;;) {
        const auto handle = files.open("C:\\A.TXT", dos::Access::Read);
        if (!handle.ok()) {
            EXPECT_EQ(handle.error, Error::TooManyOpenFiles);
            break;
        }
        // Numbers 0 to 4 belong to the standard DOS devices, so files start at 5.
        EXPECT_GE(handle.value, 5);
        open.push_back(handle.value);
        // A limit that never came would otherwise make this loop endless.
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_GT(open.size(), 15u);
    // Closing one handle must free its slot for the next open.
    files.close(open.back());
    EXPECT_TRUE(files.open("C:\\A.TXT", dos::Access::Read).ok());
}

TEST(DosFilesHandles, NullDevice) {
    TempDrive tree;
    auto& files = tree.files();
    // The null device exists in every folder, even in one that is not there, and with any
    // extension.
    for (const char* path : {"NUL", "C:\\NUL", "C:\\NOWHERE\\nul.txt"}) {
        const auto handle = files.create(path);
        ASSERT_TRUE(handle.ok()) << path;
        // The write reports all its bytes as written, and the read below returns 0, the end of the
        // file.
        EXPECT_EQ(files.write(handle.value, "gone", 4).value, 4);
        char byte = 0;
        EXPECT_EQ(files.read(handle.value, &byte, 1).value, 0);
        files.close(handle.value);
    }
    EXPECT_FALSE(tree.exists("NUL"));
    EXPECT_EQ(files.open("C:\\CON", dos::Access::Read).error, Error::AccessDenied);
    EXPECT_EQ(files.create("C:\\LPT1.TXT").error, Error::AccessDenied);
}

TEST(DosFilesReadOnly, RefusesWriteDeleteRenameEvenForRoot) {
    TempDrive tree;
    tree.write_file("RO.TXT", "keep");
    ASSERT_EQ(::chmod(tree.host("RO.TXT").c_str(), 0444), 0);
    auto& files = tree.files();
    // Root could write the host file; the platform refuses as DOS does.
    EXPECT_EQ(files.open("C:\\RO.TXT", dos::Access::Write).error, Error::AccessDenied);
    EXPECT_EQ(files.open("C:\\RO.TXT", dos::Access::ReadWrite).error, Error::AccessDenied);
    EXPECT_EQ(files.create("C:\\RO.TXT").error, Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\RO.TXT"), Error::AccessDenied);
    EXPECT_EQ(files.rename("C:\\RO.TXT", "C:\\OTHER.TXT"), Error::AccessDenied);
    // Reading stays allowed, and the content shows that the refused create did not truncate.
    EXPECT_EQ(read_path(files, "C:\\RO.TXT"), "keep");
    // The file was made read-only with chmod alone, so this attribute is derived from the host
    // mode.
    EXPECT_EQ(files.get_attributes("C:\\RO.TXT").value, dos::attr::ReadOnly | dos::attr::Archive);
    // Clearing the attribute makes it writable again.
    ASSERT_EQ(files.set_attributes("C:\\RO.TXT", dos::attr::Archive), Error::None);
    // Clearing the DOS attribute must set the owner's write bit on the host; the rename and
    // removal that follow depend on it.
    EXPECT_TRUE(owner_write(tree.host("RO.TXT")));
    EXPECT_EQ(files.rename("C:\\RO.TXT", "C:\\OTHER.TXT"), Error::None);
    EXPECT_EQ(files.remove("C:\\OTHER.TXT"), Error::None);

    // Made read-only through DOS: the owner write bit goes.
    tree.write_file("B.TXT", "b");
    ASSERT_EQ(files.set_attributes("C:\\B.TXT", dos::attr::ReadOnly), Error::None);
    EXPECT_FALSE(owner_write(tree.host("B.TXT")));
    EXPECT_EQ(files.remove("C:\\B.TXT"), Error::AccessDenied);
    // A file created read-only still takes the writes of the creating handle.
    const auto handle = files.create("C:\\MADE.TXT", dos::attr::ReadOnly);
    ASSERT_TRUE(handle.ok());
    // The mode given at creation governs later opens, not the handle that made the file.
    EXPECT_EQ(files.write(handle.value, "abc", 3).value, 3);
    files.close(handle.value);
    EXPECT_EQ(tree.read_file("MADE.TXT"), "abc");
    EXPECT_FALSE(owner_write(tree.host("MADE.TXT")));
}

TEST(DosFilesReadOnly, ReadOnlyDriveIsWriteProtected) {
    TempDrive tree;
    tree.write_file("FILE.TXT", "on d", 'D');
    tree.make_folder("SUB", 'D');
    auto& files = tree.files();
    EXPECT_EQ(read_path(files, "D:\\FILE.TXT"), "on d");
    EXPECT_EQ(files.open("D:\\FILE.TXT", dos::Access::ReadWrite).error, Error::WriteProtected);
    EXPECT_EQ(files.create("D:\\NEW.TXT").error, Error::WriteProtected);
    // Naming an existing file must not truncate it; its content is compared at the end.
    EXPECT_EQ(files.create("D:\\FILE.TXT").error, Error::WriteProtected);
    EXPECT_EQ(files.remove("D:\\FILE.TXT"), Error::WriteProtected);
    EXPECT_EQ(files.rename("D:\\FILE.TXT", "D:\\X.TXT"), Error::WriteProtected);
    EXPECT_EQ(files.make_directory("D:\\NEW"), Error::WriteProtected);
    EXPECT_EQ(files.remove_directory("D:\\SUB"), Error::WriteProtected);
    EXPECT_EQ(files.set_attributes("D:\\FILE.TXT", dos::attr::Hidden), Error::WriteProtected);
    const auto handle = files.open("D:\\FILE.TXT", dos::Access::Read);
    ASSERT_TRUE(handle.ok());
    // 0x5021 is a good date, 40 years after 1980, month 1, day 1, so it is the drive that causes
    // the refusal. The handle was open for reading, which the drive allows.
    EXPECT_EQ(files.set_file_time(handle.value, {0x5021, 0}), Error::WriteProtected);
    files.close(handle.value);
    // Reading and missing files still answer as usual.
    EXPECT_EQ(files.remove("D:\\MISSING.TXT"), Error::FileNotFound);
    // Z is write-protected like D, although the setup above never touches it.
    EXPECT_EQ(files.create("Z:\\NEW.TXT").error, Error::WriteProtected);
    EXPECT_EQ(tree.read_file("FILE.TXT", 'D'), "on d");
    EXPECT_FALSE(tree.exists("NEW.TXT", 'D'));
}

TEST(DosFilesAttributes, KeptInDosAttribAsSambaWritesIt) {
    TempDrive tree;
    tree.write_file("F.TXT", "f");
    tree.make_folder("DIR");
    auto& files = tree.files();
    // With nothing stored, a file counts as Archive and a folder as Directory.
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Archive);
    EXPECT_EQ(files.get_attributes("C:\\DIR").value, dos::attr::Directory);
    EXPECT_EQ(files.get_attributes("C:\\").value, dos::attr::Directory);

    ASSERT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::Hidden | dos::attr::System),
              Error::None);
    char value[16] = {};
    const ssize_t length =
        ::getxattr(tree.host("F.TXT").c_str(), "user.DOSATTRIB", value, sizeof value);
    ASSERT_EQ(length, 4);
    // Hidden is 2 and System 4, written as hexadecimal text of exactly four characters with no NUL
    // behind it.
    EXPECT_EQ(std::string(value, 4), "0x06");
    // Setting attributes replaces the whole set: Archive was not given and is gone.
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Hidden | dos::attr::System);

    // A value as newer Samba versions write it: text, NUL, more data.
    const char samba[] = "0x22\0\x03\x00\x01";
    // sizeof passes everything after the first NUL as well, 9 bytes in all. Reading must stop at
    // that NUL: 0x22 is Archive, 0x20, plus Hidden, 0x02.
    ASSERT_EQ(::setxattr(tree.host("F.TXT").c_str(), "user.DOSATTRIB", samba, sizeof samba, 0), 0);
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Hidden | dos::attr::Archive);

    ASSERT_EQ(files.set_attributes("C:\\DIR", dos::attr::Hidden), Error::None);
    // The Directory bit was not passed and is still reported, since it comes from what the entry
    // is.
    EXPECT_EQ(files.get_attributes("C:\\DIR").value, dos::attr::Directory | dos::attr::Hidden);

    // Writing through a handle brings the archive bit back.
    ASSERT_EQ(files.set_attributes("C:\\F.TXT", 0), Error::None);
    // An explicit 0 is stored and differs from no value at all, which would read as Archive.
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, 0);
    const auto handle = files.open("C:\\F.TXT", dos::Access::Write);
    ASSERT_TRUE(handle.ok());
    files.write(handle.value, "x", 1);
    files.close(handle.value);
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Archive);

    // Bits that cannot be set, and missing files.
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::Directory), Error::AccessDenied);
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::Volume), Error::AccessDenied);
    EXPECT_EQ(files.set_attributes("C:\\NONE.TXT", 0), Error::FileNotFound);
    EXPECT_EQ(files.get_attributes("C:\\NONE\\F.TXT").error, Error::PathNotFound);

    // Created hidden: stored at once.
    const auto hidden = files.create("C:\\H.TXT", dos::attr::Hidden);
    ASSERT_TRUE(hidden.ok());
    files.close(hidden.value);
    // A new file gets Archive in addition to the attributes asked for.
    EXPECT_EQ(files.get_attributes("C:\\H.TXT").value, dos::attr::Hidden | dos::attr::Archive);
}

// The host layer of a file system without extended attributes: the POSIX one, with every
// attempt to store one refused as such a file system refuses it.
class NoXattrFile final : public dos::HostFile {
public:
    // Takes over the opened file; reads, writes, size and time go straight to it, and just the
    // attribute calls are answered here.
    explicit NoXattrFile(std::unique_ptr<dos::HostFile> inner) : inner_(std::move(inner)) {}
    int read_at(std::uint64_t offset, void* buffer, int count, int& done) override {
        return inner_->read_at(offset, buffer, count, done);
    }
    int write_at(std::uint64_t offset, const void* data, int count, int& done) override {
        return inner_->write_at(offset, data, count, done);
    }
    int stat(dos::HostStat& out) override { return inner_->stat(out); }
    int truncate(std::uint64_t size_bytes) override { return inner_->truncate(size_bytes); }
    int set_modified(std::int64_t seconds) override { return inner_->set_modified(seconds); }
    // Having no stored attribute is a normal answer, not an error, so reading succeeds with the
    // marker value while storing fails.
    int get_dos_attrib(int& bits) override {
        bits = dos::no_dos_attrib;
        return 0;
    }
    int set_dos_attrib(int) override { return ENOTSUP; }

private:
    std::unique_ptr<dos::HostFile> inner_;
};

// The POSIX host layer behind a test's own overrides.
using DelegatingHost = test_support::ForwardingHost;

// Refuses attributes by path as well as through open files. Both ways are needed, since a file
// created with attributes could otherwise store them through its handle.
class NoXattrHost final : public DelegatingHost {
public:
    int get_dos_attrib(const std::string&, const Path&, int& bits) override {
        bits = dos::no_dos_attrib;
        return 0;
    }
    int set_dos_attrib(const std::string&, const Path&, int) override { return ENOTSUP; }

private:
    // Passes the result code on unchanged and puts the wrapper around a file only when the call
    // succeeded; after an error the file pointer is left alone.
    int wrap(int problem, std::unique_ptr<dos::HostFile>& file) override {
        // The old file is moved into the wrapper before the pointer is assigned, so using the same
        // pointer on both sides is in order.
        if (problem == 0) file = std::make_unique<NoXattrFile>(std::move(file));
        return problem;
    }
};

// A disk that fails: every change and every listing ends in a host I/O error.
class FailingDiskHost final : public DelegatingHost {
public:
    // The drive tree is real and complete; the error is made up here, so what the tests see is
    // purely how EIO is translated.
    int list(const std::string&, const Path&, std::vector<dos::HostEntry>&) override { return EIO; }
    int remove(const std::string&, const Path&) override { return EIO; }
    int rename(const std::string&, const Path&, const Path&) override { return EIO; }
    int make_directory(const std::string&, const Path&) override { return EIO; }
    int remove_directory(const std::string&, const Path&) override { return EIO; }
    int open(const std::string&, const Path&, bool, std::unique_ptr<dos::HostFile>&) override {
        return EIO;
    }
};

// The host reports the same EIO everywhere. The kind of call decides its DOS meaning: opening and
// listing give a read fault, changes to the disk a write fault.
TEST(DosFilesErrors, HostIoErrorsAreReadAndWriteFaults) {
    TempDrive tree;
    tree.write_file("F.TXT", "f");
    tree.make_folder("DIR");
    FailingDiskHost host;
    // The host is declared before the DosFiles that uses it, so it is destroyed after it.
    dos::DosFiles files(tree.drives(), host);
    EXPECT_EQ(files.open("C:\\F.TXT", dos::Access::Read).error, Error::ReadFault);
    dos::FindData found;
    EXPECT_EQ(files.find_first("C:\\*.*", 0, found), Error::ReadFault);
    EXPECT_EQ(files.remove("C:\\F.TXT"), Error::WriteFault);
    EXPECT_EQ(files.rename("C:\\F.TXT", "C:\\G.TXT"), Error::WriteFault);
    EXPECT_EQ(files.make_directory("C:\\NEW"), Error::WriteFault);
    EXPECT_EQ(files.remove_directory("C:\\DIR"), Error::WriteFault);
}

TEST(DosFilesAttributes, HiddenCannotBeSetWithoutExtendedAttributes) {
    TempDrive tree;
    tree.write_file("F.TXT", "keep");
    NoXattrHost host;
    dos::DosFiles files(tree.drives(), host);
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::Hidden), Error::AccessDenied);
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::System | dos::attr::Archive),
              Error::AccessDenied);
    // The refused calls must leave no half-made change, so the file is still plain Archive.
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Archive);
    // A new file that cannot be hidden is not left behind; an existing one is not truncated.
    EXPECT_EQ(files.create("C:\\G.TXT", dos::attr::Hidden).error, Error::AccessDenied);
    EXPECT_FALSE(tree.exists("G.TXT"));
    EXPECT_EQ(files.create("C:\\F.TXT", dos::attr::System).error, Error::AccessDenied);
    // Had create truncated before it tried to store the attribute, the content would be lost by
    // now.
    EXPECT_EQ(tree.read_file("F.TXT"), "keep");
    // Read-only and the plain archive state need no extended attribute.
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", dos::attr::ReadOnly | dos::attr::Archive),
              Error::None);
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::ReadOnly | dos::attr::Archive);
    // Asking for 0 succeeds, but there is nowhere to note that Archive is off, so the next line
    // still reads it as set. The read-only state goes because it lives in the host mode.
    EXPECT_EQ(files.set_attributes("C:\\F.TXT", 0), Error::None);
    EXPECT_EQ(files.get_attributes("C:\\F.TXT").value, dos::attr::Archive);
    const auto handle = files.create("C:\\PLAIN.TXT");
    ASSERT_TRUE(handle.ok());
    EXPECT_EQ(files.write(handle.value, "p", 1).value, 1);
    EXPECT_EQ(files.close(handle.value), Error::None);
}

// A host where another process is quicker: every exclusive create finds the name taken, and
// the one-walk removal of a writable file fails as an unreadable folder would make it fail.
class QuickerRivalHost final : public DelegatingHost {
public:
    // Only exclusive creation is made to fail; opening for plain creation goes to the real host.
    int create(const std::string& root, const Path& path, bool exclusive, bool owner_write,
               std::unique_ptr<dos::HostFile>& out) override {
        if (exclusive) return EEXIST;
        return DelegatingHost::create(root, path, exclusive, owner_write, out);
    }
    int remove_writable(const std::string&, const Path&) override { return removal_error; }
    // The host error for the quick removal. The test changes it between calls, which works because
    // DosFiles goes on using this same object.
    int removal_error = EIO;
};

TEST(DosFilesErrors, WhatAHostErrorMeansDependsOnTheCall) {
    TempDrive tree;
    tree.write_file("F.TXT", "f");
    tree.write_file("G.TXT", "g");
    tree.make_folder("DIR");
    QuickerRivalHost host;
    dos::DosFiles files(tree.drives(), host);
    // A name taken meanwhile: create-new says so, a plain create is refused.
    EXPECT_EQ(files.create_new("C:\\NEW.TXT").error, Error::FileExists);
    // A non-exclusive create would have succeeded on this host, so the refusal also shows that a
    // plain create claims a new name exclusively.
    EXPECT_EQ(files.create("C:\\NEW.TXT").error, Error::AccessDenied);
    // A one-walk removal that fails but for a folder or a read-only file settles nothing: the
    // look-up finds the file and removes it.
    const struct {
        // Host error number that the quick removal returns for this file.
        int problem;
        const char* name;
    } unsettled[] = {{EIO, "F.TXT"}, {ENOENT, "G.TXT"}, {EPERM, "H.TXT"}};
    tree.write_file("H.TXT", "h");
    for (const auto& c : unsettled) {
        host.removal_error = c.problem;
        // Even ENOENT is not believed: G.TXT does exist, and the slower way has to find and delete
        // it.
        EXPECT_EQ(files.remove(std::string("C:\\") + c.name), Error::None) << c.name;
        EXPECT_FALSE(tree.exists(c.name)) << c.name;
    }
    // One that finds a folder or a read-only file does.
    host.removal_error = EISDIR;
    EXPECT_EQ(files.remove("C:\\DIR"), Error::AccessDenied);
    tree.write_file("R.TXT", "r");
    host.removal_error = EACCES;
    // R.TXT is an ordinary writable file. EACCES is taken at its word with no second attempt, so
    // the file stays.
    EXPECT_EQ(files.remove("C:\\R.TXT"), Error::AccessDenied);
    EXPECT_TRUE(tree.exists("R.TXT"));
}

TEST(DosFilesErrors, BadInputGivesDosErrors) {
    TempDrive tree;
    tree.write_file("A.TXT", "a");
    tree.make_folder("DIR");
    auto& files = tree.files();
    const std::string huge(100000, 'A');
    std::string deep;
    // 5000 folder levels, 10000 characters in all, to check that a very deep path ends in an
    // ordinary error.
    for (int i = 0; i < 5000; ++i) deep += "\\X";
    struct Case {
        std::string path;
        Error open_error;
    };
    // The rule behind the codes: if the last part is not found the file is missing, if an earlier
    // part is not found the path is. A NUL inside the name is refused and does not cut it short;
    // the length 13 keeps "junk" in the string, and C:\A.TXT, which exists, must not be opened.
    const Case cases[] = {
        {"", Error::PathNotFound},
        {std::string("C:\\A.TXT\0junk", 13), Error::PathNotFound},
        {std::string(1, '\0'), Error::PathNotFound},
        {"C:\\" + huge, Error::FileNotFound},
        {"C:\\" + huge + "\\A.TXT", Error::PathNotFound},
        {"C:" + deep, Error::PathNotFound},
        {"Q:\\A.TXT", Error::InvalidDrive},
        {"1:\\A.TXT", Error::InvalidDrive},
        {"C:\\MISSING.TXT", Error::FileNotFound},
        {"C:\\MISSING\\A.TXT", Error::PathNotFound},
        {"C:\\A.TXT\\B", Error::PathNotFound},
        {"C:\\DIR", Error::AccessDenied},
        {"C:\\", Error::AccessDenied},
        {"C:\\*.*", Error::FileNotFound},
        {"\xFF\xFE\x01\x7F", Error::FileNotFound},
        {"C:\\DIR\\..\\..\\A.TXT", Error::PathNotFound},
    };
    for (const Case& item : cases) {
        // The oversized paths are cut to 40 characters for the failure messages.
        const std::string shown = item.path.substr(0, 40);
        EXPECT_EQ(files.open(item.path, dos::Access::Read).error, item.open_error) << shown;
        EXPECT_NE(files.remove(item.path), Error::None) << shown;
        // Attributes may be readable just where the open was refused with AccessDenied: the folder
        // and the root exist but cannot be opened as files.
        EXPECT_FALSE(files.get_attributes(item.path).ok() && item.open_error != Error::AccessDenied)
            << shown;
    }
    // Creating under a name that is not allowed is a path error, whereas opening "C:\*.*" or the
    // oversized name above reports a missing file.
    EXPECT_EQ(files.create("C:\\BAD*.TXT").error, Error::PathNotFound);
    EXPECT_EQ(files.create("C:\\BAD|.TXT").error, Error::PathNotFound);
    EXPECT_EQ(files.create("C:\\" + huge).error, Error::PathNotFound);
    EXPECT_EQ(files.make_directory("C:\\BAD?"), Error::PathNotFound);
    // The handle is checked before the buffer, so the null pointer does not matter here.
    EXPECT_EQ(files.read(99999, nullptr, 1).error, Error::InvalidHandle);
    EXPECT_EQ(files.write(-1, "x", 1).error, Error::InvalidHandle);
    // Handle 3 lies below the first number given to files and is not open.
    EXPECT_EQ(files.seek(3, 0, dos::SeekOrigin::Begin).error, Error::InvalidHandle);
    const auto handle = files.open("C:\\A.TXT", dos::Access::Read);
    ASSERT_TRUE(handle.ok());
    // With a valid handle a null buffer gives an error instead of a crash, and so does the
    // negative count on the next line.
    EXPECT_EQ(files.read(handle.value, nullptr, 5).error, Error::AccessDenied);
    EXPECT_EQ(files.read(handle.value, nullptr, -5).error, Error::AccessDenied);
    files.close(handle.value);
}

TEST(DosFilesNames, RenameAndRemove) {
    TempDrive tree;
    tree.write_file("A.TXT", "a");
    tree.write_file("B.TXT", "b");
    tree.write_file("lower.txt", "l");
    tree.make_folder("SUB");
    auto& files = tree.files();
    // A rename does not replace an existing file, and b.txt counts as B.TXT.
    EXPECT_EQ(files.rename("C:\\A.TXT", "C:\\B.TXT"), Error::AccessDenied);
    EXPECT_EQ(files.rename("C:\\A.TXT", "C:\\b.txt"), Error::AccessDenied);
    EXPECT_EQ(files.rename("C:\\MISSING", "C:\\X"), Error::FileNotFound);
    EXPECT_EQ(files.rename("C:\\A.TXT", "C:\\NO\\A.TXT"), Error::PathNotFound);
    // Crossing drives is reported first, before the write protection of Z.
    EXPECT_EQ(files.rename("C:\\A.TXT", "Z:\\A.TXT"), Error::NotSameDevice);
    EXPECT_EQ(files.rename("C:\\A.TXT", "C:\\SUB\\MOVED.TXT"), Error::None);
    EXPECT_EQ(tree.read_file("SUB/MOVED.TXT"), "a");
    // A change of case only renames the host file.
    EXPECT_EQ(files.rename("C:\\LOWER.TXT", "C:\\LOWER.TXT"), Error::None);
    // The target exists but is the file being renamed, so it is not refused as taken, and the host
    // file gets the spelling of the new name.
    EXPECT_TRUE(tree.exists("LOWER.TXT"));
    EXPECT_FALSE(tree.exists("lower.txt"));
    EXPECT_EQ(files.rename("C:\\SUB", "C:\\SUB2"), Error::None);
    // Renaming a folder takes its content along.
    EXPECT_TRUE(tree.exists("SUB2/MOVED.TXT"));
    // remove works on files; a folder is refused here whether or not it is empty.
    EXPECT_EQ(files.remove("C:\\SUB2"), Error::AccessDenied);
    EXPECT_EQ(files.remove("C:\\SUB2\\MOVED.TXT"), Error::None);
    EXPECT_EQ(files.remove("C:\\SUB2\\MOVED.TXT"), Error::FileNotFound);
}

TEST(DosFilesNames, HostPathOfExistingAndNewFiles) {
    TempDrive tree;
    tree.write_file("Work/File.Zip", "z");
    auto& files = tree.files();
    // An existing file is returned in its host spelling, as a host program would need it.
    EXPECT_EQ(files.host_path("C:\\WORK\\FILE.ZIP").value, tree.host("Work/File.Zip"));
    // For a new file the folder has its host spelling and the last part the one given, ready to be
    // created.
    EXPECT_EQ(files.host_path("C:\\WORK\\NEW.TXT").value, tree.host("Work/NEW.TXT"));
    EXPECT_EQ(files.host_path("C:\\").value, tree.host(""));
    // Just the last part may be absent; an unknown folder on the way is an error.
    EXPECT_EQ(files.host_path("C:\\NONE\\NEW.TXT").error, Error::PathNotFound);
    EXPECT_EQ(files.host_path("Q:\\X").error, Error::InvalidDrive);
    EXPECT_EQ(files.host_path(".").value, tree.host(""));
    ASSERT_EQ(files.change_directory("C:\\WORK"), Error::None);
    // The same "." now follows the change of directory, where two lines earlier it meant the root.
    EXPECT_EQ(files.host_path(".").value, tree.host("Work"));
    // Links and special files are not handed to host programs, which would follow them.
    ASSERT_EQ(::symlink("/etc/passwd", tree.host("Work/LINK.TXT").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.host("Work/FIFO").c_str(), 0666), 0);
    // Both names exist, so the error is a refusal and not a failed look-up.
    EXPECT_EQ(files.host_path("LINK.TXT").error, Error::AccessDenied);
    EXPECT_EQ(files.host_path("FIFO").error, Error::AccessDenied);
}

}  // namespace
