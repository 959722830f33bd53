/*
 * Turns stored TIFF sample rows into values the rest of the reader uses. Bit-order reversal and
 * predictor undoing rewrite a row in place; SamplesTo8, SamplesTo16, WidenFloatRange and
 * SampleIndex then read samples out of it. Reading goes through TSampleReader, which walks a row
 * once, or RawSample, which finds one sample by index. Both read byte-aligned widths in the
 * coding's byte order and other widths as a bit stream, most significant bit first, and both yield
 * 0 past RowSize. Floating-point samples are decoded to double and put on the FloatLow..FloatHigh
 * scale before reduction. UndoFloatPredictor sets Coding big-endian, so that coding must be the
 * one used to read the row afterward.
 */
#include "imaging/formats/TIFFSamples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/ImageGraphic.h"

namespace corvala {

namespace {

// Bit b of the index moves to bit 7-b, so 0x01 maps to 0x80 and 0xC0 maps to 0x03. The table is
// built at compile time.
constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) {
            r |= ((i >> b) & 1u) << (7 - b);
        }
        table[i] = std::uint8_t(r);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> ReversedBytes = MakeReversedBytes();

// Reads at most 8 bytes. Big endian puts p[0] in the top byte: {0x12, 0x34} reads 0x1234 big
// endian and 0x3412 little endian.
std::uint64_t LoadBytes(const std::uint8_t* p, unsigned Bytes, bool BigEndian) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < Bytes; ++i) {
        const unsigned shift = BigEndian ? (Bytes - 1 - i) * 8 : i * 8;
        v |= std::uint64_t(p[i]) << shift;
    }
    return v;
}

// The inverse of LoadBytes with the same layout, keeping only the low Bytes bytes of v.
void StoreBytes(std::uint8_t* p, unsigned Bytes, bool BigEndian, std::uint64_t v) {
    for (unsigned i = 0; i < Bytes; ++i) {
        const unsigned shift = BigEndian ? (Bytes - 1 - i) * 8 : i * 8;
        p[i] = std::uint8_t(v >> shift);
    }
}

// Sample Index of a row as raw bits (at most 64).
std::uint64_t RawSample(const std::uint8_t* Row, std::size_t RowSize, std::size_t Index,
                        const TSampleCoding& Coding) {
    const std::uint32_t bits = Coding.Bits;
    if (bits % 8 == 0) {
        const unsigned bytes = bits / 8;
        const std::size_t at = Index * bytes;
        // A sample that does not fit reads 0 rather than touching bytes past RowSize.
        if (at + bytes > RowSize) {
            return 0;
        }
        return bytes == 1 ? Row[at] : LoadBytes(Row + at, bytes, Coding.BigEndian);
    }
    // A bit stream, most significant bit first.
    std::uint64_t bit = std::uint64_t(Index) * bits;
    // Counts the bytes needed through the end of this sample, rounding up. A 12-bit sample at
    // index 1 starts at bit 12 and needs (12+12+7)/8 = 3 bytes.
    if ((bit + bits + 7) / 8 > RowSize) {
        return 0;
    }
    std::uint64_t v = 0;
    std::uint32_t left = bits;
    while (left > 0) {
        // Each pass takes whichever is fewer: the bits left in the current byte or the bits left
        // in the sample. For 12 bits at bit 12 it takes the low 4 bits of byte 1, then all of byte
        // 2, giving (low nibble << 8) | byte 2.
        const std::uint32_t inByte = 8 - std::uint32_t(bit % 8);
        const std::uint32_t take = std::min(inByte, left);
        const std::uint32_t part = (Row[bit / 8] >> (inByte - take)) & ((1u << take) - 1);
        v = (v << take) | part;
        left -= take;
        bit += take;
    }
    return v;
}

// A row's samples one after another, as RawSample reads them one by one:
// whole bytes for widths that are multiples of 8, otherwise a bit stream of
// up to 32 bits a sample; wider odd widths go through RawSample. A sample
// that does not fit in the row reads 0, and so do all after it.
class TSampleReader {
  public:
    // Keeps a reference to Coding, so the coding must outlive the reader.
    TSampleReader(const std::uint8_t* Row, std::size_t RowSize, const TSampleCoding& Coding)
        : FRow(Row), FSize(RowSize), FCoding(Coding), FBits(Coding.Bits) {}

