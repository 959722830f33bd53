/*
 * Checks whole target rows produced by TColorManager's row routines, one table of cases per
 * conversion family. RunCases passes each case to colortest::ConvertRow and compares the full
 * target buffer, whose length comes from the expected row. Because every untouched byte keeps the
 * fill value E, each case checks both the bytes a routine writes and the bytes it must skip. The
 * cases cover channel reordering, alpha, gamma, 16-bit scaling and swapping, packed sub-byte
 * widths, the interlace mask, and the CMYK, L*a*b*, YCbCr and PhotoYCC routines. A few tests drive
 * TColorManager directly to check planar sources and an exhaustive CMYK sweep.
 */
#include <algorithm>

#include "ColorTestSupport.h"

namespace corvala {
namespace {

using colortest::Bytes;
using colortest::ConvertRow;
using colortest::TSetup;
using colortest::Words;

// One table row. setup builds the manager; pixels is the count handed to the converter and may be
// smaller than the target row, so trailing E bytes show where the routine stops; mask selects
// which target pixels are written.
struct RowCase {
    const char* name;
    TSetup setup;
    Bytes source;
    std::uint32_t pixels;
    // 0xFF converts every pixel; other values follow the bit order checked in
    // InterlaceMaskPlacesPixels.
    std::uint8_t mask;
    Bytes expected;  // the whole target row, which starts filled with 0xEE
};

// SCOPED_TRACE tags any failure with the case name, and the target length is taken from
// expected.size(), so expected rows longer than the written data test for overruns into E bytes.
void RunCases(const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertRow(c.setup, c.source, c.pixels, c.expected.size(), c.mask), c.expected);
    }
}

constexpr std::uint8_t E = 0xEE;  // untouched target byte

// The gamma case uses the default gamma table, where 128 maps to 186: red 128 becomes 186 in the
// BGRA target while the alpha byte of 128 passes unchanged. With zero pixels, nothing is read and
// all three target bytes stay E.
TEST(ColorManagerRows, RGBFamily) {
    RunCases({
        {"RGB to BGR", {cmRGB, cmBGR}, {10, 20, 30}, 1, 0xFF, {30, 20, 10}},
        {"RGB to RGB", {cmRGB, cmRGB}, {10, 20, 30}, 1, 0xFF, {10, 20, 30}},
        {"BGR to RGB", {cmBGR, cmRGB}, {10, 20, 30}, 1, 0xFF, {30, 20, 10}},
        {"BGR to BGR", {cmBGR, cmBGR}, {10, 20, 30, 40, 50, 60}, 2, 0xFF, {10, 20, 30, 40, 50, 60}},
        {"alpha copied",
         {cmRGBA, cmBGRA},
         {1, 2, 3, 4, 5, 6, 7, 8},
         2,
         0xFF,
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"target alpha left alone",
         {cmRGB, cmBGRA},
         {1, 2, 3, 4, 5, 6},
         2,
         0xFF,
         {3, 2, 1, E, 6, 5, 4, E}},
        {"source alpha skipped",
         {cmRGBA, cmRGB},
         {1, 2, 3, 9, 4, 5, 6, 9},
         2,
         0xFF,
         {1, 2, 3, 4, 5, 6}},
        {"gamma on colors, not on alpha",
         {cmRGBA, cmBGRA, 8, 8, 0, soGamma},
         {128, 0, 255, 128},
         1,
         0xFF,
         {255, 0, 186, 128}},
        {"no pixels", {cmRGB, cmBGR}, {}, 0, 0xFF, {E, E, E}},
    });
}

