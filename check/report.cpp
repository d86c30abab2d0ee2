/*
 * Turns a CheckOutcome into a line for a terminal, a JSON object or a CSV row. Description lines
 * are converted from CP437 to UTF-8 on the way out, while the other texts are used as they come.
 * json_string and printable both walk their text with utf8_length, by whole sequences, or by one
 * byte where there is none. A value that is missing is left out of the line, is null or an absent
 * note in JSON, and is an empty field in CSV.
 */
#include "check/report.h"

#include <cstdio>

#include "platform/host/cp437.h"

namespace check {

namespace {

// The length of the UTF-8 sequence starting at `at`, or 0 when it is none.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    // The lead byte's top bits tell the length: 0xE2 shifted right by 4 is 14, so three bytes. A
    // continuation byte such as 0x85 matches no case and gives 0.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    // A sequence cut off by the end of the text counts as none, so callers may read as many bytes
    // as the length says.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t n = 1; n < length; ++n) {
        // A continuation byte has the top bits 10, which is 2 after the shift.
        if ((static_cast<unsigned char>(text[at + n]) >> 6) != 2) return 0;
    }
    return length;
}

// Whether the UTF-8 sequence at `at` is a C1 control (U+0080 to U+009F: CSI, OSC, ...), which
// acts on a terminal as its ESC form does.
bool c1_control(const std::string& text, std::size_t at, std::size_t length) {
    // These code points are the bytes C2 80 to C2 9F; C2 A0, the no-break space, is the first one
    // let through.
    return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 &&
           static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

// Whether the UTF-8 sequence at `at` is a bidirectional embedding, override or isolate
// (U+202A to U+202E, U+2066 to U+2069), which shows the rest of a line in another order: a name
// ending in "piz.exe" behind an override reads "exe.zip".
bool bidi_control(const std::string& text, std::size_t at, std::size_t length) {
    // U+202E is the bytes E2 80 AE and U+2066 is E2 81 A6, so the second byte picks the range the
    // third is tested against.
    if (length != 3 || static_cast<unsigned char>(text[at]) != 0xE2) return false;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    const unsigned char third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

std::string json_optional(const std::string& text) {
    return text.empty() ? "null" : json_string(text);
}

std::string csv_field(const std::string& value) {
    // A spreadsheet skips the blanks before a formula's sign.
    const std::size_t first = value.find_first_not_of(' ');
    // A tab or CR counts as the very first character, a sign also behind blanks. The apostrophe
    // makes a spreadsheet take the field as text: "  =1+2" becomes "'  =1+2".
    const bool formula = (!value.empty() &&
                          std::string_view("\t\r").find(value.front()) != std::string_view::npos) ||
                         (first != std::string::npos &&
                          std::string_view("=+-@").find(value[first]) != std::string_view::npos);
    const std::string text = formula ? "'" + value : value;
    // Quotes are put round a field just where its content would break the row, and a quote inside
    // is doubled: a"b becomes "a""b". The apostrophe is added before this, so it ends up inside
    // the quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

std::string utf8_lines(const CheckOutcome& outcome, const std::string& between) {
    std::string text;
    for (std::size_t n = 0; n < outcome.description.size(); ++n) {
        if (n > 0) text += between;
        text += host::cp437_string_to_utf8(outcome.description[n]);
    }
    return text;
}

// Empty unless the verdict is Failed; otherwise failure_name would call a passed upload with an
// Unknown failure "failed".
std::string failure_text(const CheckOutcome& outcome) {
    return outcome.verdict == Verdict::Failed ? failure_name(outcome.failure) : std::string();
}

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        if (length == 0) {
            // One replacement character for each byte that starts no sequence. Moving on by one
            // byte keeps a good character that follows a broken lead byte.
            out += "\\ufffd";
            ++at;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F || c1_control(text, at, length)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          length == 2 ? static_cast<unsigned char>(text[at + 1]) : c);
            out += escape;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

// Each control becomes one question mark, however many bytes it takes. Line ends are controls too,
// so the result is a single line.
std::string printable(std::string text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        // A lone byte 0x80 to 0x9F is a C1 control on a terminal of an 8-bit code page.
        const bool control = length == 0 || byte < 0x20 || byte == 0x7F ||
                             c1_control(text, at, length) || bidi_control(text, at, length);
        if (control) {
            shown += '?';
            at += length == 0 ? 1 : length;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

std::string outcome_line(const CheckOutcome& outcome) {
    std::string line = outcome.name + ": ";
    // Where a file that is not where it came from now is.
    const std::string now = outcome.place == Place::Locked
                                ? " Locked at: "
                                : " Now in " + place_name(outcome.place) + ": ";
    if (outcome.verdict == Verdict::Untested) {
        line += "not tested: " + outcome.reason;
        if (outcome.place != Place::Unchanged) line += now + outcome.path;
        if (!outcome.note.empty()) line += " (" + outcome.note + ")";
        return printable(line);
    }
    if (outcome.verdict == Verdict::Passed) {
        line += "passed (" + outcome.kind;
        // Gives, for example, "passed (ZIP, 3 files, newest 1995-03-15, oldest 1994-12-01)".
        // iso_date returns nothing for an empty or malformed date, and that part is then left out.
        if (outcome.summary) {
            line += ", " + std::to_string(outcome.summary->files) +
                    (outcome.summary->files == 1 ? " file" : " files");
            const std::string newest = iso_date(outcome.summary->newest);
            const std::string oldest = iso_date(outcome.summary->oldest);
            if (!newest.empty()) line += ", newest " + newest;
            if (!oldest.empty()) line += ", oldest " + oldest;
        }
        if (!outcome.gif_resolution.empty()) line += ", " + outcome.gif_resolution;
        line += "), " + place_name(outcome.place) + ": " + outcome.path;
    } else {
        line += "failed (" + failure_text(outcome) + "): " + outcome.reason;
        line += (outcome.place == Place::Unchanged ? " Still at: " : now) + outcome.path;
    }
    if (!outcome.note.empty()) line += " (" + outcome.note + ")";
    // Applied to the finished line, so that the name, reason, path and note are covered together.
    return printable(line);
}

std::string outcome_json(const CheckOutcome& outcome) {
    std::string json = "{\"file\":" + json_string(outcome.file);
    json += ",\"verdict\":" + json_string(verdict_name(outcome.verdict));
    json += ",\"failure\":" + json_optional(failure_text(outcome));
    json += ",\"reason\":" + json_optional(outcome.reason);
    json += ",\"kind\":" + json_string(outcome.kind);
    // A bare number, or null without a summary, which keeps an unknown count apart from 0.
    json += ",\"files\":" +
            (outcome.summary ? std::to_string(outcome.summary->files) : std::string("null"));
    json +=
        ",\"newest\":" + json_optional(outcome.summary ? iso_date(outcome.summary->newest) : "");
    json +=
        ",\"oldest\":" + json_optional(outcome.summary ? iso_date(outcome.summary->oldest) : "");
    json += ",\"gif_resolution\":" + json_optional(outcome.gif_resolution);
    json += ",\"name\":" + json_string(outcome.name);
    json += ",\"where\":" + json_string(place_name(outcome.place));
    json += ",\"path\":" + json_string(outcome.path);
    json += ",\"description\":[";
    for (std::size_t n = 0; n < outcome.description.size(); ++n) {
        if (n > 0) json += ',';
        json += json_string(host::cp437_string_to_utf8(outcome.description[n]));
    }
    json += "]";
    // The one key that may be absent; the others are written whatever the outcome, some as null.
    if (!outcome.note.empty()) json += ",\"note\":" + json_string(outcome.note);
    return json + "}";
}

std::string csv_header() {
    return "file,verdict,failure,reason,kind,files,newest,oldest,gif_resolution,name,where,path,"
           "description,note\r\n";
}

std::string outcome_csv(const CheckOutcome& outcome) {
    // The order must match the names in csv_header: a field added or moved here needs the same
    // change there.
    const std::vector<std::string> fields = {
        outcome.file,
        verdict_name(outcome.verdict),
        failure_text(outcome),
        outcome.reason,
        outcome.kind,
        outcome.summary ? std::to_string(outcome.summary->files) : "",
        outcome.summary ? iso_date(outcome.summary->newest) : "",
        outcome.summary ? iso_date(outcome.summary->oldest) : "",
        outcome.gif_resolution,
        outcome.name,
        place_name(outcome.place),
        outcome.path,
        utf8_lines(outcome, "\n"),
        outcome.note,
    };
    std::string row;
    for (std::size_t n = 0; n < fields.size(); ++n) {
        if (n > 0) row += ',';
        row += csv_field(fields[n]);
    }
    return row + "\r\n";
}

}  // namespace check
