#pragma once
// A DOS error as the tests print it: its number, as a DOS program sees it.

#include <ostream>

#include "platform/dos/dos_error.h"

namespace dos {

inline std::ostream& operator<<(std::ostream& out, Error error) {
    return out << error_code(error);
}

}  // namespace dos