// Narrowing to 8 bits divides by 257 and truncates: 65535 gives 255, 65534 gives 254, 257 gives 1
// and 256 gives 0. Unswapped, the pairs FF 00 and 00 FF read as 255 and 65280, giving 0 and 254.
// Gamma is applied after scaling: 0x8080 is 128, which gamma turns into 186. Widening to 16 bits
// multiplies by 257, so 1 becomes 0x0101. In the 16-to-16 swapped case each word is byte-swapped
// as well as reordered into BGRA.
TEST(ColorManagerRows, SixteenBitSamplesAreScaledByTruncation) {
    RunCases({
        {"65535 65534 257 / 256 0 1",
         {cmRGB, cmRGB, 16, 8},
         Words({65535, 65534, 257, 256, 0, 1}),
         2,
         0xFF,
         {255, 254, 1, 0, 0, 0}},
        // Stored FF 00 is 65280 after swapping.
        {"swapped",
         {cmBGR, cmBGR, 16, 8, soSwapBytes},
         {0xFF, 0x00, 0xFF, 0x00, 0x01, 0x01},
         1,
         0xFF,
         {254, 254, 1}},
        {"unswapped",
         {cmBGR, cmBGR, 16, 8},
         {0xFF, 0x00, 0x00, 0xFF, 0x01, 0x01},
         1,
         0xFF,
         {0, 254, 1}},
        {"gamma after scaling",
         {cmRGB, cmBGR, 16, 8, 0, soGamma},
         Words({0x8080, 0, 0xFFFF}),
         1,
         0xFF,
         {255, 0, 186}},
        {"alpha scaled with swapping, never gamma",
         {cmRGBA, cmBGRA, 16, 8, soSwapBytes, soGamma},
         {0x80, 0x80, 0, 0, 0, 0, 0x80, 0x80},
         1,
         0xFF,
         {0, 0, 186, 128}},
        {"8 to 16 bits",
         {cmRGB, cmRGB, 8, 16},
         {1, 255, 0},
         1,
         0xFF,
         {0x01, 0x01, 0xFF, 0xFF, 0, 0}},
        {"16 to 16 bits swapped",
         {cmRGBA, cmBGRA, 16, 16, soSwapBytes},
         {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01, 0xFF, 0x00},
         1,
         0xFF,
         {0x01, 0x00, 0xCD, 0xAB, 0x34, 0x12, 0x00, 0xFF}},
    });
}

// With mask 0xAA, bit 128 stands for pixel 0, so only the even target pixels are written. Source
// pixels are taken one after another, only for the selected positions.
TEST(ColorManagerRows, InterlaceMaskPlacesPixels) {
    // Mask AA: target pixels 0, 2, 4, 6 take source pixels 0, 1, 2, 3.
    const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Source pixel n holds 3n+1, 3n+2 and 3n+3. It lands reversed at target pixel 2n, which starts
    // at byte 6n; for n = 1, bytes 6 to 8 become 6, 5, 4.
    Bytes expected(8 * 3, E);
    for (int n = 0; n < 4; ++n) {
        expected[size_t(2 * n * 3 + 0)] = std::uint8_t(3 * n + 3);
        expected[size_t(2 * n * 3 + 1)] = std::uint8_t(3 * n + 2);
        expected[size_t(2 * n * 3 + 2)] = std::uint8_t(3 * n + 1);
    }
    // In the second check, only the first byte of each gray-alpha pair reaches the gray target.
    // The last check passes one source byte for five pixels, so it also proves that a zero mask
    // reads no source.
    EXPECT_EQ(ConvertRow({cmRGB, cmBGR}, source, 8, expected.size(), 0xAA), expected);

    // The mask bit restarts at 128 every eight pixels; mask 0x41 picks pixels 1, 7, 9, 15.
    Bytes row = ConvertRow({cmGrayAlpha, cmGray}, {10, 0, 20, 0, 30, 0, 40, 0}, 16, 16, 0x41);
    Bytes want(16, E);
    want[1] = 10;
    want[7] = 20;
    want[9] = 30;
    want[15] = 40;
    EXPECT_EQ(row, want);

    // Mask 0 writes nothing and reads nothing.
    EXPECT_EQ(ConvertRow({cmRGB, cmBGR}, {1}, 5, 15, 0x00), Bytes(15, E));
}

