/*
 * Carries out command lines: ECHO and DIR are answered here, and other verbs are looked up as
 * programs or batch files. run_line enters at depth 0; run_line_at opens the redirections and
 * picks the verb, and run_program starts a program or hands a batch file to run_batch, which calls
 * run_line_at again for its lines one level deeper. Streams are passed down by reference, and a
 * line's own redirections go into a copy, so they end with that line. An Outcome carries the exit
 * code and whether a batch file took over. The interpreter's own messages go to stderr.
 */
#include "standins/command_com/interpreter.h"

#include <cstdio>

#include "platform/dos/dos_text.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/load_execute.h"
#include "standins/command_com/command_parse.h"
#include "standins/command_com/dir_listing.h"

namespace command_com {

namespace {

// Stops a batch file that keeps calling itself. The first one runs at depth 0, so sixteen can be
// nested and the seventeenth is reported.
constexpr int max_batch_depth = 16;
const char* const program_extensions[] = {".COM", ".EXE", ".BAT"};

// The extension of the last component, upper-cased with its dot ("" when it has none).
std::string extension_of(std::string_view path) {
    const std::size_t folder = path.find_last_of("\\:");
    // Starting after the last separator keeps a dot in a folder name out of it: "C:\A.B\RUN" has
    // no extension. The first dot counts, so "A.B.EXE" gives ".B.EXE", which is not runnable.
    const std::size_t start = folder == std::string_view::npos ? 0 : folder + 1;
    const std::size_t dot = path.find('.', start);
    return dot == std::string_view::npos ? std::string() : dos::upper_dos(path.substr(dot));
}

bool runnable_extension(const std::string& extension) {
    for (const char* known : program_extensions) {
        if (extension == known) return true;
    }
    return false;
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // No backslash after a colon: "C:" and "X" give "C:X", relative to that drive's current
    // directory.
    if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
    return out + std::string(name);
}

// Written to stderr, so messages do not land in a file named by ">".
void report(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputs("\r\n", stderr);
    std::fflush(stderr);
}

void report_failure(dos::Error error, std::string_view name) {
    switch (error) {
        case dos::Error::FileNotFound:
        case dos::Error::PathNotFound:
        case dos::Error::InvalidDrive:
            report("Bad command or file name - " + std::string(name));
            break;
        case dos::Error::AccessDenied:
            report("Access denied - " + std::string(name));
            break;
        default:
            report("Cannot execute " + std::string(name));
            break;
    }
}

// "@" silences the echo of a batch line (which this interpreter never echoes anyway).
std::string_view without_echo_mark(std::string_view line) {
    line = dos::trim_blanks(line);
    if (!line.empty() && line.front() == '@') line = dos::trim_blanks(line.substr(1));
    return line;
}

bool is_remark(std::string_view line) {
    // The fourth character must be a blank or tab, or "REMOTE" would be taken for a remark.
    return dos::equals_upper_dos(line.substr(0, 3), "REM") &&
           (line.size() == 3 || line[3] == ' ' || line[3] == '\t');
}

}  // namespace

std::vector<std::string> parse_search_path(std::string_view setting) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // The bound includes the size itself, so an empty setting still makes one pass. The last piece
    // moves `at` to one past the size, which ends the loop. "C:\BIN;;D:\X" gives two folders,
    // because empty pieces are dropped.
    while (at <= setting.size()) {
        const std::size_t end = std::min(setting.find(';', at), setting.size());
        const std::string_view folder = dos::trim_blanks(setting.substr(at, end - at));
        if (!folder.empty()) out.emplace_back(folder);
        at = end + 1;
    }
    if (out.empty()) out.emplace_back("Z:\\");
    return out;
}

Interpreter::Interpreter(dos::DriveMap& drives, dos::DosFiles& files,
                         std::vector<std::string> environment, std::string_view search_path)
    : drives_(drives),
      files_(files),
      environment_(std::move(environment)),
      search_path_(parse_search_path(search_path)) {}

