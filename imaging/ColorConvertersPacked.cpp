// Palette indices and gray values packed most significant bit first, and
// 16-bit palette indices. No gamma here: indexed and gray targets get it
// through their palettes.

#include <cstring>

#include "imaging/ColorConverters.h"
#include "imaging/ColorRowSupport.h"

namespace corvala {

namespace {

// Reads fields of 1, 2, 4 or 8 bits, most significant first.
class TPackedReader {
  public:
    // The mask keeps a field's width of low bits; the width must divide 8 so that no field spans
    // two bytes.
    TPackedReader(const std::uint8_t* data, unsigned bits)
        : byte_(data), bits_(bits), mask_(static_cast<std::uint8_t>((1u << bits) - 1)) {}

    std::uint8_t Next() {
        // remaining_ counts the bits not yet read in the current byte: for 2-bit fields the first
        // read shifts by 6 and the fourth by 0, after which it steps to the next byte.
        remaining_ -= bits_;
        const auto v = static_cast<std::uint8_t>((*byte_ >> remaining_) & mask_);
        if (remaining_ == 0) {
            ++byte_;
            remaining_ = 8;
        }
        return v;
    }

  private:
    const std::uint8_t* byte_;
    unsigned bits_;
    std::uint8_t mask_;
    unsigned remaining_ = 8;
};

// Writes fields of 1, 2, 4 or 8 bits, most significant first, keeping the
// other bits of each byte. Advance() moves one field on, written or not.
class TPackedWriter {
  public:
    TPackedWriter(std::uint8_t* data, unsigned bits)
        : byte_(data),
          bits_(bits),
          shift_(8 - bits),
          keep_(static_cast<std::uint8_t>(0xFF >> bits)),
          perByte_(8 / bits) {}

    // Put does not mask v, so v must fit the field width; the other bits of the byte come from
    // keep_.
    void Put(std::uint8_t v) {
        *byte_ = static_cast<std::uint8_t>((v << shift_) | (*byte_ & keep_));
    }

    void Advance() {
        // keep_ rotates right by the field width: for 2-bit fields 0x3F becomes 0xCF, 0xF3, 0xFC
        // and then 0x3F again, clearing only the next field; the & 7 makes the shift 0 for 8-bit
        // fields, where keep_ stays 0.
        keep_ = static_cast<std::uint8_t>((keep_ >> bits_) | (keep_ << ((8 - bits_) & 7)));
        // shift_ steps down by the width and wraps to the top field after reaching 0.
        shift_ = shift_ == 0 ? 8 - bits_ : shift_ - bits_;
        if (++counter_ == perByte_) {
            counter_ = 0;
            ++byte_;
        }
    }

