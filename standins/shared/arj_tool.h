/*
 * Declares the tool class for one archive format: it hands a constant set of traits to its
 * ArchiveTool base and overrides the operations that depend on the format. Several of them return
 * a HostCommand, which only describes a program run, while parse_list takes output text and turns
 * it into members.
 */
#pragma once
// Debian's arj behind ARJ.EXE, and behind SCAN.EXE's look into ARJ archives.

#include "standins/shared/archiver.h"

namespace standin {

inline constexpr ArchiverTraits arj_traits{
    .program = "arj",
    .extension = "arj",
    .landing = Landing::Arj,
    .appends_extension = true,
    .pattern_characters = "*?[",
    .rejects_some_members = true,  // a name beginning with a dot
};

class ArjTool final : public ArchiveTool {
public:
    ArjTool() : ArchiveTool(arj_traits) {}
    HostCommand test(const std::string& archive) const override;
    HostCommand extract(const std::string& archive) const override;
    HostCommand list(const std::string& archive) const override;
    std::vector<Member> parse_list(const std::string& output) const override;
    // An empty optional and an empty list are different answers here, so test the optional before
    // reading the members.
    std::optional<std::vector<Member>> header_members(const std::string& archive) const override;
    std::optional<HostCommand> extract_only(const std::string& archive,
                                            const std::vector<std::size_t>& numbers) const override;
    HostCommand add(const std::string& archive, const std::string& folder,
                    const std::vector<std::string>& names) const override;
    std::string operand_problem(const std::string& name, bool deleting) const override;
    std::string member_problem(const std::string& stored) const override;
    bool sound_layout(const std::string& archive, std::string& problem) const override;
    HostCommand remove(const std::string& archive, const std::string& stored) const override;
};

}  // namespace standin
