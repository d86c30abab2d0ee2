// TDCHECK.EXE and the TeleDisk image check behind it.

#include <gtest/gtest.h>

#include "standins/shared/teledisk.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {
namespace {

std::uint16_t crc_of(const std::string& bytes) {
    return standin::teledisk_crc(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 bytes.size());
}

// Appends the low byte first, so 129 becomes 81 00. Bits above the lowest 16 are dropped.
void put_word(std::string& out, unsigned value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

// A normal image: header, an optional comment block, two tracks of two sectors each (one raw,
// one without data), the end mark.
std::string teledisk_image(bool with_comment, const std::string& signature = "TD") {
    std::string header = signature;
    // The explicit length keeps the zero bytes; without it the string would end at the first one.
    header += std::string("\x00\x00\x15\x00\x02", 5);
    header.push_back(char(with_comment ? 0x80 : 0x00));  // stepping; bit 7: a comment follows
    header += std::string("\x00\x02", 2);
    // The CRC covers the ten bytes before it, signature included, so an image built with "td" also
    // gets a matching CRC. The header is then 12 bytes long, with its CRC at offsets 10 and 11.
    put_word(header, crc_of(header));
    std::string image = header;
    if (with_comment) {
        const std::string text = std::string("Utilities disk\0", 15);
        std::string rest;
        put_word(rest, unsigned(text.size()));
        rest += std::string("\x5E\x03\x15\x0C\x1E\x00", 6);  // date and time
        std::string block;
        // This CRC covers the length, date and text but not itself, so those are gathered first.
        // The block takes 2 + 8 + 15 = 25 bytes, which puts the first track at offset 37; the
        // damage offsets in the tests below rely on this.
        put_word(block, crc_of(rest + text));
        image += block + rest + text;
    }
    for (int cylinder = 0; cylinder < 2; ++cylinder) {
        std::string track;
        track.push_back(2);
        track.push_back(char(cylinder));
        track.push_back(0);
        // A track header keeps only the low byte of the CRC over the three bytes before it.
        track.push_back(char(crc_of(track) & 0xFF));
        image += track;
        // Sector 1 with raw data of 128 bytes (size code 0).
        image += std::string("\x00\x00\x01\x00\x00\x00", 6);
        // Patches the first of the six bytes just appended, so it must run before the image grows
        // again.
        image[image.size() - 6] = char(cylinder);
        // The length counts the encoding byte as well as the data: 1 + 128.
        put_word(image, 129);
        image.push_back(0);  // raw
        image += std::string(128, char(0xE5));
        // Sector 2 flagged as having no data.
        image += std::string("\x00\x00\x02\x00\x20\x00", 6);
    }
    // The end mark stands where another track would have its sector count.
    image.push_back(char(0xFF));
    return image;
}

// An image whose reads fail from `fails_at` bytes on.
class FailingAt final : public standin::ImageStream {
public:
    FailingAt(const std::string& image, std::size_t fails_at)
        : image_(image, 3), fails_at_(fails_at) {}
    int read(unsigned char* out, int count) override {
        // The position is tested only before a read, so a piece that starts below the limit is
        // still delivered whole. With pieces of 3 and a limit of 5, reads at 0 and 3 can succeed
        // and the one at 6 fails.
        if (at_ >= fails_at_) return -1;
        const int got = image_.read(out, count);
        at_ += std::size_t(got);
        return got;
    }

private:
    standin::MemoryImage image_;
    std::size_t fails_at_;
    std::size_t at_ = 0;
};

// The test images get their CRCs from the same function, so an error in it could go unnoticed
// there; these fixed values pin it down. The second input is the header of an image without a
// comment.
TEST(TeleDiskCrc, MatchesTheCheckValueAndTheHeaderExample) {
    EXPECT_EQ(crc_of("123456789"), 0x0FB3);
    EXPECT_EQ(crc_of(std::string("\x54\x44\x00\x00\x15\x00\x02\x00\x00\x02", 10)), 0x7BE2);
}

TEST(TeleDiskCheck, VerdictsOfSoundAndDamagedImages) {
    const std::string sound = teledisk_image(true);
    struct Case {
        std::string what;
        std::string image;
        standin::TeleDiskVerdict verdict;
    };
    std::string wrong_header = sound;
    // The stored CRC is left as it was, so it no longer fits the changed byte.
    wrong_header[5] ^= 0x01;
    std::string wrong_comment = sound;
    wrong_comment[12 + 10] ^= 0x20;  // a byte of the comment text
    std::string wrong_track = sound;
    wrong_track[12 + 10 + 15 + 1] ^= 0x01;  // the first track's cylinder
    std::string advanced = teledisk_image(false, "td");
    // Two bytes stay after the 12-byte header, far too few for a track, so walking them could not
    // give Sound.
    advanced.resize(14);  // everything after the header is compressed: not walked
    const std::vector<Case> cases = {
        {"sound with comment", sound, standin::TeleDiskVerdict::Sound},
        {"sound without comment", teledisk_image(false), standin::TeleDiskVerdict::Sound},
        {"advanced compression", advanced, standin::TeleDiskVerdict::Sound},
        {"header CRC", wrong_header, standin::TeleDiskVerdict::HeaderCrc},
        {"comment CRC", wrong_comment, standin::TeleDiskVerdict::CommentCrc},
        {"track header", wrong_track, standin::TeleDiskVerdict::TrackCrc},
        {"cut in the data", sound.substr(0, sound.size() - 100),
         standin::TeleDiskVerdict::Truncated},
        {"no end mark", sound.substr(0, sound.size() - 1), standin::TeleDiskVerdict::Truncated},
        {"short header", sound.substr(0, 11), standin::TeleDiskVerdict::Truncated},
        {"no signature", "XX" + sound.substr(2), standin::TeleDiskVerdict::NoSignature},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(standin::check_teledisk(item.image), item.verdict) << item.what;
        // Read as a stream in pieces of every small size, each field falls across pieces.
        for (int piece = 1; piece <= 7; ++piece) {
            standin::MemoryImage stream(item.image, std::size_t(piece));
            EXPECT_EQ(standin::check_teledisk(stream), item.verdict) << item.what << " " << piece;
        }
    }
}

TEST(TeleDiskCheck, AFailedReadIsNoVerdictOnTheImage) {
    const std::string sound = teledisk_image(true);
    // The reads fail at the very start, inside the header, and around the last byte of the first
    // track header (37 + 3). None may pass for a truncated image.
    for (const std::size_t fails_at : {std::size_t(0), std::size_t(5), std::size_t(40)}) {
        FailingAt stream(sound, fails_at);
        EXPECT_EQ(standin::check_teledisk(stream), standin::TeleDiskVerdict::ReadFailed)
            << fails_at;
    }
}

class TdCheck : public StandinTest {};

TEST_F(TdCheck, ExitsZeroForASoundImageAndAboveZeroOtherwise) {
    const std::string sound = teledisk_image(true);
    write_file(c("UP/DISK.TD0"), sound);
    std::string bad_header = sound;
    bad_header[10] ^= 0xFF;
    write_file(c("UP/BADHEAD.TD0"), bad_header);
    std::string bad_track = sound;
    bad_track[12 + 10 + 15 + 3] ^= 0x55;  // the first track header's CRC byte
    write_file(work("BADTRACK.TD0"), bad_track);

    Ran ran = dos("TDCHECK.EXE", {"C:\\UP\\DISK.TD0"});
    EXPECT_EQ(ran.code, 0) << ran.output;
    ran = dos("TDCHECK.EXE", {"c:\\up\\disk.td0"});
    EXPECT_EQ(ran.code, 0) << "DOS names in any case: " << ran.output;
    // The fixture reports -1 for a program that did not start, so asking for a code above zero,
    // not just a nonzero one, also shows that it ran.
    EXPECT_GT(dos("TDCHECK.EXE", {"C:\\UP\\BADHEAD.TD0"}).code, 0);
    EXPECT_GT(dos("TDCHECK.EXE", {"BADTRACK.TD0"}).code, 0) << "a bare name in the work directory";
    EXPECT_GT(dos("TDCHECK.EXE", {"C:\\UP\\NONE.TD0"}).code, 0);
    EXPECT_GT(dos("TDCHECK.EXE", {}).code, 0);
}

}  // namespace
}  // namespace standin_test
