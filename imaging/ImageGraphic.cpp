/*
 * Carries out the shared steps of a reader's load: releasing the image, reading the header into
 * Properties, the starting, running and ending progress notifications, and the clean-up that ends
 * the decoder and manages colour. BeginLoad returns a TLoadGuard whose Finish or destructor calls
 * CleanUpLoad, so an ending notification follows the starting one. Byte-order helpers, rounded
 * MulDiv and the undoing of horizontal differencing live here as well, the last with an SSE2 path
 * when the compiler offers it.
 */
#include "imaging/ImageGraphic.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ColourProfiles.h"

namespace corvala {

namespace {

// Image sizes come as 32-bit unsigned values; the bitmap takes signed ones.
std::int32_t ClampToInt32(std::int64_t value) {
    // Negative values clamp to 0 and anything above the int32 maximum to that maximum; for example
    // 4294967295 gives 2147483647.
    return std::int32_t(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TImageGraphic::TImageGraphic() = default;
TImageGraphic::~TImageGraphic() = default;

void TImageGraphic::Assign(const TBitmap& Source) {
    // Properties are copied before the base assignment; a source of another class keeps this
    // reader's Properties.
    if (const auto* reader = dynamic_cast<const TImageGraphic*>(&Source)) {
        Properties = reader->Properties;
    }
    TBitmap::Assign(Source);
}

bool TImageGraphic::RecognizesFile(const std::string& FileName) {
    TFileStream stream(FileName);
    return RecognizesStream(stream);
}

bool TImageGraphic::RecognizesStream(TStream& /*Stream*/) {
    return false;
}

bool TImageGraphic::ReadProperties(TStream& /*Stream*/, std::int32_t /*ImageIndex*/) {
    return ResetProperties();
}

bool TImageGraphic::ResetProperties() {
    Properties = TImageProperties{};
    Properties.StoredGamma = 1.0f;
    return false;
}

void TImageGraphic::PrepareLoad(TStream& Stream) {
    ReleaseImage();
    // Recorded before the header is read, so offsets stay relative to where this image starts
    // within the stream.
    StreamBase = Stream.Position();
    // Raises before any notification is sent, so no ending notification is owed.
    if (!ReadProperties(Stream, 0)) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {FormatName()});
    }
}

void TImageGraphic::StartPreparing(std::int64_t Width) {
    // A one-row rectangle across the image; NotifyRowDone moves it down one row per call.
    ProgressRect = TRect{0, 0, ClampToInt32(Width), 1};
    NotifyStarting(kMsgPreparing);
}

TImageGraphic::TLoadGuard TImageGraphic::BeginLoad(TStream& Stream) {
    PrepareLoad(Stream);
    // Guarded before the first notification: a handler that raises on
    // "Preparing..." still gets its ending notification.
    TLoadGuard guard(*this);
    StartPreparing(Properties.ImageWidth);
    return guard;
}

void TImageGraphic::StartTransfer(const char* Caption) {
    NotifyEnding();
    NotifyStarting(Caption);
}

void TImageGraphic::NotifyStarting(const char* Caption) {
    Progress(psStarting, 0, false, ProgressRect, Caption);
}

void TImageGraphic::NotifyEnding() {
    Progress(psEnding, 0, false, ProgressRect, std::string());
}

void TImageGraphic::NotifyRowDone(std::int64_t Done) {
    // MulDiv gives -1 for a zero ImageHeight, which the clamp turns into 0; Done 50 of 200 rows
    // gives 25.
    const std::int64_t percent =
        std::clamp<std::int64_t>(MulDiv(Done, 100, Properties.ImageHeight), 0, 100);
    Progress(psRunning, std::uint8_t(percent), true, ProgressRect, std::string());
    ProgressRect.Offset(0, 1);
}

void TImageGraphic::AdvanceRow() {
    // RowCursor counts rows done, so the first call reports row 1.
    ++Properties.RowCursor;
    NotifyRowDone(Properties.RowCursor);
}

void TImageGraphic::SizeBitmapToImage() {
    SetWidth(ClampToInt32(Properties.ImageWidth));
    SetHeight(ClampToInt32(Properties.ImageHeight));
}

void TImageGraphic::ManageColour() {
    if (!ColourManaged() || Properties.ColourProfile.empty()) {
        return;
    }
    const bool rgb = PixelFormat() == pf24bit || PixelFormat() == pf32bit;
    // Only 24- and 32-bit pictures are deferred, keeping the profile for PendingColourProfile;
    // indexed palettes are converted here even when deferral is on.
    if (ColourConversionDeferred() && rgb) {
        pendingProfile_ = Properties.ColourProfile;
        return;
    }
    ConvertBitmapToSRGB(*this, Properties.ColourProfile);
}

void TImageGraphic::CleanUpLoad(bool Succeeded) {
    // Clears a profile kept by an earlier load, so a failed load reports none.
    pendingProfile_.clear();
    // Moving the decoder out leaves the member empty even if EndDecoding raises, and the local is
    // released on every path.
    std::unique_ptr<TDecoder> decoder = std::move(Decoder);
    if (Succeeded) {
        try {
            if (decoder) {
                decoder->EndDecoding();
            }
        } catch (...) {
            // On success an EndDecoding error still propagates, but only after the decoder is
            // released and the ending notification is sent; colour is then not managed.
            decoder.reset();
            NotifyEnding();
            throw;
        }
        decoder.reset();
        // Colour is converted after decoding ends and before the ending notification.
        ManageColour();
        NotifyEnding();
        return;
    }
    // The load already failed: its exception is the one the caller sees.
    try {
        if (decoder) {
            decoder->EndDecoding();
        }
    } catch (...) {
    }
    decoder.reset();
    try {
        NotifyEnding();
    } catch (...) {
    }
}

TImageGraphic::TLoadGuard::~TLoadGuard() {
    // Runs when Finish was never called, as on unwinding; a moved-from guard has finished_ set and
    // does nothing.
    if (!finished_) {
        reader_.CleanUpLoad(false);
    }
}

void TImageGraphic::TLoadGuard::Finish() {
    if (!finished_) {
        // Set before CleanUpLoad, so a clean-up that raises is not run a second time by the
        // destructor.
        finished_ = true;
        reader_.CleanUpLoad(true);
    }
}

void RaiseLoadError(const std::string& Message) {
    throw EInvalidGraphic(Message);
}

void RaiseLoadErrorFmt(std::string_view Template, std::initializer_list<std::string_view> Args) {
    throw EInvalidGraphic(FormatMessage(Template, Args));
}

void RaiseUnsupportedFmt(std::string_view Template, std::initializer_list<std::string_view> Args,
                         std::string Feature) {
    throw EUnsupportedGraphic(FormatMessage(Template, Args), std::move(Feature));
}

std::int64_t MulDiv(std::int64_t Number, std::int64_t Numerator, std::int64_t Denominator) {
    if (Denominator == 0) {
        return -1;
    }
    const std::int64_t product = Number * Numerator;
    // The sign is worked out first and the rounding is done on magnitudes, so halves go away from
    // zero: MulDiv(5, 100, 8) is 504 / 8 = 63 for 62.5, and MulDiv(-5, 100, 8) is -63.
    const bool negative = (product < 0) != (Denominator < 0);
    // Negating in unsigned arithmetic gives the magnitude even of the smallest int64 value.
    const std::uint64_t p = product < 0 ? 0 - std::uint64_t(product) : std::uint64_t(product);
    const std::uint64_t d =
        Denominator < 0 ? 0 - std::uint64_t(Denominator) : std::uint64_t(Denominator);
    const std::uint64_t rounded = (p + d / 2) / d;
    return negative ? -std::int64_t(rounded) : std::int64_t(rounded);
}

// Swaps byte by byte, so Data needs no alignment; Count counts 16-bit values.
void SwapWordsInPlace(void* Data, std::size_t Count) {
    auto* bytes = static_cast<std::uint8_t*>(Data);
    for (std::size_t i = 0; i < Count; ++i, bytes += 2) {
        std::swap(bytes[0], bytes[1]);
    }
}

void SwapLongsInPlace(void* Data, std::size_t Count) {
    auto* bytes = static_cast<std::uint8_t*>(Data);
    for (std::size_t i = 0; i < Count; ++i, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

namespace {

// Byte i + Stride accumulates byte i, in ascending order, modulo 256: a
// running sum per byte of the pixel. Sixteen bytes at a time, the sums
// within the block come from shifted adds and the block then adds the last
// pixel of the block before it, repeated across the block.
template <std::size_t Stride>
void AccumulateRow(std::uint8_t* Row, std::size_t Count) {
    // The first pixel stays as it is; only the Count pixels after it change.
    std::uint8_t* data = Row + Stride;
    const std::size_t total = Count * Stride;
    std::size_t i = 0;
#if defined(__SSE2__)
    // The vector path needs at least one whole 16-byte block; shorter rows, and the bytes after
    // the last whole block, go through the scalar loop.
    if (total >= 16) {
        // The last Stride bytes of `last` hold the pixel before the block.
        std::array<std::uint8_t, 16> first{};
        std::copy(Row, Row + Stride, first.end() - Stride);
        __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.data()));
        for (; i + 16 <= total; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            // The top Stride bytes of the previous result hold the last pixel's sums; they are
            // moved down to the low bytes.
            __m128i carry = _mm_srli_si128(last, 16 - Stride);
            if constexpr (Stride == 1) {
                v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                // For Stride 1, the one carried byte is spread to all sixteen lanes.
                carry = _mm_unpacklo_epi8(carry, carry);
                carry = _mm_shuffle_epi32(_mm_unpacklo_epi16(carry, carry), 0);
            } else if constexpr (Stride == 3) {
                // Because 16 is not a multiple of 3, the carry repeats every 3 bytes from byte 13
                // of the previous block. That is the byte 3 places before the next block's first.
                v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 6));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 12));
                carry = _mm_or_si128(carry, _mm_slli_si128(carry, 3));
                carry = _mm_or_si128(carry, _mm_slli_si128(carry, 6));
                carry = _mm_or_si128(carry, _mm_slli_si128(carry, 12));
            } else {
                static_assert(Stride == 4);
                v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                // The four bytes of the last pixel are repeated across the four 32-bit lanes.
                carry = _mm_shuffle_epi32(carry, 0);
            }
            last = _mm_add_epi8(v, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), last);
        }
    }
#endif
    // Ascending order lets each byte add the already summed byte Stride before it: bytes 10, 5, 3
    // with Stride 1 become 10, 15, 18.
    for (; i < total; ++i) {
        Row[i + Stride] = std::uint8_t(Row[i + Stride] + Row[i]);
    }
}

}  // namespace

void AccumulateRow1(std::uint8_t* Row, std::size_t Count) {
    AccumulateRow<1>(Row, Count);
}

void AccumulateRow3(std::uint8_t* Row, std::size_t Count) {
    AccumulateRow<3>(Row, Count);
}

void AccumulateRow4(std::uint8_t* Row, std::size_t Count) {
    AccumulateRow<4>(Row, Count);
}

}  // namespace corvala
