#pragma once
// The file-name part of a DOS path.

#include <string>
#include <string_view>

namespace tester {

// The part of `path` after its last backslash; all of `path` when it has none.
inline std::string name_after_last_backslash(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace tester
