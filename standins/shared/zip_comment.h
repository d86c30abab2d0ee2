#pragma once
// The ZIP archive comment, set with `zip -z` from the text PKZIP.EXE gets on standard input.

#include <string>

#include "standins/shared/archiver.h"

namespace standin {

// What zip must read to store `text` as the comment: zip ends every line it reads with CR LF, so
// DOS line ends are handed to it as LF, a line of a lone "." (which would end zip's reading)
// keeps its CR, and an empty line at the end keeps the last line end (zip drops one).
std::string zip_comment_input(const std::string& text);

// Reads the comment from `input_fd` to its end and sets it on the archive.
int set_zip_comment(const Standin& standin, const std::string& dos_archive, int input_fd);

}  // namespace standin
