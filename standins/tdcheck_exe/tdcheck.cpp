// TDCHECK.EXE IMAGE: checks a TeleDisk image; 0 when it is sound, above 0 otherwise.

#include "standins/shared/standin.h"
#include "standins/shared/teledisk.h"

namespace {

const std::vector<standin::CommandForm> forms = {{"", {}, 1, 1}};

// The whole file through the DOS file services; false when it cannot be read.
bool read_image(dos::DosFiles& files, const std::string& path, std::string& out, int& error) {
    const dos::Result<dos::Handle> handle = files.open(path, dos::Access::Read);
    if (!handle.ok()) {
        error = handle.error;
        return false;
    }
    char buffer[16384];
    for (;;) {
        const dos::Result<int> got = files.read(handle.value, buffer, int(sizeof buffer));
        if (!got.ok()) {
            error = got.error;
            files.close(handle.value);
            return false;
        }
        if (got.value == 0) break;
        out.append(buffer, std::size_t(got.value));
    }
    files.close(handle.value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = "TDCHECK.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    // `self` holds a reference to the drives that `start` owns, so `start` must outlive it.
    const standin::Standin self{name, *start.dos, start.settings};
    // The operand count is not looked at here: this relies on the command form to refuse a command
    // line without an image.
    const std::string& path = start.command.operands[0];
    std::string image;
    int error = 0;
    if (!read_image(start.dos->files(), path, image, error)) {
        return self.fail(path + ": " + standin::dos_error_text(error));
    }
    // The check needs the whole image in memory. An empty file is read without error and then
    // reported as "image cut short", with exit code 1.
    const standin::TeleDiskVerdict verdict = standin::check_teledisk(image);
    if (verdict != standin::TeleDiskVerdict::Sound) {
        return self.fail(path + ": " + standin::describe_verdict(verdict));
    }
    return 0;
}
