/*
 * Reverses PNG row filters and, for the bitmap-loading path, places the reconstructed pixels into
 * a bitmap row in the same pass. On x86-64 with SSE2, UnfilterRow and UnfilterAndPlaceRow first
 * hand the row to vector loops that work on whole pixels and return how many bytes they finished.
 * UnfilterBytes then completes the row from that offset, reading the finished bytes in Target as
 * left neighbours. The vector loops carry the previous reconstructed pixel, and for Paeth the
 * previous above pixel, in registers, because each pixel depends on the one before it. Without
 * SSE2, every row goes through the byte loop and PlacePixel.
 */
#include "imaging/formats/PNGFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace corvala {

namespace {

// Values of the filter type byte that begins each PNG row.
enum : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Bytes From .. Count - 1 one at a time; the bytes before From are done.
void UnfilterBytes(std::uint8_t FilterType, const std::uint8_t* Line, const std::uint8_t* Previous,
                   std::uint8_t* Target, std::int32_t Stride, std::int32_t From,
                   std::int32_t Count) {
    for (std::int32_t i = From; i < Count; ++i) {
        // The left neighbour is read from Target, not Line, because Sub, Average and Paeth predict
        // from reconstructed bytes. The first Stride bytes have no left neighbour and use 0. This
        // is also why the loop can start at From: the bytes before it are already final in Target.
        const int left = i >= Stride ? Target[i - Stride] : 0;
        const int above = Previous[i];
        int predictor = 0;
        switch (FilterType) {
            case kSub:
                predictor = left;
                break;
            case kUp:
                predictor = above;
                break;
            case kAverage:
                // Rounds down in int, so left 255 and above 254 give 509 / 2 = 254, with no
                // wraparound.
                predictor = (left + above) / 2;
                break;
            case kPaeth:
                predictor = PredictPaeth(std::uint8_t(left), std::uint8_t(above),
                                         i >= Stride ? Previous[i - Stride] : 0);
                break;
            default:
                break;
        }
        // The cast wraps modulo 256: a filtered 200 with predictor 100 gives 300, stored as 44.
        Target[i] = std::uint8_t(Line[i] + predictor);
    }
}

// Places one reconstructed pixel as the color manager's row routine would.
inline void PlacePixel(const TPlainPlacement& Placement, const std::uint8_t* Source,
                       std::uint8_t* Target) {
    // A one-byte target takes only the first source byte, with no gamma. For gray with alpha, that
    // drops the alpha.
    if (Placement.TargetStep == 1) {
        Target[0] = Source[0];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // Gamma applies to the three colour samples only. Reverse swaps the first and third,
        // turning RGB into BGR.
        const std::uint8_t v = Placement.Gamma ? (*Placement.Gamma)[Source[k]] : Source[k];
        Target[Placement.Reverse ? 2 - k : k] = v;
    }
    if (Placement.CopyAlpha) {
        Target[3] = Source[3];
    }
}

#if defined(__SSE2__) && defined(__x86_64__)

// A pixel of up to eight bytes, one byte in each 16-bit lane, so that sums
// and differences of three pixels need no care for overflow.
inline __m128i LoadWidePixel(const std::uint8_t* p) {
    // Always reads 8 bytes whatever the stride, so callers keep i + 8 within Count. The unpack
    // zero-extends each byte to a 16-bit lane.
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

// A pixel of up to four bytes, one byte in each byte lane.
inline __m128i LoadPixel(const std::uint8_t* p) {
    // Reads 4 bytes whatever the stride, so callers keep i + 4 within Count. memcpy avoids an
    // unaligned dereference.
    std::uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return _mm_cvtsi32_si128(int(bits));
}

inline __m128i Absolute(__m128i v) {
    // max(v, -v). The lanes hold differences of at most ±510, so the negation cannot overflow 16
    // bits.
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// The reconstructed pixel from the filtered one (x), its left neighbour
// (a), the pixel above (b) and the one above left (c), in 16-bit lanes.
template <std::uint8_t Filter>
inline __m128i ReconstructWide(__m128i x, __m128i a, __m128i b, __m128i c) {
    // Masking each lane to its low byte gives the same modulo-256 wrap as byte arithmetic.
    const __m128i low = _mm_set1_epi16(0xFF);
    if constexpr (Filter == kSub) {
        return _mm_and_si128(_mm_add_epi16(x, a), low);
    } else if constexpr (Filter == kUp) {
        return _mm_and_si128(_mm_add_epi16(x, b), low);
    } else if constexpr (Filter == kAverage) {
        // In 16-bit lanes, (a + b) >> 1 is the exact floor: a = 255, b = 254 gives 254.
        return _mm_and_si128(_mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(a, b), 1)), low);
    } else if constexpr (Filter == kPaeth) {
        // pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|: a unless pa is
        // beaten, then b unless pb is beaten by pc, else c.
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pa = Absolute(bc);
        const __m128i pb = Absolute(ac);
        const __m128i pc = Absolute(_mm_add_epi16(ac, bc));
        // notA is set where pa > pb or pa > pc, the negation of PredictPaeth's pa <= pb && pa <=
        // pc. useC is set where pb > pc, matching pb <= pc ? Above : UpperLeft. The masks then
        // select lane by lane.
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i useC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
        const __m128i predictor =
            _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
        return _mm_and_si128(_mm_add_epi16(x, predictor), low);
    } else {
        return x;
    }
}

// The same in byte lanes, for the filters that need no wider sums: the
// average rounds down, one less than the rounding-up average where the
// sum is odd.
template <std::uint8_t Filter>
inline __m128i Reconstruct(__m128i x, __m128i a, __m128i b) {
    if constexpr (Filter == kSub) {
        return _mm_add_epi8(x, a);
    } else if constexpr (Filter == kUp) {
        return _mm_add_epi8(x, b);
    } else if constexpr (Filter == kAverage) {
        const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
        // _mm_avg_epu8 computes (a + b + 1) >> 1. The low bit of a ^ b is the parity of a + b, so
        // subtracting it gives the floor: a = 3, b = 4 gives avg 4, odd 1, result 3.
        return _mm_add_epi8(x, _mm_sub_epi8(_mm_avg_epu8(a, b), odd));
    } else {
        return x;
    }
}

// Whole pixels of Stride bytes while the reads of whole words stay within
// the row; Emit(pixel, bytes) sees each reconstructed pixel, its bytes from
// the lowest up. Returns the bytes done.
template <int Stride, std::uint8_t Filter, class Emit>
std::int32_t UnfilterPixels(const std::uint8_t* Line, const std::uint8_t* Previous,
                            std::uint8_t* Target, std::int32_t Count, Emit&& emit) {
    std::int32_t i = 0;
    // Byte lanes serve strides up to 4. Paeth needs signed sums, so it and strides 6 and 8 take
    // the 16-bit path.
    if constexpr (Stride <= 4 && Filter != kPaeth) {
        __m128i a = _mm_setzero_si128();
        // The condition follows the 4-byte read. For Stride 3 and Count 9, pixels start at 0 and
        // 3; at 6 the read would end at 10, so 6 is returned and bytes 6 to 8 are left to
        // UnfilterBytes. Lanes beyond Stride carry bytes of the next pixel, but lanes never mix,
        // and those bytes are not stored.
        for (std::int32_t j = 0; i + 4 <= Count; i += Stride, ++j) {
            a = Reconstruct<Filter>(LoadPixel(Line + i), a, LoadPixel(Previous + i));
            const auto bits = std::uint32_t(_mm_cvtsi128_si32(a));
            // Only Stride bytes are written, so the byte read past the pixel never reaches Target.
            std::memcpy(Target + i, &bits, Stride);
            // j is the pixel index within the row. The emitted bytes are the finished pixel,
            // lowest byte first.
            emit(j, bits);
        }
    } else {
        __m128i a = _mm_setzero_si128();
        __m128i c = _mm_setzero_si128();
        // With Stride 4 and Count 16, pixels start at 0, 4 and 8; at 12 the 8-byte read would pass
        // the end, so 12 is returned.
        for (std::int32_t j = 0; i + 8 <= Count; i += Stride, ++j) {
            const __m128i b = LoadWidePixel(Previous + i);
            a = ReconstructWide<Filter>(LoadWidePixel(Line + i), a, b, c);
            // Every lane is already masked to 0..255, so the saturating pack is exact.
            const auto bits = std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(a, a)));
            std::memcpy(Target + i, &bits, Stride);
            emit(j, bits);
            // This pixel's above neighbour becomes the upper-left of the next. a and c start at
            // zero for the first pixel.
            c = b;
        }
    }
    return i;
}