    std::uint64_t Next() {
        if (FBits % 8 == 0) {
            const unsigned bytes = FBits / 8;
            // Setting FPos one past FSize marks the reader as spent. Every later call fails this
            // test again and returns 0.
            if (FPos > FSize || FSize - FPos < bytes) {
                FPos = FSize + 1;
                return 0;
            }
            const std::uint8_t* p = FRow + FPos;
            FPos += bytes;
            return bytes == 1 ? *p : LoadBytes(p, bytes, FCoding.BigEndian);
        }
        // Odd widths above 32 are fetched one at a time through RawSample, counted by FIndex,
        // which only this path advances.
        if (FBits > 32) {
            return RawSample(FRow, FSize, FIndex++, FCoding);
        }
        // Whole bytes are shifted in until at least FBits bits are held. The sample is the top
        // FBits of the held bits, and older bits above them are masked off. For 12 bits, the first
        // call holds 16 bits, returns the top 12 and keeps 4 held.
        while (FHeld < FBits) {
            // Running out in the middle of a sample drops the held bits. Later calls find FPos at
            // FSize and return 0 as well.
            if (FPos >= FSize) {
                FHeld = 0;
                return 0;
            }
            FAccumulator = (FAccumulator << 8) | FRow[FPos++];
            FHeld += 8;
        }
        FHeld -= FBits;
        return (FAccumulator >> FHeld) & ((std::uint64_t(1) << FBits) - 1);
    }

  private:
    const std::uint8_t* FRow;
    std::size_t FSize;
    const TSampleCoding& FCoding;
    std::uint32_t FBits;
    // Byte offset of the next unread byte; FSize+1 marks that a whole-byte read ran past the end.
    std::size_t FPos = 0;
    std::size_t FIndex = 0;
    std::uint64_t FAccumulator = 0;
    // The number of low bits of FAccumulator not yet returned.
    std::uint32_t FHeld = 0;
};

std::uint8_t UnitTo8(double v) {
    // !(v > 0) is also true for NaN, so NaN maps to 0. A value of 0.5 gives lround(127.5) = 128.
    if (!(v > 0)) {
        return 0;  // negative and NaN
    }
    if (v >= 1) {
        return 255;
    }
    return std::uint8_t(std::lround(v * 255));
}

// IEEE half precision.
double HalfToDouble(std::uint32_t h) {
    const std::uint32_t sign = h >> 15;
    const int exponent = int((h >> 10) & 0x1F);
    const std::uint32_t mantissa = h & 0x3FF;
    double v;
    // Exponent 0 is subnormal: mantissa times 2^-24. Exponent 31 is infinity or NaN. Otherwise the
    // implicit bit 0x400 is added and scaled by 2^(exponent-25), so 0x3C00 (exponent 15, mantissa
    // 0) gives 1024 × 2^-10 = 1.
    if (exponent == 0) {
        v = std::ldexp(double(mantissa), -24);
    } else if (exponent == 31) {
        v = mantissa == 0 ? HUGE_VAL : NAN;
    } else {
        v = std::ldexp(double(mantissa | 0x400), exponent - 25);
    }
    return sign ? -v : v;
}

// The 24-bit floats of Adobe's floating-point files: sign, 7-bit exponent
// (bias 64), 16-bit mantissa.
double Float24ToDouble(std::uint32_t f) {
    const std::uint32_t sign = f >> 23;
    const int exponent = int((f >> 16) & 0x7F);
    const std::uint32_t mantissa = f & 0xFFFF;
    double v;
    if (exponent == 0) {
        // Subnormals scale the mantissa by 2^(1-64-16). Normal values add an implicit 17th bit, so
        // exponent 64 with mantissa 0 gives 0x10000 × 2^-16 = 1.
        v = std::ldexp(double(mantissa), 1 - 64 - 16);
    } else if (exponent == 127) {
        v = mantissa == 0 ? HUGE_VAL : NAN;
    } else {
        v = std::ldexp(double(mantissa | 0x10000), exponent - 64 - 16);
    }
    return sign ? -v : v;
}

