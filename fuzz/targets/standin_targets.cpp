// What the stand-ins read from a DOS program's input: a TeleDisk image, the member listings
// the host archivers print for an archive someone uploaded, and clamd's answers.
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/host/child_process_posix.h"
#include "standins/scan_exe/clamd_client.h"
#include "standins/shared/command_forms.h"
#include "standins/shared/lha_layout.h"
#include "standins/shared/members.h"
#include "standins/shared/teledisk.h"
#include "standins/shared/zip_comment.h"
#include "standins/shared/zip_directory.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

// The image as it is, and again with its header CRC made right, so that the fuzzer reaches
// the comment and the tracks behind it.
int teledisk_image(const std::uint8_t* data, std::size_t size) {
    std::string image(reinterpret_cast<const char*>(data), size);
    check(standin::describe_verdict(standin::check_teledisk(image)) != nullptr,
          "a verdict without a description");
    if (image.size() >= 12) {
        const std::uint16_t crc =
            standin::teledisk_crc(reinterpret_cast<const unsigned char*>(image.data()), 10);
        image[10] = char(crc & 0xFF);
        image[11] = char(crc >> 8);
        const standin::TeleDiskVerdict verdict = standin::check_teledisk(image);
        check(verdict != standin::TeleDiskVerdict::HeaderCrc, "a right header CRC refused");
    }
    return 0;
}

// Byte 0 picks the listing's archiver; line 1 of the rest is the DOS name looked for, the rest
// the listing.
int archive_listing(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t end = rest.find('\n');
    const std::string_view dos_name = rest.substr(0, end);
    const std::string listing(end == std::string_view::npos ? std::string_view{}
                                                            : rest.substr(end + 1));
    std::vector<standin::Member> members;
    switch (data[0] % 3) {
        case 0:
            members = standin::parse_zip_names(listing);
            break;
        case 1:
            members = standin::parse_arj_listing(listing);
            break;
        default:
            members = standin::parse_lhasa_listing(listing);
            break;
    }
    const std::optional<std::string> found = standin::find_member(members, dos_name);
    if (found) check(standin::has_member(members, *found), "a found member that is not listed");
    return 0;
}

// The input is a stand-in's command text, one word a line, read against a table of the kinds
// of form the stand-ins use: a command word, plain and valued switches, bounded and open
// operand counts.
int standin_command(const std::uint8_t* data, std::size_t size) {
    static const std::vector<standin::CommandForm> forms = {
        {"", {"-ex"}, 1, -1}, {"", {"-z*"}, 1, 1},      {"x", {"-y", "-jyc"}, 2, 3},
        {"t", {}, 1, 1},      {"", {"-o", "-d"}, 1, 2},
    };
    std::vector<std::string> words;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && words.size() < 16) {
        const std::size_t end = rest.find('\n');
        words.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    standin::ParsedCommand parsed;
    std::string problem;
    if (standin::parse_command(words, forms, parsed, problem)) {
        check(parsed.form >= 0 && parsed.form < int(forms.size()), "a form outside the table");
        const standin::CommandForm& form = forms[std::size_t(parsed.form)];
        check(int(parsed.operands.size()) >= form.min_operands &&
                  (form.max_operands < 0 || int(parsed.operands.size()) <= form.max_operands),
              "an operand count the form does not allow");
    } else {
        check(!problem.empty(), "a refused command without a reason");
    }
    return 0;
}

// The input is what a clamd answered. Only its two answers of a scan count as one: OK is clean,
// a name and FOUND is found; everything else fails the scan, with a reason.
int clamd_answer(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const scan_exe::DaemonAnswer read = scan_exe::read_answer(answer);
    switch (read.verdict) {
        case scan_exe::Verdict::Clean:
            check(answer == "stream: OK", "clean without OK");
            break;
        case scan_exe::Verdict::Found:
            check(!read.text.empty() && answer == "stream: " + read.text + " FOUND",
                  "found without the name it gave");
            break;
        case scan_exe::Verdict::Failed:
            check(!read.text.empty(), "a failure without a reason");
            break;
    }
    return 0;
}

// The input is an uploaded LHA archive, walked header by header before lhasa tests it.
int lha_layout(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    tree.write_file("UP.LZH", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string problem;
    if (!lha::layout_complete(tree.host("UP.LZH"), problem)) {
        check(!problem.empty(), "an incomplete archive without a reason");
    }
    return 0;
}

// The input is the comment text PKZIP.EXE reads for an archive.
int zip_comment(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string input = standin::zip_comment_input(text);
    // A line of a lone "." would end zip's reading before the rest of the comment.
    check(!input.starts_with(".\n") && input.find("\n.\n") == std::string::npos,
          "a lone \".\" line reaches zip");
    return 0;
}

// The input is an uploaded ZIP archive. Where the central directory reader takes its names,
// they must be the names unzip itself lists: the check for a name given twice relies on it.
int zip_directory(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    tree.write_file("UP.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<std::vector<std::string>> names =
        standin::read_zip_names(tree.host("UP.ZIP"));
    if (!names) return 0;
    host::ChildSpec spec;
    // Its listing alone: its warnings go to standard error, which is thrown away.
    spec.program = "/usr/bin/bash";
    spec.arguments = {"-c", "exec unzip -Z1 -- \"$0\" 2>/dev/null", tree.host("UP.ZIP")};
    spec.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    spec.stdout_stream = host::ChildStream::Capture;
    std::string listed;
    host::ChildHooks hooks;
    hooks.output = [&](std::string_view bytes) { listed += bytes; };
    const host::ChildResult result = host::run_child(spec, hooks);
    // unzip refusing the archive (above 1) means its unpacking fails too: nothing to compare.
    if (result.start != host::ChildStart::Ran || result.exit_code > 1) return 0;
    std::vector<std::string> unzip_names;
    for (const standin::Member& member : standin::parse_zip_names(listed)) {
        unzip_names.push_back(member.name);
    }
    // An empty archive: unzip lists nothing and says so with exit code 1.
    check(names->empty() || *names == unzip_names,
          "the central directory reader takes other names than unzip lists");
    return 0;
}

}  // namespace fuzz
