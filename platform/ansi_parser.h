#pragma once
// Splits a byte stream into printable bytes, control bytes and escape sequences of the form
// ESC [ params final, collecting the numeric parameters. What a sequence means is the
// executor's business; the parser only finds where sequences begin and end.

#include <array>
#include <cstdint>

namespace pc {

struct AnsiSequence {
    static constexpr int max_params = 16;
    std::array<int, max_params> params{};
    int count = 0;          // parameters given; an empty one counts as 0
    char private_mark = 0;  // '=' or '?' right after the '[', else 0
    char final = 0;         // the letter ending the sequence

    // Parameter `index`, or `fallback` when it is missing or 0.
    int param(int index, int fallback) const {
        return index < count && params[std::size_t(index)] != 0 ? params[std::size_t(index)]
                                                                : fallback;
    }
};

class AnsiExecutor {
public:
    virtual ~AnsiExecutor() = default;
    virtual void print(std::uint8_t character) = 0;
    virtual void control(std::uint8_t character) = 0;
    virtual void sequence(const AnsiSequence& sequence) = 0;
};

class AnsiParser {
public:
    explicit AnsiParser(AnsiExecutor& executor) : executor_(executor) {}
    void feed(std::uint8_t byte);

private:
    enum class State { Ground, Escape, Parameters, QuotedText };

    void start_sequence();

    AnsiExecutor& executor_;
    State state_ = State::Ground;
    AnsiSequence current_;
};

}  // namespace pc
