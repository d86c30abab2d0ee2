/*
 * Checks keyboard input at two levels. The table feeds byte strings straight to the decoder, which
 * has no state of its own between calls here. The other tests go through a machine's keyboard, fed
 * from a pipe or a pseudo-terminal, and cover the order of keys, the buffer in the BIOS data area,
 * the end of input and the terminal mode. Cases that end the process run in a child, and the
 * parent judges its exit status and what it left behind.
 */
#include "platform/bios/keyboard.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/key_decoder.h"
#include "platform/console.h"
#include "platform/host/presenter.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using bios::Decoded;
using bios::Key;
using testing_bios::make_machine;
using testing_bios::read_file;
using testing_bios::settings_for;
using testing_bios::TempFolder;

// Short names that keep the table rows below readable.
constexpr auto key = Decoded::Status::Key;
constexpr auto skip = Decoded::Status::Skip;
constexpr auto need_more = Decoded::Status::NeedMore;

TEST(KeyDecoder, EscapeSequencesAsATable) {
    struct Case {
        const char* name;
        std::string bytes;
        // True means later bytes could still complete a sequence, so a lone ESC gives need_more.
        // False forces a decision on what is there, and the same ESC becomes the Esc key.
        bool more_may_come;
        Decoded::Status status;
        std::uint16_t code;  // scan << 8 | character
        // Bytes used up from the front. A skipped sequence has a length too, so that the caller
        // can step past it, while need_more uses none.
        int length;
    };
    // The letter a is scan code 1Eh and character 61h, hence 0x1E61; keys without a character,
    // such as F1, have 0 in the low byte. The Alt rows split their literals because a hex escape
    // takes in every hex digit that follows: "\x1bc" would be one escape, not ESC and c.
    const Case cases[] = {
        {"letter", "a", true, key, 0x1E61, 1},
        {"capital", "C", true, key, 0x2E43, 1},
        {"digit", "7", true, key, 0x0837, 1},
        {"blank", " ", true, key, 0x3920, 1},
        {"Enter as CR", "\r", true, key, 0x1C0D, 1},
        {"Enter as LF", "\n", true, key, 0x1C0D, 1},
        {"Backspace as DEL", "\x7f", true, key, 0x0E08, 1},
        {"Backspace as BS", "\b", true, key, 0x0E08, 1},
        {"Tab", "\t", true, key, 0x0F09, 1},
        {"Ctrl-C", "\x03", true, key, 0x2E03, 1},
        {"F1 xterm", "\x1bOP", true, key, 0x3B00, 3},
        {"F2 xterm", "\x1bOQ", true, key, 0x3C00, 3},
        {"F1 vt220", "\x1b[11~", true, key, 0x3B00, 5},
        {"F2 vt220", "\x1b[12~", true, key, 0x3C00, 5},
        {"F5", "\x1b[15~", true, key, 0x3F00, 5},
        {"F6", "\x1b[17~", true, key, 0x4000, 5},
        {"F10", "\x1b[21~", true, key, 0x4400, 5},
        {"F12", "\x1b[24~", true, key, 0x8600, 5},
        {"F1 Linux console", "\x1b[[A", true, key, 0x3B00, 4},
        {"F2 Linux console", "\x1b[[B", true, key, 0x3C00, 4},
        {"Up", "\x1b[A", true, key, 0x4800, 3},
        {"Down", "\x1b[B", true, key, 0x5000, 3},
        {"Right", "\x1b[C", true, key, 0x4D00, 3},
        {"Left", "\x1b[D", true, key, 0x4B00, 3},
        {"Up in application mode", "\x1bOA", true, key, 0x4800, 3},
        {"Home", "\x1b[H", true, key, 0x4700, 3},
        {"Home vt220", "\x1b[1~", true, key, 0x4700, 4},
        {"Home rxvt", "\x1b[7~", true, key, 0x4700, 4},
        {"End", "\x1b[F", true, key, 0x4F00, 3},
        {"End vt220", "\x1b[4~", true, key, 0x4F00, 4},
        {"End application mode", "\x1bOF", true, key, 0x4F00, 3},
        {"Ins", "\x1b[2~", true, key, 0x5200, 4},
        {"Del", "\x1b[3~", true, key, 0x5300, 4},
        {"PgUp", "\x1b[5~", true, key, 0x4900, 4},
        {"PgDn", "\x1b[6~", true, key, 0x5100, 4},
        {"Shift-Tab", "\x1b[Z", true, key, 0x0F00, 3},
        {"Ctrl-Up counts as Up", "\x1b[1;5A", true, key, 0x4800, 6},
        {"Alt-C",
         "\x1b"
         "c",
         true, key, 0x2E00, 2},
        {"Alt-R",
         "\x1b"
         "r",
         true, key, 0x1300, 2},
        {"Alt with a capital",
         "\x1b"
         "R",
         true, key, 0x1300, 2},
        {"Alt-1",
         "\x1b"
         "1",
         true, key, 0x7800, 2},
        {"Alt-0",
         "\x1b"
         "0",
         true, key, 0x8100, 2},
        {"only the first key", "\x1b[Aabc", true, key, 0x4800, 3},
        {"lone ESC waits", "\x1b", true, need_more, 0, 0},
        {"lone ESC after the wait", "\x1b", false, key, 0x011B, 1},
        {"ESC ESC", "\x1b\x1b", true, key, 0x011B, 1},
        {"ESC and Enter", "\x1b\r", true, key, 0x011B, 1},
        {"unfinished sequence waits", "\x1b[1", true, need_more, 0, 0},
        {"unfinished sequence after the wait", "\x1b[1", false, key, 0x011B, 1},
        {"ESC O waits", "\x1bO", true, need_more, 0, 0},
        {"ESC O after the wait is Alt-O", "\x1bO", false, key, 0x1800, 2},
        {"unknown sequence skipped", "\x1b[99~x", true, skip, 0, 5},
        {"unknown final skipped", "\x1b[5n", true, skip, 0, 4},
        {"UTF-8 letter", "é", true, key, 0x0082, 2},
        {"UTF-8 box character", "║", true, key, 0x00BA, 3},
        {"UTF-8 without a CP437 form", "€", true, skip, 0, 3},
        {"unfinished UTF-8 waits", "\xc3", true, need_more, 0, 0},
        {"stray continuation byte", "\x82", true, skip, 0, 1},
        {"nothing", "", true, need_more, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = bios::decode_key(c.bytes, c.more_may_come);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.length, c.length);
        // Only a decoded key has a code; the 0 in the other rows is not compared.
        if (c.status == key) {
            EXPECT_EQ(d.key.code(), c.code) << std::hex << d.key.code();
        }
    }
}

