// The user's guide in the README and the manual page siever(1) describe the same settings and
// the same command line; siever-check(1) gives the options of siever-check's usage and its
// settings.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "check/command_line.h"

namespace {

std::string source_file(const std::string& relative) {
    std::ifstream in(std::string(SIEVER_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The DOS_* names a text mentions; "DOS_COM1 .. DOS_COM4" stands for the four ports.
std::set<std::string> settings_named(const std::string& text) {
    std::set<std::string> names;
    const std::regex name("DOS_[A-Z0-9_]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    if (names.count("DOS_COM1") && names.count("DOS_COM4")) names.insert({"DOS_COM2", "DOS_COM3"});
    return names;
}

// Every setting of the hosted platform's contract.
const std::set<std::string> contract = {
    "DOS_DRIVES",       "DOS_CWD",     "DOS_PATH",       "DOS_TIMER_SPEED",  "DOS_TICKS",
    "DOS_VIDEO",        "DOS_COM1",    "DOS_COM2",       "DOS_COM3",         "DOS_COM4",
    "DOS_FOSSIL",       "DOS_XMS",     "DOS_EMS",        "DOS_SPEAKER_LOG",  "DOS_CONSOLE_LOG",
    "DOS_UNPACK_LIMIT", "DOS_SCAN_DB", "DOS_SCAN_CLAMD", "DOS_CHILD_TIMEOUT"};

TEST(Manual, GuideAndManualPageNameEverySettingAndNoOther) {
    const std::string readme = source_file("README.md");
    const std::string page = source_file("man/siever.1");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    // The guide's table of settings: one row per variable.
    const std::size_t table = readme.find("## Settings of the hosted platform");
    ASSERT_NE(table, std::string::npos);
    const std::string rows = readme.substr(table, readme.find("\n## ", table + 1) - table);
    EXPECT_EQ(settings_named(rows), contract);
    EXPECT_EQ(settings_named(readme), contract);
    const std::size_t environment = page.find(".SH ENVIRONMENT");
    ASSERT_NE(environment, std::string::npos);
    EXPECT_EQ(
        settings_named(page.substr(environment, page.find(".SH", environment + 1) - environment)),
        contract);
    EXPECT_EQ(settings_named(page), contract);
}

TEST(Manual, GuideAndManualPageGiveTheSameCommandLineAndResultFiles) {
    const std::string readme = source_file("README.md");
    const std::string page = source_file("man/siever.1");
    EXPECT_NE(readme.find("`CONFIG UPLOAD MODE DESCRIPTION [/L]`"), std::string::npos);
    EXPECT_NE(page.find(".I \"CONFIG UPLOAD MODE DESCRIPTION\"\n.RB [ /L ]"), std::string::npos);
    for (const char* word : {"PCBPASS.TXT", "PCBFAIL.TXT", "Z:\\e", "sievecfg"}) {
        SCOPED_TRACE(word);
        EXPECT_NE(page.find(word), std::string::npos);
        std::string plain = word;
        if (plain == "Z:\\e") plain = "Z:\\";
        EXPECT_NE(readme.find(plain), std::string::npos);
    }
    // The two commands stay at the top of the README.
    const std::size_t commands = readme.find("## Commands");
    EXPECT_LT(commands, readme.find("## Building by hand"));
    EXPECT_GT(readme.find("bash scripts/test.sh"), commands);
    EXPECT_GT(readme.find("bash scripts/demo.sh"), commands);
    EXPECT_LT(readme.find("bash scripts/demo.sh"), readme.find("# User's guide"));
}

// The options a text names: --word, as the usage writes them and a page as \-\-word.
std::set<std::string> options_named(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    std::set<std::string> names;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(Manual, TheCheckersPageGivesItsUsageAndSettings) {
    const std::string page = source_file("man/siever-check.1");
    ASSERT_FALSE(page.empty());
    const std::size_t synopsis = page.find(".SH SYNOPSIS");
    const std::size_t description = page.find(".SH DESCRIPTION");
    ASSERT_LT(synopsis, description);
    EXPECT_EQ(options_named(page.substr(synopsis, description - synopsis)),
              options_named(check::usage_text));
    const std::size_t settings = page.find(".SH SETTINGS");
    ASSERT_NE(settings, std::string::npos);
    const std::string section = page.substr(settings, page.find(".SH", settings + 1) - settings);
    // Each setting opens a tag of its own.
    for (const char* name : {"SIEVER_CFG", "HOLD", "VIRUS", "WORK", "DRIVES", "SIEVER", "SCAN"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_search(
            section, std::regex("\n\\.TP\n\\.BR? ([^\n]* )?\"?" + std::string(name) + "\\b")));
    }
    EXPECT_NE(section.find("\n.TP\n.B DOS_*\n"), std::string::npos);
    for (const char* text : {"not scanned for viruses", "scanned with the EICAR test database only",
                             "siever-check.conf"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