// Raw is a number already assembled from the file's byte order, so copying its bits into a float
// or double reinterprets them whatever that order was. Any other width gives 0.
double FloatValue(std::uint64_t Raw, std::uint32_t Bits) {
    switch (Bits) {
        case 16:
            return HalfToDouble(std::uint32_t(Raw));
        case 24:
            return Float24ToDouble(std::uint32_t(Raw));
        case 32: {
            const std::uint32_t raw32 = std::uint32_t(Raw);
            float f;
            std::memcpy(&f, &raw32, 4);
            return f;
        }
        case 64: {
            double d;
            std::memcpy(&d, &Raw, 8);
            return d;
        }
        default:
            return 0;
    }
}

// A floating-point value on the coding's scale, 0 to 1 for what is shown.
double ToUnit(double Value, const TSampleCoding& Coding) {
    // The default range returns the value unchanged and skips the division.
    if (Coding.FloatLow == 0.0 && Coding.FloatHigh == 1.0) {
        return Value;
    }
    // For example, with FloatLow -1 and FloatHigh 1, a value of 0 maps to 0.5.
    return (Value - Coding.FloatLow) / (Coding.FloatHigh - Coding.FloatLow);
}

}  // namespace

void WidenFloatRange(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                     const TSampleCoding& Coding, TFloatRange& Range) {
    // Rows that are not floating point leave Range unchanged.
    if (Coding.Format != TSampleFormat::Float) {
        return;
    }
    TSampleReader reader(Row, RowSize, Coding);
    for (std::size_t i = 0; i < Count; ++i) {
        const double v = FloatValue(reader.Next(), Coding.Bits);
        // Infinities and NaN are not counted and cannot move Low or High. Range keeps accumulating
        // across calls, so one TFloatRange can gather a whole image.
        if (std::isfinite(v)) {
            Range.Low = std::min(Range.Low, v);
            Range.High = std::max(Range.High, v);
            ++Range.Finite;
            Range.InUnit += v >= 0 && v <= 1 ? 1 : 0;
        }
    }
}

void ReverseBits(std::uint8_t* Data, std::size_t Size) {
    for (std::size_t i = 0; i < Size; ++i) {
        Data[i] = ReversedBytes[Data[i]];
    }
}

// Rounds the total bits up to whole bytes. Five 1-bit pixels of one sample need 1 byte; 3 pixels
// of three 12-bit samples need (108+7)/8 = 14 bytes.
std::uint64_t StoredRowBytes(std::uint64_t Pixels, std::uint32_t Samples, std::uint32_t Bits) {
    return (Pixels * Samples * Bits + 7) / 8;
}

void UndoHorizontalPredictor(std::uint8_t* Row, std::size_t RowSize, std::size_t Pixels,
                             std::uint32_t Samples, const TSampleCoding& Coding) {
    const std::uint32_t bits = Coding.Bits;
    // A single pixel has nothing to its left, and packed widths are left as stored.
    if (Pixels < 2 || Samples == 0 || (bits != 8 && bits != 16 && bits != 32 && bits != 64)) {
        return;
    }
    const unsigned bytes = bits / 8;
    // The count is limited to the whole samples RowSize holds, so no sum reads or writes past the
    // row.
    const std::size_t count = std::min<std::size_t>(Pixels * Samples, RowSize / bytes);
    if (bytes == 1) {
        // Whole pixels of 1, 3 or 4 bytes through the shared block-wise sums.
        std::size_t i = Samples;
        // Whole pixels go through AccumulateRow*, called with the number of pixels after the
        // first, and i then jumps to the first sample they did not cover. With Samples 3 and count
        // 10, there are 3 pixels, AccumulateRow3 gets 2, i becomes 9, and the loop adds Row[6] to
        // Row[9]. Otherwise the loop starts at Samples and covers every sample.
        if (Samples == 1 || Samples == 3 || Samples == 4) {
            const std::size_t pixels = count / Samples;
            if (pixels >= 2) {
                (Samples == 3   ? AccumulateRow3
                 : Samples == 4 ? AccumulateRow4
                                : AccumulateRow1)(Row, pixels - 1);
                i = pixels * Samples;
            }
        }
        // Each sample adds the one Samples before it, which is already final because the loop runs
        // left to right. The uint8_t cast wraps modulo 256.
        for (; i < count; ++i) {
            Row[i] = std::uint8_t(Row[i] + Row[i - Samples]);
        }
        return;
    }
    const bool big = Coding.BigEndian;
    // The mask wraps the sum to the sample width. For 64 bits the mask is taken as all ones
    // directly, because shifting by 64 is undefined.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    for (std::size_t i = Samples; i < count; ++i) {
        const std::uint64_t left = LoadBytes(Row + (i - Samples) * bytes, bytes, big);
        const std::uint64_t here = LoadBytes(Row + i * bytes, bytes, big);
        StoreBytes(Row + i * bytes, bytes, big, (here + left) & mask);
    }
}

