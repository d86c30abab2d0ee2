/*
 * Turns LF into CR LF byte by byte; after_cr_ outlives each call, so one object must see a single
 * child's output in order.
 */
#include "tester/exec/child_output.h"

#include "platform/visible_text.h"

namespace exec {

namespace {
constexpr std::string_view kept_controls = "\r\n\t\b";
}  // namespace

std::string ChildOutput::console_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        if (c == '\n' && !after_cr_) text += '\r';
        pc::append_visible(text, std::string_view(&c, 1), kept_controls);
        after_cr_ = c == '\r';
    }
    return text;
}

}  // namespace exec
