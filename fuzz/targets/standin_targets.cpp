// What the stand-ins read from a DOS program's input: a TeleDisk image, the member listings
// the host archivers print for an archive someone uploaded, and clamd's answers; and the record
// an unpacking left with a folder, which anyone who may write the folder can change.
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/host/child_process_posix.h"
#include "standins/scan_exe/clamd_client.h"
#include "standins/shared/arj_headers.h"
#include "standins/shared/arj_layout.h"
#include "standins/shared/command_forms.h"
#include "standins/shared/file_bytes.h"
#include "standins/shared/host_tree.h"
#include "standins/shared/lha_layout.h"
#include "standins/shared/members.h"
#include "standins/shared/teledisk.h"
#include "standins/shared/zip_comment.h"
#include "standins/shared/zip_directory.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

// The image as it is, and again with its header CRC made right, so that the fuzzer reaches
// the comment and the tracks behind it; each also read a few bytes at a time (fields then fall
// across reads), which must not change the verdict.
int teledisk_image(const std::uint8_t* data, std::size_t size) {
    std::string image(reinterpret_cast<const char*>(data), size);
    const standin::TeleDiskVerdict whole = standin::check_teledisk(image);
    check(standin::describe_verdict(whole) != nullptr, "a verdict without a description");
    const std::size_t piece_bytes = 1 + size % 7;
    standin::MemoryImage pieces(image, piece_bytes);
    check(standin::check_teledisk(pieces) == whole, "another verdict when read in pieces");
    if (image.size() >= 12) {
        const std::uint16_t crc =
            standin::teledisk_crc(reinterpret_cast<const unsigned char*>(image.data()), 10);
        image[10] = char(crc & 0xFF);
        image[11] = char(crc >> 8);
        const standin::TeleDiskVerdict verdict = standin::check_teledisk(image);
        check(verdict != standin::TeleDiskVerdict::HeaderCrc, "a right header CRC refused");
        standin::MemoryImage fixed(image, piece_bytes);
        check(standin::check_teledisk(fixed) == verdict, "another verdict when read in pieces");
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
    standin::Landing rule = standin::Landing::Unzip;
    switch (data[0] % 3) {
        case 0:
            members = standin::parse_zip_names(listing);
            break;
        case 1:
            members = standin::parse_arj_listing(listing);
            rule = standin::Landing::Arj;
            break;
        default:
            members = standin::parse_lhasa_listing(listing);
            rule = standin::Landing::Lhasa;
            break;
    }
    const std::optional<std::string> found = standin::find_member(members, dos_name, rule);
    if (found) {
        check(standin::has_member(members, *found), "a found member that is not listed");
        check(standin::count_landing_with(members, *found, rule) >= 1,
              "a found member that lands nowhere");
    }
    // Where members land: never through an empty, "." or ".." step; and when the unpacking may
    // go on, each file on a place of its own.
    const std::string problem = standin::landing_problem(members, rule, 4095);
    for (std::size_t i = 0; i < members.size() && i < 256; ++i) {
        const standin::Member& member = members[i];
        const std::optional<std::string> landed = standin::landed_path(member.name, rule);
        if (!landed) {
            check(!problem.empty(), "a member landing outside passes");
            continue;
        }
        const std::string steps = "/" + *landed + "/";
        check(landed->empty() || (steps.find("//") == std::string::npos &&
                                  steps.find("/./") == std::string::npos &&
                                  steps.find("/../") == std::string::npos),
              "a landed path with a step that is no name");
        if (problem.empty() && !member.name.ends_with('/') &&
            !standin::dos_place(*landed).empty()) {
            check(standin::count_landing_with(members, member.name, rule) == 1,
                  "two members landing in one place pass");
        }
    }
    return 0;
}

// The input is an uploaded ARJ archive, whose headers tell its folders, links and special files,
// and how each member is packed (which SCAN.EXE reads of every file it scans).
int arj_headers(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    tree.write_file("UP.ARJ", std::string_view(reinterpret_cast<const char*>(data), size));
    {
        const standin::OpenFile file(tree.host("UP.ARJ"));
        if (const std::optional<standin::ArjArchive> archive = standin::read_arj_archive(file.fd)) {
            for (const standin::ArjEntry& entry : archive->entries) {
                check(entry.data_at <= size && entry.compressed_bytes <= size - entry.data_at,
                      "a member's data outside the archive");
            }
            check(!archive->problem.empty() ||
                      (archive->end > archive->main_at && archive->end <= size),
                  "a walk to the end mark that ends elsewhere");
        }
    }
    const std::optional<std::vector<standin::Member>> members =
        standin::read_arj_members(tree.host("UP.ARJ"));
    if (!members) return 0;
    for (const standin::Member& member : *members) {
        check(!(member.is_link && member.special), "a member both a link and a special file");
        check(member.is_link == member.target.has_value(), "a link without its target");
    }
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

// The input is an uploaded ARJ archive, walked to its end mark and looked at behind it.
int arj_layout(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    tree.write_file("UP.ARJ", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string problem;
    if (!arj::nothing_behind_end(tree.host("UP.ARJ"), problem)) {
        check(!problem.empty(), "an archive refused without a reason");
    }
    return 0;
}

// The input is an uploaded LHA archive, walked header by header before lhasa tests it; and any
// file SCAN.EXE scans, in which it looks for an LHA archive where lhasa would find one.
int lha_layout(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tree.write_file("UP.LZH", input);
    std::string problem;
    if (!lha::layout_complete(tree.host("UP.LZH"), problem)) {
        check(!problem.empty(), "an incomplete archive without a reason");
    }
    if (const std::optional<std::uint64_t> start = lha::archive_start(input)) {
        check(*start <= lha::last_archive_start && *start + 7 <= size,
              "an archive found where lhasa does not look");
        const standin::OpenFile file(tree.host("UP.LZH"));
        const lha::Walk walk = lha::walk_members(file.fd, *start);
        for (const lha::MemberHeader& member : walk.members) {
            check(member.method.size() == 5 && member.level >= 0 && member.level <= 3,
                  "a member header of no method or level");
        }
        check(!walk.problem.empty() || (walk.end > *start && walk.end <= size),
              "a walk to the end mark that ends elsewhere");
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
// The walk of the whole file that looks for entries the directory does not name reads it too.
int zip_directory(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    tree.write_file("UP.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string problem;
    const bool sound = standin::zip_layout_sound(tree.host("UP.ZIP"), problem);
    check(sound || !problem.empty(), "an archive refused without a reason");
    {
        const standin::OpenFile file(tree.host("UP.ZIP"));
        std::string unread;
        if (const std::optional<std::vector<standin::ZipEntry>> entries =
                standin::read_zip_entries(file.fd, unread)) {
            for (const standin::ZipEntry& entry : *entries) {
                check(entry.data_at <= size && entry.compressed_bytes <= size - entry.data_at,
                      "an entry's data outside the archive");
            }
        } else {
            check(!unread.empty(), "a directory refused without a reason");
        }
    }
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

// The text of a folder's record. What reads as a record is written back as a text that reads
// back the same; an older record never claims the spelling of the folder's entries.
int landed_record(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<standin::LandedRecord> record = standin::parse_landed_record(text);
    if (!record) return 0;
    const bool older = text.front() >= '0' && text.front() <= '9';
    check(!older || !record->dos_spelled, "an older record claims the spelling");
    const std::string written = standin::landed_record_text(*record);
    const std::optional<standin::LandedRecord> again = standin::parse_landed_record(written);
    check(again && again->bytes == record->bytes && again->archive == record->archive &&
              again->archive_inode == record->archive_inode &&
              again->archive_bytes == record->archive_bytes &&
              again->dos_spelled == record->dos_spelled,
          "a record that does not read back as written");
    return 0;
}

}  // namespace fuzz
