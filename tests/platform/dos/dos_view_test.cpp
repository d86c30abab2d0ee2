// A program's DOS view from its settings and its place on the host: which folders C: and Z:
// get, the current directories, what stands in where the host cannot tell a folder.
#include "platform/dos/dos_view.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/platform/bios/bios_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_bios::TempFolder;

// bin/ with dos/ beside the program, work/sub, other/.
class DosViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        for (const char* made : {"bin/dos", "work/sub", "other"}) {
            fs::create_directories(folder_.file(made));
        }
    }

    std::string real(const std::string& name) const {
        return fs::canonical(folder_.file(name)).string();
    }
    // The drive's host folder, or nullopt when the letter is unmapped.
    static std::optional<std::string> root(const dos::DosView& view, char letter) {
        const dos::Drive* drive = view.drives().drive(letter - 'A');
        if (!drive) return std::nullopt;
        return drive->host_root;
    }

    TempFolder folder_;
};

TEST_F(DosViewTest, DrivesCAndZComeFromThePlaceUnlessTheSettingNamesThem) {
    const dos::PlaceRules programs;
    const dos::PlaceRules interpreter = dos::interpreter_place_rules();
    struct Case {
        const char* what;
        const dos::PlaceRules& rules;
        std::string drives;  // DOS_DRIVES ("" unset)
        std::string program_dir, working_dir;
        std::optional<std::string> c, z;
    } const cases[] = {
        {"a program beside dos/", programs, "", "bin", "work", "work", "bin/dos"},
        {"a stand-in in dos/", programs, "", "bin/dos", "work", "work", "bin/dos"},
        {"a program with no dos/ beside", programs, "", "other", "work", "work", "other"},
        {"COMMAND.COM takes its own folder", interpreter, "", "bin", "work", "work", "bin"},
        {"the setting wins", programs, "C=@other;Z=@work", "bin", "work/sub", "other", "work"},
        {"the setting wins for COMMAND.COM", interpreter, "Z=@other", "bin", "work", "work",
         "other"},
        {"COMMAND.COM where the host told nothing", interpreter, "", "", "", std::nullopt,
         std::nullopt},
        {"a setting without C", interpreter, "D=@other", "", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> environment;
        if (!c.drives.empty()) {
            std::string drives = c.drives;
            for (std::size_t at; (at = drives.find('@')) != std::string::npos;) {
                drives.replace(at, 1, folder_.path() + "/");
            }
            environment["DOS_DRIVES"] = drives;
        }
        const auto place = [&](const std::string& name) {
            return name.empty() ? std::string() : folder_.file(name);
        };
        std::string problem;
        const std::unique_ptr<dos::DosView> view = dos::DosView::open(
            environment, {place(c.program_dir), place(c.working_dir)}, c.rules, problem);
        ASSERT_NE(view, nullptr) << problem;
        EXPECT_EQ(root(*view, 'C'), c.c ? std::optional(real(*c.c)) : std::nullopt);
        EXPECT_EQ(root(*view, 'Z'), c.z ? std::optional(real(*c.z)) : std::nullopt);
        if (c.z) {
            EXPECT_TRUE(view->drives().drive(25)->read_only);
        }
    }
}

TEST_F(DosViewTest, AMapThatCannotWorkIsReportedUnderTheSettingsName) {
    struct Case {
        const char* what;
        std::string drives;
        std::string program_dir;
        const char* problem;
    } const cases[] = {
        {"a missing folder", "C=" + folder_.file("missing"), folder_.file("bin"),
         "DOS_DRIVES: drive C: folder \""},
        {"no folder", "C", folder_.file("bin"), "DOS_DRIVES: entry \"C\" is not of the form"},
        // "." stands for a program folder the host could not tell: no absolute folder for Z:.
        {"an unknown program folder", "C=" + folder_.path(), ".",
         "DOS_DRIVES: drive Z: folder \"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        const std::unique_ptr<dos::DosView> view = dos::DosView::open(
            {{"DOS_DRIVES", c.drives}}, {c.program_dir, folder_.path()}, {}, problem);
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    // Given a Z entry, the unknown folder is not needed.
    std::string problem;
    EXPECT_NE(dos::DosView::open({{"DOS_DRIVES", "C=" + folder_.path() + ";Z=" + real("bin")}},
                                 {".", folder_.path()}, {}, problem),
              nullptr)
        << problem;
}

TEST_F(DosViewTest, CurrentDirectoriesComeFromDosCwdElseTheWorkingDirectory) {
    struct Case {
        std::optional<std::string> dos_cwd;
        const char* working_dir;
        const char* current;
    } const cases[] = {
        {"C:\\WORK", "", "C:\\WORK"},
        {"C:\\WORK\\SUB", "other", "C:\\WORK\\SUB"},
        {std::nullopt, "work/sub", "C:\\WORK\\SUB"},
        // An entry naming nothing usable is skipped: the root stands.
        {"C:\\MISSING", "work", "C:\\"},
        // A working directory outside every drive leaves C: at its root.
        {std::nullopt, "/", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos_cwd.value_or("(unset)") + " in " + c.working_dir);
        std::map<std::string, std::string> environment = {{"DOS_DRIVES", "C=" + folder_.path()}};
        if (c.dos_cwd) environment["DOS_CWD"] = *c.dos_cwd;
        const std::string working_dir =
            c.working_dir[0] == '/' ? std::string(c.working_dir) : folder_.file(c.working_dir);
        std::string problem;
        const std::unique_ptr<dos::DosView> view =
            dos::DosView::open(environment, {folder_.file("bin"), working_dir}, {}, problem);
        ASSERT_NE(view, nullptr) << problem;
        EXPECT_EQ(view->files().current_directory().value, c.current);
    }
}

// The running process: the test program's own folder, the working directory it is in.
TEST_F(DosViewTest, TheProcessStandsInItsOwnFolderAndWorkingDirectory) {
    const std::string own = fs::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(dos::program_folder(), own);
    EXPECT_EQ(dos::program_folder(dos::interpreter_place_rules()), own);
    EXPECT_EQ(dos::working_folder(), fs::current_path().string());
}

// A working directory the host cannot tell (it was removed) makes no drive C: for any program:
// the host's root in its place would give a DOS program the whole host to write to.
TEST_F(DosViewTest, AWorkingDirectoryTheHostCannotTellMakesNoDriveC) {
    const fs::path before = fs::current_path();
    const std::string gone = folder_.file("gone");
    fs::create_directories(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    fs::remove(gone);
    char buffer[PATH_MAX];
    const bool told = ::getcwd(buffer, sizeof buffer) != nullptr;
    const std::string working = dos::working_folder();

    const char* drives = ::getenv("DOS_DRIVES");
    const std::optional<std::string> saved =
        drives ? std::optional<std::string>(drives) : std::nullopt;
    ::unsetenv("DOS_DRIVES");
    std::string problem;
    const std::unique_ptr<dos::DosView> program = dos::DosView::of_process({}, problem);
    const std::string program_problem = problem;
    const std::unique_ptr<dos::DosView> interpreter =
        dos::DosView::of_process(dos::interpreter_place_rules(), problem);
    if (saved) ::setenv("DOS_DRIVES", saved->c_str(), 1);
    ASSERT_EQ(::chdir(before.c_str()), 0);

    ASSERT_FALSE(told) << "the host still tells the working directory";
    EXPECT_EQ(working, "");
    for (const dos::DosView* view : {program.get(), interpreter.get()}) {
        ASSERT_NE(view, nullptr) << program_problem << problem;
        EXPECT_EQ(view->drives().drive(2), nullptr);
        ASSERT_NE(view->drives().drive(25), nullptr);
    }
    EXPECT_EQ(interpreter->drives().drive(25)->host_root,
              fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