int Interpreter::run_line(std::string_view line, const Streams& streams) {
    return run_line_at(line, streams, 0).code;
}

// `depth` is the number of batch files around the line. An empty line or a remark yields code 0.
Interpreter::Outcome Interpreter::run_line_at(std::string_view line, const Streams& streams,
                                              int depth) {
    line = without_echo_mark(line);
    if (line.empty() || is_remark(line)) return {};
    const ParsedCommand command = parse_command(line);
    if (command.syntax_error) {
        report("Syntax error");
        return {1, false};
    }
    if (command.words.empty()) return {};

    Streams own = streams;
    // Input is read whole before the output file is touched. With the same file on both sides its
    // old content is therefore still read, and a missing input file leaves the output file as it
    // was.
    if (!command.input.empty()) {
        dos::Result<std::string> bytes = read_file(command.input);
        if (!bytes.ok()) {
            report("File not found - " + command.input);
            return {dos::error_code(bytes.error), false};
        }
        own.input = std::move(bytes.value);
    }
    dos::Handle opened = -1;
    if (!command.output.empty()) {
        dos::Result<dos::Handle> out = command.append
                                           ? files_.open(command.output, dos::Access::Write)
                                           : files_.create(command.output);
        // Appending creates the file only when it does not exist. Any other error is reported,
        // because create would empty a file that is there.
        if (command.append && out.error == dos::Error::FileNotFound) {
            out = files_.create(command.output);
        }
        if (!out.ok()) {
            report("File creation error - " + command.output);
            return {dos::error_code(out.error), false};
        }
        if (command.append) files_.seek(out.value, 0, dos::SeekOrigin::End);
        opened = out.value;
        own.output = opened;
    }

    Outcome outcome;
    const std::string verb = dos::upper_dos(command.words.front());
    if (verb == "ECHO") {
        if (command.words.size() > 1) {
            const std::string rest = dos::upper_dos(command.words[1]);
            // "ECHO ON" and "ECHO OFF" alone print nothing, and neither does a bare ECHO; "ECHO ON
            // TIME" has a third word and is printed.
            if (command.words.size() > 2 || (rest != "ON" && rest != "OFF")) {
                std::string text;
                for (std::size_t i = 1; i < command.words.size(); ++i) {
                    text += (i > 1 ? " " : "") + command.words[i];
                }
                write_output(own, text + "\r\n");
            }
        }
    } else if (verb == "DIR") {
        write_output(own, dir_listing(files_, command.words.size() > 1 ? command.words[1] : "",
                                      outcome.code));
    } else {
        outcome = run_program(command.words, own, depth);
    }
    // No path returns between opening the output file and this line, so the handle is closed
    // whatever the verb did.
    if (opened >= 0) files_.close(opened);
    return outcome;
}

Interpreter::Outcome Interpreter::run_program(const std::vector<std::string>& words,
                                              const Streams& streams, int depth) {
    const dos::Result<std::string> found = find_program(words.front());
    if (!found.ok()) {
        report_failure(found.error, words.front());
        return {dos::error_code(found.error), false};
    }
    // Marked as chained even when the batch file fails, so a calling batch file stops here either
    // way.
    if (extension_of(found.value) == ".BAT") return {run_batch(found.value, streams, depth), true};
    return {start_program(found.value, words, streams), false};
}

// The result is the code of the last command run, or 0 when the file holds none.
int Interpreter::run_batch(const std::string& path, const Streams& streams, int depth) {
    if (depth >= max_batch_depth) {
        report("Batch files chained too deeply - " + path);
        return 1;
    }
    const dos::Result<std::string> read = read_file(path);
    if (!read.ok()) {
        report_failure(read.error, path);
        return dos::error_code(read.error);
    }
    // Ctrl-Z ends the text, as on DOS.
    const std::string text = read.value.substr(0, read.value.find('\x1a'));

    int code = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        const std::string_view command = without_echo_mark(line);
        // Skipped here as well as in run_line_at, whose code 0 for such lines would otherwise
        // replace that of the last real command.
        if (command.empty() || is_remark(command)) continue;
        const Outcome outcome = run_line_at(command, streams, depth + 1);
        code = outcome.code;
        // Running another batch file hands control to it for good.
        if (outcome.chained) break;
    }
    return code;
}

