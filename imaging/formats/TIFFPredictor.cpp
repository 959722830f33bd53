/*
 * Undoes TIFF horizontal differencing on one row in place, turning each stored difference back
 * into a running sum. UndoHorizontalDifferencing picks the path from the sample width. 8-bit rows
 * with 1, 3 or 4 samples per pixel go to the byte-wise block sums. Other 8-, 16- and 32-bit rows
 * go to the templated per-sample loop, which reads and writes each sample in the requested byte
 * order. Any other width falls back to byte-wise sums.
 */
#include "imaging/formats/TIFFPredictor.h"

#include "imaging/ImageGraphic.h"

namespace corvala {

namespace {

// Sums samples of TSample size, each with the one Stride samples before it.
template <typename TSample, bool BigEndian>
void AccumulateSamples(std::uint8_t* Row, std::size_t Samples, std::size_t Stride) {
    constexpr std::size_t bytes = sizeof(TSample);
    const auto load = [](const std::uint8_t* P) {
        TSample value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            // Bytes are taken most significant first. For bytes {0x01, 0x02}, big endian reads
            // 0x0102 and little endian reads 0x0201.
            value = TSample(value << 8 | P[BigEndian ? i : bytes - 1 - i]);
        }
        return value;
    };
    const auto store = [](std::uint8_t* P, TSample Value) {
        for (std::size_t i = 0; i < bytes; ++i) {
            P[BigEndian ? bytes - 1 - i : i] = std::uint8_t(Value);
            Value = TSample(Value >> 8);
        }
    };
    // Starting at Stride leaves the first pixel as stored. Running left to right means the sample
    // Stride back already holds its final value when it is added. The TSample cast wraps the sum
    // modulo the sample's range.
    for (std::size_t i = Stride; i < Samples; ++i) {
        std::uint8_t* sample = Row + i * bytes;
        store(sample, TSample(load(sample) + load(sample - Stride * bytes)));
    }
}

template <typename TSample>
void AccumulateSamples(std::uint8_t* Row, std::size_t RowBytes, std::size_t Stride,
                       bool BigEndian) {
    // Stride counts samples, not bytes. Trailing bytes that do not make a whole sample are left as
    // stored.
    const std::size_t samples = RowBytes / sizeof(TSample);
    if (BigEndian) {
        AccumulateSamples<TSample, true>(Row, samples, Stride);
    } else {
        AccumulateSamples<TSample, false>(Row, samples, Stride);
    }
}

// Byte-wise sums with a stride of 1, 3 or 4 bytes.
void AccumulateBytes(std::uint8_t* Row, std::size_t RowBytes, std::size_t Stride) {
    if (RowBytes <= Stride) {
        return;
    }
    // The count passed on is the number of whole pixels after the first. For 10 bytes at stride 3
    // there are 3 pixels, so count is 2, and the tenth byte is not covered.
    const std::size_t count = RowBytes / Stride - 1;
    if (Stride == 3) {
        AccumulateRow3(Row, count);
    } else if (Stride == 4) {
        AccumulateRow4(Row, count);
    } else {
        AccumulateRow1(Row, count);
    }
}

}  // namespace

void UndoHorizontalDifferencing(std::uint8_t* Row, std::size_t RowBytes,
                                std::uint32_t SamplesPerPixel, std::uint32_t BitsPerSample,
                                bool BigEndian) {
    // Zero samples per pixel would mean a zero stride, so the row is left as stored.
    if (SamplesPerPixel == 0) {
        return;
    }
    switch (BitsPerSample) {
        case 8:
            if (SamplesPerPixel == 1 || SamplesPerPixel == 3 || SamplesPerPixel == 4) {
                AccumulateBytes(Row, RowBytes, SamplesPerPixel);
            } else {
                AccumulateSamples<std::uint8_t>(Row, RowBytes, SamplesPerPixel, BigEndian);
            }
            break;
        case 16:
            AccumulateSamples<std::uint16_t>(Row, RowBytes, SamplesPerPixel, BigEndian);
            break;
        case 32:
            AccumulateSamples<std::uint32_t>(Row, RowBytes, SamplesPerPixel, BigEndian);
            break;
        default:
            // No writer differences packed samples; such rows get the
            // byte-wise sums of older readers.
            AccumulateBytes(Row, RowBytes,
                            SamplesPerPixel == 3 || SamplesPerPixel == 4 ? SamplesPerPixel : 1);
            break;
    }
}

}  // namespace corvala
