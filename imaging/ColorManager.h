#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/ColourStage.h"

namespace corvala {

// Arrangement of the samples within a pixel, listed in storage order.
enum TColorModel : std::uint8_t {
    cmUnknown,    // no samples
    cmIndexed,    // one palette index
    cmGray,       // gray
    cmGrayAlpha,  // gray, alpha
    cmRGB,        // red, green, blue
    cmRGBA,       // red, green, blue, alpha
    cmBGR,        // blue, green, red (the 24-bit bitmap order)
    cmBGRA,       // blue, green, red, alpha (the 32-bit bitmap order)
    cmCMY,        // cyan, magenta, yellow
    cmCMYK,       // cyan, magenta, yellow, black
    cmCIELab,     // L*, a*, b*
    cmYCbCr,      // Y, Cb, Cr
    cmPhotoYCC,   // Y, C1, C2
};

// Options of the source or target samples: a set in one byte.
using TSampleOptions = std::uint8_t;
// The last sample of each pixel is alpha. Derived from the models when a
// converter is selected; what a caller put there is overwritten.
constexpr TSampleOptions soAlpha = 1;
// Target side: color samples pass through the gamma table.
constexpr TSampleOptions soGamma = 2;
// Source side: 16-bit samples are stored most significant byte first.
constexpr TSampleOptions soSwapBytes = 4;
// Source side, CIE L*a*b*: L* uses the full range 0 to 255.
constexpr TSampleOptions soLabUnsigned = 8;
// Source side, CIE L*a*b*: a* and b* are stored with an offset of 128.
constexpr TSampleOptions soLabOffsetAB = 16;

class TColorManager;

// A row routine: converts PixelCount target pixels from the source planes.
using TRowConverter = void (*)(const TColorManager& Manager, std::span<const void* const> Source,
                               void* Target, std::uint32_t PixelCount, std::uint8_t Mask);

// What converting a whole row (mask FF) amounts to when it only places 8-bit
// samples: source pixels of SourceStep samples (or one sample per plane),
// target pixels of TargetStep bytes, the three colour samples in reverse
// order or not, the fourth copied or not, colour samples through Gamma when
// it is set. Target pixels of one byte take source sample 0.
struct TPlainPlacement {
    std::uint8_t SourceStep = 1;
    std::uint8_t TargetStep = 1;
    bool Reverse = false;
    bool CopyAlpha = false;
    const std::array<std::uint8_t, 256>* Gamma = nullptr;
};

// Turns rows of decoded samples of any supported arrangement into rows of
// the bitmap's own pixel layout. A reader describes source and target, takes
// the pixel format and palette from here, then converts row by row.
class TColorManager {
  public:
    TColorManager();

    // Set-up state.
    bool Changed() const { return changed_; }
    std::uint8_t SourceSampleBits() const { return sourceSampleBits_; }
    std::uint8_t TargetSampleBits() const { return targetSampleBits_; }
    std::uint8_t SourceSampleCount() const { return sourceSampleCount_; }
    std::uint8_t TargetSampleCount() const { return targetSampleCount_; }
    float ImageGamma() const { return imageGamma_; }
    float ScreenGamma() const { return screenGamma_; }
    const std::array<std::uint8_t, 256>& GammaTable() const { return gammaTable_; }
    const std::array<float, 3>& LumaCoefficients() const { return lumaCoefficients_; }
    std::uint8_t HorizontalSubsampling() const { return horizontalSubsampling_; }
    std::uint8_t VerticalSubsampling() const { return verticalSubsampling_; }
    const std::vector<std::int32_t>& CrToRed() const { return crToRed_; }
    const std::vector<std::int32_t>& CbToBlue() const { return cbToBlue_; }
    const std::vector<std::int32_t>& CrToGreen() const { return crToGreen_; }
    const std::vector<std::int32_t>& CbToGreen() const { return cbToGreen_; }
    const std::vector<std::int32_t>& LumaLevels() const { return lumaLevels_; }
    TColorModel SourceModel() const { return sourceModel_; }
    TColorModel TargetModel() const { return targetModel_; }
    // The selected row routine; nullptr when none fits (or none selected yet).
    TRowConverter Converter() const { return converter_; }

    // Assigned directly by the readers; changing them does not set Changed.
    TSampleOptions SourceOptions = 0;
    TSampleOptions TargetOptions = 0;
    // Where set, CMYK rows go through this colour stage (a press profile)
    // instead of the plain arithmetic; samples wider than a byte are
    // narrowed to 8 bits first.
    std::shared_ptr<const TColourStage> InkStage;

    // Each setter records its value and sets Changed only when it differs.
    // Sample bits must be 1 to 16, sample counts 1 to 4.
    void SetSourceSampleBits(std::uint8_t Value);
    void SetTargetSampleBits(std::uint8_t Value);
    void SetSourceSampleCount(std::uint8_t Value);
    void SetTargetSampleCount(std::uint8_t Value);
    void SetSourceModel(TColorModel Value);
    void SetTargetModel(TColorModel Value);