int Interpreter::start_program(const std::string& path, const std::vector<std::string>& words,
                               const Streams& streams) {
    dos::ExecRequest request;
    request.program = path;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Arguments are joined by single blanks, with none in front of the first.
        request.tail += (i > 1 ? " " : "") + words[i];
    }
    request.stdin_fd = streams.stdin_fd;
    request.input = streams.input;
    if (streams.output >= 0) {
        // The callback holds `streams` by reference, so it must not be kept beyond this call; the
        // request that owns it is local.
        request.output = [this, &streams](std::string_view bytes) { write_output(streams, bytes); };
        request.capture_stdout = true;
        request.capture_stderr = false;
    }
    const dos::Result<int> ran = dos::load_and_execute(drives_, files_, environment_, request);
    // A failure here means the program could not be run; a program that ran hands back its own
    // exit code below.
    if (!ran.ok()) {
        report_failure(ran.error, path);
        return dos::error_code(ran.error);
    }
    return ran.value;
}

void Interpreter::write_output(const Streams& streams, std::string_view text) {
    // A negative handle means no redirection, and the text goes to the host's stdout.
    if (streams.output < 0) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    const dos::Result<int> wrote = files_.write(streams.output, text.data(), int(text.size()));
    // DOS reports a full disk as a successful write of fewer bytes than asked, hence the second
    // test.
    if (!wrote.ok() || wrote.value < int(text.size())) report("Insufficient disk space");
}

dos::Result<std::string> Interpreter::read_file(const std::string& path) {
    const dos::Result<dos::Handle> in = files_.open(path, dos::Access::Read);
    if (!in.ok()) return {{}, in.error};
    dos::Result<std::string> out;
    char buffer[16384];
    for (;;) {
        const dos::Result<int> got = files_.read(in.value, buffer, int(sizeof buffer));
        // On a read error the bytes read so far are returned along with it, so callers must test
        // ok() before using them. Both ways out of the loop pass the close below.
        if (!got.ok()) out.error = got.error;
        if (!got.ok() || got.value <= 0) break;
        out.value.append(buffer, std::size_t(got.value));
    }
    files_.close(in.value);
    return out;
}

dos::Result<std::string> Interpreter::find_program(const std::string& name) const {
    const std::string extension = extension_of(name);
    // "NOTES.TXT" is refused before any folder is searched.
    if (!extension.empty() && !runnable_extension(extension)) return {{}, dos::Error::FileNotFound};
    std::vector<std::string> candidates;
    const auto add_with_extensions = [&](const std::string& base) {
        if (!extension.empty()) {
            candidates.push_back(base);
            return;
        }
        for (const char* known : program_extensions) candidates.push_back(base + known);
    };
    // A name with a drive or folder is tried just as given, without the search path.
    if (name.find_first_of("\\:") != std::string::npos) {
        add_with_extensions(name);
    } else {
        // Never the current directory: it is where uploaded files are unpacked.
        for (const std::string& folder : search_path_) add_with_extensions(joined(folder, name));
    }
    for (const std::string& candidate : candidates) {
        if (is_file(candidate)) return {candidate, dos::Error::None};
    }
    return {{}, dos::Error::FileNotFound};
}

bool Interpreter::is_file(const std::string& path) const {
    const dos::Result<std::uint8_t> attributes = files_.get_attributes(path);
    // A folder called RUN.EXE or a volume label must not match, or it would hide a real program
    // later in the list.
    return attributes.ok() && !(attributes.value & dos::attr::Directory) &&
           !(attributes.value & dos::attr::Volume);
}

}  // namespace command_com
