// The names an LHA member goes by: lhasa unpacks it, jlha lists and deletes it, and the header
// walk tells it. Where a header gives a name twice (the fixed part and a name header, two name
// headers) all three take the same one; a name holding a NUL byte, which lhasa ends there and
// jlha does not, a name header holding a '/', which lhasa lands as '_' and jlha takes for a
// folder's end, and a level 2 header without its CRC, which jlha cannot read at all, make the
// archive one whose names cannot be trusted.

#include <gtest/gtest.h>

#include <algorithm>

#include "standins/shared/file_bytes.h"
#include "standins/shared/lha_layout.h"
#include "tests/standins/archive_kinds.h"
#include "tests/standins/crafted_archives.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

using namespace std::string_literals;
using LhaNames = StandinTest;

TEST_F(LhaNames, EveryReaderKnowsAMemberByOneNameOrTheArchiveIsRefused) {
    const std::string readme =
        lha_level0_member("-lh0-", "README.TXT", "read me\r\n", "read me\r\n");
    const auto level1 = [&](const std::string& name,
                            const std::vector<std::pair<int, std::string>>& extended) {
        return lha_level0({readme, lha_level1_member(name, extended, "MZ\r\n")});
    };
    struct Case {
        const char* what;
        std::string bytes;
        // The member's name as the walk and jlha tell it, and as lhasa unpacks it (levels 0 and
        // 1 in lower case); none: the archive is refused.
        std::string walked;
        std::string unpacked;
    };
    const Case cases[] = {
        {"a level 1 name header naming the member otherwise than the fixed part",
         level1("OK.TXT", {{0x01, "EVIL.COM"}}), "EVIL.COM", "evil.com"},
        {"a level 1 header whose name stands in its name header alone",
         level1("", {{0x01, "EVIL.COM"}}), "EVIL.COM", "evil.com"},
        {"a level 1 name header and a folder header",
         level1("OK.TXT", {{0x02, "SUB\xFF"}, {0x01, "EVIL.COM"}}), "SUB/EVIL.COM", "sub/evil.com"},
        {"a level 0 name holding a NUL byte",
         lha_level0({readme, lha_level0_member("-lh0-", "EVIL.COM\0OK.TXT"s, "MZ", "MZ")}), "", ""},
        {"a level 1 name holding a NUL byte", level1("EVIL.COM\0OK.TXT"s, {}), "", ""},
        {"a level 1 name header holding a NUL byte",
         level1("OK.TXT", {{0x01, "EVIL.COM\0OK.TXT"s}}), "", ""},
        {"a level 1 folder header holding a NUL byte", level1("EVIL.COM", {{0x02, "SUB\0X\xFF"s}}),
         "", ""},
        {"a level 2 name header holding a NUL byte",
         crafted_lha({{"README.TXT", "read me\r\n"}, {"EVIL.COM\0OK.TXT"s, "MZ"}}), "", ""},
        {"a level 2 folder header holding a NUL byte",
         crafted_lha({{"README.TXT", "read me\r\n"}, {"SUB\0X/EVIL.COM"s, "MZ"}}), "", ""},
        // jlha lists no member of an archive whose level 2 headers hold no header CRC.
        {"level 2 headers without a header CRC",
         crafted_lha({{"README.TXT", "read me\r\n"}, {"EVIL.COM", "MZ"}}, {.header_crc = false}),
         "", ""},
        // lhasa lands it as SUB_EVIL.COM, jlha lists it as SUB/EVIL.COM.
        {"a level 2 name header holding a '/'",
         crafted_lha({{"README.TXT", "read me\r\n"}, {"SUB/EVIL.COM", "MZ"}},
                     {.split_folders = false}),
         "", ""},
        {"a level 1 name header holding a '/'", level1("OK.TXT", {{0x01, "SUB/EVIL.COM"}}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = this->c("UP/NAMES.LZH");
        write_file(archive, c.bytes);
        const bool refused = c.walked.empty();
        {
            const standin::OpenFile file(archive.string());
            const lha::Walk walk = lha::walk_members(file.fd, 0);
            EXPECT_EQ(walk.problem.empty(), !refused) << walk.problem;
            if (!refused) {
                ASSERT_EQ(walk.members.size(), 2u);
                EXPECT_EQ(walk.members[1].name, c.walked);
            }
        }
        const Ran tested = dos("LHA.EXE", {"t", "-m", "C:\\UP\\NAMES.LZH"});
        EXPECT_EQ(tested.code == 0, !refused) << tested.output;
        const Ran unpacked = dos("LHA.EXE", {"x", "-m1", "C:\\UP\\NAMES.LZH"});
        EXPECT_EQ(unpacked.code == 0, !refused) << unpacked.output;
        if (!refused) {
            std::vector<std::string> landed = {"readme.txt", c.unpacked};
            std::sort(landed.begin(), landed.end());
            EXPECT_EQ(files_below(work()), landed);
            // jlha finds it by the name lhasa unpacked it under, as the deny list asks.
            std::string dos_name = c.walked;
            std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
            const Ran deleted = dos("LHA.EXE", {"d", "-m", "C:\\UP\\NAMES.LZH", dos_name});
            EXPECT_EQ(deleted.code, 0) << deleted.output;
            EXPECT_EQ(host_members(archive_kinds().back(), archive),
                      std::vector<std::string>{"README.TXT"});
        } else {
            EXPECT_EQ(files_below(work()), std::vector<std::string>{});
        }
        fs::remove_all(work());
        fs::create_directories(work());
    }
}

}  // namespace
}  // namespace standin_test
