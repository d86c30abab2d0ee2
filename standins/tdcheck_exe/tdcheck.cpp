// TDCHECK.EXE IMAGE: checks a TeleDisk image; 0 when it is sound, above 0 otherwise.

#include "standins/shared/standin.h"
#include "standins/shared/teledisk.h"

namespace {

const std::vector<standin::CommandForm> forms = {{"", {}, 1, 1}};

// The image through the DOS file services, read as the check goes.
class DosImage final : public standin::ImageStream {
public:
    // Takes over an open handle: the destructor closes it, so the caller must not. `files` is kept
    // by reference and must outlive this object.
    DosImage(dos::DosFiles& files, dos::Handle handle) : files_(files), handle_(handle) {}
    ~DosImage() override { files_.close(handle_); }
    // Passes the DOS byte count on unchanged. A failure becomes -1, with its code kept in `error`
    // because the int result has no room for it.
    int read(unsigned char* out, int count) override {
        const dos::Result<int> got = files_.read(handle_, out, count);
        if (got.ok()) return got.value;
        error = got.error;
        return -1;
    }
    dos::Error error = dos::Error::None;

private:
    dos::DosFiles& files_;
    dos::Handle handle_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = "TDCHECK.EXE";
    standin::StandinStart start;
    if (!standin::start_standin(name, argc, argv, forms, start)) return start.exit_code;
    const standin::Standin self{name, *start.dos, start.settings};
    const std::string& path = start.command.operands[0];
    const dos::Result<dos::Handle> handle = start.dos->files().open(path, dos::Access::Read);
    if (!handle.ok()) return self.fail(path + ": " + standin::dos_error_text(handle.error));
    // From here the image owns the handle, so each return below closes it.
    DosImage image(start.dos->files(), handle.value);
    const standin::TeleDiskVerdict verdict = standin::check_teledisk(image);
    // Tested before the other verdicts because its message comes from the DOS error that the
    // stream recorded, not from the verdict.
    if (verdict == standin::TeleDiskVerdict::ReadFailed) {
        return self.fail(path + ": " + standin::dos_error_text(image.error));
    }
    if (verdict != standin::TeleDiskVerdict::Sound) {
        return self.fail(path + ": " + standin::describe_verdict(verdict));
    }
    return 0;
}
