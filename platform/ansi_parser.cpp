#include "platform/ansi_parser.h"

namespace pc {

namespace {
constexpr std::uint8_t esc = 0x1B;
constexpr int max_param_value = 9999;
}  // namespace

void AnsiParser::start_sequence() {
    current_ = AnsiSequence{};
    state_ = State::Parameters;
}

void AnsiParser::feed(std::uint8_t byte) {
    switch (state_) {
        case State::Ground:
            if (byte == esc) {
                state_ = State::Escape;
            } else if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' ||
                       byte == '\a') {
                executor_.control(byte);
            } else {
                executor_.print(byte);
            }
            return;
        case State::Escape:
            // Only ESC [ starts a sequence; ESC before anything else is dropped.
            if (byte == '[') {
                start_sequence();
            } else if (byte != esc) {
                state_ = State::Ground;
                feed(byte);
            }
            return;
        case State::QuotedText:
            // Quoted text inside a sequence (key reassignment) is skipped whole.
            if (byte == '"') state_ = State::Parameters;
            return;
        case State::Parameters:
            break;
    }
    if (byte >= '0' && byte <= '9') {
        if (current_.count == 0) current_.count = 1;
        if (current_.count <= AnsiSequence::max_params) {
            int& value = current_.params[std::size_t(current_.count - 1)];
            value = value * 10 + (byte - '0');
            if (value > max_param_value) value = max_param_value;
        }
    } else if (byte == ';') {
        if (current_.count == 0) current_.count = 1;
        if (current_.count < AnsiSequence::max_params)
            ++current_.count;
        else
            current_.count = AnsiSequence::max_params + 1;  // further values are dropped
    } else if ((byte == '=' || byte == '?') && current_.count == 0 && !current_.private_mark) {
        current_.private_mark = char(byte);
    } else if (byte == '"') {
        state_ = State::QuotedText;
    } else if (byte == esc) {
        state_ = State::Escape;  // a new sequence cuts the unfinished one off
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
        if (current_.count > AnsiSequence::max_params) current_.count = AnsiSequence::max_params;
        current_.final = char(byte);
        state_ = State::Ground;
        executor_.sequence(current_);
    } else if (byte < 0x20 || byte >= 0x7F) {
        // Not part of any sequence: abandon it and treat the byte as text.
        state_ = State::Ground;
        feed(byte);
    }
    // Other punctuation inside a sequence is ignored.
}

}  // namespace pc
