/*
 * Gives each test its own machine on a throwaway folder. The folder's path becomes drive C:, the
 * program directory and the host directory in the settings, and a machine is created from those.
 * The folder object has to outlive the machine, since the settings hold only its path. The cell
 * helpers read text memory directly, so they see what a program wrote without a presenter.
 */
#pragma once
// A machine for the BIOS, console and presenter tests: drive C: on a temporary folder, no
// screen shown, and the DOS_* settings a test asks for.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/bios/video.h"
#include "platform/machine.h"

namespace testing_bios {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp fills in the X's in place, so the pattern must be a writable string. On failure
        // path_ stays empty, and the destructor then removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "siever-bios-XXXXXX");
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline pc::MachineSettings settings_for(const TempFolder& folder,
                                        std::map<std::string, std::string> environment = {}) {
    pc::MachineSettings settings;
    settings.environment = std::move(environment);
    // Presence is what counts: a test that passes its own DOS_DRIVES, even an empty one, keeps it.
    if (!settings.environment.count("DOS_DRIVES")) {
        settings.environment["DOS_DRIVES"] = "C=" + folder.path();
    }
    settings.program_name = "TEST.EXE";
    settings.program_dir = folder.path();
    settings.host_cwd = folder.path();
    return settings;
}

inline std::unique_ptr<pc::Machine> make_machine(const pc::MachineSettings& settings) {
    std::string problem;
    std::unique_ptr<pc::Machine> machine = pc::Machine::create(settings, problem);
    // A failed expectation does not stop the test, so a null machine is still returned here.
    EXPECT_TRUE(machine) << problem;
    return machine;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The characters of `count` cells from (row, column), 0-based.
inline std::string cells_text(pc::Machine& machine, int row, int column, int count) {
    std::string text;
    // A cell is two bytes, character first: with 80 columns, row 1, column 2 is cell 82, at byte
    // 164.
    const std::uint8_t* cells = machine.video().text();
    for (int i = 0; i < count; ++i)
        text += char(cells[(row * bios::screen_columns + column + i) * 2]);
    return text;
}

inline int cell_attribute(pc::Machine& machine, int row, int column) {
    return machine.video().text()[(row * bios::screen_columns + column) * 2 + 1];
}

}  // namespace testing_bios
