/*
 * Checks TColorManager's set-up state rather than its pixel values: constructor defaults,
 * validation in the setters, the derived gamma and chroma tables, converter selection and the
 * alpha option bits. Changing a model, sample width or sample count raises Changed;
 * SelectConverter picks a row routine, adjusts the soAlpha bits and clears Changed.
 * ConvertScanline performs that selection itself when a change is pending. If no routine fits,
 * selection leaves a null converter and the row call raises. Mixing indexed and colour models
 * raises during selection and keeps the change pending, so later rows fail the same way.
 */
#include <array>

#include "ColorTestSupport.h"
#include "imaging/ColorConverters.h"

namespace corvala {
namespace {

using colortest::ExpectConversionError;

// These are the exact messages passed to ExpectConversionError, so any change to a text in the
// manager must be made here too.
const std::string kBadBits = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
const std::string kBadCount =
    "Sample count per pixel does not correspond to the given color scheme.";
const std::string kBadSubsampling = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
const std::string kVertical = "Vertical subsampling value must be <= horizontal subsampling value.";
const std::string kIndexed =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
const std::string kNoMethod = "Color conversion failed. Could not find a proper method.";

// The defaults describe 8-bit RGB to BGR with three samples, image gamma 1 and screen gamma 2.2.
// Changed starts true, so the first conversion selects a routine; until then the converter is null
// and the chroma tables are empty.
TEST(ColorManagerSetup, ConstructorDefaults) {
    TColorManager cm;
    EXPECT_TRUE(cm.Changed());
    EXPECT_EQ(cm.SourceSampleBits(), 8);
    EXPECT_EQ(cm.TargetSampleBits(), 8);
    EXPECT_EQ(cm.SourceSampleCount(), 3);
    EXPECT_EQ(cm.TargetSampleCount(), 3);
    EXPECT_EQ(cm.SourceModel(), cmRGB);
    EXPECT_EQ(cm.TargetModel(), cmBGR);
    EXPECT_FLOAT_EQ(cm.ImageGamma(), 1.0f);
    EXPECT_FLOAT_EQ(cm.ScreenGamma(), 2.2f);
    EXPECT_EQ(cm.LumaCoefficients(), (std::array<float, 3>{0.299f, 0.587f, 0.114f}));
    EXPECT_EQ(cm.HorizontalSubsampling(), 1);
    EXPECT_EQ(cm.VerticalSubsampling(), 1);
    EXPECT_TRUE(cm.CrToRed().empty());
    EXPECT_EQ(cm.SourceOptions, 0);
    EXPECT_EQ(cm.TargetOptions, 0);
    EXPECT_EQ(cm.Converter(), nullptr);
}

// No explicit SelectConverter call is made: the pending change from construction makes
// ConvertScanline select RowRGBToBGR and clear Changed.
TEST(ColorManagerSetup, NewInstanceConvertsRGBToBGRAtOnce) {
    TColorManager cm;
    const std::uint8_t source[] = {10, 20, 30};
    std::uint8_t target[3] = {};
    cm.ConvertScanline(source, target, 1, 0xFF);
    EXPECT_EQ(cm.Converter(), &RowRGBToBGR);
    EXPECT_FALSE(cm.Changed());
    EXPECT_EQ(target[0], 30);
    EXPECT_EQ(target[1], 20);
    EXPECT_EQ(target[2], 10);
}

// Member pointers let one loop check all four validated setters. Bits are accepted anywhere in
// 1..16 and counts in 1..4.
TEST(ColorManagerSetup, SampleBitsAndCountsAreChecked) {
    using Setter = void (TColorManager::*)(std::uint8_t);
    using Getter = std::uint8_t (TColorManager::*)() const;
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        std::uint8_t limit;
        const std::string& message;
    };
    const Case cases[] = {
        {"SourceSampleBits", &TColorManager::SetSourceSampleBits, &TColorManager::SourceSampleBits,
         16, kBadBits},
        {"TargetSampleBits", &TColorManager::SetTargetSampleBits, &TColorManager::TargetSampleBits,
         16, kBadBits},
        {"SourceSampleCount", &TColorManager::SetSourceSampleCount,
         &TColorManager::SourceSampleCount, 4, kBadCount},
        {"TargetSampleCount", &TColorManager::SetTargetSampleCount,
         &TColorManager::TargetSampleCount, 4, kBadCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColorManager cm;
        // Selecting first clears Changed, so any later true value comes from a setter.
        cm.SelectConverter();
        const std::uint8_t before = (cm.*c.get)();
        // A limit of 16 makes the bad values 0, 17 and 255, and a limit of 4 makes them 0, 5 and
        // 255. Each must raise and leave both the value and Changed untouched.
        for (std::uint8_t bad : {std::uint8_t(0), std::uint8_t(c.limit + 1), std::uint8_t(255)}) {
            ExpectConversionError([&] { (cm.*c.set)(bad); }, c.message);
            EXPECT_EQ((cm.*c.get)(), before);
            EXPECT_FALSE(cm.Changed());
        }
        // Equal values leave Changed alone; every other valid value sets it.
        (cm.*c.set)(before);
        EXPECT_FALSE(cm.Changed());
        // Before each set the loop reselects so Changed starts clear. Restoring the value
        // afterwards raises Changed again, but the next iteration clears it.
        for (std::uint8_t good = 1; good <= c.limit; ++good) {
            cm.SelectConverter();
            (cm.*c.set)(good);
            EXPECT_EQ((cm.*c.get)(), good);
            EXPECT_EQ(cm.Changed(), good != before) << int(good);
            (cm.*c.set)(before);
        }
    }
}

// Setting a model to its current value leaves Changed clear, and any other model raises it.
// Writing the option fields directly or calling SetYCbCrLayout never raises Changed.
TEST(ColorManagerSetup, ModelsSetChangedOnlyWhenDifferent) {
    TColorManager cm;
    cm.SelectConverter();
    cm.SetSourceModel(cmRGB);
    cm.SetTargetModel(cmBGR);
    EXPECT_FALSE(cm.Changed());
    cm.SetTargetModel(cmRGBA);
    EXPECT_TRUE(cm.Changed());
    cm.SelectConverter();
    cm.SetSourceModel(cmCMYK);
    EXPECT_TRUE(cm.Changed());
    EXPECT_EQ(cm.SourceModel(), cmCMYK);
    // Options and the layout do not count as set-up changes.
    cm.SelectConverter();
    cm.SourceOptions = soSwapBytes;
    cm.TargetOptions = soGamma;
    cm.SetYCbCrLayout({0.2f, 0.7f, 0.1f}, 2, 2);
    EXPECT_FALSE(cm.Changed());
}

// The reference is read again after each SetGammaValues call, so the table stays the same object
// when it is rebuilt. The exponent is 1 / (image * screen): by default 255 * (128 / 255)^(1 / 2.2)
// is 186.4, giving 186, while 0.45455 * 2.2 is close enough to 1 to give 128.
TEST(ColorManagerSetup, GammaTable) {
    TColorManager cm;
    const auto& table = cm.GammaTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 186);
    EXPECT_EQ(table[255], 255);
    for (int i = 1; i < 256; ++i) {
        EXPECT_LE(table[i - 1], table[i]);
    }
    // Gammas of 0 or below fall back to the defaults.
    cm.SetGammaValues(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(cm.ImageGamma(), 1.0f);
    EXPECT_FLOAT_EQ(cm.ScreenGamma(), 2.2f);
    EXPECT_EQ(table[128], 186);
    // 1 / (1 / 2.2 * 2.2) is 1: the identity.
    cm.SetGammaValues(1.0f / 2.2f, 2.2f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i], i);
    }
    cm.SetGammaValues(0.45455f, 2.2f);
    EXPECT_EQ(table[128], 128);
    // Narrow sources get a table of 2^TargetSampleBits entries.
    cm.SetSourceSampleBits(1);
    cm.SetTargetSampleBits(1);
    cm.SetGammaValues(1.0f, 1.0f);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 1);
    // The other entries keep what the previous table held.
    EXPECT_EQ(table[2], 2);
}

