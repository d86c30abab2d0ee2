/*
 * Walks a TeleDisk image held in memory from front to back and returns the first problem it meets.
 * A single offset moves from the header over the optional comment block to the track records, and
 * each read is preceded by a test that enough bytes remain. The header, comment and track headers
 * are compared with their CRCs, while sector records are stepped over by length with their
 * contents unchecked.
 */
#include "standins/shared/teledisk.h"

namespace standin {

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t comment_header_size = 10;
constexpr std::size_t track_header_size = 4;
constexpr std::size_t sector_header_size = 6;
constexpr unsigned char comment_follows = 0x80;  // in the stepping byte
constexpr unsigned char end_of_image = 0xFF;     // as a track's sector count
constexpr unsigned char no_sector_data = 0x30;   // sector flags: not allocated, or skipped

const unsigned char* bytes(const std::string& image, std::size_t at) {
    return reinterpret_cast<const unsigned char*>(image.data()) + at;
}

// Low byte first: 0x34 0x12 gives 0x1234. The caller must know that both bytes exist.
unsigned word_at(const std::string& image, std::size_t at) {
    return unsigned(bytes(image, at)[0]) | unsigned(bytes(image, at)[1]) << 8;
}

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

TeleDiskVerdict check_teledisk(const std::string& image) {
    if (image.size() < header_size) return TeleDiskVerdict::Truncated;
    const bool normal = image.compare(0, 2, "TD") == 0;
    if (!normal && image.compare(0, 2, "td") != 0) return TeleDiskVerdict::NoSignature;
    // The CRC covers bytes 0 to 9 and is stored in bytes 10 and 11, within the 12 bytes the size
    // test has ensured.
    if (teledisk_crc(bytes(image, 0), 10) != word_at(image, 10)) return TeleDiskVerdict::HeaderCrc;
    if (!normal) return TeleDiskVerdict::Sound;

    std::size_t at = header_size;
    // `at` moves only over bytes already tested, so it never passes the image size and the
    // subtraction cannot wrap.
    const auto has = [&](std::size_t count) { return image.size() - at >= count; };
    if (bytes(image, 0)[7] & comment_follows) {
        if (!has(comment_header_size)) return TeleDiskVerdict::Truncated;
        const unsigned length = word_at(image, at + 2);
        if (!has(comment_header_size + length)) return TeleDiskVerdict::Truncated;
        // The CRC covers the rest of the comment header and the comment text.
        const std::uint16_t crc =
            teledisk_crc(bytes(image, at + 2), comment_header_size - 2 + length);
        if (crc != word_at(image, at)) return TeleDiskVerdict::CommentCrc;
        // A comment of 20 bytes has its CRC taken over 28 bytes and moves `at` by 30.
        at += comment_header_size + length;
    }
    for (;;) {
        if (!has(1)) return TeleDiskVerdict::Truncated;
        const unsigned sectors = bytes(image, at)[0];
        // The end mark is tested before a whole track header is demanded, since an image may end
        // right after this one byte.
        if (sectors == end_of_image) return TeleDiskVerdict::Sound;
        if (!has(track_header_size)) return TeleDiskVerdict::Truncated;
        // The track header has room for just the low byte of the CRC of its first three bytes.
        if ((teledisk_crc(bytes(image, at), 3) & 0xFF) != bytes(image, at)[3]) {
            return TeleDiskVerdict::TrackCrc;
        }
        at += track_header_size;
        for (unsigned sector = 0; sector < sectors; ++sector) {
            if (!has(sector_header_size)) return TeleDiskVerdict::Truncated;
            const unsigned flags = bytes(image, at)[4];
            at += sector_header_size;
            // Either flag bit means that no length word follows; reading one would take the next
            // record's bytes for a length.
            if (flags & no_sector_data) continue;
            if (!has(2)) return TeleDiskVerdict::Truncated;
            const unsigned length = word_at(image, at);  // encoding byte and data
            at += 2;
            if (!has(length)) return TeleDiskVerdict::Truncated;
            at += length;
        }
    }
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
        case TeleDiskVerdict::Truncated:
            // Leaving the switch here also gives a value outside the enum a text.
            break;
    }
    return "image cut short";
}

}  // namespace standin
