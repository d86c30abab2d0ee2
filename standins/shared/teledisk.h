#pragma once
// The integrity check of a TeleDisk image: its 12-byte header with its CRC, and for a normal
// ("TD") image the comment block and every track header up to the end mark. An image made with
// advanced compression ("td") is compressed after its header, so only the header is checked.

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

// CRC-16, polynomial 0xA097, not reflected, no final XOR; `crc` carries a running value.
std::uint16_t teledisk_crc(const unsigned char* data, std::size_t size, std::uint16_t crc = 0);

enum class TeleDiskVerdict {
    Sound,
    NoSignature,  // neither "TD" nor "td"
    HeaderCrc,
    CommentCrc,
    TrackCrc,
    Truncated  // the image ends before its end mark
};

TeleDiskVerdict check_teledisk(const std::string& image);

const char* describe_verdict(TeleDiskVerdict verdict);

}  // namespace standin