// Both widths are 4 bits, so the table has 16 entries scaled to 0..15.
TEST(ColorManagerSetup, GammaTableForNarrowSourcesAndWideTargetsStaysInside) {
    TColorManager cm;
    cm.SetSourceSampleBits(4);
    cm.SetTargetSampleBits(4);
    cm.SetGammaValues(1.0f, 2.2f);
    // 16 entries scaled to 0..15: 15 * (8/15)^(1/2.2) = 11.2.
    EXPECT_EQ(cm.GammaTable()[15], 15);
    EXPECT_EQ(cm.GammaTable()[8], 11);
    // A narrow source with a 16-bit target would need 65536 entries: the
    // 8-bit ramp is built instead.
    cm.SetTargetSampleBits(16);
    cm.SetGammaValues(1.0f, 2.2f);
    EXPECT_EQ(cm.GammaTable()[128], 186);
    EXPECT_EQ(cm.GammaTable()[255], 255);
}

// A span shorter than three replaces only the leading weights, and an empty span keeps all of
// them.
TEST(ColorManagerSetup, YCbCrLayout) {
    TColorManager cm;
    cm.SetYCbCrLayout({0.2125f, 0.7154f, 0.0721f}, 2, 1);
    EXPECT_EQ(cm.LumaCoefficients(), (std::array<float, 3>{0.2125f, 0.7154f, 0.0721f}));
    EXPECT_EQ(cm.HorizontalSubsampling(), 2);
    EXPECT_EQ(cm.VerticalSubsampling(), 1);

    // Missing coefficients keep the old ones.
    cm.SetYCbCrLayout({0.3f}, 4, 4);
    EXPECT_EQ(cm.LumaCoefficients(), (std::array<float, 3>{0.3f, 0.7154f, 0.0721f}));
    cm.SetYCbCrLayout(std::span<const float>(), 1, 1);
    EXPECT_EQ(cm.LumaCoefficients()[0], 0.3f);

    struct Case {
        std::uint8_t h, v;
        const std::string* message;
    };
    // The case 1x3 reports an invalid value, not the ordering rule, even though 3 exceeds 1, so
    // values are checked before order. Zero and 8 are also invalid values.
    const Case cases[] = {
        {1, 2, &kVertical},       {2, 4, &kVertical},       {3, 1, &kBadSubsampling},
        {1, 3, &kBadSubsampling}, {0, 0, &kBadSubsampling}, {8, 8, &kBadSubsampling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(int(c.h)) + "x" + ::testing::PrintToString(int(c.v)));
        TColorManager m;
        m.SetYCbCrLayout({0.25f, 0.5f, 0.25f}, 2, 2);
        ExpectConversionError([&] { m.SetYCbCrLayout({0.1f, 0.8f, 0.1f}, c.h, c.v); }, *c.message);
        // The weights were copied before the check; the subsampling was not.
        EXPECT_EQ(m.LumaCoefficients(), (std::array<float, 3>{0.1f, 0.8f, 0.1f}));
        EXPECT_EQ(m.HorizontalSubsampling(), 2);
        EXPECT_EQ(m.VerticalSubsampling(), 2);
    }
}

