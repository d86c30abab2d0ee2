#pragma once
// What a stand-in sees of the hosted PC: the drive map (DOS_DRIVES; C: the host's working
// directory, Z: the folder the stand-in lives in), the current directories (DOS_CWD) and the DOS
// file services over them. DOS paths on the command line become host paths here.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_view.h"

namespace standin {

class DosContext {
public:
    // nullptr with `problem` filled when the drive map cannot work.
    static std::unique_ptr<DosContext> open(std::string& problem);

    dos::DosFiles& files() { return view_->files(); }
    // The host file or folder a DOS path names (it need not exist; its folder must).
    dos::Result<std::string> host_path(std::string_view dos_path) const;
    // The host folder of the current DOS directory.
    std::string current_folder() const;
    // The drive that holds `dos_path` is mapped read-only.
    bool on_read_only_drive(std::string_view dos_path) const;
    // A DOS program could not change the file: its drive or the file itself is read-only.
    bool cannot_change(std::string_view dos_path);

private:
    explicit DosContext(std::unique_ptr<dos::DosView> view) : view_(std::move(view)) {}
    std::unique_ptr<dos::DosView> view_;
};

// The stand-in's DOS command line: its host arguments joined into the command tail, split at
// blanks as a DOS program reads it.
std::vector<std::string> command_words(int argc, char** argv);

// The host text of a DOS error for messages ("path not found").
std::string dos_error_text(dos::Error error);

}  // namespace standin
