#pragma once
// The integrity check of a TeleDisk image: its 12-byte header with its CRC, and for a normal
// ("TD") image the comment block and every track header up to the end mark. An image made with
// advanced compression ("td") is compressed after its header, so only the header is checked.
// The image is read once from its start, piece by piece: the check holds a small buffer of it
// at a time, however large the image is.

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
    Truncated,  // the image ends before its end mark
    ReadFailed  // the image could not be read to its end mark
};

// The bytes of an image in order.
class ImageStream {
public:
    virtual ~ImageStream() = default;
    // Up to `count` bytes into `out`: how many were read, 0 at the end, below 0 when the read
    // failed.
    virtual int read(unsigned char* out, int count) = 0;
};

// An image held in memory, handed out at most `piece_bytes` a read.
class MemoryImage final : public ImageStream {
public:
    explicit MemoryImage(const std::string& image, std::size_t piece_bytes = SIZE_MAX);
    int read(unsigned char* out, int count) override;

private:
    const std::string& image_;
    std::size_t piece_bytes_;
    std::size_t at_ = 0;
};

TeleDiskVerdict check_teledisk(ImageStream& image);
// The same for an image held in memory.
TeleDiskVerdict check_teledisk(const std::string& image);

const char* describe_verdict(TeleDiskVerdict verdict);

}  // namespace standin