// Each table has 256 entries indexed by the chroma byte, with 128 mapping to 0. Red uses 1.402 = 2
// * (1 - 0.299): 127 * 1.402 = 178.05 gives 178. Blue uses 1.772: -128 * 1.772 = -226.8 gives
// -227.
TEST(ColorManagerSetup, ChromaTables) {
    TColorManager cm;
    cm.SetSourceModel(cmYCbCr);
    cm.SelectConverter();
    ASSERT_EQ(cm.CrToRed().size(), 256u);
    EXPECT_EQ(cm.CrToRed()[255], 178);
    EXPECT_EQ(cm.CbToBlue()[0], -227);
    EXPECT_EQ(cm.CrToRed()[128], 0);
    EXPECT_EQ(cm.CrToGreen()[255], -91);  // -round(127 * 0.714136)
    EXPECT_EQ(cm.CbToGreen()[0], 44);     // -round(-128 * 0.344136)
    EXPECT_EQ(cm.CbToBlue()[255], 225);   // round(127 * 1.772)

    // PhotoYCC centres its chroma at 137 and 156.
    cm.SetSourceModel(cmPhotoYCC);
    cm.SelectConverter();
    EXPECT_EQ(cm.CrToRed()[137], 0);
    EXPECT_EQ(cm.CbToBlue()[156], 0);
    EXPECT_EQ(cm.CrToRed()[0], -192);  // round(-137 * 1.402)

    // The tables follow the weights at the next selection, whatever the target.
    cm.SetSourceModel(cmYCbCr);
    cm.SetYCbCrLayout({0.5f, 0.25f, 0.25f}, 1, 1);
    cm.SetTargetModel(cmRGB);
    cm.SelectConverter();
    EXPECT_EQ(cm.CrToRed()[255], 127);  // K0 = 1
}

