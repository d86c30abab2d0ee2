#pragma once
// Notices appended to the caller's description file: PCBoard continuation lines.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tester/pcboard_files.h"

namespace tester {

// 31 blanks, "| " and the text.
std::string continuation_line(std::string_view text);

// The texts as continuation lines joined by CR LF; when pcboard.dat asks for the uploader's
// name, one more line "Uploaded By:" + the caller's name.
std::string make_notice(std::initializer_list<std::string_view> texts, const PcbDatInfo& dat,
                        const PcbSysInfo& sys);

// The description text with the upload's size right-aligned in columns 15 to 21 (the columns
// that exist; none when the text is shorter than 15 characters; more than 7 digits keep the
// last 7) and, when there is one, the notice and CR LF appended.
std::string description_with_notice(std::string text, std::uint32_t size_bytes,
                                    std::string_view notice);

}  // namespace tester
