/*
 * Gives the generic ArchiveTool its zip form: a constant traits table goes to the base
 * constructor, and the overrides either build a HostCommand for an archive or interpret what came
 * of one. The class declares no data of its own and its overrides are const, so the archive to
 * work on arrives with each call.
 */
#pragma once
// Info-ZIP zip and unzip behind PKZIP.EXE and PKUNZIP.EXE.

#include "standins/shared/archiver.h"

namespace standin {

inline constexpr ArchiverTraits zip_traits{
    .program = "zip",
    .extension = "zip",
    .landing = Landing::Unzip,
    .appends_extension = true,
    .pattern_characters = "*?[",
};

class ZipTool final : public ArchiveTool {
public:
    ZipTool() : ArchiveTool(zip_traits) {}
    HostCommand test(const std::string& archive) const override;
    HostCommand extract(const std::string& archive) const override;
    HostCommand list(const std::string& archive) const override;
    std::vector<Member> parse_list(const std::string& output) const override;
    // An empty optional differs from an empty vector, so no answer can be told from no members.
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