// The green weight is zero. The first pixel's values are not checked; the second pixel has neutral
// chroma and must come out as grey 100 in all three bytes.
TEST(ColorManagerSetup, ChromaTablesSurviveAbsurdWeights) {
    TColorManager cm;
    cm.SetSourceModel(cmYCbCr);
    cm.SetYCbCrLayout({0.3f, 0.0f, 0.1f}, 1, 1);
    cm.SelectConverter();
    const std::uint8_t source[] = {100, 0, 255, 100, 128, 128};
    std::uint8_t target[6] = {};
    cm.ConvertScanline(source, target, 2, 0xFF);
    // Nothing overflows; where the chroma is neutral the luma passes.
    EXPECT_EQ(target[3], 100);
    EXPECT_EQ(target[4], 100);
    EXPECT_EQ(target[5], 100);
}

// The expected routines show that narrow gray and indexed widths share RowPackedToPacked and that
// 16-bit gray and gray-alpha go to RowGrayWide. RGB routines depend only on channel order, not on
// alpha or width. When no routine fits, SelectConverter does not raise: it leaves a null converter
// and clears Changed, and the row call itself raises kNoMethod.
TEST(ColorManagerSetup, ConverterSelection) {
    struct Case {
        TColorModel source, target;
        std::uint8_t sourceBits, targetBits;
        TRowConverter expected;
    };
    const Case cases[] = {
        {cmIndexed, cmIndexed, 16, 16, RowIndexed16To16},
        {cmIndexed, cmIndexed, 16, 8, RowIndexed16ToPacked},
        {cmIndexed, cmIndexed, 16, 4, RowIndexed16ToPacked},
        {cmIndexed, cmGray, 8, 16, RowPackedToIndexed16},
        {cmIndexed, cmIndexed, 4, 8, RowPackedToPacked},
        {cmIndexed, cmIndexed, 1, 1, RowPackedToPacked},
        {cmGray, cmGray, 2, 4, RowPackedToPacked},
        {cmGray, cmIndexed, 8, 8, RowPackedToPacked},
        {cmGray, cmGray, 16, 8, RowGrayWide},
        {cmGray, cmGray, 8, 16, RowGrayWide},
        {cmGray, cmGray, 16, 16, RowGrayWide},
        {cmGrayAlpha, cmIndexed, 8, 8, RowGrayWide},
        {cmGrayAlpha, cmGray, 16, 8, RowGrayWide},
        {cmRGB, cmRGB, 8, 8, RowRGBToRGB},
        {cmRGBA, cmRGBA, 16, 8, RowRGBToRGB},
        {cmRGB, cmBGR, 8, 8, RowRGBToBGR},
        {cmRGBA, cmBGRA, 8, 8, RowRGBToBGR},
        {cmBGR, cmRGBA, 8, 8, RowBGRToRGB},
        {cmBGRA, cmBGR, 8, 8, RowBGRToBGR},
        {cmCMYK, cmRGB, 8, 8, RowCMYKToRGB},
        {cmCMYK, cmBGRA, 16, 8, RowCMYKToBGR},
        {cmCIELab, cmRGBA, 8, 8, RowLabToRGB},
        {cmCIELab, cmBGR, 8, 8, RowLabToBGR},
        {cmYCbCr, cmRGB, 8, 8, RowYCbCrToRGB},
        {cmYCbCr, cmBGR, 8, 8, RowYCbCrToBGR},
        {cmPhotoYCC, cmRGBA, 8, 8, RowPhotoYCCToRGB},
        {cmPhotoYCC, cmBGRA, 8, 8, RowPhotoYCCToBGR},
        // No routine fits.
        {cmUnknown, cmBGR, 8, 8, nullptr},
        {cmCMY, cmBGR, 8, 8, nullptr},
        {cmRGB, cmCMYK, 8, 8, nullptr},
        {cmRGB, cmYCbCr, 8, 8, nullptr},
        {cmGray, cmGray, 4, 16, nullptr},
        {cmGray, cmGray, 16, 2, nullptr},
        {cmGrayAlpha, cmGray, 4, 8, nullptr},
        // Widths whose fields do not tile a byte, or between 8 and 16.
        {cmGray, cmGray, 3, 8, nullptr},
        {cmIndexed, cmIndexed, 8, 6, nullptr},
        {cmIndexed, cmIndexed, 12, 8, nullptr},
        {cmRGB, cmBGR, 4, 8, nullptr},
        {cmRGBA, cmRGB, 8, 12, nullptr},
        {cmCMYK, cmBGR, 1, 8, nullptr},
        {cmCIELab, cmBGR, 8, 4, nullptr},
        {cmYCbCr, cmRGB, 2, 8, nullptr},
        {cmIndexed, cmIndexed, 16, 12, nullptr},
        {cmGray, cmGray, 12, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(int(c.source)) + " -> " +
                     ::testing::PrintToString(int(c.target)) + " bits " +
                     ::testing::PrintToString(int(c.sourceBits)) + "/" +
                     ::testing::PrintToString(int(c.targetBits)));
        TColorManager cm;
        cm.SetSourceModel(c.source);
        cm.SetTargetModel(c.target);
        cm.SetSourceSampleBits(c.sourceBits);
        cm.SetTargetSampleBits(c.targetBits);
        cm.SelectConverter();
        EXPECT_EQ(cm.Converter(), c.expected);
        EXPECT_FALSE(cm.Changed());
        if (c.expected == nullptr) {
            // Sixteen bytes hold one pixel of any layout in the table; the widest needs 4 samples
            // of 2 bytes each.
            std::uint8_t buffer[16] = {};
            ExpectConversionError([&] { cm.ConvertScanline(buffer, buffer, 1, 0xFF); }, kNoMethod);
        }
    }
}