// Used when only Target is wanted.
struct TNoEmit {
    void operator()(std::int32_t, std::uint64_t) const {}
};

template <int Stride>
std::int32_t UnfilterPixelsBy(std::uint8_t FilterType, const std::uint8_t* Line,
                              const std::uint8_t* Previous, std::uint8_t* Target,
                              std::int32_t Count) {
    switch (FilterType) {
        case kSub:
            return UnfilterPixels<Stride, kSub>(Line, Previous, Target, Count, TNoEmit{});
        case kAverage:
            return UnfilterPixels<Stride, kAverage>(Line, Previous, Target, Count, TNoEmit{});
        case kPaeth:
            return UnfilterPixels<Stride, kPaeth>(Line, Previous, Target, Count, TNoEmit{});
        // Up is handled by UnfilterUp. Any other type returns 0, leaving the whole row to the byte
        // loop.
        default:
            return 0;
    }
}

// Up has no chain from pixel to pixel: sixteen bytes at a time.
std::int32_t UnfilterUp(const std::uint8_t* Line, const std::uint8_t* Previous,
                        std::uint8_t* Target, std::int32_t Count) {
    std::int32_t i = 0;
    // Up takes nothing from the left, so strides do not matter. Each block is loaded before it is
    // stored, which lets Target be Line. A tail of fewer than 16 bytes is left to UnfilterBytes.
    for (; i + 16 <= Count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Line + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Previous + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Target + i), _mm_add_epi8(x, b));
    }
    return i;
}

