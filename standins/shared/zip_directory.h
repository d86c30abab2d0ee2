#pragma once
// The member names of a ZIP archive read straight from its central directory, which costs a
// read of the directory instead of a run of unzip.

#include <optional>
#include <string>
#include <vector>

namespace standin {

// The stored names, in directory order, of the directory that unzip reads: the one the end
// record at the very end of the file describes, taken just before that record (as unzip does
// for an archive with bytes in front, such as a self-extracting one). None when anything does
// not add up exactly, or for what this reader leaves to unzip (ZIP64, archives on several
// disks, names with bytes outside printable ASCII): the caller then asks unzip itself.
std::optional<std::vector<std::string>> read_zip_names(const std::string& path);

}  // namespace standin
