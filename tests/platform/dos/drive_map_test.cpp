/*
 * Checks how a drive setting, entries such as C=/folder or D=/folder:ro parted by semicolons,
 * becomes a table of host folders. The host paths come from a throwaway tree, and two further
 * arguments give fallback folders for C and Z. A refused setting yields no map and leaves its
 * reason in the problem string, which the tests search for a piece of the expected text.
 */
#include "platform/dos/drive_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_drive.h"

namespace {

using test_support::TempDrive;

TEST(DriveMap, ParsesLettersFoldersAndReadOnly) {
    TempDrive tree;
    const std::string c = tree.host("", 'C');
    const std::string d = tree.host("", 'D');
    const std::string z = tree.host("", 'Z');
    std::string problem;
    const auto map =
        dos::DriveMap::parse(" C=" + c + " ; d=" + d + ":ro;Z=" + z + ";", "/", "", problem);
    ASSERT_TRUE(map) << problem;
    ASSERT_NE(map->drive(2), nullptr);
    EXPECT_EQ(map->drive(2)->host_root, c);
    EXPECT_FALSE(map->drive(2)->read_only);
    ASSERT_NE(map->drive(3), nullptr);
    EXPECT_EQ(map->drive(3)->host_root, d);
    EXPECT_TRUE(map->drive(3)->read_only);
    // Z: is read-only whether or not the setting says so.
    ASSERT_NE(map->drive(25), nullptr);
    EXPECT_TRUE(map->drive(25)->read_only);
    // Drives count from A as 0, so C is 2 and Z is 25. An unmapped A and numbers outside 0 to 25
    // give null.
    EXPECT_EQ(map->drive(0), nullptr);
    EXPECT_EQ(map->drive(-1), nullptr);
    EXPECT_EQ(map->drive(26), nullptr);
    // The setting is written back in one form: blanks and the last semicolon gone, d raised to D,
    // and :ro added to Z although the input lacked it.
    EXPECT_EQ(map->setting(), "C=" + c + ";D=" + d + ":ro;Z=" + z + ":ro");
}

TEST(DriveMap, DefaultsForCAndZ) {
    TempDrive tree;
    std::string problem;
    auto map = dos::DriveMap::parse("", tree.host("", 'C'), tree.host("", 'Z'), problem);
    ASSERT_TRUE(map) << problem;
    ASSERT_NE(map->drive(2), nullptr);
    EXPECT_EQ(map->drive(2)->host_root, tree.host("", 'C'));
    ASSERT_NE(map->drive(25), nullptr);
    EXPECT_TRUE(map->drive(25)->read_only);

    // An explicit Z entry wins over the default; C still defaults when not named.
    map = dos::DriveMap::parse("Z=" + tree.host("", 'D'), tree.host("", 'C'), "/nonexistent",
                               problem);
    ASSERT_TRUE(map) << problem;
    // The fallback for Z does not exist here and would refuse the map if it were checked; naming Z
    // keeps it out of play.
    EXPECT_EQ(map->drive(25)->host_root, tree.host("", 'D'));
    EXPECT_EQ(map->drive(2)->host_root, tree.host("", 'C'));
}

TEST(DriveMap, StoresFoldersWithoutLinksOrTrailingSlash) {
    TempDrive tree;
    // The link leads to C's folder and the setting adds a slash behind it; neither may show in the
    // stored path.
    ASSERT_EQ(::symlink(tree.host("", 'C').c_str(), (tree.root() + "/link").c_str()), 0);
    std::string problem;
    const auto map = dos::DriveMap::parse("C=" + tree.root() + "/link/", "", "", problem);
    ASSERT_TRUE(map) << problem;
    EXPECT_EQ(map->drive(2)->host_root, tree.host("", 'C'));
}

TEST(DriveMap, RefusesMapsThatCannotWork) {
    TempDrive tree;
    const std::string c = tree.host("", 'C');
    tree.write_file("plain.txt", "x");
    struct Case {
        std::string setting;
        std::string says;  // a piece of the problem text
    };
    // Only a semicolon parts entries: with a comma, C=/x,D=/x is one entry whose folder is the
    // whole text /x,D=/x. A run of 100000 semicolons is just empty entries, and the X after it
    // must still be reported.
    const Case cases[] = {
        {"C=" + tree.root() + "/missing", "does not exist"},
        {"C=" + c + ";D=" + tree.root() + "/missing:ro", "drive D:"},
        {"C=" + tree.host("plain.txt"), "not a folder"},
        {"1=" + c, "LETTER=/folder"},
        {"CC=" + c, "LETTER=/folder"},
        {"=" + c, "LETTER=/folder"},
        {"C:" + c, "LETTER=/folder"},
        {"C " + c, "LETTER=/folder"},
        {"\xC4=" + c, "LETTER=/folder"},
        {"C=relative/path", "absolute"},
        {"C=", "absolute"},
        {"C=" + c + ";C=" + c, "twice"},
        {"C=" + c + "," + "D=" + c, "does not exist"},
        {std::string("C=") + c + std::string(1, '\0'), "NUL"},
        {"garbage", "LETTER=/folder"},
        {std::string(100000, ';') + "X", "LETTER=/folder"},
    };
    for (const Case& item : cases) {
        std::string problem;
        const auto map = dos::DriveMap::parse(item.setting, "", "", problem);
        EXPECT_FALSE(map) << item.setting;
        EXPECT_NE(problem.find(item.says), std::string::npos)
            << "setting \"" << item.setting << "\" gave \"" << problem << "\"";
    }
}

TEST(DriveMap, RefusesMissingDefaultFolders) {
    std::string problem;
    EXPECT_FALSE(dos::DriveMap::parse("", "/nonexistent/c", "", problem));
    EXPECT_NE(problem.find("drive C:"), std::string::npos) << problem;
    EXPECT_FALSE(dos::DriveMap::parse("", "/", "/nonexistent/z", problem));
    EXPECT_NE(problem.find("drive Z:"), std::string::npos) << problem;
}

}  // namespace
