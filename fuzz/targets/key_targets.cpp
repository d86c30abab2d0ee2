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
        rest.remove_prefix(std::size_t(decoded.length));
    }
    return 0;
}

}  // namespace fuzz
