#pragma once
// A hosted program's DOS view: the drive letters of DOS_DRIVES over host folders (C: the host's
// working directory and Z: the program's folder unless the setting names them), the DOS file
// services over the host file system, and the current directories of DOS_CWD (else the host's
// working directory). siever and sievecfg (through pc::Machine), the stand-ins and COMMAND.COM
// all build theirs here.

#include <map>
#include <memory>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"

namespace dos {

// How a program finds its place on the host, and what stands in where the host cannot tell.
struct PlaceRules {
    // Tried for the program's folder when the kernel does not tell it (argv[0]); null: not
    // tried.
    const char* argv0 = nullptr;
    // Stands for a program folder the host cannot tell. "." is no absolute folder: the program
    // then runs only with a Z entry in DOS_DRIVES. Empty: Z: is left unmapped.
    std::string unknown_program_dir = ".";
    // False: a program in the host's root folder counts as one whose folder is unknown.
    bool root_is_program_dir = true;
    // Z: is the dos/ folder beside the program when there is one (siever and sievecfg live
    // beside it, the stand-ins in it); false: always the program's own folder.
    bool z_prefers_dos_folder = true;
};

// COMMAND.COM's rules: nothing stands for a program folder the host cannot tell (nor for the
// root folder as its own), and Z: is the folder it lives in.
PlaceRules interpreter_place_rules();

// The folder of the running program under `rules`.
std::string program_folder(const PlaceRules& rules = {});
// The host's working directory; empty when the host cannot tell, and then no drive C: is made
// of it (mapping the host's root in its place would give a DOS program the whole host).
std::string working_folder();

// Where the program stands on the host.
struct HostPlace {
    std::string program_dir;  // the folder it lives in
    std::string working_dir;  // the host's working directory
};

class DosView {
public:
    // From DOS_DRIVES and DOS_CWD in `environment` and the program's place; nullptr with
    // `problem` ("DOS_DRIVES: ...") when the drive map cannot work. A DOS_CWD entry that names
    // nothing usable is skipped; that drive's root stands.
    static std::unique_ptr<DosView> open(const std::map<std::string, std::string>& environment,
                                         const HostPlace& place, const PlaceRules& rules,
                                         std::string& problem);
    // The running process's view: its own environment, folder and working directory.
    static std::unique_ptr<DosView> of_process(const PlaceRules& rules, std::string& problem);

    DosView(const DosView&) = delete;
    DosView& operator=(const DosView&) = delete;

    DriveMap& drives() { return drives_; }
    const DriveMap& drives() const { return drives_; }
    DosFiles& files() { return files_; }
    const DosFiles& files() const { return files_; }

private:
    explicit DosView(DriveMap drives);
    DriveMap drives_;
    PosixHostFileSystem host_;
    DosFiles files_;
};

}  // namespace dos
