#pragma once
// Info-ZIP zip and unzip behind PKZIP.EXE and PKUNZIP.EXE.

#include "standins/shared/archiver.h"

namespace standin {

class ZipTool final : public ArchiveTool {
public:
    std::string program() const override { return "zip"; }
    std::string extension() const override { return "zip"; }
    bool appends_extension() const override { return true; }
    std::string pattern_characters() const override { return "*?["; }
    HostCommand test(const std::string& archive) const override;
    HostCommand extract(const std::string& archive) const override;
    HostCommand list(const std::string& archive) const override;
    std::vector<Member> parse_list(const std::string& output) const override;
    Landing landing() const override { return Landing::Unzip; }
    std::optional<std::vector<Member>> read_members(const std::string& archive) const override;
    bool holds_no_members(const std::string& archive) const override;
    bool sound_layout(const std::string& archive, std::string& problem) const override;
    bool only_harmless_warnings(const HostOutcome& outcome,
                                const std::string& archive) const override;
    HostCommand add(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& names) const override;
    HostCommand remove(const std::string& archive, const std::string& stored) const override;
};

}  // namespace standin