// Places pixels from their bytes: colour samples reordered, or looked up in
// the gamma table one by one.
template <int TargetStep, bool Reverse, bool CopyAlpha, bool Gamma>
struct TPlaceBytes {
    // Start of the bitmap row. Table is the gamma table, or null when Gamma is false.
    std::uint8_t* Pixels;
    const std::uint8_t* Table;

    void operator()(std::int32_t j, std::uint64_t bytes) const {
        std::uint8_t* t = Pixels + std::size_t(j) * TargetStep;
        const auto bits = std::uint32_t(bytes);
        if constexpr (TargetStep == 1) {
            *t = std::uint8_t(bits);
        } else if constexpr (Gamma) {
            const std::uint8_t r = Table[bits & 0xFF];
            const std::uint8_t g = Table[(bits >> 8) & 0xFF];
            const std::uint8_t b = Table[(bits >> 16) & 0xFF];
            t[0] = Reverse ? b : r;
            t[1] = g;
            t[2] = Reverse ? r : b;
            if constexpr (CopyAlpha) {
                t[3] = std::uint8_t(bits >> 24);
            }
        } else {
            std::uint32_t placed = bits;
            if constexpr (Reverse) {
                // Swaps bytes 0 and 2 and keeps 1 and 3. With bytes R, G, B, A read as 0x44332211,
                // the result is 0x44112233: bytes 33, 22, 11, 44, that is B, G, R, A.
                placed = (bits & 0xFF00FF00u) | ((bits >> 16) & 0xFFu) | ((bits & 0xFFu) << 16);
            }
            // Without alpha, only 3 bytes are written, so the fourth target byte is left alone.
            std::memcpy(t, &placed, CopyAlpha ? 4 : 3);
        }
    }
};

template <int Stride, class Place>
std::int32_t UnfilterAndPlacePixels(std::uint8_t FilterType, const std::uint8_t* Line,
                                    const std::uint8_t* Previous, std::uint8_t* Row,
                                    std::int32_t Count, const Place& place) {
    switch (FilterType) {
        case kSub:
            return UnfilterPixels<Stride, kSub>(Line, Previous, Row, Count, place);
        case kUp:
            return UnfilterPixels<Stride, kUp>(Line, Previous, Row, Count, place);
        case kAverage:
            return UnfilterPixels<Stride, kAverage>(Line, Previous, Row, Count, place);
        case kPaeth:
            return UnfilterPixels<Stride, kPaeth>(Line, Previous, Row, Count, place);
        default:
            // None and unknown types reconstruct as x itself. The bytes are still copied into Row
            // and placed.
            return UnfilterPixels<Stride, kNone>(Line, Previous, Row, Count, place);
    }
}

template <int Stride, int TargetStep, bool Reverse, bool CopyAlpha>
std::int32_t PlaceWithGammaOrNot(std::uint8_t FilterType, const std::uint8_t* Line,
                                 const std::uint8_t* Previous, std::uint8_t* Row,
                                 std::int32_t Count, const TPlainPlacement& Placement,
                                 std::uint8_t* Pixels) {
    // Choosing the template once per row keeps the gamma test out of the per-pixel functor.
    if (Placement.Gamma != nullptr) {
        return UnfilterAndPlacePixels<Stride>(
            FilterType, Line, Previous, Row, Count,
            TPlaceBytes<TargetStep, Reverse, CopyAlpha, true>{Pixels, Placement.Gamma->data()});
    }
    return UnfilterAndPlacePixels<Stride>(
        FilterType, Line, Previous, Row, Count,
        TPlaceBytes<TargetStep, Reverse, CopyAlpha, false>{Pixels, nullptr});
}

