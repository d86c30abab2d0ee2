// Uploads holding files named like the aliases of their other files. The clean-up of the work
// directory removes by the names of one listing, and each removal may change the DOS names of the
// entries still there: a file named "XXXXXX~1.TXT" beside the long name whose alias that would be
// moves the long name to the alias numbered 2, and back to 1 once the first is gone. Nothing of
// an upload may stay for the next caller's run.

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_names.h"
#include "tests/hostile/hostile_fixture.h"

namespace {

using hostile::HostileUpload;

class AliasCleanUp : public HostileUpload, public ::testing::WithParamInterface<const char*> {
protected:
    // A long host name of the upload and the DOS name it would be listed under alone: the n-th
    // of a row of long names, by the order of those aliases.
    std::vector<std::pair<std::string, std::string>> long_names(int count,
                                                                const std::string& extension) {
        std::vector<std::pair<std::string, std::string>> names;
        for (int n = 1; n <= count; ++n) {
            const std::string name = "long name " + std::to_string(n) + extension;
            names.emplace_back(name, dos::folder_dos_names({name})[0]);
        }
        std::sort(names.begin(), names.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        return names;
    }
};

TEST_P(AliasCleanUp, EmptiesTheWorkDirectory) {
    const std::string upload = GetParam();
    node.tree.write_file("OUTER/README.TXT", "outer\r\n");
    for (const auto& [name, alias] : long_names(3, ".txt")) {
        node.tree.write_file("OUTER/" + name, "long\r\n");
        node.tree.write_file("OUTER/" + alias, "named like its alias\r\n");
    }
    pack_folder("UP/" + upload, "OUTER");
    run_upload(upload);  // which checks that the work directory was emptied
    EXPECT_EQ(result(), "PASS");
}

INSTANTIATE_TEST_SUITE_P(HostileUpload, AliasCleanUp,
                         ::testing::Values("CLEANUP.ZIP", "CLEANUP.ARJ", "CLEANUP.LZH"),
                         [](const auto& info) { return std::string(info.param).substr(8); });

// What one upload leaves in the work directory would pass for the next caller's: the EICAR file
// would fail a clean upload. Each pair of a long name and a file under its alias stopped a
// listing's clean-up at one place, so two pairs before the EICAR file would outlast both the
// run's own clean-up and the next run's emptying of the work directory.
TEST_F(AliasCleanUp, NothingOfAnUploadReachesTheNextRun) {
    node.tree.write_file("OUTER/ZZZZZZZZ.COM", hostile::eicar);  // listed after every alias
    for (const auto& [name, alias] : long_names(2, ".txt")) {
        node.tree.write_file("OUTER/" + name, "long\r\n");
        node.tree.write_file("OUTER/" + alias, "named like its alias\r\n");
    }
    pack_folder("UP/FIRST.ZIP", "OUTER");
    run_upload("FIRST.ZIP");
    EXPECT_EQ(result(), "FAIL");
    EXPECT_TRUE(node.tree.exists("PCB/VIRUS/FIRST.ZIP"));

    ::unlink(c("PCB/PCBFAIL.TXT").c_str());
    write_members("SECOND", {{"README.TXT", "clean\r\n"}});
    pack_folder("UP/SECOND.ZIP", "SECOND");
    run_upload("SECOND.ZIP");
    EXPECT_EQ(result(), "PASS");
    EXPECT_TRUE(node.tree.exists("UP/SECOND.ZIP"));
}

}  // namespace