    // Rebuilds the gamma table for the current sample bits. Values of 0 or
    // less fall back to 1.0 and 2.2.
    void SetGammaValues(float ImageGammaValue, float ScreenGammaValue);
    // Luma weights (red, green, blue; missing entries keep the old ones) and
    // chroma subsampling (1, 2 or 4; vertical never above horizontal).
    void SetYCbCrLayout(std::span<const float> Coefficients, std::uint8_t Horizontal,
                        std::uint8_t Vertical);
    void SetYCbCrLayout(std::initializer_list<float> Coefficients, std::uint8_t Horizontal,
                        std::uint8_t Vertical) {
        SetYCbCrLayout(std::span<const float>(Coefficients.begin(), Coefficients.size()),
                       Horizontal, Vertical);
    }

    // The codes of reference black and white of Y, Cb and Cr (six values, as
    // TIFF's ReferenceBlackWhite): codes between them span the full range.
    // Anything but six finite values means the full-range default, 0 255 128
    // 255 128 255.
    void SetYCbCrReference(std::span<const float> ReferenceBlackWhite);

    // The bitmap pixel format for the target layout (true) or the source one.
    TPixelFormat PixelFormatFor(bool UseTarget) const;

    // A palette from a color map. PlaneFormat: 0 = 8-bit RGB triples, 1 =
    // 8-bit quads (fourth byte skipped), 2 and 3 = three 8-bit planes, 4 =
    // 16-bit triples, 5 = 16-bit quads, 6 and 7 = three 16-bit planes. At
    // most 256 entries; with fewer target than source sample bits (or the
    // other way round) the entries are spread to match the index scaling of
    // ConvertScanline. PlaneBytes, when known, is the number of bytes
    // readable from each plane: entries beyond it stay black.
    TPalette BuildColorPalette(std::span<const void* const> Planes, std::uint8_t PlaneFormat,
                               std::uint32_t EntryCount, bool BGROrder,
                               std::size_t PlaneBytes = std::numeric_limits<std::size_t>::max());
    TPalette BuildColorPalette(std::initializer_list<const void*> Planes, std::uint8_t PlaneFormat,
                               std::uint32_t EntryCount, bool BGROrder,
                               std::size_t PlaneBytes = std::numeric_limits<std::size_t>::max()) {
        return BuildColorPalette(std::span<const void* const>(Planes.begin(), Planes.size()),
                                 PlaneFormat, EntryCount, BGROrder, PlaneBytes);
    }
    // A gray ramp for the target layout, black first unless MinIsWhite.
    TPalette BuildGrayPalette(bool MinIsWhite) const;

    // Converts one row. Source: one address for interleaved samples, or one
    // plane per sample kind in the model's order (alpha last). Mask selects
    // the target pixels of an interlace pass: pixel n belongs to bit
    // 7 - (n mod 8); unselected pixels are left alone and take no source.
    void ConvertScanline(std::span<const void* const> Source, void* Target,
                         std::uint32_t PixelCount, std::uint8_t Mask = 0xFF);
    void ConvertScanline(std::initializer_list<const void*> Source, void* Target,
                         std::uint32_t PixelCount, std::uint8_t Mask = 0xFF) {
        ConvertScanline(std::span<const void* const>(Source.begin(), Source.size()), Target,
                        PixelCount, Mask);
    }
    void ConvertScanline(const void* Source, void* Target, std::uint32_t PixelCount,
                         std::uint8_t Mask = 0xFF) {
        ConvertScanline(std::span<const void* const>(&Source, 1), Target, PixelCount, Mask);
    }

    // The placement that ConvertScanline performs on whole rows with the
    // current set-up, when it is no more than one; readers may then place
    // samples within their own row loops, with the same results. Selects
    // the row routine first when the set-up changed.
    std::optional<TPlainPlacement> PlainPlacement();

    // Chooses the row routine for the current set-up; ConvertScanline runs it
    // whenever the set-up changed.
    void SelectConverter();

    [[noreturn]] static void RaiseConversionError(const std::string& Message);

  private:
    void BuildYCbCrTables();

    bool changed_ = true;
    std::uint8_t sourceSampleBits_ = 8;
    std::uint8_t targetSampleBits_ = 8;
    std::uint8_t sourceSampleCount_ = 3;
    std::uint8_t targetSampleCount_ = 3;
    float imageGamma_ = 1.0f;
    float screenGamma_ = 2.2f;
    std::array<std::uint8_t, 256> gammaTable_{};
    std::array<float, 3> lumaCoefficients_{0.299f, 0.587f, 0.114f};
    std::uint8_t horizontalSubsampling_ = 1;
    std::uint8_t verticalSubsampling_ = 1;
    std::array<float, 6> ycbcrReference_{0, 255, 128, 255, 128, 255};
    std::vector<std::int32_t> lumaLevels_;
    std::vector<std::int32_t> crToRed_;
    std::vector<std::int32_t> cbToBlue_;
    std::vector<std::int32_t> crToGreen_;
    std::vector<std::int32_t> cbToGreen_;
    TColorModel sourceModel_ = cmRGB;
    TColorModel targetModel_ = cmBGR;
    TRowConverter converter_ = nullptr;
};

}  // namespace corvala
