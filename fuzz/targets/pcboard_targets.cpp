// PCBoard's own files: pcboard.dat, pcboard.sys and the conference data file.
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "tester/pcboard_files.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

namespace {

std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A directory field ends in a backslash (upload) or not (holding), when it is set at all.
void check_directories(const tester::PcbDatInfo& dat) {
    check(dat.conference_upload_dir.empty() || dat.conference_upload_dir.back() == '\\',
          "upload directory without its trailing backslash");
    check(dat.conference_upload_dir.size() <= 26 && dat.holding_dir.size() <= 26,
          "a directory longer than its field");
}

}  // namespace

int pcboard_dat(const std::uint8_t* data, std::size_t size) {
    tester::PcbDatInfo dat;
    tester::parse_pcboard_dat(text_of(data, size), dat);
    check(dat.conference_file.ends_with(".@@@"), "conference file without its extension");
    return 0;
}

int pcboard_sys(const std::uint8_t* data, std::size_t size) {
    tester::PcbSysInfo sys;
    const tester::PcbSysOutcome outcome = tester::parse_pcboard_sys(text_of(data, size), sys);
    check(!(outcome.caller_valid && sys.caller_name.empty()), "a valid caller without a name");
    check(outcome.caller_valid || sys.port == 0, "a port without a valid caller");
    return 0;
}

// The input is the conference data file itself; its first two bytes also pick the conference,
// as the signed word of pcboard.sys does.
int conference_record(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = text_of(data, size);
    tester::PcbDatInfo direct;
    tester::parse_conference_record(bytes, direct);
    check_directories(direct);

    static test_support::TempDrive drive;
    drive.write_file("CNAMES.@@@", bytes);
    const int conference = size >= 4 ? std::int16_t(data[2] | data[3] << 8) : 0;
    tester::PcbDatInfo dat;
    const dos::Error error =
        tester::read_conference_record(drive.files(), "C:\\CNAMES.@@@", conference, dat);
    check(error == dos::Error::None, "the conference file did not open");
    check_directories(dat);
    return 0;
}

}  // namespace fuzz
