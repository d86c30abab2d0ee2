#pragma once
// Host texts are UTF-8; siever's texts are CP437.

#include <string>
#include <string_view>

namespace check {

// Each character as its CP437 byte; one that CP437 lacks becomes "?", as do bytes that are no
// UTF-8.
std::string utf8_to_cp437(std::string_view text);

}  // namespace check
