/*
 * Checks the DOS name rules on plain strings, with no drive set up: which host names already fit
 * 8.3, what alias the others get, which names may be created, how blank padding is dropped and how
 * wildcards match. Most rules run from tables of cases, checked with EXPECT so that one failing
 * row does not hide those after it. The alias tests hand over a whole folder's names at once,
 * because a name's result can depend on its neighbours, and read the answers back by position.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"

namespace {

TEST(DosNames, WhichHostNamesAreDosNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Nine characters before the dot or four after it are one too many, and a dot needs text on
    // both sides. A device name is refused in either case and with an extension too. COM4 and LPT3
    // still count as devices, COM5 and LPT4 do not, and CONFIG passes because the whole base must
    // match.
    const Case cases[] = {
        {"FILE.ZIP", true},
        {"file.zip", true},
        {"A", true},
        {"ABCDEFGH.XYZ", true},
        {"ABCDEFGHI", false},
        {"A.ABCD", false},
        {"A.B.C", false},
        {"A.", false},
        {".A", false},
        {"my file.zip", false},
        {"a+b.txt", false},
        {"A~1.TXT", true},
        {"!#$%&'()", true},
        {"-@^_`{}~.TXT", true},
        {"CON", false},
        {"con.txt", false},
        {"NUL", false},
        {"Aux.C", false},
        {"PRN", false},
        {"COM1", false},
        {"COM4.ZIP", false},
        {"COM5", true},
        {"LPT1", false},
        {"LPT3.X", false},
        {"LPT4", true},
        {"CONFIG", true},
        {"caf\xC3\xA9.txt", false},
        {"", false},
        {".", false},
        {"..", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(dos::is_valid_dos_name(item.name), item.valid) << item.name;
    }
}

TEST(DosNames, AliasesAreStableAndKeepTheExtension) {
    const std::vector<std::string> names = {"my file.zip", "README.TXT", "readme.txt",
                                            "CON",         "nul.txt",    "archive.tar.gz",
                                            ".profile",    "x.z y",      "Plain.Txt"};
    const std::vector<std::string> dos = dos::folder_dos_names(names);
    // Stops the test on a wrong count, as the fixed indexes below would otherwise read past the
    // end.
    ASSERT_EQ(dos.size(), names.size());
    // Six characters, the tilde and one digit make exactly the eight a base name may have.
    const std::regex alias("[A-Z0-5]{6}~[1-9](\\.[A-Z0-9]{1,3})?");
    EXPECT_TRUE(std::regex_match(dos[0], alias)) << dos[0];
    EXPECT_EQ(dos[0].substr(dos[0].size() - 4), ".ZIP");
    // Of names that differ only by case, the upper-case one keeps its name.
    EXPECT_EQ(dos[1], "README.TXT");
    EXPECT_TRUE(std::regex_match(dos[2], alias)) << dos[2];
    EXPECT_EQ(dos[2].substr(dos[2].size() - 4), ".TXT");
    // Device names are aliased, extension or not.
    EXPECT_TRUE(std::regex_match(dos[3], alias)) << dos[3];
    EXPECT_EQ(dos[3].find('.'), std::string::npos);
    EXPECT_TRUE(std::regex_match(dos[4], alias)) << dos[4];
    // The last extension counts; a leading dot starts none; invalid characters are skipped.
    EXPECT_EQ(dos[5].substr(dos[5].size() - 3), ".GZ");
    EXPECT_EQ(dos[6].find('.'), std::string::npos) << dos[6];
    // The extension "z y" loses its blank and closes up to "ZY".
    EXPECT_EQ(dos[7].substr(dos[7].size() - 3), ".ZY");
    // Mixed case alone needs no alias: without a clash the name is just upper-cased.
    EXPECT_EQ(dos[8], "PLAIN.TXT");

    // The alias comes from the host name alone: the same in any order and among other names.
    const std::vector<std::string> other = {"zzz.bin", "my file.zip", "A.TXT"};
    EXPECT_EQ(dos::folder_dos_names(other)[1], dos[0]);
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::vector<std::string> dos_reversed = dos::folder_dos_names(reversed);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name at i sits mirrored in the reversed list: of nine names, index 0 is found at 8.
        EXPECT_EQ(dos_reversed[names.size() - 1 - i], dos[i]) << names[i];
    }
}

TEST(DosNames, CaseClashWithoutUpperCaseKeepsOneName) {
    const std::vector<std::string> dos = dos::folder_dos_names({"readme.txt", "ReadMe.txt"});
    // "ReadMe.txt" sorts first in bytes: it keeps the name, the other is aliased.
    EXPECT_EQ(dos[1], "README.TXT");
    EXPECT_NE(dos[0], "README.TXT");
    EXPECT_NE(dos[0].find('~'), std::string::npos);
}

TEST(DosNames, AliasesNeverTakeAnExistingName) {
    // The alias is asked for rather than written out, so the test does not depend on how its six
    // characters are derived.
    const std::vector<std::string> first = dos::folder_dos_names({"my file.zip"});
    // A real file that carries exactly that alias pushes the alias on to the next number.
    const std::vector<std::string> both = dos::folder_dos_names({"my file.zip", first[0]});
    EXPECT_EQ(both[1], first[0]);
    EXPECT_NE(both[0], first[0]);
    EXPECT_NE(both[0].find("~2"), std::string::npos) << both[0];
}

TEST(DosNames, DeviceAndCreatableNames) {
    EXPECT_TRUE(dos::is_device_name("nul"));
    EXPECT_TRUE(dos::is_device_name("NUL.TXT"));
    EXPECT_TRUE(dos::is_device_name("Com3"));
    EXPECT_FALSE(dos::is_device_name("NULL"));
    EXPECT_FALSE(dos::is_device_name("COM"));
    // Creatable is wider than valid: "my file.zip" may be created although it is no 8.3 name and
    // will be listed by an alias.
    EXPECT_TRUE(dos::is_creatable_name("FILE_ID.DIZ"));
    EXPECT_TRUE(dos::is_creatable_name("my file.zip"));
    for (const char* bad : {"", ".", "..", "A*B", "A?", "A<B", "A|B", "A\"B", "A:B", "A\x01"}) {
        EXPECT_FALSE(dos::is_creatable_name(bad)) << bad;
    }
    // One character past the 255 bytes that common Linux file systems allow for a name.
    EXPECT_FALSE(dos::is_creatable_name(std::string(256, 'A')));
}

TEST(DosNames, PaddingBlanksOfNameAndExtensionAreDropped) {
    struct Case {
        const char* given;
        const char* meant;
    };
    // Trailing blanks go from each field separately, and a dot left without an extension goes too:
    // "NOEXT .  " has a blank extension, so the dot falls and then the blank before it.
    const Case cases[] = {
        {"X.CFG ", "X.CFG"},
        {"AD .TXT", "AD.TXT"},
        {"CNAMES  .@@@", "CNAMES.@@@"},
        {"WORK   ", "WORK"},
        {"NOEXT.", "NOEXT"},
        {"NOEXT .  ", "NOEXT"},
        {"A B.T X ", "A B.T X"},  // blanks inside either field stay
        {"my file.tar.gz", "my file.tar.gz"},
        {".. ", ".."},
        {". ", "."},
        // Nothing but blanks (before the dot): no name to pad, kept as written.
        {"   ", "   "},
        {" .TXT ", " .TXT "},
        {".profile", ".profile"},
        {"...", "..."},
        {"", ""},
    };
    for (const Case& item : cases) {
        // The quotes make trailing blanks visible in a failure message.
        EXPECT_EQ(dos::drop_name_padding(item.given), item.meant) << '"' << item.given << '"';
    }
}

TEST(DosPattern, MatchesAsDosMatches83Wildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The rows fit comparing two blank-padded fields of eight and three characters. A "?" also
    // accepts padding, so "FILE?" takes FILE, but FILE12 has a sixth character where the pattern
    // has a blank. A "*" fills the rest of its field and what follows it there is ignored, hence
    // "F*X.TXT" finds FOO.TXT. A pattern without an extension asks for a blank one, so "*" misses
    // FILE.ZIP. In "*.T?T" the last T meets padding in A.TT and fails.
    const Case cases[] = {
        {"*.*", "FILE.ZIP", true},
        {"*.*", "FILE", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "FILE", true},
        {"*", "FILE.ZIP", false},
        {"*.", "FILE", true},
        {"*.", "FILE.ZIP", false},
        {"*.ZIP", "file.zip", true},
        {"*.zip", "FILE.ZIP", true},
        {"*.ZIP", "FILE.ZI", false},
        {"FILE?.Z*", "FILE1.ZIP", true},
        {"FILE?.Z*", "FILE.ZIP", true},
        {"FILE?.Z*", "FILE12.ZIP", false},
        {"F*.TXT", "FOO.TXT", true},
        {"F*X.TXT", "FOO.TXT", true},
        {"?.TXT", "AB.TXT", false},
        {"??.TXT", "A.TXT", true},
        {"A.TXT", "A.TXT", true},
        {"A.TXT", "B.TXT", false},
        {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
        {"*.T?T", "A.TXT", true},
        {"*.T??", "A.TT", true},
        {"*.T?T", "A.TT", false},
        {"????????.???", "ABCDEFGH.XYZ", true},
        {"", "A", false},
        {"*.*", "", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(dos::match_dos_pattern(item.pattern, item.name), item.match)
            << item.pattern << " vs " << item.name;
    }
}

}  // namespace