// A machine whose keyboard reads the read end of a pipe the test writes to.
struct PipedKeys {
    // Declared before the machine, so it is destroyed after it and drive C: exists as long as the
    // machine does.
    TempFolder folder;
    // -1 stands for no open write end, which the destructor checks before closing.
    int write_end = -1;
    std::unique_ptr<pc::Machine> machine;

    // The typed bytes are written before anything reads them, so they must fit in the pipe's
    // buffer or the write would block for good.
    explicit PipedKeys(const std::string& typed = "") {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        write_end = fds[1];
        pc::MachineSettings settings = settings_for(folder);
        settings.keys_fd = fds[0];
        machine = make_machine(settings);
        type(typed);
    }
    ~PipedKeys() {
        if (write_end >= 0) ::close(write_end);
        ::close(machine->settings().keys_fd);
    }
    void type(const std::string& bytes) const {
        // A short write would leave part of a key sequence behind and make later failures hard to
        // explain, so the full length is checked.
        EXPECT_EQ(::write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void end_input() {
        ::close(write_end);
        write_end = -1;
    }
    // Gives scan code and character as one number, in the form the decoder table uses.
    std::uint16_t read() const { return machine->keyboard().read_key().code(); }
};

// All nine bytes are in the pipe before the first read, so each read must take just one key's
// bytes and leave the rest: one for a, one for b, three each for Up and F1, one for Enter.
TEST(Keyboard, KeysComeFromPipedInputInOrder) {
    PipedKeys keys("ab\x1b[A\x1bOP\r");
    EXPECT_EQ(keys.read(), 0x1E61);
    EXPECT_EQ(keys.read(), 0x3062);
    EXPECT_EQ(keys.read(), bios::keys::up.code());
    EXPECT_EQ(keys.read(), bios::keys::f1.code());
    EXPECT_EQ(keys.read(), bios::keys::enter.code());
}

TEST(Keyboard, APushedKeyComesBeforeTheHostsKeys) {
    PipedKeys keys("x");
    // The x is already waiting in the pipe when F1 is pushed, so this shows that the buffer goes
    // first, not merely the older key.
    ASSERT_TRUE(keys.machine->keyboard().push_key(bios::keys::f1));
    EXPECT_EQ(keys.read(), bios::keys::f1.code());
    EXPECT_EQ(keys.read(), 0x2D78);
}

TEST(Keyboard, EscThenALetterLaterIsTwoKeys) {
    PipedKeys keys("\x1b");
    // Nothing follows the ESC within its wait: it is the Esc key.
    EXPECT_EQ(keys.read(), bios::keys::escape.code());
    // Typed only after the first read has returned, so this c can no longer join the ESC into
    // Alt-C.
    keys.type("c");
    EXPECT_EQ(keys.read(), 0x2E63);
    // Both bytes go in with one write, so the c is there when the ESC is decoded.
    keys.type(
        "\x1b"
        "c");
    EXPECT_EQ(keys.read(), 0x2E00) << "Alt-C";
}

TEST(Keyboard, PeekLeavesTheKeyAndSeesNothingWhenNothingWasTyped) {
    PipedKeys keys;
    // The pipe is open but empty: peeking has to return at once where a read would wait.
    EXPECT_EQ(keys.machine->keyboard().peek_key(), std::nullopt);
    keys.type("z");
    ASSERT_TRUE(keys.machine->keyboard().peek_key().has_value());
    // This second peek sees the same key, and the read below still gets it; only the read removes
    // it.
    EXPECT_EQ(keys.machine->keyboard().peek_key()->character, 'z');
    EXPECT_EQ(keys.read(), 0x2C7A);
    EXPECT_EQ(keys.machine->keyboard().peek_key(), std::nullopt);
}

TEST(Keyboard, TheBufferHoldsFifteenKeysInTheBiosDataArea) {
    PipedKeys keys;
    bios::Keyboard& keyboard = keys.machine->keyboard();
    // Scan code 0 makes the whole key code equal to the character, which keeps the comparisons
    // below simple.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.push_key(Key{0, std::uint8_t('A' + i)}));
    // A full buffer refuses the sixteenth key and keeps the old ones: the loop below still reads A
    // to O.
    EXPECT_FALSE(keyboard.push_key(Key{0, 'Z'}));
    // The first key sits at 0040:001Eh.
    EXPECT_EQ(*keys.machine->memory().at(0x40, 0x1E), 'A');
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keys.read(), 'A' + i);
    // The ring wraps around.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(keyboard.push_key(Key{0, std::uint8_t('a' + i)}));
        EXPECT_EQ(keys.read(), 'a' + i);
    }
}

