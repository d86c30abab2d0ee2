#include "standins/shared/teledisk.h"

#include <algorithm>
#include <vector>

namespace standin {

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t comment_header_size = 10;
constexpr std::size_t track_header_size = 4;
constexpr std::size_t sector_header_size = 6;
constexpr unsigned char comment_follows = 0x80;  // in the stepping byte
constexpr unsigned char end_of_image = 0xFF;     // as a track's sector count
constexpr unsigned char no_sector_data = 0x30;   // sector flags: not allocated, or skipped
constexpr int buffer_bytes = 65536;

unsigned word_at(const unsigned char* at) {
    return unsigned(at[0]) | unsigned(at[1]) << 8;
}

// The image's bytes through a buffer of its own, so that reading a field costs no read of
// the stream.
class Reader {
public:
    explicit Reader(ImageStream& stream) : stream_(stream), buffer_(buffer_bytes) {}

    // The next `count` bytes into `out`; false when the image ends first or a read fails.
    bool take(unsigned char* out, std::uint64_t count) {
        return consume(count, [&](const unsigned char* part, std::size_t size) {
            out = std::copy_n(part, size, out);
        });
    }
    bool skip(std::uint64_t count) {
        return consume(count, [](const unsigned char*, std::size_t) {});
    }
    // The next `count` bytes into a running CRC.
    bool take_crc(std::uint64_t count, std::uint16_t& crc) {
        return consume(count, [&](const unsigned char* part, std::size_t size) {
            crc = teledisk_crc(part, size, crc);
        });
    }
    // What a failed take met: a failed read, else the end of the image.
    TeleDiskVerdict shortfall() const {
        return failed_ ? TeleDiskVerdict::ReadFailed : TeleDiskVerdict::Truncated;
    }

private:
    // Hands the next `count` bytes to `use` in the pieces the buffer holds.
    template <typename Use>
    bool consume(std::uint64_t count, Use use) {
        while (count > 0) {
            if (start_ == end_ && !fill()) return false;
            const std::size_t part = std::size_t(std::min<std::uint64_t>(count, end_ - start_));
            use(buffer_.data() + start_, part);
            start_ += part;
            count -= part;
        }
        return true;
    }
    bool fill() {
        if (failed_) return false;
        const int got = stream_.read(buffer_.data(), buffer_bytes);
        if (got < 0) failed_ = true;
        if (got <= 0) return false;
        start_ = 0;
        end_ = std::size_t(got);
        return true;
    }

    ImageStream& stream_;
    std::vector<unsigned char> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
};

}  // namespace

std::uint16_t teledisk_crc(const unsigned char* data, std::size_t size, std::uint16_t crc) {
    for (std::size_t i = 0; i < size; ++i) {
        // The byte enters at the top because bits leave there. From a CRC of 0, the byte 0x01
        // gives 0x0100, seven shifts bring it to 0x8000, and the eighth drops that bit and leaves
        // 0xA097.
        crc ^= std::uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0xA097) : std::uint16_t(crc << 1);
        }
    }
    return crc;
}

TeleDiskVerdict check_teledisk(ImageStream& image) {
    Reader reader(image);
    unsigned char header[header_size];
    if (!reader.take(header, header_size)) return reader.shortfall();
    const bool normal = header[0] == 'T' && header[1] == 'D';
    if (!normal && !(header[0] == 't' && header[1] == 'd')) return TeleDiskVerdict::NoSignature;
    if (teledisk_crc(header, 10) != word_at(header + 10)) return TeleDiskVerdict::HeaderCrc;
    if (!normal) return TeleDiskVerdict::Sound;

    if (header[7] & comment_follows) {
        unsigned char comment[comment_header_size];
        if (!reader.take(comment, comment_header_size)) return reader.shortfall();
        // The CRC covers the rest of the comment header and the comment text.
        std::uint16_t crc = teledisk_crc(comment + 2, comment_header_size - 2);
        if (!reader.take_crc(word_at(comment + 2), crc)) return reader.shortfall();
        if (crc != word_at(comment)) return TeleDiskVerdict::CommentCrc;
    }
    for (;;) {
        unsigned char track[track_header_size];
        if (!reader.take(track, 1)) return reader.shortfall();
        const unsigned sectors = track[0];
        if (sectors == end_of_image) return TeleDiskVerdict::Sound;
        if (!reader.take(track + 1, track_header_size - 1)) return reader.shortfall();
        if ((teledisk_crc(track, 3) & 0xFF) != track[3]) return TeleDiskVerdict::TrackCrc;
        for (unsigned sector = 0; sector < sectors; ++sector) {
            unsigned char fields[sector_header_size];
            if (!reader.take(fields, sector_header_size)) return reader.shortfall();
            if (fields[4] & no_sector_data) continue;
            unsigned char length[2];  // of the encoding byte and the data
            if (!reader.take(length, 2) || !reader.skip(word_at(length))) {
                return reader.shortfall();
            }
        }
    }
}

MemoryImage::MemoryImage(const std::string& image, std::size_t piece_bytes)
    : image_(image), piece_bytes_(piece_bytes) {}

int MemoryImage::read(unsigned char* out, int count) {
    const std::size_t part = std::min({image_.size() - at_, piece_bytes_, std::size_t(count)});
    std::copy_n(image_.data() + at_, part, out);
    at_ += part;
    return int(part);
}

TeleDiskVerdict check_teledisk(const std::string& image) {
    MemoryImage stream(image);
    return check_teledisk(stream);
}

const char* describe_verdict(TeleDiskVerdict verdict) {
    switch (verdict) {
        case TeleDiskVerdict::Sound:
            return "sound";
        case TeleDiskVerdict::NoSignature:
            return "not a TeleDisk image";
        case TeleDiskVerdict::HeaderCrc:
            return "header CRC wrong";
        case TeleDiskVerdict::CommentCrc:
            return "comment CRC wrong";
        case TeleDiskVerdict::TrackCrc:
            return "track header CRC wrong";
        case TeleDiskVerdict::ReadFailed:
            return "read fault";
        case TeleDiskVerdict::Truncated:
            break;
    }
    return "image cut short";
}

}  // namespace standin
