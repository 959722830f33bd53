/*
 * Checks PlainPlacement against ConvertScanline. For set-ups whose row conversion only places
 * 8-bit samples, the placement gives per-pixel source and target steps, an order flag, an optional
 * gamma table and an alpha flag. The test rebuilds the row by hand from that description and
 * requires it to match the converted row byte for byte. Set-ups that widen samples, convert color
 * or leave target bytes alone must report no placement.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include "ColorTestSupport.h"

namespace corvala {
namespace {

using colortest::Bytes;
using colortest::TSetup;

// Where the color manager says a whole-row conversion only places 8-bit
// samples, placing them by its description gives the converted row, byte
// for byte; where it does more (or leaves bytes alone) it says nothing.
TEST(ColorManagerPlacement, PlacingByTheDescriptionGivesTheConvertedRow) {
    // plain tells whether PlainPlacement should return a value for this set-up.
    const struct {
        const char* name;
        TSetup setup;
        bool plain;
    } cases[] = {
        {"RGB to BGR", {cmRGB, cmBGR}, true},
        {"RGB to BGR with gamma", {cmRGB, cmBGR, 8, 8, 0, soGamma}, true},
        {"RGB to RGB", {cmRGB, cmRGB}, true},
        {"BGR to RGB", {cmBGR, cmRGB}, true},
        {"RGBA to BGRA", {cmRGBA, cmBGRA}, true},
        {"RGBA to BGRA with gamma", {cmRGBA, cmBGRA, 8, 8, 0, soGamma}, true},
        {"RGBA to RGB", {cmRGBA, cmRGB}, true},
        {"gray", {cmGray, cmGray}, true},
        {"indexed", {cmIndexed, cmIndexed}, true},
        {"gray with alpha", {cmGrayAlpha, cmIndexed}, true},
        {"RGB to BGRA leaves the target alpha alone", {cmRGB, cmBGRA}, false},
        {"16-bit RGB", {cmRGB, cmBGR, 16, 8}, false},
        {"4-bit gray", {cmGray, cmGray, 4, 4}, false},
        {"CMYK", {cmCMYK, cmBGR}, false},
        {"YCbCr", {cmYCbCr, cmBGR}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TColorManager cm;
        colortest::Configure(cm, c.setup);
        const std::optional<TPlainPlacement> placement = cm.PlainPlacement();
        ASSERT_EQ(placement.has_value(), c.plain);
        if (!placement) {
            continue;
        }
        const std::uint32_t pixels = 7;
        // Sizes come from the placement's own steps, so a wrong step shows up as a size or content
        // mismatch.
        Bytes source(pixels * placement->SourceStep);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = std::uint8_t(i * 37 + 11);
        }
        // Both buffers start at 0xEE, so any byte the conversion skips must also be skipped by the
        // hand placement.
        Bytes converted(pixels * placement->TargetStep, 0xEE);
        cm.ConvertScanline(source.data(), converted.data(), pixels);

        Bytes placed(converted.size(), 0xEE);
        for (std::size_t j = 0; j < pixels; ++j) {
            const std::uint8_t* s = &source[j * placement->SourceStep];
            std::uint8_t* t = &placed[j * placement->TargetStep];
            // Single-byte targets take just the first source byte; for gray with alpha that drops
            // the second byte of each 2-byte step.
            if (placement->TargetStep == 1) {
                t[0] = s[0];
                continue;
            }
            // Reverse writes the three color samples in reverse order, with each passed through
            // the gamma table when one is given.
            for (int k = 0; k < 3; ++k) {
                t[placement->Reverse ? 2 - k : k] =
                    placement->Gamma ? (*placement->Gamma)[s[k]] : s[k];
            }
            // The fourth byte is copied only when CopyAlpha is set, and it is never passed through
            // gamma.
            if (placement->CopyAlpha) {
                t[3] = s[3];
            }
        }
        EXPECT_EQ(placed, converted);
    }
}

}  // namespace
}  // namespace corvala
