/*
 * Rewrites a little-endian DNG so that a new first directory describes an appended JPEG preview
 * and points to the original raw directory as its sub-directory. The byte helpers read and write
 * TIFF's little-endian integers and build the 12-byte directory entries. AddDNGPreview first
 * patches the raw directory's orientation in place. It then appends the JPEG, the BitsPerSample
 * values and the new directory, and finally points the header at that directory.
 */
#include "tests/webp_gif_raw/SyntheticDNG.h"

#include <stdexcept>

namespace corvala::testing {

namespace {

// at() throws std::out_of_range when an offset runs past the data, so a truncated file fails here.
std::uint32_t Get16(const std::vector<std::uint8_t>& Data, std::size_t At) {
    return std::uint32_t(Data.at(At)) | (std::uint32_t(Data.at(At + 1)) << 8);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& Data, std::size_t At) {
    return Get16(Data, At) | (Get16(Data, At + 2) << 16);
}

void Put16(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
    Out.push_back(std::uint8_t(Value));
    Out.push_back(std::uint8_t(Value >> 8));
}

void Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

// Writes one 12-byte TIFF entry: tag, type, count and a 4-byte value or offset field.
void Entry(std::vector<std::uint8_t>& Out, std::uint16_t Tag, std::uint16_t Type,
           std::uint32_t Count, std::uint32_t Value) {
    Put16(Out, Tag);
    Put16(Out, Type);
    Put32(Out, Count);
    // A single SHORT sits in the first two bytes of the value field, followed by two zero bytes.
    if (Type == 3 && Count == 1) {
        Put16(Out, Value);
        Put16(Out, 0);
    } else {
        Put32(Out, Value);
    }
}

}  // namespace

std::vector<std::uint8_t> AddDNGPreview(std::vector<std::uint8_t> Dng,
                                        const std::vector<std::uint8_t>& Jpeg, std::uint32_t Width,
                                        std::uint32_t Height, std::uint16_t Orientation) {
    if (Dng.size() < 8 || Dng[0] != 'I' || Dng[1] != 'I') {
        throw std::runtime_error("not a little-endian TIFF");
    }
    // Header bytes 4 to 7 hold the offset of the first directory, here the raw one.
    const std::uint32_t rawDirectory = Get32(Dng, 4);
    // The raw directory's own Orientation, changed in place.
    const std::uint32_t entries = Get16(Dng, rawDirectory);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = rawDirectory + 2 + 12 * i;
        // Tag 274 is Orientation; only the low byte of its SHORT value is set, which is enough for
        // 1 to 8.
        if (Get16(Dng, at) == 274) {
            Dng.at(at + 8) = std::uint8_t(Orientation);
            Dng.at(at + 9) = 0;
        }
    }
    // Keeps the JPEG and later data on even 4-byte offsets.
    while (Dng.size() % 4 != 0) {
        Dng.push_back(0);
    }
    const std::uint32_t jpegOffset = std::uint32_t(Dng.size());
    Dng.insert(Dng.end(), Jpeg.begin(), Jpeg.end());
    while (Dng.size() % 4 != 0) {
        Dng.push_back(0);
    }
    const std::uint32_t bitsOffset = std::uint32_t(Dng.size());
    // Three BitsPerSample SHORTs need six bytes, more than an entry's value field holds, so they
    // are stored here; the fourth SHORT pads the directory onto a 4-byte boundary.
    Put16(Dng, 8);
    Put16(Dng, 8);
    Put16(Dng, 8);
    Put16(Dng, 0);
    const std::uint32_t directory = std::uint32_t(Dng.size());
    std::vector<std::uint8_t> ifd;
    // Must equal the number of Entry calls below; the tags go in ascending order.
    const std::uint16_t count = 14;
    Put16(ifd, count);
    Entry(ifd, 254, 4, 1, 1);  // a reduced-resolution picture
    Entry(ifd, 256, 4, 1, Width);
    Entry(ifd, 257, 4, 1, Height);
    Entry(ifd, 258, 3, 3, bitsOffset);
    Entry(ifd, 259, 3, 1, 7);  // JPEG
    Entry(ifd, 262, 3, 1, 6);  // YCbCr
    Entry(ifd, 273, 4, 1, jpegOffset);
    Entry(ifd, 274, 3, 1, Orientation);
    Entry(ifd, 277, 3, 1, 3);
    // RowsPerStrip equal to Height makes the whole JPEG one strip, at jpegOffset with the JPEG's
    // size.
    Entry(ifd, 278, 4, 1, Height);
    Entry(ifd, 279, 4, 1, std::uint32_t(Jpeg.size()));
    // Tag 330, SubIFDs, holding the offset of the raw directory.
    Entry(ifd, 330, 4, 1, rawDirectory);
    Entry(ifd, 50706, 1, 4, 0x00000101);  // DNGVersion 1.1.0.0
    Entry(ifd, 50707, 1, 4, 0x00000101);
    // A next-directory offset of 0 ends the chain after the preview directory.
    Put32(ifd, 0);
    Dng.insert(Dng.end(), ifd.begin(), ifd.end());
    // Rewrites the header so readers start at the new preview directory.
    Dng[4] = std::uint8_t(directory);
    Dng[5] = std::uint8_t(directory >> 8);
    Dng[6] = std::uint8_t(directory >> 16);
    Dng[7] = std::uint8_t(directory >> 24);
    return Dng;
}

}  // namespace corvala::testing
