// What siever-check reads back out of a run: the description file siever left, whose lines come
// partly from the upload's own FILE_ID.DIZ, and the JSON strings it makes of any bytes.
#include <string>
#include <string_view>

#include "check/listing.h"
#include "check/report.h"
#include "fuzz/targets/fuzz_targets.h"

namespace fuzz {

// The input is the description file; it is read as a passed and as a failed run's.
int check_description(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool failed : {false, true}) {
        for (const bool keep_summary : {false, true}) {
            const check::DescriptionRead read =
                check::read_description(bytes, failed, keep_summary);
            check((read.failure != check::Failure::Unknown) == !read.notice.empty(),
                  "a notice without its failure, or the other way round");
            check(failed || read.notice.empty(), "a notice read from a passed run");
            check(!read.summary || read.summary->files >= 0, "a negative file count");
            for (const char c : read.gif_resolution)
                check((c >= '0' && c <= '9') || c == 'x' || c == '-',
                      "a resolution that is no WxHxC");
            for (const std::string& line : read.lines)
                check(line.find_first_of("\r\n") == std::string::npos, "a line holding a line end");
        }
    }
    const std::string json = check::json_string(std::string(bytes));
    check(json.size() >= 2 && json.front() == '"' && json.back() == '"', "a JSON string unquoted");
    for (std::size_t at = 1; at + 1 < json.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(json[at]);
        check(c >= 0x20 && c != 0x7F, "a control byte in a JSON string");
        if (c == '\\')
            ++at;
        else
            check(c != '"', "a quote left bare in a JSON string");
    }
    return 0;
}

}  // namespace fuzz
