#pragma once
// lhasa tests and unpacks, jlha adds and deletes: behind LHA.EXE, and behind SCAN.EXE's look
// into LHA archives. jlha exits with 0 whatever happened: its work is judged from lhasa's
// listing. lhasa passes a file that is no archive at all, so a test also needs a member. The
// links lhasa makes become plain files once it has ended.

#include "standins/shared/archiver.h"

namespace standin {

inline constexpr ArchiverTraits lha_traits{
    .program = "lhasa",
    .extension = "lzh",
    .landing = Landing::Lhasa,
    .names_everything = true,  // "." would store a "." entry that lhasa then rejects
    .exit_code_counts = false,
    .test_needs_members = true,
};

class LhaTool final : public ArchiveTool {
public:
    LhaTool() : ArchiveTool(lha_traits) {}
    HostCommand test(const std::string& archive) const override;
    HostCommand extract(const std::string& archive) const override;
    HostCommand list(const std::string& archive) const override;
    HostCommand unpack_list(const std::string& archive) const override;
    std::vector<Member> parse_list(const std::string& output) const override;
    HostCommand add(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& names) const override;
    HostCommand remove(const std::string& archive, const std::string& stored) const override;
    bool sound_layout(const std::string& archive, std::string& problem) const override;
};

}  // namespace standin
