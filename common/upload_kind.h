#pragma once
// The kind of an upload from its first bytes: the one rule of the tester and of siever-check.

#include <string_view>

#include "common/archive_kind.h"

namespace cfg {

// The bytes of a file that its kind is told from.
constexpr int header_bytes = 60;

// The kind of a file whose first bytes are `header` (at most 60 are looked at; a shorter
// header is padded with blanks). The first matching test wins.
ArchiveKind identify_header(std::string_view header);

}  // namespace cfg
