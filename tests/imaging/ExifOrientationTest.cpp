/*
 * Tests ReadExifOrientation and ReadTIFFOrientation on payloads from test::ExifPayload or built
 * here: every value 1 to 8 in both byte orders, a LONG-typed entry, damaged inputs that must read
 * as kOrientationAsStored, a BigTIFF layout, and which orientations OrientationSwapsAxes reports.
 * As the damaged cases use it, a payload is 6 signature bytes, then byte order at 6, the 42 at 8,
 * the directory offset at 10 to 13, the entry count at 14, and 12-byte entries from 16, the
 * Orientation entry starting at 28.
 */
#include "imaging/formats/ExifOrientation.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ExifWriter.h"

namespace corvala {
namespace {

int Read(const std::string& payload) {
    return ReadExifOrientation(reinterpret_cast<const std::uint8_t*>(payload.data()),
                               payload.size());
}

TEST(ExifOrientation, EveryValueInBothByteOrders) {
    for (const bool motorola : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            EXPECT_EQ(Read(test::ExifPayload(orientation, motorola)), orientation)
                << "motorola " << motorola;
        }
    }
}

TEST(ExifOrientation, ALongValueIsReadToo) {
    std::string payload = test::ExifPayload(1, true);
    // The Orientation entry is the second one: type at 6 + 10 + 12 + 2.
    payload[6 + 10 + 12 + 3] = 4;
    // In this big-endian payload the four value bytes become 00 00 00 08, the LONG value 8,
    // replacing the SHORT held in the first two.
    payload[6 + 10 + 12 + 8] = 0;
    payload[6 + 10 + 12 + 9] = 0;
    payload[6 + 10 + 12 + 10] = 0;
    payload[6 + 10 + 12 + 11] = 8;
    EXPECT_EQ(Read(payload), 8);
}

// Damaged or odd blocks read as "as stored", never as a failure.
TEST(ExifOrientation, DamagedBlocksReadAsStored) {
    const std::string good = test::ExifPayload(6, false);
    const auto with = [&good](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    // The payload is little-endian, so bytes 13 and 15 are the high bytes of the directory offset
    // and of the entry count, and byte 36 is the low byte of the Orientation value.
    const struct {
        const char* name;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"signature only", good.substr(0, 6)},
        {"no Exif signature", with(0, 'e')},
        {"no byte order mark", with(6, 'X')},
        {"mixed byte order mark", with(7, 'M')},
        {"not 42", with(8, 43)},
        {"directory offset beyond the end", with(10, char(0x70))},
        {"directory offset near 4 GiB", with(13, char(0xFF))},
        {"entry count beyond the end", with(14, char(0x30))},
        {"entry count 65535", with(15, char(0xFF))},
        {"cut inside the Orientation entry", good.substr(0, good.size() - 10)},
        {"cut inside the first entry", good.substr(0, 6 + 10 + 5)},
        {"value 0", with(6 + 10 + 12 + 8, 0)},
        {"value 9", with(6 + 10 + 12 + 8, 9)},
        {"count 2", with(6 + 10 + 12 + 4, 2)},
        {"type ASCII", with(6 + 10 + 12 + 2, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.payload), kOrientationAsStored) << c.name;
    }
    EXPECT_EQ(ReadExifOrientation(nullptr, 0), kOrientationAsStored);
    // A null pointer reads as stored even with a nonzero size.
    EXPECT_EQ(ReadTIFFOrientation(nullptr, 100), kOrientationAsStored);
}

// A BigTIFF structure (version 43, 8-byte counts and offsets, 20-byte
// entries) whose first directory holds one Orientation entry.
std::string BigTiffWithOrientation(int orientation, bool motorola) {
    std::string t = motorola ? "MM" : "II";
    const auto number = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = motorola ? (bytes - 1 - i) * 8 : i * 8;
            t += char((v >> shift) & 0xFF);
        }
    };
    // BigTIFF header: version 43, offset size 8, a reserved 0, then the 8-byte directory offset
    // 16, right after these 16 bytes.
    number(43, 2);
    number(8, 2);
    number(0, 2);
    number(16, 8);  // first directory
    number(1, 8);   // entries
    // Tag 274 is Orientation, type 3 SHORT, an 8-byte count of 1, then the 2-byte value padded to
    // the 8-byte field with 6 zeros; the whole structure is 52 bytes.
    number(274, 2);
    number(3, 2);
    number(1, 8);
    number(std::uint64_t(orientation), 2);
    number(0, 6);
    number(0, 8);  // no next directory
    return t;
}

TEST(ExifOrientation, BigTIFFStructuresAreReadToo) {
    for (const bool motorola : {false, true}) {
        const std::string tiff = BigTiffWithOrientation(6, motorola);
        EXPECT_EQ(
            ReadTIFFOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size()), 6)
            << "motorola " << motorola;
        // The same structure behind an Exif signature goes through the Exif entry point.
        EXPECT_EQ(Read(std::string("Exif\0\0", 6) + tiff), 6) << "motorola " << motorola;
        // Dropping 12 of the 52 bytes ends the data at 40, inside the entry running from 24 to 43:
        // the value at 36 is still there, but the incomplete entry must read as stored.
        const std::string cut = tiff.substr(0, tiff.size() - 12);
        EXPECT_EQ(
            ReadTIFFOrientation(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()),
            kOrientationAsStored);
    }
}

TEST(ExifOrientation, AxesSwapForFiveToEight) {
    // 0 and 9 lie outside the valid range and must not swap.
    for (int orientation = 0; orientation <= 9; ++orientation) {
        EXPECT_EQ(OrientationSwapsAxes(orientation), orientation >= 5 && orientation <= 8);
    }
}

}  // namespace
}  // namespace corvala
