// What the tester reads from an upload and a caller's description: the GIF walk, and the
// rewriters of the description file.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/machine.h"
#include "tester/description.h"
#include "tester/description_update.h"
#include "tester/gif_test.h"
#include "tester/holding.h"
#include "tester/identify.h"
#include "tester/notice.h"
#include "tester/run_context.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

namespace {

// The pieces of an input cut at NUL bytes; missing pieces are empty.
std::string_view piece(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    const std::string_view got = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return got;
}

// A machine over a drive tree (C: writable), made once: a run context per input on it.
struct RunTree {
    test_support::TempDrive tree;
    std::unique_ptr<pc::Machine> machine;

    RunTree() {
        pc::MachineSettings settings;
        settings.environment["DOS_DRIVES"] = tree.drives_setting();
        settings.environment["DOS_CWD"] = "C:\\";
        // The stages' pauses pass at once.
        settings.environment["DOS_TIMER_SPEED"] = "100000";
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = tree.root();
        settings.host_cwd = tree.host("");
        std::string problem;
        machine = pc::Machine::create(settings, problem);
        check(machine != nullptr, "the machine did not start");
        tree.make_folder("WORK");
        tree.make_folder("HOLD");
    }
};

RunTree& run_tree() {
    static RunTree tree;
    return tree;
}

}  // namespace

// The input is the picture file.
int gif_file(const std::uint8_t* data, std::size_t size) {
    RunTree& t = run_tree();
    t.tree.write_file("UP/PIC.GIF", std::string_view(reinterpret_cast<const char*>(data), size));
    tester::UploadJob job;
    const tester::GifOutcome outcome =
        tester::read_gif(t.machine->files(), "C:\\UP\\PIC.GIF", 640 * 480 + 256, job);
    check(outcome == tester::GifOutcome::Pass || outcome == tester::GifOutcome::Damaged ||
              outcome == tester::GifOutcome::TooSmall,
          "an outcome that is none of the three");
    return 0;
}

// The input is an upload's first bytes.
int identify_upload(const std::uint8_t* data, std::size_t size) {
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    const cfg::ArchiveKind kind = tester::identify_header(header);
    // Only the first 60 bytes count.
    if (size > std::size_t(tester::header_bytes)) {
        check(tester::identify_header(header.substr(0, tester::header_bytes)) == kind,
              "bytes past the header change the kind");
    }
    // Whether it begins as an archive of a kind: decided by its first seven bytes, and never
    // for a kind that is no archive.
    for (const cfg::ArchiveKind named : {cfg::ArchiveKind::Zip, cfg::ArchiveKind::Arj,
                                         cfg::ArchiveKind::Lzh, cfg::ArchiveKind::Gif}) {
        const bool begins = tester::begins_as_archive(named, header);
        check(!begins || cfg::is_archive(named), "a kind that is no archive begins");
        check(tester::begins_as_archive(named, header.substr(0, 7)) == begins,
              "bytes past the seventh change the start");
    }
    return 0;
}

// Bytes 0-3: the upload's size; then, cut at NUL bytes: the upload's name, the resolution, the
// notice and the description text.
int description_text(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t upload_size =
        data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string_view name = piece(rest);
    const std::string_view resolution = piece(rest);
    const std::string_view notice = piece(rest);
    const std::string_view text = rest;

    const std::string with_notice =
        tester::description_with_notice(std::string(text), upload_size, notice);
    // The holding move writes this over the old file without cutting it.
    check(with_notice.size() >= text.size(), "the description with its notice is shorter");

    const std::string named = tester::with_name_and_size(text, name, upload_size);
    const std::size_t end = text.find("\r\n");
    if (end != std::string_view::npos) {
        check(named.ends_with(text.substr(end + 2)), "the lines after the first changed");
    }
    check(named.find("\r\n") != std::string::npos, "the first line lost its line end");
    (void)tester::with_resolution(named, resolution);
    return 0;
}