// Each routine consumes source pixels only for the positions the mask selects. With mask 0xAA, the
// two CMYK source pixels fill target pixels 0 and 2, white then black. Mask 0x40 selects pixel 1
// alone, mask 0x50 selects pixels 1 and 3, and mask 0xA0 selects pixels 0 and 2.
TEST(ColorManagerRows, MaskAppliesToEveryRoutine) {
    RunCases({
        {"CMYK",
         {cmCMYK, cmRGB},
         {0, 0, 0, 0, 0, 0, 0, 255},
         4,
         0xAA,
         {255, 255, 255, E, E, E, 0, 0, 0, E, E, E}},
        {"YCbCr", {cmYCbCr, cmRGB}, {128, 128, 128}, 2, 0x40, {E, E, E, 128, 128, 128}},
        {"Lab", {cmCIELab, cmBGRA}, {100, 0, 0}, 2, 0x40, {E, E, E, E, 255, 255, 255, E}},
        {"gray 16 to 8", {cmGray, cmGray, 16, 8}, Words({65535, 257}), 4, 0x50, {E, 255, E, 1}},
        {"indexed 8 to 8", {cmIndexed, cmIndexed}, {7, 9}, 3, 0xA0, {7, E, 9}},
    });
}

// Each channel is the truncated product (255 - ink) * (255 - K) / 255, so cyan zeroes red and BGR
// order puts 0 last. The 16-bit sources are first narrowed by 257, so 32768 becomes 127: red is
// 255 * 128 / 255 = 128 and blue is 128 * 128 / 255 = 64. The 16-to-16 case stays at full width:
// yellow 1000 with no K gives 65535 - 1000 = 64535.
TEST(ColorManagerRows, CMYK) {
    RunCases({
        {"K only is black", {cmCMYK, cmBGR}, {0, 0, 0, 255}, 1, 0xFF, {0, 0, 0}},
        {"no ink is white", {cmCMYK, cmBGR}, {0, 0, 0, 0}, 1, 0xFF, {255, 255, 255}},
        {"cyan", {cmCMYK, cmBGR}, {255, 0, 0, 0}, 1, 0xFF, {255, 255, 0}},
        {"cyan to RGB", {cmCMYK, cmRGB}, {255, 0, 0, 0}, 1, 0xFF, {0, 255, 255}},
        // (155 * 205) div 255 = 124, (255 * 205) div 255 = 205
        {"truncated product", {cmCMYK, cmRGB}, {100, 0, 255, 50}, 1, 0xFF, {124, 205, 0}},
        {"target alpha left alone", {cmCMYK, cmBGRA}, {0, 0, 0, 0}, 1, 0xFF, {255, 255, 255, E}},
        {"16-bit", {cmCMYK, cmRGB, 16, 8}, Words({0, 65535, 32768, 32768}), 1, 0xFF, {128, 0, 64}},
        {"16-bit swapped",
         {cmCMYK, cmRGB, 16, 8, soSwapBytes},
         {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         1,
         0xFF,
         {1, 255, 255}},
        {"8 to 16 bits",
         {cmCMYK, cmRGB, 8, 16},
         {255, 0, 0, 0},
         1,
         0xFF,
         {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"16 to 16 bits",
         {cmCMYK, cmRGB, 16, 16},
         Words({65535, 0, 1000, 0}),
         1,
         0xFF,
         Words({0, 65535, 64535})},
    });
}

// Sweeps every cyan value x against every K value k, with magenta 0 and yellow 255. Green must
// then be 255 - k and blue 0, and red must match the expanded product 255 - x - k + x*k/255,
// clamped to 0..255; for x = 100 and k = 50 that is 105 + 19 = 124.
TEST(ColorManagerRows, CMYKMatchesTheClampedFormulaForEveryInkPair) {
    TColorManager cm;
    cm.SetSourceModel(cmCMYK);
    cm.SetTargetModel(cmRGB);
    for (int k = 0; k < 256; ++k) {
        Bytes source;
        for (int x = 0; x < 256; ++x) {
            source.insert(source.end(), {std::uint8_t(x), 0, 255, std::uint8_t(k)});
        }
        // The target row is sized for exactly 256 RGB pixels, and the pointer overload of
        // ConvertScanline writes into it.
        Bytes target(256 * 3);
        cm.ConvertScanline(source.data(), target.data(), 256, 0xFF);
        for (int x = 0; x < 256; ++x) {
            const int expected = std::clamp(255 - x - k + x * k / 255, 0, 255);
            // ASSERT stops at the first mismatch, so one wrong formula reports a single failure
            // instead of thousands.
            ASSERT_EQ(target[size_t(3 * x)], expected) << x << " " << k;
            ASSERT_EQ(target[size_t(3 * x + 1)], 255 - k);
            ASSERT_EQ(target[size_t(3 * x + 2)], 0);
        }
    }
}

// The target model keeps its default, BGR. With four plane addresses each ink is read from its own
// plane: pixel 0 is pure cyan, giving BGR 255, 255, 0, and pixel 1 is pure yellow, giving 0, 255,
// 255.
TEST(ColorManagerRows, CMYKPlanesOnlyWithFourAddresses) {
    TColorManager cm;
    cm.SetSourceModel(cmCMYK);
    const std::uint8_t c[] = {255, 0}, m[] = {0, 0}, y[] = {0, 255}, k[] = {0, 0};
    std::uint8_t target[6] = {};
    cm.ConvertScanline({c, m, y, k}, target, 2, 0xFF);
    EXPECT_EQ(Bytes(target, target + 6), (Bytes{255, 255, 0, 0, 255, 255}));
    // Three addresses: the first is read as interleaved CMYK.
    const std::uint8_t interleaved[] = {0, 0, 0, 0, 0, 0, 0, 255};
    // With only three addresses the routine ignores the extra planes and reads eight interleaved
    // bytes from the first, giving a white pixel and then a black one.
    cm.ConvertScanline({interleaved, m, y}, target, 2, 0xFF);
    EXPECT_EQ(Bytes(target, target + 6), (Bytes{255, 255, 255, 0, 0, 0}));
}

// Gamma-encoded sRGB through the D65 white, as other programs show L*a*b*:
// ImageMagick gives 118, 16 and (0, 154, 116) for the grey, the dark grey
// and the green below (it truncates where these round).
TEST(ColorManagerRows, CIELab) {
    // L* spans 0 to 100 in a signed byte unless soLabUnsigned is set, in which case 255 is white.
    // soLabOffsetAB makes 128 the neutral a* and b*. In the swapped 16-bit case the words are
    // 0x3200, 0x8000 and 0, and the output equals that of the 8-bit case with L 50 and a* -128.
    // For a 16-bit unsigned source, 32768 is mid grey and neutral chroma, the same 119 as L 50.
    RunCases({
        {"white", {cmCIELab, cmBGR}, {100, 0, 0}, 1, 0xFF, {255, 255, 255}},
        {"black", {cmCIELab, cmBGR}, {0, 0, 0}, 1, 0xFF, {0, 0, 0}},
        {"grey", {cmCIELab, cmRGB}, {50, 0, 0}, 1, 0xFF, {119, 119, 119}},
        {"dark branch", {cmCIELab, cmRGB}, {5, 0, 0}, 1, 0xFF, {17, 17, 17}},
        {"unsigned L",
         {cmCIELab, cmRGB, 8, 8, soLabUnsigned},
         {255, 0, 0},
         1,
         0xFF,
         {255, 255, 255}},
        {"offset a and b",
         {cmCIELab, cmRGB, 8, 8, soLabUnsigned | soLabOffsetAB},
         {255, 128, 128},
         1,
         0xFF,
         {255, 255, 255}},
        // a* = -128 as a signed byte pushes towards green: red drops to 0.
        {"signed a", {cmCIELab, cmRGB}, {50, 0x80, 0}, 1, 0xFF, {0, 155, 116}},
        {"target alpha left alone", {cmCIELab, cmRGBA}, {100, 0, 0}, 1, 0xFF, {255, 255, 255, E}},
        {"16-bit unsigned L",
         {cmCIELab, cmRGB, 16, 8, soLabUnsigned | soLabOffsetAB},
         Words({65535, 32768, 32768}),
         1,
         0xFF,
         {255, 255, 255}},
        {"16-bit unsigned L, mid grey",
         {cmCIELab, cmRGB, 16, 8, soLabUnsigned | soLabOffsetAB},
         Words({32768, 32768, 32768}),
         1,
         0xFF,
         {119, 119, 119}},
        {"16-bit signed",
         {cmCIELab, cmRGB, 16, 8, soSwapBytes},
         {0x32, 0, 0x80, 0, 0, 0},
         1,
         0xFF,
         {0, 155, 116}},
        {"16-bit target",
         {cmCIELab, cmRGB, 8, 16},
         {100, 0, 0},
         1,
         0xFF,
         Words({65535, 65535, 65535})},
    });
}

// The results follow the chroma tables in SetupTest. Y 255 with Cr 255 gives red 255 + 178,
// clamped to 255, and green 255 - 91 = 164. Y 0 with Cr 0 gives red -179, clamped to 0, and green
// 91. Cb 255 gives blue 100 + 225, clamped to 255, and green 100 - 44 = 56. Swapped, 0x80 0x00 is
// 32768, which narrows to 127, and the one-step offset from 128 yields 126, 128 and 125. PhotoYCC
// is neutral at chroma 156 and 137, so Y 90 stays grey.
TEST(ColorManagerRows, YCbCrAndPhotoYCC) {
    RunCases({
        {"grey", {cmYCbCr, cmRGB}, {128, 128, 128}, 1, 0xFF, {128, 128, 128}},
        {"red clamps at 255", {cmYCbCr, cmRGB}, {255, 128, 255}, 1, 0xFF, {255, 164, 255}},
        {"clamps at 0", {cmYCbCr, cmBGR}, {0, 128, 0}, 1, 0xFF, {0, 91, 0}},
        {"blue from Cb", {cmYCbCr, cmBGR}, {100, 255, 128}, 1, 0xFF, {255, 56, 100}},
        {"target alpha left alone",
         {cmYCbCr, cmBGRA},
         {128, 128, 128},
         1,
         0xFF,
         {128, 128, 128, E}},
        {"16-bit",
         {cmYCbCr, cmRGB, 16, 8},
         Words({0x8080, 0x8080, 0x8080}),
         1,
         0xFF,
         {128, 128, 128}},
        {"16-bit swapped",
         {cmYCbCr, cmRGB, 16, 8, soSwapBytes},
         {0x80, 0, 0x80, 0, 0x80, 0},
         1,
         0xFF,
         {126, 128, 125}},
        {"8 to 16 bits",
         {cmYCbCr, cmRGB, 8, 16},
         {128, 128, 128},
         1,
         0xFF,
         Words({0x8080, 0x8080, 0x8080})},
        {"PhotoYCC neutral", {cmPhotoYCC, cmRGB}, {90, 156, 137}, 1, 0xFF, {90, 90, 90}},
    });
}

// Four planes feed RGBA into BGRA, with alpha copied from its own plane. Once the target has no
// alpha, three planes are enough.
TEST(ColorManagerRows, PlanarSources) {
    TColorManager cm;
    cm.SetSourceModel(cmRGBA);
    cm.SetTargetModel(cmBGRA);
    const std::uint8_t r[] = {1, 2}, g[] = {3, 4}, b[] = {5, 6}, a[] = {7, 8};
    std::uint8_t target[8] = {};
    cm.ConvertScanline({r, g, b, a}, target, 2, 0xFF);
    EXPECT_EQ(Bytes(target, target + 8), (Bytes{5, 3, 1, 7, 6, 4, 2, 8}));

    // The alpha plane is needed only when it is copied.
    cm.SetTargetModel(cmBGR);
    cm.ConvertScanline({r, g, b}, target, 2, 0xFF);
    EXPECT_EQ(Bytes(target, target + 6), (Bytes{5, 3, 1, 6, 4, 2}));

    // Too few planes for what the row reads fail instead of reading elsewhere.
    cm.SetTargetModel(cmBGRA);
    // A BGRA target copies alpha, so it needs a fourth plane, and ConvertScanline raises instead
    // of converting.
    colortest::ExpectConversionError(
        [&] {
            cm.ConvertScanline({r, g, b}, target, 2, 0xFF);
        },
        "Color conversion failed. Too few sample planes for the source layout.");
    // YCbCr needs three planes, so two planes fail, and so does an empty span.
    cm.SetSourceModel(cmYCbCr);
    colortest::ExpectConversionError(
        [&] {
            cm.ConvertScanline({r, g}, target, 2, 0xFF);
        },
        "Color conversion failed. Too few sample planes for the source layout.");
    colortest::ExpectConversionError(
        [&] { cm.ConvertScanline(std::span<const void* const>(), target, 2, 0xFF); },
        "Color conversion failed. Too few sample planes for the source layout.");
}

// Gray-alpha to gray keeps the first byte of each pair and drops the alpha byte. The 16-bit cases
// narrow by 257 (65280 becomes 254) and widen by replicating the byte. Gamma is requested in the
// last case but not applied to gray, so 0x8080 stays 128.
TEST(ColorManagerRows, GrayWide) {
    RunCases({
        {"gray alpha 8 to 8 takes every second byte",
         {cmGrayAlpha, cmGray},
         {1, 200, 2, 200, 3, 200},
         3,
         0xFF,
         {1, 2, 3}},
        {"gray alpha 16 to 8",
         {cmGrayAlpha, cmIndexed, 16, 8, soSwapBytes},
         {0xFF, 0x00, 0, 0, 0x01, 0x01, 0, 0},
         2,
         0xFF,
         {254, 1}},
        {"16 to 8",
         {cmGray, cmGray, 16, 8},
         Words({65535, 65534, 257, 256}),
         4,
         0xFF,
         {255, 254, 1, 0}},
        {"8 to 16", {cmGray, cmGray, 8, 16}, {1, 255}, 2, 0xFF, {1, 1, 255, 255}},
        {"16 to 16 swapped",
         {cmGray, cmGray, 16, 16, soSwapBytes},
         {0x12, 0x34},
         1,
         0xFF,
         {0x34, 0x12}},
        {"no gamma on gray", {cmGray, cmGray, 16, 8, 0, soGamma}, Words({0x8080}), 1, 0xFF, {128}},
    });
}

// Fields are packed from the most significant bit. Widening scales to the full range: 2-bit values
// 0 to 3 become 0, 5, 10 and 15, and 4-bit 1 becomes 17. Narrowing truncates: only 255 becomes a
// 1-bit 1, and 4-bit 14 becomes 2-bit 2 (14 * 3 / 15 = 2.8). In the masked 1-to-1 case, mask 0x55
// writes bits 1, 3, 5 and 7 of 0xEE with 0, 1, 0, 1, giving 0xBB. Mask 0x20 rewrites only the
// third 2-bit field, so 0xEE becomes 0xE2.
TEST(ColorManagerRows, PackedSamples) {
    RunCases({
        {"1 to 8 bits", {cmGray, cmGray, 1, 8}, {0x81}, 8, 0xFF, {255, 0, 0, 0, 0, 0, 0, 255}},
        {"8 to 1 bit",
         {cmGray, cmGray, 8, 1},
         {255, 254, 0, 255, 128, 1, 255, 255, 255},
         9,
         0xFF,
         {0x93, 0xEE}},
        {"2 to 4 bits", {cmGray, cmGray, 2, 4}, {0x1B}, 4, 0xFF, {0x05, 0xAF}},
        {"4 to 2 bits", {cmIndexed, cmIndexed, 4, 2}, {0xFE, 0x50}, 4, 0xFF, {0xE4}},
        {"4 to 8 bits", {cmIndexed, cmIndexed, 4, 8}, {0xF1, 0x80}, 3, 0xFF, {255, 17, 136}},
        // Equal widths: whole bytes are copied, the bit count rounded up.
        {"equal widths copy",
         {cmIndexed, cmIndexed, 4, 4},
         {0x12, 0x34, 0x56},
         3,
         0xFF,
         {0x12, 0x34, E}},
        {"equal 1-bit widths", {cmGray, cmGray, 1, 1}, {0xA5, 0x80}, 9, 0xFF, {0xA5, 0x80, E}},
        {"equal 8-bit widths", {cmIndexed, cmIndexed}, {1, 2, 3}, 3, 0xFF, {1, 2, 3, E}},
        // Masked: the other fields of each byte are kept.
        {"masked 8 to 4",
         {cmIndexed, cmIndexed, 8, 4},
         {255, 0, 255, 0},
         8,
         0xAA,
         {0xFE, 0x0E, 0xFE, 0x0E}},
        {"masked 1 to 1", {cmGray, cmGray, 1, 1}, {0x50}, 8, 0x55, {0xBB}},
        {"masked 2 to 2 partial byte", {cmGray, cmGray, 2, 2}, {0x00}, 3, 0x20, {0xE2}},
    });
}

// Sixteen-bit indices are copied or byte-swapped word by word. Narrowing divides by 257 for 8 bits
// and by 4369 for 4 bits, so 0x1111 becomes 1. Widening from 4 bits multiplies by 4369 (15 gives
// 65535), and a 2-bit 1 becomes 0x5555. Mask 0x40 writes only the second word, bytes 2 and 3.
TEST(ColorManagerRows, SixteenBitIndices) {
    RunCases({
        {"16 to 16 copied",
         {cmIndexed, cmIndexed, 16, 16},
         {0x12, 0x34, 0x56, 0x78},
         2,
         0xFF,
         {0x12, 0x34, 0x56, 0x78}},
        {"16 to 16 swapped",
         {cmIndexed, cmIndexed, 16, 16, soSwapBytes},
         {0x12, 0x34, 0x56, 0x78},
         2,
         0xFF,
         {0x34, 0x12, 0x78, 0x56}},
        {"16 to 16 masked",
         {cmIndexed, cmIndexed, 16, 16},
         {0x12, 0x34},
         2,
         0x40,
         {E, E, 0x12, 0x34}},
        {"16 to 8",
         {cmIndexed, cmIndexed, 16, 8},
         Words({65535, 257, 256, 0}),
         4,
         0xFF,
         {255, 1, 0, 0}},
        {"16 to 8 swapped",
         {cmIndexed, cmIndexed, 16, 8, soSwapBytes},
         {0xFF, 0x00},
         1,
         0xFF,
         {254}},
        {"16 to 4",
         {cmIndexed, cmIndexed, 16, 4},
         Words({65535, 0x1111, 0}),
         3,
         0xFF,
         {0xF1, 0x0E}},
        {"4 to 16", {cmIndexed, cmIndexed, 4, 16}, {0xF1}, 2, 0xFF, Words({65535, 0x1111})},
        {"1 to 16 swapped",
         {cmIndexed, cmIndexed, 1, 16, soSwapBytes},
         {0x40},
         2,
         0xFF,
         {0, 0, 0xFF, 0xFF}},
        {"2 to 16 swapped",
         {cmIndexed, cmIndexed, 2, 16, soSwapBytes},
         {0x40},
         2,
         0xFF,
         {0x55, 0x55, 0, 0}},
        {"8 to 16 masked", {cmIndexed, cmIndexed, 8, 16}, {1}, 2, 0x40, {E, E, 1, 1}},
    });
}

}  // namespace
}  // namespace corvala