  private:
    std::uint8_t* byte_;
    unsigned bits_;
    unsigned shift_;
    std::uint8_t keep_;
    unsigned perByte_;
    unsigned counter_ = 0;
};

inline std::uint16_t MaxFor(unsigned bits) {
    return static_cast<std::uint16_t>((1u << bits) - 1);
}

// Runs Fetch() for every pixel the mask selects and packs its result.
template <class Fetch>
void PackRow(std::uint8_t* target, unsigned targetBits, std::uint32_t pixelCount, std::uint8_t mask,
             Fetch&& fetch) {
    TPackedWriter writer(target, targetBits);
    // The mask bit cycles from 0x80 to 0x01, so pixel p is selected by bit 7 - p % 8; Advance runs
    // for unselected pixels too, leaving their target bits as they were.
    std::uint8_t bit = 0x80;
    for (std::uint32_t p = 0; p < pixelCount; ++p) {
        if (mask & bit) {
            writer.Put(fetch());
        }
        writer.Advance();
        bit = bit == 1 ? 0x80 : static_cast<std::uint8_t>(bit >> 1);
    }
}

bool IsPackedWidth(unsigned bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool Swapped(const TColorManager& manager) {
    return (manager.SourceOptions & soSwapBytes) != 0;
}

}  // namespace

void RowPackedToPacked(const TColorManager& Manager, std::span<const void* const> Source,
                       void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    if (PixelCount == 0) {
        return;
    }
    const unsigned sb = Manager.SourceSampleBits();
    const unsigned tb = Manager.TargetSampleBits();
    if (!IsPackedWidth(sb) || !IsPackedWidth(tb)) {
        return;  // fields must tile a byte
    }
    const std::uint8_t* src = FirstPlane(Source);
    auto* dst = static_cast<std::uint8_t*>(Target);
    // Equal widths with every pixel selected copy whole bytes, ceil(bits × count / 8): 5 pixels of
    // 4 bits copy 3 bytes, including the source's low nibble of the last byte.
    if (sb == tb && Mask == 0xFF) {
        std::memcpy(dst, src, (std::size_t(sb) * PixelCount + 7) / 8);
        return;
    }
    // 8 to 8 bits under a partial mask moves one byte per pixel.
    if (sb == 8 && tb == 8) {
        ForEachSelectedPixel<1>(dst, PixelCount, Mask,
                                [&](std::uint8_t* t, std::size_t j) { *t = src[j]; });
        return;
    }
    TPackedReader reader(src, sb);
    const std::uint16_t sourceMax = MaxFor(sb);
    const std::uint16_t targetMax = MaxFor(tb);
    // Values rescale by the ratio of the maxima, truncating: 2-bit 3 becomes 4-bit 15, and 4-bit 7
    // becomes 1-bit 0.
    PackRow(dst, tb, PixelCount, Mask, [&] {
        return static_cast<std::uint8_t>(MulDivWord(reader.Next(), targetMax, sourceMax));
    });
}

void RowIndexed16To16(const TColorManager& Manager, std::span<const void* const> Source,
                      void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    if (PixelCount == 0) {
        return;
    }
    const std::uint8_t* src = FirstPlane(Source);
    auto* dst = static_cast<std::uint8_t*>(Target);
    // The source is already low byte first, as targets are, so a fully selected row is one copy.
    if (!Swapped(Manager)) {
        if (Mask == 0xFF) {
            std::memcpy(dst, src, 2 * std::size_t(PixelCount));
            return;
        }
        ForEachSelectedPixel<2>(dst, PixelCount, Mask, [&](std::uint8_t* t, std::size_t j) {
            StoreSample16(t, LoadSample16<false>(src + 2 * j));
        });
        return;
    }
    // A swapped source is read high byte first and stored low byte first.
    ForEachSelectedPixel<2>(dst, PixelCount, Mask, [&](std::uint8_t* t, std::size_t j) {
        StoreSample16(t, LoadSample16<true>(src + 2 * j));
    });
}

void RowIndexed16ToPacked(const TColorManager& Manager, std::span<const void* const> Source,
                          void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    if (PixelCount == 0) {
        return;
    }
    const unsigned tb = Manager.TargetSampleBits();
    if (!IsPackedWidth(tb)) {
        return;
    }
    const std::uint8_t* src = FirstPlane(Source);
    const std::uint16_t targetMax = MaxFor(tb);
    const bool swap = Swapped(Manager);
    std::size_t j = 0;
    PackRow(static_cast<std::uint8_t*>(Target), tb, PixelCount, Mask, [&] {
        const std::uint8_t* p = src + 2 * j++;
        const std::uint16_t index = swap ? LoadSample16<true>(p) : LoadSample16<false>(p);
        // Indices scale to the target width, truncating: 4369 becomes 1 in 4 bits, and 65535
        // becomes 15.
        return static_cast<std::uint8_t>(MulDivWord(index, targetMax, 65535));
    });
}

void RowPackedToIndexed16(const TColorManager& Manager, std::span<const void* const> Source,
                          void* Target, std::uint32_t PixelCount, std::uint8_t Mask) {
    if (PixelCount == 0) {
        return;
    }
    const unsigned sb = Manager.SourceSampleBits();
    if (!IsPackedWidth(sb)) {
        return;
    }
    TPackedReader reader(FirstPlane(Source), sb);
    const std::uint16_t sourceMax = MaxFor(sb);
    const bool swap = Swapped(Manager);
    ForEachSelectedPixel<2>(static_cast<std::uint8_t*>(Target), PixelCount, Mask,
                            [&](std::uint8_t* t, std::size_t) {
                                // Packed values widen to 16 bits: 4-bit 1 gives 4369, and 15 gives
                                // 65535.
                                const std::uint16_t v = MulDivWord(reader.Next(), 65535, sourceMax);
                                // Here the source swap option also decides the stored order:
                                // swapped values land high byte first.
                                StoreSample16(t, swap ? SwapWord(v) : v);
                            });
}

}  // namespace corvala
