// The keyboard's decoder of what a host terminal sends.
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/bios/key_decoder.h"

namespace fuzz {

// The bytes arrive as one burst. Whenever the decoder asks for more, the wait runs out (no
// more bytes come), and then it must make a key or skip bytes: no input may stall it.
int key_decoder(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        bios::Decoded decoded = bios::decode_key(rest, true);
        if (decoded.status == bios::Decoded::Status::NeedMore) {
            decoded = bios::decode_key(rest, false);
            check(decoded.status != bios::Decoded::Status::NeedMore,
                  "asks for more when none may come");
        }
        check(decoded.length >= 1 && std::size_t(decoded.length) <= rest.size(),
              "a key or skip of no bytes or past the end");
        // Bytes that trickle in one by one must give the same key as the burst: once a prefix
        // decides, the bytes after it cannot change what it decided.
        for (std::size_t prefix = 1; prefix < rest.size() && prefix <= 16; ++prefix) {
            const bios::Decoded early = bios::decode_key(rest.substr(0, prefix), true);
            if (early.status == bios::Decoded::Status::NeedMore) continue;
            const bios::Decoded burst = bios::decode_key(rest, true);
            check(early.status == burst.status && early.key == burst.key &&
                      early.length == burst.length,
                  "a key decided on a prefix changes when more bytes are there");
            break;
        }
        rest.remove_prefix(std::size_t(decoded.length));
    }
    return 0;
}

}  // namespace fuzz
