#pragma once

// Sample-level work of the TIFF reader that lies between the decoders and the
// color manager: bit order, predictors, and samples of any width or number
// format brought to 8 bits.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace corvala {

// SampleFormat tag values.
enum class TSampleFormat : std::uint8_t { Unsigned = 1, Signed = 2, Float = 3 };

// How the samples of one stored row lie.
struct TSampleCoding {
    std::uint32_t Bits = 8;
    TSampleFormat Format = TSampleFormat::Unsigned;
    // Multi-byte samples (16, 24, 32, 64 bits) stored most significant byte
    // first. Other widths form one bit stream, most significant bit first.
    bool BigEndian = false;
    // Floating-point samples map FloatLow..FloatHigh to the full range
    // (0..1 unless the data needs another).
    double FloatLow = 0.0;
    double FloatHigh = 1.0;
};

// What the floating-point samples of an image hold, gathered row by row.
struct TFloatRange {
    double Low = HUGE_VAL;    // least finite value
    double High = -HUGE_VAL;  // greatest finite value
    std::uint64_t Finite = 0;
    std::uint64_t InUnit = 0;  // values from 0 to 1
};

// Adds the values of Count floating-point samples of a row to Range.
void WidenFloatRange(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                     const TSampleCoding& Coding, TFloatRange& Range);

// Reverses the bit order of every byte (FillOrder 2 data).
void ReverseBits(std::uint8_t* Data, std::size_t Size);

// Undoes horizontal differencing (Predictor 2) on one row of Pixels pixels
// of Samples samples each, for 8-, 16-, 32- and 64-bit samples in place.
// Other widths are left alone. RowSize bounds what is touched.
void UndoHorizontalPredictor(std::uint8_t* Row, std::size_t RowSize, std::size_t Pixels,
                             std::uint32_t Samples, const TSampleCoding& Coding);

// Undoes the floating-point predictor (Predictor 3) on one row: byte-wise
// differencing, then the bytes of each sample, stored as planes most
// significant first, put back together. The samples come out most
// significant byte first whatever the file's byte order: BigEndian is set.
void UndoFloatPredictor(std::uint8_t* Row, std::size_t RowSize, std::size_t Pixels,
                        std::uint32_t Samples, TSampleCoding& Coding);

// Bytes of a row of Pixels pixels with Samples samples of Bits bits.
std::uint64_t StoredRowBytes(std::uint64_t Pixels, std::uint32_t Samples, std::uint32_t Bits);

// Unpacks Count samples of a stored row into 8-bit values, one per entry of
// Out. Unsigned samples scale their full range to 0..255; signed ones wider
// than 8 bits map their range onto 0..255 with 0 in the middle (signed bytes
// stay as stored, as libtiff's readers show them); floating-point samples take
// FloatLow..FloatHigh (0..1 by default) to 0..255, clamped. Sample i whose bit (i mod Samples) is
// set in TopBitsMask is taken as its top 8 bits instead, unscaled (signed values such as CIE a* and
// b* stay two's complement bytes). RowSize bounds the bytes read: samples beyond it come out 0.
void SamplesTo8(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                const TSampleCoding& Coding, std::uint32_t Samples, std::uint32_t TopBitsMask,
                std::uint8_t* Out);

// Unpacks Count samples into 16-bit levels (0..65535), scaled as SamplesTo8
// scales them to 8 bits, for work that needs the stored precision (colors
// premultiplied by alpha are divided before they are reduced).
void SamplesTo16(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                 const TSampleCoding& Coding, std::uint16_t* Out);

// A level of SamplesTo16 brought to 8 bits as SamplesTo8 brings a sample of
// that coding: 16-bit samples truncated like the color manager's, others
// rounded.
std::uint8_t Level16To8(std::uint16_t Level, const TSampleCoding& Coding);

// A palette index of up to 16 bits, unscaled.
std::uint32_t SampleIndex(const std::uint8_t* Row, std::size_t RowSize, std::size_t Index,
                          const TSampleCoding& Coding);

}  // namespace corvala
