/*
 * Parses a whole text into a tree of JsonValue nodes by recursive descent. parse_json() builds a
 * JsonReader over the text, and document() calls read(), which looks at the next character and
 * calls itself for nested values. The methods share one position, at_, which moves forward as
 * characters are consumed. Failure travels up as a value with valid false, and an enclosing object
 * or array then fails as a whole.
 */
#pragma once
// A small JSON reader for the tests: siever-check's objects, arrays, strings, numbers, true,
// false and null. A text that is no JSON reads as a value whose `valid` is false.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace check_test {

struct JsonValue {
    // Tells which field below carries the value. Null is also the type of a failed or missing
    // value, so is_null() alone does not tell those from a JSON null; check valid too.
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool valid = true;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool is_null() const { return type == Type::Null; }
    // An absent key yields one shared invalid value instead of inserting or throwing. That value
    // has no members, so a chain such as v["a"]["b"] stays invalid when "a" is absent.
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue missing = [] {
            JsonValue value;
            value.valid = false;
            return value;
        }();
        const auto found = members.find(key);
        return found == members.end() ? missing : found->second;
    }
    // Items that are not strings contribute an empty text, and a value without items gives an
    // empty list.
    std::vector<std::string> strings() const {
        std::vector<std::string> out;
        for (const JsonValue& item : items) out.push_back(item.text);
        return out;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    JsonValue document() {
        JsonValue value = read();
        skip_blanks();
        // Anything but blanks after the first value makes the result invalid, though its type and
        // contents stay filled in: "{} x" is still an Object.
        if (at_ != text_.size()) value.valid = false;
        return value;
    }

private:
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // Blanks are skipped even when c does not follow, so a failed take() can still move at_.
    bool take(char c) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    JsonValue invalid() {
        JsonValue value;
        value.valid = false;
        // Jumping to the end leaves nothing further to parse after a failure.
        at_ = text_.size();
        return value;
    }
    // Appends the decoded text to out, which may hold a partial string when the result is false.
    bool read_string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            if (e == 'u') {
                if (at_ + 4 > text_.size()) return false;
                const unsigned code = unsigned(std::stoul(text_.substr(at_, 4), nullptr, 16));
                at_ += 4;
                // The code is written as UTF-8 in one, two or three bytes: 00E9 gives C3 A9, and
                // 2551 gives E2 95 91.
                if (code < 0x80) {
                    out += char(code);
                } else if (code < 0x800) {
                    out += char(0xC0 | (code >> 6));
                    out += char(0x80 | (code & 0x3F));
                } else {
                    out += char(0xE0 | (code >> 12));
                    out += char(0x80 | ((code >> 6) & 0x3F));
                    out += char(0x80 | (code & 0x3F));
                }
                continue;
            }
            // The two strings run in parallel: 'n' is at index 5 of from, and to[5] is the line
            // feed.
            const std::string from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
            const std::size_t which = from.find(e);
            if (which == std::string::npos) return false;
            out += to[which];
        }
        return false;
    }
    JsonValue read() {
        skip_blanks();
        if (at_ >= text_.size()) return invalid();
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            value.type = JsonValue::Type::Object;
            ++at_;
            // The empty object is settled here because the loop demands a key on every pass, which
            // also makes a comma before the closing brace invalid.
            if (take('}')) return value;
            do {
                std::string key;
                if (!read_string(key) || !take(':')) return invalid();
                JsonValue member = read();
                if (!member.valid) return invalid();
                // A repeated key keeps its last value.
                value.members[key] = member;
            } while (take(','));
            return take('}') ? value : invalid();
        }
        if (c == '[') {
            value.type = JsonValue::Type::Array;
            ++at_;
            if (take(']')) return value;
            do {
                JsonValue item = read();
                if (!item.valid) return invalid();
                value.items.push_back(item);
            } while (take(','));
            return take(']') ? value : invalid();
        }
        if (c == '"') {
            value.type = JsonValue::Type::String;
            return read_string(value.text) ? value : invalid();
        }
        // Only the prefix is compared; in "nullx" the x is left over and fails in the caller.
        for (const char* word : {"null", "true", "false"}) {
            const std::string w = word;
            if (text_.compare(at_, w.size(), w) == 0) {
                at_ += w.size();
                value.type = w == "null" ? JsonValue::Type::Null : JsonValue::Type::Bool;
                value.boolean = w == "true";
                return value;
            }
        }
        std::size_t used = 0;
        try {
            // stod reports in used how many characters it took: for "12,3" that is 2, leaving at_
            // on the comma. It throws when no number starts here or the value is out of range.
            value.number = std::stod(text_.substr(at_), &used);
        } catch (...) {
            return invalid();
        }
        value.type = JsonValue::Type::Number;
        at_ += used;
        return value;
    }

    // Held by reference, so the text must outlive the reader; in parse_json() the reader is gone
    // before the call returns.
    const std::string& text_;
    std::size_t at_ = 0;
};

inline JsonValue parse_json(const std::string& text) {
    return JsonReader(text).document();
}

}  // namespace check_test
