#pragma once
// lhasa takes an archive cut short inside a member header for a shorter sound archive. So a
// test also walks the member headers: every header and its packed data must be there in full,
// up to the end mark (a zero byte where the next header would begin). lhasa stops there: a
// member header behind the mark would be tested and unpacked by nobody, while a reader that
// goes on unpacks it, so none may stand there.

#include <string>

namespace lha {

// True when the archive is complete with nothing that looks like a member header behind its
// end mark, or does not begin with a member header (a self-extracting archive, left to lhasa).
// False with `problem` filled otherwise.
bool layout_complete(const std::string& path, std::string& problem);

}  // namespace lha
