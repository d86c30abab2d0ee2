#pragma once
// arj reads an archive's headers one after another up to its end mark (a header of no size)
// and never looks further. A member header behind that mark is tested and unpacked by nobody,
// while a reader that goes on unpacks it: the test walks the headers to the mark and looks
// behind it.

#include <string>

namespace arj {

// False, with `problem` filled, when a whole ARJ header (its signature, size and CRC right)
// stands behind the end mark. True otherwise, also for an archive whose headers cannot be
// walked to their end mark: arj fails that one itself.
bool nothing_behind_end(const std::string& path, std::string& problem);

}  // namespace arj
