/*
 * Decodes one key from the front of a run of host bytes and keeps no state between calls.
 * decode_key branches on the lead byte: ESC goes to decode_escape and on to the CSI or SS3
 * decoder, 80h and up to decode_utf8, the rest to ascii_key. The result carries the number of
 * bytes used, so the caller drops that many and calls again with what is left. NeedMore uses up
 * none, so the caller must keep the bytes and retry.
 */
#include "platform/bios/key_decoder.h"

#include <string>

#include "platform/host/cp437.h"

namespace bios {

namespace {

constexpr std::uint8_t esc = 0x1B;

// Scan codes of the US layout's keys by the character on them (either shift state).
struct ScanRow {
    // The order matters: a character's position is added to first_scan to give its scan code.
    std::string_view characters;
    std::uint8_t first_scan;
};
constexpr ScanRow scan_rows[] = {
    {"1234567890-=", 0x02},
    {"!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", 0x10},
    {"QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", 0x1E},
    {"ASDFGHJKL:\"~", 0x1E},
    {"zxcvbnm,./", 0x2C},
    {"ZXCVBNM<>?", 0x2C},
    {"\\", 0x2B},
    {"|", 0x2B},
    {" ", 0x39},
};

// For example 'e' stands at index 2 of the row starting at 10h, giving 12h. A character on no row
// gives 0.
std::uint8_t scan_of(std::uint8_t character) {
    for (const ScanRow& row : scan_rows) {
        const auto at = row.characters.find(char(character));
        if (at != std::string_view::npos) return std::uint8_t(row.first_scan + at);
    }
    return 0;
}

Key extended(std::uint8_t scan) {
    return Key{scan, 0};
}

Decoded key_of(Key key, int length) {
    return Decoded{Decoded::Status::Key, key, length};
}

Decoded skip(int length) {
    return Decoded{Decoded::Status::Skip, Key{}, length};
}

// An ESC that starts nothing complete: the Esc key, the rest decoded afresh.
Decoded unfinished(bool more_may_come) {
    if (more_may_come) return Decoded{};
    // Only the ESC byte is used up, so the bytes after it come out as keys of their own on later
    // calls.
    return key_of(keys::escape, 1);
}

// ESC [ n ~
std::uint8_t tilde_key_scan(int number) {
    switch (number) {
        case 1:
        case 7:
            return keys::home.scan;
        case 2:
            return keys::insert.scan;
        case 3:
            return keys::del.scan;
        case 4:
        case 8:
            return keys::end.scan;
        case 5:
            return keys::page_up.scan;
        case 6:
            return keys::page_down.scan;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Number 15 gives 3Fh, which is F5. The numbering leaves out 16 and 22, so F6 to F10
            // need a base of their own below.
            return std::uint8_t(0x3B + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return std::uint8_t(0x40 + number - 17);
        case 23:
            return 0x85;
        case 24:
            return 0x86;
        default:
            return 0;
    }
}

// The final letter of ESC [ x or ESC O x.
std::uint8_t letter_key_scan(char final) {
    switch (final) {
        case 'A':
            return keys::up.scan;
        case 'B':
            return keys::down.scan;
        case 'C':
            return keys::right.scan;
        case 'D':
            return keys::left.scan;
        case 'H':
            return keys::home.scan;
        case 'F':
            return keys::end.scan;
        default:
            return 0;
    }
}

Decoded decode_csi(std::string_view bytes, bool more_may_come) {
    // bytes starts with ESC [
    if (bytes.size() > 2 && bytes[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A..E
        if (bytes.size() < 4) return unfinished(more_may_come);
        // B, for example, gives 3Ch, the scan code of F2.
        if (bytes[3] >= 'A' && bytes[3] <= 'E') return key_of(extended(0x3B + bytes[3] - 'A'), 4);
        return skip(4);
    }
    int first = 0;
    bool in_first = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // The bound stops the number at four digits, so a long run of digits cannot overflow
            // the int.
            if (in_first && first < 1000) first = first * 10 + (c - '0');
        } else if (c == ';') {
            // Later parameters are scanned but not stored: ESC [ 3;5~ is still Del, with all six
            // bytes used up.
            in_first = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            const int length = int(i + 1);
            std::uint8_t scan = 0;
            if (c == '~')
                scan = tilde_key_scan(first);
            else if (c == 'Z')
                return key_of(keys::shift_tab, length);
            else
                scan = letter_key_scan(c);
            // An unknown sequence is skipped whole, otherwise its tail would turn up as typed
            // characters.
            return scan ? key_of(extended(scan), length) : skip(length);
        } else if (c < 0x20 || c > 0x7E) {
            // More bytes could not complete this, so the answer is Esc at once, whatever
            // more_may_come says.
            return unfinished(false);  // not a sequence after all
        }
    }
    return unfinished(more_may_come);
}

Decoded decode_ss3(std::string_view bytes, bool more_may_come) {
    // bytes starts with ESC O
    if (bytes.size() < 3) {
        if (more_may_come) return Decoded{};
        // Both bytes are used here, unlike an incomplete ESC [, which gives Esc and leaves the
        // bracket for the next call.
        return key_of(extended(scan_of('O')), 2);  // Alt-O
    }
    const char c = bytes[2];
    if (c >= 'P' && c <= 'S') return key_of(extended(0x3B + c - 'P'), 3);
    if (const std::uint8_t scan = letter_key_scan(c)) return key_of(extended(scan), 3);
    return skip(3);
}

Decoded decode_escape(std::string_view bytes, bool more_may_come) {
    if (bytes.size() < 2) return unfinished(more_may_come);
    const char c = bytes[1];
    if (c == '[') return decode_csi(bytes, more_may_come);
    if (c == 'O') return decode_ss3(bytes, more_may_come);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        // Both cases of a letter share a scan code, so Alt-a and Alt-A are the same key, 1Eh with
        // character 0.
        return key_of(extended(scan_of(std::uint8_t(c))), 2);
    }
    // '1' gives 78h and '9' gives 80h; '0' follows 9 on the keyboard row and so takes 81h.
    if (c >= '1' && c <= '9') return key_of(extended(std::uint8_t(0x78 + c - '1')), 2);
    if (c == '0') return key_of(extended(0x81), 2);
    // Anything else after ESC, a second ESC included, leaves that byte for the next call.
    return key_of(keys::escape, 1);
}

// A UTF-8 sequence: its CP437 character, or skipped when code page 437 has none.
Decoded decode_utf8(std::string_view bytes, bool more_may_come) {
    const auto lead = std::uint8_t(bytes[0]);
    // The lead byte alone fixes the length: C3h means two bytes, E2h three.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) return skip(1);  // a stray continuation byte
    // When no more can come, the cut-off remainder is dropped in one step.
    if (int(bytes.size()) < length) return more_may_come ? Decoded{} : skip(int(bytes.size()));
    const std::string_view sequence = bytes.substr(0, std::size_t(length));
    // Only the upper half needs searching, as ASCII never gets here. The bytes C3 A9 (é) match
    // 82h, and the key carries scan code 0.
    for (int c = 0x80; c < 0x100; ++c) {
        if (host::cp437_to_utf8(std::uint8_t(c)) == sequence) {
            return key_of(Key{0, std::uint8_t(c)}, length);
        }
    }
    return skip(length);
}

}  // namespace

Key ascii_key(std::uint8_t character) {
    // These cases must come before the Ctrl-letter range, which also covers 08h, 09h, 0Ah and 0Dh;
    // Ctrl-H is therefore Backspace and Ctrl-M Enter.
    switch (character) {
        case 0x08:
        case 0x7F:
            return keys::backspace;
        case 0x09:
            return keys::tab;
        case 0x0A:
        case 0x0D:
            return keys::enter;
        case esc:
            return keys::escape;
        default:
            break;
    }
    if (character >= 0x01 && character <= 0x1A) {
        // 03h maps back to 'c', giving scan code 2Eh with character 03h.
        return Key{scan_of(std::uint8_t('a' + character - 1)), character};  // Ctrl-letter
    }
    return Key{scan_of(character), character};
}

Decoded decode_key(std::string_view bytes, bool more_may_come) {
    if (bytes.empty()) return Decoded{};
    const auto first = std::uint8_t(bytes[0]);
    if (first == esc) return decode_escape(bytes, more_may_come);
    if (first >= 0x80) return decode_utf8(bytes, more_may_come);
    return key_of(ascii_key(first), 1);
}

}  // namespace bios
