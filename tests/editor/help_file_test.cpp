// The help file the editor ships: one entry for every help item the fields use, in the form and
// the size the help box shows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/help.h"

namespace {

// Binary mode lets the tests see the real line ends. A file that cannot be opened gives an empty
// string, which the first test relies on to report it missing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string installed_help() {
    return read_file(SIEVER_DOS_DIR "/SIEVECFG.HLP");
}

// One entry as this test's own parser reads it, kept apart from the editor's search so that the
// two can be compared.
struct ParsedEntry {
    int item = 0;
    std::vector<std::string> lines;
};

// Splits the file at CR LF; fails the test on a lone CR or LF or a last line without CR LF.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "last line without CR LF";
        // The expectation above only records the failure. Going on would add 2 to npos, which
        // wraps round to 1, and the loop would start over without end.
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF: " << line;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

std::vector<ParsedEntry> parse_entries(const std::vector<std::string>& lines) {
    std::vector<ParsedEntry> entries;
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::string& header = lines[at];
        int item = 0;
        int count = 0;
        char tail = 0;
        // The trailing %c must find nothing: "ITEM 2,3" converts two values, "ITEM 2,3x" three.
        EXPECT_EQ(std::sscanf(header.c_str(), "ITEM %d,%d%c", &item, &count, &tail), 2)
            << "not a header: " << header;
        // sscanf also accepts extra blanks and leading zeros, so the header is rebuilt from its
        // numbers and must match exactly.
        EXPECT_EQ(header, "ITEM " + std::to_string(item) + "," + std::to_string(count));
        // The negative test comes first, as the sum is unsigned. With 4 lines, a header at 0 and a
        // count of 3, the sum is 4 and the entry just fits.
        if (count < 0 || at + 1 + count > lines.size()) {
            ADD_FAILURE() << header << " runs past the end of the file";
            break;
        }
        ParsedEntry entry{item, {}};
        entry.lines.assign(lines.begin() + at + 1, lines.begin() + at + 1 + count);
        entries.push_back(entry);
        // Moves past the header and its lines. A line that is no header leaves the count at 0, so
        // the loop still advances by one.
        at += 1 + count;
    }
    return entries;
}

// The numbers 2 to 36 without five gaps, which makes 30 items.
std::set<int> used_items() {
    std::set<int> items;
    for (int item = 2; item <= 36; ++item) {
        if (item != 4 && item != 12 && item != 14 && item != 25 && item != 33) items.insert(item);
    }
    return items;
}

TEST(HelpFile, InstalledOnDriveZAsCommitted) {
    const std::string installed = installed_help();
    // Stops here when the file is missing, since two unreadable files would compare equal as empty
    // strings.
    ASSERT_FALSE(installed.empty()) << SIEVER_DOS_DIR "/SIEVECFG.HLP missing";
    EXPECT_TRUE(installed == read_file(SIEVER_SOURCE_DIR "/editor/SIEVECFG.HLP"));
}

TEST(HelpFile, OneEntryPerUsedItemInIncreasingOrder) {
    const std::vector<ParsedEntry> entries = parse_entries(split_lines(installed_help()));
    std::set<int> seen;
    int previous = 0;
    for (const ParsedEntry& e : entries) {
        // Strictly greater, so a repeated item fails here; the set alone would hide it.
        EXPECT_GT(e.item, previous) << "entries out of order at " << e.item;
        previous = e.item;
        seen.insert(e.item);
    }
    EXPECT_EQ(seen, used_items());
}

TEST(HelpFile, EntriesFitTheHelpBox) {
    for (const ParsedEntry& e : parse_entries(split_lines(installed_help()))) {
        SCOPED_TRACE(e.item);
        EXPECT_GE(e.lines.size(), 3u);
        EXPECT_LE(int(e.lines.size()), editor::help_max_lines);
        for (const std::string& line : e.lines) {
            // A blank column stays between the text and the box's right side.
            EXPECT_LT(int(line.size()), editor::help_max_line_length) << line;
            // A short line would show as a blank row; only empty lines are meant so.
            EXPECT_TRUE(line.empty() || int(line.size()) > editor::help_blank_line_length) << line;
            EXPECT_EQ(line.find("ITEM"), std::string::npos) << line;
            for (const char c : line) {
                // Printable ASCII only. Bytes from 80h up fail whether char is signed or not: they
                // are either below 20h or above 7Eh.
                EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "unexpected byte in: " << line;
            }
        }
        EXPECT_FALSE(e.lines.front().empty()) << "entry starts with its title";
    }
}

// Compares the editor's search with the parser above, so that looking for item 2, say, cannot end
// at the header of item 20.
TEST(HelpFile, EverySearchLandsOnItsOwnEntry) {
    const std::string text = installed_help();
    for (const ParsedEntry& e : parse_entries(split_lines(text))) {
        SCOPED_TRACE(e.item);
        const editor::HelpEntry found = editor::find_help_entry(text, e.item);
        ASSERT_TRUE(found.found);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(found.lines.size(), e.lines.size());
        for (std::size_t i = 0; i < e.lines.size(); ++i) EXPECT_EQ(found.lines[i], e.lines[i]);
    }
}

}  // namespace
