#pragma once
// Turns the bytes a host terminal (or a pipe) sends into BIOS keys: a scan code and a
// character, as interrupt 16h returns them. Extended keys have the character 0.
//
//   F1-F10        ESC O P..S, ESC [ 11~ .. 21~, ESC [ [ A..E      3Bh..44h
//   F11, F12      ESC [ 23~, ESC [ 24~                             85h, 86h
//   Up Down       ESC [ A / B (or ESC O A / B)                     48h, 50h
//   Right Left    ESC [ C / D (or ESC O C / D)                     4Dh, 4Bh
//   Home End      ESC [ H / F, ESC O H / F, ESC [ 1~ 7~ / 4~ 8~    47h, 4Fh
//   Ins Del       ESC [ 2~ / 3~                                    52h, 53h
//   PgUp PgDn     ESC [ 5~ / 6~                                    49h, 51h
//   Shift-Tab     ESC [ Z                                          0Fh
//   Alt-letter    ESC and the letter (either case)                 the letter's scan code
//   Alt-digit     ESC and the digit                                78h..81h
//   Esc           ESC alone (nothing follows within the wait)      01h, 1Bh
// Modifier parameters (ESC [ 1;5A) are ignored. CR and LF are both Enter, DEL (7Fh) is
// Backspace; UTF-8 text becomes its CP437 character where there is one.

#include <cstdint>
#include <string_view>

namespace bios {

struct Key {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;

    // The word interrupt 16h returns in AX.
    std::uint16_t code() const { return std::uint16_t(scan << 8 | character); }
    bool operator==(const Key&) const = default;
};

namespace keys {
constexpr Key escape{0x01, 0x1B};
constexpr Key backspace{0x0E, 0x08};
constexpr Key tab{0x0F, 0x09};
constexpr Key enter{0x1C, 0x0D};
constexpr Key f1{0x3B, 0};
constexpr Key f2{0x3C, 0};
constexpr Key home{0x47, 0};
constexpr Key up{0x48, 0};
constexpr Key page_up{0x49, 0};
constexpr Key left{0x4B, 0};
constexpr Key right{0x4D, 0};
constexpr Key end{0x4F, 0};
constexpr Key down{0x50, 0};
constexpr Key page_down{0x51, 0};
constexpr Key insert{0x52, 0};
constexpr Key del{0x53, 0};
constexpr Key shift_tab{0x0F, 0};
}  // namespace keys

struct Decoded {
    enum class Status {
        Key,       // `key` is the next key; it took `length` bytes
        Skip,      // `length` bytes that make no key (an unknown sequence)
        NeedMore,  // the bytes so far begin a sequence; wait for the rest
    };
    Status status = Status::NeedMore;
    Key key;
    int length = 0;
};

// The first key of `bytes`. With `more_may_come` an unfinished sequence (a lone ESC included)
// asks for more; without it an ESC that starts nothing complete is the Esc key by itself.
Decoded decode_key(std::string_view bytes, bool more_may_come);

// The BIOS key for one ASCII byte (scan codes of the US layout).
Key ascii_key(std::uint8_t character);

}  // namespace bios
