#pragma once
// lhasa tests and unpacks, jlha adds and deletes: behind LHA.EXE, and behind SCAN.EXE's look
// into LHA archives. jlha exits with 0 whatever happened: its work is judged from lhasa's
// listing. lhasa passes a file that is no archive at all, so a test also needs a member. The
// links lhasa makes become plain files once it has ended.

#include "standins/shared/archiver.h"

namespace standin {

class LhaTool final : public ArchiveTool {
public:
    std::string program() const override { return "lhasa"; }
    std::string extension() const override { return "lzh"; }
    // "." would store a "." entry that lhasa then rejects.
    bool names_everything() const override { return true; }
    HostCommand test(const std::string& archive) const override;
    HostCommand extract(const std::string& archive) const override;
    HostCommand list(const std::string& archive) const override;
    HostCommand unpack_list(const std::string& archive) const override;
    std::vector<Member> parse_list(const std::string& output) const override;
    Landing landing() const override { return Landing::Lhasa; }
    HostCommand add(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& names) const override;
    HostCommand remove(const std::string& archive, const std::string& stored) const override;
    bool exit_code_counts() const override { return false; }
    bool test_needs_members() const override { return true; }
    bool sound_layout(const std::string& archive, std::string& problem) const override;
};

}  // namespace standin
