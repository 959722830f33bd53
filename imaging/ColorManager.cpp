/*
 * Holds the description of a source and a target sample layout and turns it into one row routine
 * plus a gamma table. The setters record widths, counts and models, and they set changed_ only
 * when a value differs. ConvertScanline and PlainPlacement call SelectConverter while changed_ is
 * set; it clears the flag only after choosing, so an error at selection repeats on the next row.
 * SetGammaValues builds the table from the sample bits in force at that moment.
 */
#include "imaging/ColorManager.h"

#include <algorithm>
#include <cmath>

#include "framework/Exceptions.h"
#include "imaging/ColorConverters.h"
#include "imaging/ImageMessages.h"

namespace corvala {

namespace {

// SelectConverter requires such a source exactly when the target is cmIndexed or cmGray. So a
// cmGrayAlpha target either raises there or ends with no routine.
bool IsGrayOrIndexed(TColorModel model) {
    return model == cmIndexed || model == cmGray || model == cmGrayAlpha;
}

bool HasAlpha(TColorModel model) {
    return model == cmGrayAlpha || model == cmRGBA || model == cmBGRA;
}

bool IsRGBTarget(TColorModel model) {
    return model == cmRGB || model == cmRGBA;
}

bool IsBGRTarget(TColorModel model) {
    return model == cmBGR || model == cmBGRA;
}

// Widths the packed routines can address: fields that tile a byte.
bool IsPackedWidth(std::uint8_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool IsWideWidth(std::uint8_t bits) {
    return bits == 8 || bits == 16;
}

// Rejects 0 and anything above the limit before storing, so a failed call leaves the field and
// Changed as they were; an equal value is not a change.
void SetChecked(std::uint8_t& field, std::uint8_t value, std::uint8_t limit, const char* message,
                bool& changed) {
    if (value == 0 || value > limit) {
        TColorManager::RaiseConversionError(message);
    }
    if (field != value) {
        field = value;
        changed = true;
    }
}

// 16 to 16 has its own routine, 16 to or from a packed width has another, and packed to packed has
// a third. For example, 16 to 4 gives RowIndexed16ToPacked, while 3 to 8 gives none.
TRowConverter PickIndexed(std::uint8_t source, std::uint8_t target) {
    if (source == 16) {
        if (target == 16) {
            return RowIndexed16To16;
        }
        return IsPackedWidth(target) ? RowIndexed16ToPacked : nullptr;
    }
    if (target == 16) {
        return IsPackedWidth(source) ? RowPackedToIndexed16 : nullptr;
    }
    return IsPackedWidth(source) && IsPackedWidth(target) ? RowPackedToPacked : nullptr;
}

// With neither side at 16 bits, both must be packed widths; once either side is 16, both must be 8
// or 16. So 8 to 16 uses RowGrayWide, but 4 to 16 gets no routine.
TRowConverter PickGray(std::uint8_t source, std::uint8_t target) {
    if (source != 16 && target != 16) {
        return IsPackedWidth(source) && IsPackedWidth(target) ? RowPackedToPacked : nullptr;
    }
    return IsWideWidth(source) && IsWideWidth(target) ? RowGrayWide : nullptr;
}

// Color routines handle 8- and 16-bit samples only; with other widths
// there is no routine rather than one that silently writes nothing.
TRowConverter PickByTarget(TColorModel target, std::uint8_t sourceBits, std::uint8_t targetBits,
                           TRowConverter toRGB, TRowConverter toBGR) {
    if (!IsWideWidth(sourceBits) || !IsWideWidth(targetBits)) {
        return nullptr;
    }
    if (IsRGBTarget(target)) {
        return toRGB;
    }
    if (IsBGRTarget(target)) {
        return toBGR;
    }
    // A color source aimed at CMYK, Lab or any other model that is neither RGB nor BGR gets no
    // routine.
    return nullptr;
}

// Writes entries 0..Last of a gamma table: Scale * (i / Last) ^ Exponent,
// rounded to the nearest level; the entries after Last keep their values.
void FillGammaRamp(std::array<std::uint8_t, 256>& Table, float Exponent, unsigned Last,
                   unsigned Scale) {
    // With the default exponent 1/2.2, Last 255 and Scale 255, entry 64 is 255 * (64/255)^0.4545,
    // about 136.04, stored as 136.
    for (unsigned i = 0; i <= Last; ++i) {
        const long double ratio = static_cast<long double>(i) / Last;
        const long double value = std::nearbyint(Scale * std::pow(ratio, (long double)Exponent));
        Table[i] = static_cast<std::uint8_t>(value);
    }
}

// The exponent of the gamma values every color manager starts with.
float DefaultGammaExponent() {
    // This is the same float expression SetGammaValues computes for image gamma 1 and screen gamma
    // 2.2, so the exact comparison there matches the constructor's call.
    return 1.0f / (1.0f * 2.2f);
}

}  // namespace

TColorManager::TColorManager() {
    SetGammaValues(1.0f, 2.2f);
}

void TColorManager::RaiseConversionError(const std::string& Message) {
    throw EColorConversionError(Message);
}

void TColorManager::SetSourceSampleBits(std::uint8_t Value) {
    SetChecked(sourceSampleBits_, Value, 16, kMsgInvalidColorDepth, changed_);
}

void TColorManager::SetTargetSampleBits(std::uint8_t Value) {
    SetChecked(targetSampleBits_, Value, 16, kMsgInvalidColorDepth, changed_);
}

void TColorManager::SetSourceSampleCount(std::uint8_t Value) {
    SetChecked(sourceSampleCount_, Value, 4, kMsgInvalidSampleCount, changed_);
}

void TColorManager::SetTargetSampleCount(std::uint8_t Value) {
    SetChecked(targetSampleCount_, Value, 4, kMsgInvalidSampleCount, changed_);
}

void TColorManager::SetSourceModel(TColorModel Value) {
    if (sourceModel_ != Value) {
        sourceModel_ = Value;
        changed_ = true;
    }
}

void TColorManager::SetTargetModel(TColorModel Value) {
    if (targetModel_ != Value) {
        targetModel_ = Value;
        changed_ = true;
    }
}

// Reads the current sample bits, so widths set after this call leave the table built for the old
// ones.
void TColorManager::SetGammaValues(float ImageGammaValue, float ScreenGammaValue) {
    imageGamma_ = ImageGammaValue > 0 ? ImageGammaValue : 1.0f;
    screenGamma_ = ScreenGammaValue > 0 ? ScreenGammaValue : 2.2f;
    const float exponent = 1.0f / (imageGamma_ * screenGamma_);
    const unsigned targetMax = (1u << targetSampleBits_) - 1;
    // The table holds 256 byte entries: wider targets get the 8-bit ramp.
    const unsigned last = sourceSampleBits_ < 8 && targetMax < 256 ? targetMax : 255;
    const unsigned scale = targetSampleBits_ < 8 ? targetMax : 255;
    if (exponent == DefaultGammaExponent() && last == 255 && scale == 255) {
        // Every reader starts with this table: computed once, not per image.
        static const std::array<std::uint8_t, 256> defaultTable = [] {
            std::array<std::uint8_t, 256> table{};
            FillGammaRamp(table, DefaultGammaExponent(), 255, 255);
            return table;
        }();
        gammaTable_ = defaultTable;
        return;
    }
    FillGammaRamp(gammaTable_, exponent, last, scale);
}

void TColorManager::SetYCbCrLayout(std::span<const float> Coefficients, std::uint8_t Horizontal,
                                   std::uint8_t Vertical) {
    for (std::size_t i = 0; i < Coefficients.size() && i < lumaCoefficients_.size(); ++i) {
        lumaCoefficients_[i] = Coefficients[i];
    }
    const auto valid = [](std::uint8_t v) { return v == 1 || v == 2 || v == 4; };
    // Vertical above horizontal, such as 2 and 4, is refused, while 4 and 2 or 2 and 2 are kept.
    if (!valid(Horizontal) || !valid(Vertical)) {
        RaiseConversionError(kMsgInvalidSubsampling);
    }
    if (Horizontal < Vertical) {
        RaiseConversionError(kMsgVerticalSubsampling);
    }
    horizontalSubsampling_ = Horizontal;
    verticalSubsampling_ = Vertical;
}

// Setting Changed on a real difference makes the next row re-run SelectConverter, which rebuilds
// the YCbCr tables for a YCbCr or PhotoYCC source.
void TColorManager::SetYCbCrReference(std::span<const float> ReferenceBlackWhite) {
    std::array<float, 6> reference{0, 255, 128, 255, 128, 255};
    if (ReferenceBlackWhite.size() == reference.size() &&
        std::all_of(ReferenceBlackWhite.begin(), ReferenceBlackWhite.end(),
                    [](float v) { return std::isfinite(v); })) {
        std::copy(ReferenceBlackWhite.begin(), ReferenceBlackWhite.end(), reference.begin());
    }
    if (reference != ycbcrReference_) {
        ycbcrReference_ = reference;
        changed_ = true;
    }
}

// The routine is cleared first, so a raised error leaves none selected, while Changed stays set
// until the end.
void TColorManager::SelectConverter() {
    converter_ = nullptr;
    // A gray or indexed source needs an indexed or gray target, and the other way round. Gray to
    // RGB or RGB to indexed raises here.
    if (IsGrayOrIndexed(sourceModel_) != (targetModel_ == cmIndexed || targetModel_ == cmGray)) {
        RaiseConversionError(kMsgIndexedConversion);
    }
    SourceOptions = HasAlpha(sourceModel_) ? (SourceOptions | soAlpha) : (SourceOptions & ~soAlpha);
    TargetOptions = HasAlpha(targetModel_) ? (TargetOptions | soAlpha) : (TargetOptions & ~soAlpha);

    const std::uint8_t sb = sourceSampleBits_;
    const std::uint8_t tb = targetSampleBits_;
    switch (sourceModel_) {
        case cmIndexed:
            converter_ = PickIndexed(sb, tb);
            break;
        case cmGray:
            converter_ = PickGray(sb, tb);
            break;
        case cmGrayAlpha:
            converter_ = IsWideWidth(sb) && IsWideWidth(tb) ? RowGrayWide : nullptr;
            break;
        case cmRGB:
        case cmRGBA:
            converter_ = PickByTarget(targetModel_, sb, tb, RowRGBToRGB, RowRGBToBGR);
            break;
        case cmBGR:
        case cmBGRA:
            converter_ = PickByTarget(targetModel_, sb, tb, RowBGRToRGB, RowBGRToBGR);
            break;
        case cmCMYK:
            converter_ = PickByTarget(targetModel_, sb, tb, RowCMYKToRGB, RowCMYKToBGR);
            break;
        case cmCIELab:
            converter_ = PickByTarget(targetModel_, sb, tb, RowLabToRGB, RowLabToBGR);
            break;
        case cmYCbCr:
            // The tables are rebuilt before the width check, so they are built even when no
            // routine results.
            BuildYCbCrTables();
            converter_ = PickByTarget(targetModel_, sb, tb, RowYCbCrToRGB, RowYCbCrToBGR);
            break;
        case cmPhotoYCC:
            BuildYCbCrTables();
            converter_ = PickByTarget(targetModel_, sb, tb, RowPhotoYCCToRGB, RowPhotoYCCToBGR);
            break;
        case cmUnknown:
        case cmCMY:
        default:
            break;
    }
    changed_ = false;
}

void TColorManager::ConvertScanline(std::span<const void* const> Source, void* Target,
                                    std::uint32_t PixelCount, std::uint8_t Mask) {
    if (changed_) {
        SelectConverter();
    }
    if (converter_ == nullptr) {
        RaiseConversionError(kMsgNoConversionMethod);
    }
    converter_(*this, Source, Target, PixelCount, Mask);
}

// Only 8-bit to 8-bit set-ups with a plain routine qualify; every other case returns nullopt, and
// the caller falls back to ConvertScanline.
std::optional<TPlainPlacement> TColorManager::PlainPlacement() {
    if (changed_) {
        SelectConverter();
    }
    if (converter_ == nullptr || sourceSampleBits_ != 8 || targetSampleBits_ != 8) {
        return std::nullopt;
    }
    const bool sourceAlpha = (SourceOptions & soAlpha) != 0;
    const bool targetAlpha = (TargetOptions & soAlpha) != 0;
    TPlainPlacement placement;
    // At 8 bits, a packed-to-packed routine copies one byte per pixel, which the default steps of
    // 1 describe.
    if (converter_ == RowPackedToPacked) {
        return placement;  // one byte copied per pixel
    }
    if (converter_ == RowGrayWide) {
        placement.SourceStep = sourceAlpha ? 2 : 1;  // the gray byte; alpha is dropped
        return placement;
    }
    const bool reverse = converter_ == RowRGBToBGR || converter_ == RowBGRToRGB;
    if (!reverse && converter_ != RowRGBToRGB && converter_ != RowBGRToBGR) {
        return std::nullopt;
    }
    // A target alpha without a source alpha is left as the row held it.
    if (targetAlpha && !sourceAlpha) {
        return std::nullopt;
    }
    // For example, RGBA to BGR gives SourceStep 4, TargetStep 3, Reverse true and CopyAlpha false.
    placement.SourceStep = sourceAlpha ? 4 : 3;
    placement.TargetStep = targetAlpha ? 4 : 3;
    placement.Reverse = reverse;
    placement.CopyAlpha = sourceAlpha && targetAlpha;
    // A gamma of 1 (a file's 1/2.2 shown on a 2.2 screen) maps every value
    // to itself: then there is nothing to look up.
    bool identity = true;
    for (std::size_t i = 0; i < gammaTable_.size() && identity; ++i) {
        identity = gammaTable_[i] == i;
    }
    // Gamma is handed out only when the target asks for it and at least one of the 256 entries
    // differs from its index.
    placement.Gamma = (TargetOptions & soGamma) != 0 && !identity ? &gammaTable_ : nullptr;
    return placement;
}

// Three samples of 5 bits give pf15bit, and three of 8 or 16 bits give pf24bit. One sample of 5 to
// 7 bits, or any count of two, gives pfCustom.
TPixelFormat TColorManager::PixelFormatFor(bool UseTarget) const {
    const unsigned bits = UseTarget ? targetSampleBits_ : sourceSampleBits_;
    const unsigned count = UseTarget ? targetSampleCount_ : sourceSampleCount_;
    switch (count) {
        case 1:
            if (bits == 1) {
                return pf1bit;
            }
            if (bits >= 2 && bits <= 4) {
                return pf4bit;
            }
            if (bits >= 8 && bits <= 16) {
                return pf8bit;
            }
            return pfCustom;
        case 3:
            return bits >= 1 && bits <= 5 ? pf15bit : pf24bit;
        case 4:
            return bits >= 8 ? pf32bit : pfCustom;
        default:
            return pfCustom;
    }
}

}  // namespace corvala
