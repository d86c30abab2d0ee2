#pragma once
// The members of an ARJ archive read from its own headers, which tell what arj's listing does
// not say for certain: which members are folders, which are UNIX special files, and the target
// of each link.

#include <optional>
#include <string>
#include <vector>

#include "standins/shared/members.h"

namespace standin {

// Every member in the order arj numbers them: a folder's name ends in '/', a link carries its
// target. None when anything does not add up (a header that fails its CRC, is cut short or
// larger than arj allows, data past the end), and for what this reader leaves to arj alone:
// archives on several volumes, with chapters, with labels, or a special file that holds data.
// The main header is looked for as arj does, at the first place where one reads whole, so a
// self-extracting archive is read too.
std::optional<std::vector<Member>> read_arj_members(const std::string& path);

}  // namespace standin