// Gray and gray-alpha sit on the indexed side: pairing either with a colour model is refused.
// Gray-alpha is also refused as a target, even from itself.
TEST(ColorManagerSetup, IndexedAndNonIndexedDoNotMix) {
    const std::pair<TColorModel, TColorModel> refused[] = {
        {cmGray, cmBGR},  {cmRGB, cmIndexed},     {cmGrayAlpha, cmGrayAlpha}, {cmIndexed, cmRGBA},
        {cmCMYK, cmGray}, {cmUnknown, cmIndexed}, {cmGrayAlpha, cmBGRA},      {cmYCbCr, cmGray},
    };
    for (const auto& [source, target] : refused) {
        SCOPED_TRACE(::testing::PrintToString(int(source)) + " -> " +
                     ::testing::PrintToString(int(target)));
        TColorManager cm;
        cm.SetSourceModel(source);
        cm.SetTargetModel(target);
        std::uint8_t buffer[8] = {};
        ExpectConversionError([&] { cm.ConvertScanline(buffer, buffer, 1, 0xFF); }, kIndexed);
        EXPECT_EQ(cm.Converter(), nullptr);
        // The failed selection stays pending: every later row fails the same way.
        EXPECT_TRUE(cm.Changed());
        ExpectConversionError([&] { cm.ConvertScanline(buffer, buffer, 1, 0xFF); }, kIndexed);
    }
}