// Byte 0: the upload's size in 64-byte steps, the summary and which rewriter runs; then, cut at
// NUL bytes: the resolution, the notice and the description file.
int description_file(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string resolution(piece(rest));
    const std::string notice(piece(rest));
    const std::string_view text = rest;

    RunTree& t = run_tree();
    tester::RunContext run(*t.machine);
    const std::size_t upload_size = std::size_t(data[0] & 0x3F) * 64;
    t.tree.write_file("UP/FILE.ZIP", std::string(upload_size, 'u'));
    t.tree.write_file("WORK/UPDESC.1", text);
    run.config.work_dir = "C:\\WORK";
    run.config.add_summary = (data[0] & 0x40) != 0;
    run.job.upload_path = "C:\\UP\\FILE.ZIP";
    run.job.upload_dir = "C:\\UP\\";
    run.job.upload_name = "FILE.ZIP";
    run.job.description_path = "C:\\WORK\\UPDESC.1";
    run.job.gif_resolution = resolution;
    run.job.notice = notice;
    run.job.newest_date = "01/02/93";
    run.job.oldest_date = "12/31/80";

    std::string expected;
    if ((data[0] & 0x80) != 0) {
        tester::move_to_holding(run, "C:\\HOLD");
        check(t.tree.exists("HOLD/FILE.ZIP") && !t.tree.exists("UP/FILE.ZIP"),
              "the upload did not move");
        std::remove(t.tree.host("HOLD/FILE.ZIP").c_str());
        expected = tester::description_with_notice(std::string(text), upload_size, notice);
    } else {
        tester::update_description(run);
        expected = tester::with_name_and_size(text, "FILE.ZIP", upload_size);
        if (run.config.add_summary) expected += tester::summary_line(run.job);
        if (!resolution.empty()) expected = tester::with_resolution(expected, resolution);
    }
    check(t.tree.read_file("WORK/UPDESC.1") == expected,
          "the description file is not as rewritten");
    return 0;
}

// Byte 0: bit 0 builds a FILE_ID.DIZ from the caller's description (with "Create a FILE_ID.DIZ"
// as bit 1 says), else the archive's FILE_ID.DIZ replaces it; then, cut at the first NUL: the
// caller's description and the FILE_ID.DIZ found in the archive.
int description_diz(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view caller = piece(rest);
    const std::string_view diz = rest;

    for (const std::string& line : tester::split_description_lines(diz)) {
        check(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
    }
    RunTree& t = run_tree();
    tester::RunContext run(*t.machine);
    t.tree.write_file("WORK/UPDESC.1", caller);
    t.tree.write_file("WORK/FILE_ID.DIZ", diz);
    check(run.files().change_directory("C:\\WORK") == dos::Error::None, "no work directory");
    run.config.work_dir = "C:\\WORK";
    run.config.create_file_id = (data[0] & 2) != 0;
    run.job.upload_path = "C:\\UP\\FILE.ZIP";
    run.job.description_path = "C:\\WORK\\UPDESC.1";
    run.job.description_name = "FILE_ID.DIZ";

    const std::vector<std::string> old_lines = tester::split_description_lines(caller);
    if ((data[0] & 1) != 0) {
        const bool asked = tester::build_file_id(run);
        check(asked == run.config.create_file_id, "a FILE_ID.DIZ built unasked, or not built");
        if (asked) {
            // Every line of the caller's description gives one line, its text from column 34.
            const std::string built = t.tree.read_file("WORK/FILE_ID.DIZ");
            std::size_t ends = 0;
            for (std::size_t at = built.find("\r\n"); at != std::string::npos;
                 at = built.find("\r\n", at + 2)) {
                ++ends;
            }
            check(ends == old_lines.size(), "a FILE_ID.DIZ without one line per description line");
        }
        return 0;
    }
    tester::replace_description(run);
    const std::string header = old_lines.empty() ? std::string() : old_lines.front();
    bool slash = false;
    const std::string expected =
        tester::replaced_description(header, tester::split_description_lines(diz), slash);
    check(t.tree.read_file("WORK/UPDESC.1") == expected, "the description is not as replaced");
    check(slash == run.job.slash_description, "the slash rule differs");
    return 0;
}

}  // namespace fuzz