void UndoFloatPredictor(std::uint8_t* Row, std::size_t RowSize, std::size_t Pixels,
                        std::uint32_t Samples, TSampleCoding& Coding) {
    const unsigned bytes = Coding.Bits / 8;
    // This is set before the early return, so every call leaves Coding big-endian.
    Coding.BigEndian = true;
    if (Coding.Bits % 8 != 0 || bytes == 0 || Samples == 0) {
        return;
    }
    const std::size_t count = std::min<std::size_t>(Pixels * Samples, RowSize / bytes);
    const std::size_t size = count * bytes;
    // Differencing here works on bytes, with a stride of Samples bytes, over every byte of the
    // row's whole samples.
    for (std::size_t i = Samples; i < size; ++i) {
        Row[i] = std::uint8_t(Row[i] + Row[i - Samples]);
    }
    // The copy is needed because the interleave would otherwise overwrite bytes it has not read
    // yet. Byte b of sample i lies at b*count+i. With count 2 and 4-byte samples, A0 A1 B0 B1 C0
    // C1 D0 D1 becomes A0 B0 C0 D0 A1 B1 C1 D1, with the first plane as each sample's most
    // significant byte.
    std::vector<std::uint8_t> planes(Row, Row + size);
    for (std::size_t i = 0; i < count; ++i) {
        for (unsigned b = 0; b < bytes; ++b) {
            Row[i * bytes + b] = planes[b * count + i];
        }
    }
}

