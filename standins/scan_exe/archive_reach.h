#pragma once
// What the scanner would read of an ARJ or LHA archive only in part, found before the scan.
// clamscan (and clamd, the same engine) stops reading an ARJ archive at the first member whose
// method it does not know or whose data it cannot unpack; it takes a file for an LHA archive only
// when the method of its first header is one it knows, skips every member packed by a method it
// does not unpack and stops at a damaged header; it never finds an LHA archive behind a
// self-extractor's program. arj and lhasa unpack what lies past such a place all the same, and
// the tester unpacks no archive in a folder. So every file in and below the scanned folders is
// looked at by its bytes, whatever its name, and so is every member of the ZIP, ARJ and LHA
// archives among them, as deep as archives nest: an ARJ or LHA archive that the scanner would
// read only in part is reported, as the scanner reports an encrypted archive.

#include <string>
#include <vector>

#include "standins/shared/standin.h"

namespace scan_exe {

struct Unread {
    std::string path;  // the file in or below the scanned folders
    std::string why;   // the member it lies in, if any, and what the scanner would not read
};

// Looks at every regular file in and below the host files and folders `targets` (links are not
// followed, special files not opened, as the scanner does).
std::vector<Unread> find_unread_archives(const standin::Standin& self,
                                         const std::vector<std::string>& targets);

}  // namespace scan_exe