TEST(Keyboard, TheEndOfPipedInputEndsTheProgramWithCode3AndTheFinalScreen) {
    TempFolder folder;
    // The file is in the parent's folder, so it can be read after the child has ended.
    const std::string screen = folder.file("screen.txt");
    // Runs in the child that EXPECT_EXIT starts. The exit codes tell failures apart: 99 for no
    // pipe, 98 for a wrong first key, 0 if the last read returned at all. Only 3 passes.
    const auto run = [&] {
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(99);
        pc::MachineSettings settings = settings_for(folder);
        settings.keys_fd = fds[0];
        settings.screen_fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto machine = make_machine(settings);
        host::write_all(fds[1], "\x1b");  // an unfinished ESC at the end is still Esc
        ::close(fds[1]);
        if (machine->keyboard().read_key().code() != bios::keys::escape.code()) ::_exit(98);
        machine->console().write("Waiting");
        // The pipe is now empty and its write end closed, so this read meets the end of input and
        // must end the process itself.
        machine->keyboard().read_key();
        ::_exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(3), "");
    // Seven letters and a newline: the blanks that fill the rest of the row are not written to the
    // file. The later rows are not compared.
    EXPECT_EQ(read_file(screen).substr(0, 8), "Waiting\n");
}

TEST(Keyboard, ATerminalIsReadRawAndGivenBackAtTheEnd) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TempFolder folder;
    pc::MachineSettings settings = settings_for(folder);
    settings.keys_fd = slave;
    auto machine = make_machine(settings);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    // The machine exists already and the terminal still has its line mode, so creating a machine
    // alone does not switch it to raw.
    ASSERT_TRUE(before.c_lflag & ICANON);
    host::write_all(master, "q");  // no newline: only a raw terminal hands it over
    EXPECT_EQ(machine->keyboard().read_key().character, 'q');
    termios during{};
    ::tcgetattr(slave, &during);
    // Echo must be off as well, or the terminal would print typed keys over the program's screen.
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    // The mode is checked while the machine object still exists, so it is shut_down that restores
    // it and not the destructor.
    machine->shut_down();
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    ::close(slave);
    ::close(master);
}

TEST(Keyboard, ATerminalIsGivenBackWhenASignalEndsTheProgram) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The key goes in before the fork, so the child finds it waiting and the two processes need no
    // further signals between them.
    host::write_all(master, "k");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit on failure, so it never runs on into the parent's checks. Status
    // 1 means no machine or a wrong key, 2 that SIGTERM did not end it. The key is read first
    // because reading is what puts the terminal in raw mode.
    if (child == 0) {
        TempFolder folder;
        pc::MachineSettings settings = settings_for(folder);
        settings.keys_fd = slave;
        settings.screen_fd = slave;
        std::string problem;
        auto machine = pc::Machine::create(settings, problem);
        if (!machine || machine->keyboard().read_key().character != 'k') ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to die of the signal itself: restoring the terminal and then exiting normally
    // would hide from its parent why it ended.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // The parent kept its own slave descriptor open, so the mode can still be read after the child
    // is gone.
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_TRUE(after.c_lflag & ICANON) << "the terminal mode is put back";
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // The master was made non-blocking because the slave is still open here: once the output is
    // drained, read fails and ends the loop instead of waiting for more.
    std::string shown;
    char buffer[8192];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    EXPECT_NE(shown.rfind("\x1b[?7h"), std::string::npos) << "wrapping is turned on again";
    ::close(slave);
    ::close(master);
}

}  // namespace
