/*
 * Holds the numbers the TIFF reader matches against: tag codes of image directory entries and
 * field type codes. tifftype::Size gives the bytes one value of a field type occupies, so an
 * entry's data takes its count times that size.
 */
#pragma once

#include <cstdint>

namespace corvala::tifftag {

// Tags the TIFF reader uses.
constexpr std::uint32_t ImageWidth = 256;
constexpr std::uint32_t ImageLength = 257;
constexpr std::uint32_t BitsPerSample = 258;
constexpr std::uint32_t Compression = 259;
constexpr std::uint32_t Photometric = 262;
constexpr std::uint32_t FillOrder = 266;
constexpr std::uint32_t StripOffsets = 273;
constexpr std::uint32_t Orientation = 274;
constexpr std::uint32_t SamplesPerPixel = 277;
constexpr std::uint32_t RowsPerStrip = 278;
constexpr std::uint32_t StripByteCounts = 279;
constexpr std::uint32_t XResolution = 282;
constexpr std::uint32_t YResolution = 283;
constexpr std::uint32_t PlanarConfiguration = 284;
constexpr std::uint32_t T4Options = 292;
constexpr std::uint32_t T6Options = 293;
constexpr std::uint32_t ResolutionUnit = 296;
constexpr std::uint32_t Predictor = 317;
constexpr std::uint32_t ColorMap = 320;
constexpr std::uint32_t TileWidth = 322;
constexpr std::uint32_t TileLength = 323;
constexpr std::uint32_t ExtraSamples = 338;
constexpr std::uint32_t JPEGTables = 347;
// These four tags belong to YCbCr images and describe conversion, subsampling, sample siting and
// reference levels.
constexpr std::uint32_t YCbCrCoefficients = 529;
constexpr std::uint32_t YCbCrSubSampling = 530;
constexpr std::uint32_t YCbCrPositioning = 531;
constexpr std::uint32_t ReferenceBlackWhite = 532;
constexpr std::uint32_t SampleFormat = 339;
constexpr std::uint32_t TileOffsets = 324;
constexpr std::uint32_t TileByteCounts = 325;
// Tags 512 to 521 are those of old-style JPEG compression.
constexpr std::uint32_t JPEGProc = 512;
constexpr std::uint32_t JPEGInterchangeFormat = 513;
constexpr std::uint32_t JPEGInterchangeFormatLength = 514;
constexpr std::uint32_t JPEGRestartInterval = 515;
constexpr std::uint32_t JPEGQTables = 519;
constexpr std::uint32_t JPEGDCTables = 520;
constexpr std::uint32_t JPEGACTables = 521;
constexpr std::uint32_t InkSet = 332;
// This code is above 32767, in the range TIFF leaves for private tags.
constexpr std::uint32_t ICCProfile = 34675;

}  // namespace corvala::tifftag

namespace corvala::tifftype {

// Field type codes of directory entries.
constexpr std::uint16_t Byte = 1;
constexpr std::uint16_t Ascii = 2;
constexpr std::uint16_t Short = 3;
constexpr std::uint16_t Long = 4;
constexpr std::uint16_t Rational = 5;
constexpr std::uint16_t SByte = 6;
constexpr std::uint16_t Undefined = 7;
constexpr std::uint16_t SShort = 8;
constexpr std::uint16_t SLong = 9;
constexpr std::uint16_t SRational = 10;
// Long8, SLong8 and Ifd8 are BigTIFF's 8-byte types.
constexpr std::uint16_t Long8 = 16;
constexpr std::uint16_t SLong8 = 17;
constexpr std::uint16_t Ifd8 = 18;

// Bytes per value; 0 for the types the reader does not read.
constexpr std::uint32_t Size(std::uint16_t Type) {
    switch (Type) {
        case Byte:
        case Ascii:
        case SByte:
        case Undefined:
            return 1;
        case Short:
        case SShort:
            return 2;
        case Long:
        case SLong:
            return 4;
        // A Rational is two 32-bit integers, numerator then denominator, hence 8 bytes.
        case Rational:
        case SRational:
        case Long8:
        case SLong8:
        case Ifd8:
            return 8;
        // Any other code, such as an unknown one from a damaged file, gives 0.
        default:
            return 0;
    }
}

}  // namespace corvala::tifftype
