#pragma once
// The parser of the local screen writer: splits a byte text into runs of printable characters,
// control characters and "ESC [" sequences, collects a sequence's parameters and hands each
// piece to an executor. A sequence cut off at the end of one text goes on with the next text.
// What it accepts, and how it ends odd sequences, is listed in ansi_sequences.md.
//
// The executor provides:
//   void print(const std::uint8_t* characters, std::size_t count);
//   void control(std::uint8_t character);            // BEL, BS, TAB, LF, FF, CR
//   void sequence(char final, const int* parameters, int count);  // count >= 1

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace screen {

namespace ansi {
constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t bs = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t lf = 0x0A;
constexpr std::uint8_t ff = 0x0C;
constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t esc = 0x1B;
}  // namespace ansi

class AnsiParser {
public:
    // More parameters than this in one sequence are read and dropped.
    static constexpr int max_parameters = 16;
    // A parameter stops growing here, so huge numbers neither overflow nor wrap.
    static constexpr int parameter_limit = 9999;

    template <class Executor>
    void feed(std::string_view text, Executor& executor);

    // Forgets a sequence in progress.
    void reset() { state_ = State::Text; }

private:
    enum class State : std::uint8_t { Text, Escape, Sequence };
    enum Kind : std::uint8_t { PrintableByte, ControlByte, EscapeByte };

    static constexpr std::array<std::uint8_t, 256> kinds = [] {
        std::array<std::uint8_t, 256> k{};
        for (std::uint8_t c : {ansi::bel, ansi::bs, ansi::tab, ansi::lf, ansi::ff, ansi::cr}) {
            k[c] = ControlByte;
        }
        k[ansi::esc] = EscapeByte;
        return k;
    }();

    void begin_sequence() {
        state_ = State::Sequence;
        count_ = 0;
        current_ = 0;
        unknown_ = false;
    }
    void end_parameter() {
        if (count_ < max_parameters) parameters_[count_++] = current_;
        current_ = 0;
    }

    State state_ = State::Text;
    bool unknown_ = false;  // a private marker or intermediate byte: the sequence does nothing
    int count_ = 0;
    int current_ = 0;
    std::array<int, max_parameters> parameters_{};
};

template <class Executor>
void AnsiParser::feed(std::string_view text, Executor& executor) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (state_ == State::Text) {
            std::size_t run = i;
            while (run < n && kinds[p[run]] == PrintableByte) ++run;
            if (run > i) {
                executor.print(p + i, run - i);
                i = run;
                continue;
            }
            const std::uint8_t c = p[i++];
            if (c == ansi::esc) {
                state_ = State::Escape;
            } else {
                executor.control(c);
            }
            continue;
        }
        const std::uint8_t c = p[i++];
        if (c == ansi::esc) {
            // A new ESC abandons whatever came before it and starts again.
            state_ = State::Escape;
        } else if (state_ == State::Escape) {
            // Only "[" opens a sequence; any other character ends the ESC without effect.
            if (c == '[') {
                begin_sequence();
            } else {
                state_ = State::Text;
            }
        } else if (c >= '0' && c <= '9') {
            if (current_ < parameter_limit) {
                current_ = current_ * 10 + (c - '0');
                if (current_ > parameter_limit) current_ = parameter_limit;
            }
        } else if (c == ';') {
            end_parameter();
        } else if (c >= 0x20 && c <= 0x3F) {
            // "?", "=", "<", ">", ":" and intermediates (blank to "/") belong to the sequence
            // but make it one this writer does not know.
            unknown_ = true;
        } else {
            end_parameter();
            state_ = State::Text;
            if (!unknown_) executor.sequence(char(c), parameters_.data(), count_);
        }
    }
}

}  // namespace screen