void SamplesTo8(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                const TSampleCoding& Coding, std::uint32_t Samples, std::uint32_t TopBitsMask,
                std::uint8_t* Out) {
    const std::uint32_t bits = Coding.Bits;
    // A width that cannot be read fills Out with zeros.
    if (bits == 0 || bits > 64) {
        std::fill(Out, Out + Count, 0);
        return;
    }
    TSampleReader reader(Row, RowSize, Coding);
    if (Coding.Format == TSampleFormat::Float) {
        for (std::size_t i = 0; i < Count; ++i) {
            Out[i] = UnitTo8(ToUnit(FloatValue(reader.Next(), bits), Coding));
        }
        return;
    }
    // For 8-bit samples the byte is already the result when the samples are unsigned, or when
    // every mask bit asks for the top 8 bits, so the row is copied. Entries beyond RowSize come
    // out 0.
    if (bits == 8 && (Coding.Format == TSampleFormat::Unsigned || TopBitsMask == 0xFFFFFFFFu)) {
        const std::size_t n = std::min(Count, RowSize);
        std::memcpy(Out, Row, n);
        std::fill(Out + n, Out + Count, 0);
        return;
    }
    const std::uint64_t top = std::uint64_t(1) << (bits - 1);
    const bool isSigned = Coding.Format == TSampleFormat::Signed;
    std::uint32_t channel = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        std::uint64_t v = reader.Next();
        // channel tracks i mod Samples, and channels 32 and up have no mask bit. With Samples 0
        // the channel never advances and no sample takes the top-bits path.
        const bool topBits = channel < 32 && ((TopBitsMask >> channel) & 1u) != 0;
        if (Samples > 0 && ++channel == Samples) {
            channel = 0;
        }
        if (Samples > 0 && topBits) {
            // The top-bits path takes 0xAB from a 12-bit 0xABC. Narrower samples shift up, so a
            // 4-bit 0xF gives 0xF0.
            Out[i] = bits >= 8 ? std::uint8_t(v >> (bits - 8)) : std::uint8_t(v << (8 - bits));
            continue;
        }
        // Flipping the top bit turns a 16-bit -32768 (0x8000) into 0 and 0 into 0x8000.
        if (isSigned && bits > 8) {
            // Two's complement to offset binary: the minimum becomes 0. Signed
            // bytes are shown as libtiff's readers show them, as stored.
            v ^= top;
        }
        // Thus 32768 × 255 / 65535 truncates to 127, and 65535 gives 255.
        if (bits == 16) {
            // As the color manager reduces 16-bit samples: truncating.
            Out[i] = std::uint8_t(v * 255 / 65535);
        } else if (bits <= 32) {
            // Other widths up to 32 round to nearest. A 4-bit 7 gives (1785+7)/15 = 119, and an
            // 8-bit value comes back unchanged.
            const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
            Out[i] = std::uint8_t((v * 255 + max / 2) / max);
        } else {
            // Widths over 32 keep their top 8 bits.
            Out[i] = std::uint8_t(v >> (bits - 8));
        }
    }
}

void SamplesTo16(const std::uint8_t* Row, std::size_t RowSize, std::size_t Count,
                 const TSampleCoding& Coding, std::uint16_t* Out) {
    const std::uint32_t bits = Coding.Bits;
    if (bits == 0 || bits > 64) {
        std::fill(Out, Out + Count, 0);
        return;
    }
    const std::uint64_t top = std::uint64_t(1) << (bits - 1);
    // 64 bits is handled separately because shifting by 64 is undefined.
    const std::uint64_t max = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    const bool isSigned = Coding.Format == TSampleFormat::Signed;
    TSampleReader reader(Row, RowSize, Coding);
    for (std::size_t i = 0; i < Count; ++i) {
        std::uint64_t v = reader.Next();
        if (Coding.Format == TSampleFormat::Float) {
            const double unit = ToUnit(FloatValue(v, bits), Coding);
            // Clamped as in UnitTo8, with NaN going to 0 and rounding to nearest.
            Out[i] = !(unit > 0) ? 0 : unit >= 1 ? 65535 : std::uint16_t(std::lround(unit * 65535));
            continue;
        }
        if (isSigned && bits > 8) {
            v ^= top;
        }
        if (bits == 16) {
            // 16-bit samples are kept as stored, after any sign flip.
            Out[i] = std::uint16_t(v);
        } else if (bits <= 32) {
            // An 8-bit v becomes v × 257, so 255 gives 65535. Signed bytes are not flipped, as in
            // SamplesTo8.
            Out[i] = std::uint16_t((v * 65535 + max / 2) / max);
        } else {
            // Widths over 32 keep their top 16 bits.
            Out[i] = std::uint16_t(v >> (bits - 16));
        }
    }
}

std::uint8_t Level16To8(std::uint16_t Level, const TSampleCoding& Coding) {
    // 16-bit integer codings truncate as SamplesTo8's 16-bit path does, so both routes agree:
    // level 32768 gives 127. Other codings round, giving 128 for the same level.
    if (Coding.Bits == 16 && Coding.Format != TSampleFormat::Float) {
        return std::uint8_t(Level * 255u / 65535u);
    }
    return std::uint8_t((Level * 255u + 32767u) / 65535u);
}

std::uint32_t SampleIndex(const std::uint8_t* Row, std::size_t RowSize, std::size_t Index,
                          const TSampleCoding& Coding) {
    // Reads by index with no reader state and cuts the result to 32 bits.
    return std::uint32_t(RawSample(Row, RowSize, Index, Coding));
}

}  // namespace corvala