// Calling SelectConverter directly raises the same error and replaces the converter that had been
// valid before. Restoring the BGR target lets the next selection succeed.
TEST(ColorManagerSetup, FailedSelectionEmptiesTheConverter) {
    TColorManager cm;
    cm.SelectConverter();
    ASSERT_NE(cm.Converter(), nullptr);
    cm.SetTargetModel(cmIndexed);
    ExpectConversionError([&] { cm.SelectConverter(); }, kIndexed);
    EXPECT_EQ(cm.Converter(), nullptr);
    cm.SetTargetModel(cmBGR);
    cm.SelectConverter();
    EXPECT_EQ(cm.Converter(), &RowRGBToBGR);
}

// Selection sets soAlpha in each options field exactly when that side's model carries alpha, and
// leaves the other bits unchanged.
TEST(ColorManagerSetup, AlphaOptionFollowsTheModels) {
    struct Case {
        TColorModel source, target;
        bool sourceAlpha, targetAlpha;
    };
    const Case cases[] = {
        {cmRGBA, cmBGR, true, false},  {cmRGB, cmBGRA, false, true},
        {cmBGRA, cmRGBA, true, true},  {cmGrayAlpha, cmGray, true, false},
        {cmCMYK, cmBGR, false, false},
    };
    for (const Case& c : cases) {
        TColorManager cm;
        cm.SetSourceModel(c.source);
        cm.SetTargetModel(c.target);
        // Whatever the caller put there is overwritten; other options stay.
        cm.SourceOptions = c.sourceAlpha ? soSwapBytes : soAlpha | soSwapBytes;
        cm.TargetOptions = c.targetAlpha ? soGamma : soAlpha | soGamma;
        cm.SelectConverter();
        EXPECT_EQ(cm.SourceOptions, (c.sourceAlpha ? soAlpha : 0) | soSwapBytes);
        EXPECT_EQ(cm.TargetOptions, (c.targetAlpha ? soAlpha : 0) | soGamma);
    }
}

// PixelFormatFor(true) reads the target description and PixelFormatFor(false) the source, which
// stays at 3 x 8 bits (pf24bit) until it is set. The cases show that one sample gives pf1bit at 1
// bit, pf4bit at 2 or 4 bits and pf8bit at 8 or 16 bits. Three samples give pf15bit up to 5 bits
// and pf24bit from 6 bits up. Four samples give pf32bit at 8 or 16 bits; the remaining widths, and
// any two-sample layout, give pfCustom.
TEST(ColorManagerSetup, PixelFormatFor) {
    struct Case {
        std::uint8_t count, bits;
        TPixelFormat format;
    };
    const Case cases[] = {
        {1, 1, pf1bit},   {1, 2, pf4bit},  {1, 4, pf4bit},   {1, 5, pfCustom},
        {1, 7, pfCustom}, {1, 8, pf8bit},  {1, 16, pf8bit},  {2, 8, pfCustom},
        {3, 1, pf15bit},  {3, 5, pf15bit}, {3, 6, pf24bit},  {3, 8, pf24bit},
        {3, 16, pf24bit}, {4, 8, pf32bit}, {4, 16, pf32bit}, {4, 4, pfCustom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(int(c.count)) + " x " +
                     ::testing::PrintToString(int(c.bits)));
        TColorManager cm;
        cm.SetTargetSampleCount(c.count);
        cm.SetTargetSampleBits(c.bits);
        EXPECT_EQ(cm.PixelFormatFor(true), c.format);
        EXPECT_EQ(cm.PixelFormatFor(false), pf24bit);
        cm.SetSourceSampleCount(c.count);
        cm.SetSourceSampleBits(c.bits);
        EXPECT_EQ(cm.PixelFormatFor(false), c.format);
    }
}

// RaiseConversionError is static, and the Exception it throws carries the given text unchanged.
TEST(ColorManagerSetup, RaiseConversionError) {
    ExpectConversionError([] { TColorManager::RaiseConversionError("boom"); }, "boom");
    EXPECT_THROW(TColorManager::RaiseConversionError("x"), Exception);
}

}  // namespace
}  // namespace corvala