// The placements of the PNG reader's 8-bit layouts: gray with alpha to
// gray, RGB to BGR, RGBA to BGRA. Returns the bytes done; 0 for others.
std::int32_t UnfilterAndPlaceFast(std::uint8_t FilterType, const std::uint8_t* Line,
                                  const std::uint8_t* Previous, std::uint8_t* Row,
                                  std::int32_t Count, const TPlainPlacement& Placement,
                                  std::uint8_t* Pixels) {
    const TPlainPlacement& p = Placement;
    // Gray with alpha to gray keeps only the gray byte, as PlacePixel does for a one-byte target,
    // with no gamma.
    if (p.SourceStep == 2 && p.TargetStep == 1) {
        return UnfilterAndPlacePixels<2>(FilterType, Line, Previous, Row, Count,
                                         TPlaceBytes<1, false, false, false>{Pixels, nullptr});
    }
    if (p.SourceStep == 3 && p.TargetStep == 3 && p.Reverse) {
        return PlaceWithGammaOrNot<3, 3, true, false>(FilterType, Line, Previous, Row, Count, p,
                                                      Pixels);
    }
    if (p.SourceStep == 4 && p.TargetStep == 4 && p.Reverse && p.CopyAlpha) {
        return PlaceWithGammaOrNot<4, 4, true, true>(FilterType, Line, Previous, Row, Count, p,
                                                     Pixels);
    }
    // Other layouts do nothing here, and the caller's loops handle the whole row.
    return 0;
}

#endif

}  // namespace

std::uint8_t PredictPaeth(std::uint8_t Left, std::uint8_t Above, std::uint8_t UpperLeft) {
    // Computed in int so no sum wraps. With Left 10, Above 20 and UpperLeft 15: p = 15, pa = 5, pb
    // = 5, pc = 0, so UpperLeft is chosen.
    const int p = int(Left) + int(Above) - int(UpperLeft);
    const int pa = std::abs(p - int(Left));
    const int pb = std::abs(p - int(Above));
    const int pc = std::abs(p - int(UpperLeft));
    if (pa <= pb && pa <= pc) {
        return Left;
    }
    return pb <= pc ? Above : UpperLeft;
}

void UnfilterRow(std::uint8_t FilterType, const std::uint8_t* Line, const std::uint8_t* Previous,
                 std::uint8_t* Target, std::int32_t Stride, std::int32_t Count) {
    if (Count <= 0) {
        return;
    }
    if (FilterType < kSub || FilterType > kPaeth) {
        // None, and unknown types, which are taken as None.
        if (Target != Line) {
            // memmove because Target may overlap Line.
            std::memmove(Target, Line, std::size_t(Count));
        }
        return;
    }
    std::int32_t done = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (FilterType == kUp) {
        done = UnfilterUp(Line, Previous, Target, Count);
    } else {
        // Other strides, such as 1, have no vector loop and use only the byte loop.
        switch (Stride) {
            case 2:
                done = UnfilterPixelsBy<2>(FilterType, Line, Previous, Target, Count);
                break;
            case 3:
                done = UnfilterPixelsBy<3>(FilterType, Line, Previous, Target, Count);
                break;
            case 4:
                done = UnfilterPixelsBy<4>(FilterType, Line, Previous, Target, Count);
                break;
            case 6:
                done = UnfilterPixelsBy<6>(FilterType, Line, Previous, Target, Count);
                break;
            case 8:
                done = UnfilterPixelsBy<8>(FilterType, Line, Previous, Target, Count);
                break;
            default:
                break;
        }
    }
#endif
    // Relies on Target[0, done) holding finished bytes, which UnfilterBytes reads as left
    // neighbours.
    UnfilterBytes(FilterType, Line, Previous, Target, Stride, done, Count);
}

void UnfilterAndPlaceRow(std::uint8_t FilterType, const std::uint8_t* Line,
                         const std::uint8_t* Previous, std::uint8_t* Row, std::int32_t Count,
                         const TPlainPlacement& Placement, std::uint8_t* Pixels) {
    // Clamped to 1 so the division and pixel loop below never use zero.
    const std::int32_t stride = std::max<std::int32_t>(Placement.SourceStep, 1);
    std::int32_t done = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    done = UnfilterAndPlaceFast(FilterType, Line, Previous, Row, Count, Placement, Pixels);
#endif
    // The rest of the row byte by byte, then placed pixel by pixel.
    const std::int32_t placed = done / stride;
    if (FilterType >= kSub && FilterType <= kPaeth) {
        UnfilterBytes(FilterType, Line, Previous, Row, stride, done, Count);
    } else if (Count > done) {
        // For None and unknown types, the rest of Line is copied. Row already holds the bytes the
        // fast path did.
        std::memcpy(Row + done, Line + done, std::size_t(Count - done));
    }
    // Places only whole pixels not yet emitted: stride 3, Count 9 and done 6 give placed 2, so
    // only pixel 2 is placed here.
    for (std::int32_t j = placed; (j + 1) * stride <= Count; ++j) {
        PlacePixel(Placement, Row + std::size_t(j) * stride,
                   Pixels + std::size_t(j) * Placement.TargetStep);
    }
}

}  // namespace corvala
