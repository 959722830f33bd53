/*
 * Checks how TPSDGraphic::ReadProperties turns a header built with PsdDocument into
 * TImageProperties. Each test writes a document into memory and reads it through a TMemoryStream.
 * The tests then compare the color model chosen per mode and channel count, the compression
 * mapping, the truncation of depth and channel count to their low byte, and the reset of the
 * properties when the signature is refused.
 */
#include <gtest/gtest.h>

#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "framework/Stream.h"

namespace corvala::psdtest {
namespace {

// Each row gives mode, channels, depth, expected model, flags, sample count and pixel bits. Pixel
// bits is depth times sample count: mode 3 with 6 channels at 16 bits keeps 4 samples, so 64 bits.
// Only mode 0 adds sfMinIsWhite. Modes 5, 6, 10 and 300 all give cmUnknown.
TEST(PsdPropertiesTest, HeaderFillsThePropertiesByColorMode) {
    const struct {
        std::uint16_t mode;
        std::uint16_t channels;
        std::uint16_t depth;
        TColorModel model;
        TStorageFlags flags;
        std::uint8_t sampleCount;
        std::uint8_t pixelBits;
    } cases[] = {
        {0, 1, 1, cmGray, sfMotorola | sfMinIsWhite, 1, 1},
        {1, 1, 8, cmGray, sfMotorola, 1, 8},
        {1, 2, 16, cmGray, sfMotorola, 2, 32},
        {2, 1, 8, cmIndexed, sfMotorola, 1, 8},
        {3, 3, 8, cmRGB, sfMotorola, 3, 24},
        {3, 4, 8, cmRGBA, sfMotorola, 4, 32},
        {3, 6, 16, cmRGBA, sfMotorola, 4, 64},
        {3, 2, 8, cmRGBA, sfMotorola, 2, 16},
        {4, 5, 8, cmCMYK, sfMotorola, 4, 32},
        {5, 3, 8, cmUnknown, sfMotorola, 3, 24},
        {6, 3, 8, cmUnknown, sfMotorola, 3, 24},
        {7, 3, 8, cmRGB, sfMotorola, 3, 24},
        {7, 4, 8, cmRGBA, sfMotorola, 4, 32},
        {8, 1, 8, cmGray, sfMotorola, 1, 8},
        {9, 3, 16, cmCIELab, sfMotorola, 3, 48},
        {10, 1, 8, cmUnknown, sfMotorola, 1, 8},
        {300, 1, 8, cmUnknown, sfMotorola, 1, 8},
    };
    for (const auto& c : cases) {
        PsdDocument doc;
        doc.mode = c.mode;
        doc.channels = c.channels;
        doc.depth = c.depth;
        doc.width = 300;
        // 70000 does not fit in 16 bits, so the test checks that the 32-bit height is read whole.
        doc.height = 70000;
        doc.compression = 1;
        // An empty count list, together with no planes, means nothing follows the compression word
        // except the byte pushed below.
        doc.rowCounts = std::vector<std::uint16_t>{};
        doc.colorModeData = {1, 2, 3};
        doc.resources = {4, 5, 6, 7, 8};
        doc.layerInfo = {9};
        auto bytes = doc.Build();
        // The extra 0xEE byte lets the final position check prove that the reader stops right
        // after the compression word.
        bytes.push_back(0xEE);
        TMemoryStream stream(bytes);
        TPSDGraphic reader;
        // The read still succeeds with 5 as the second argument.
        ASSERT_TRUE(reader.ReadProperties(stream, 5)) << c.mode;
        const TImageProperties& p = reader.Properties;
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " channels " << c.channels);
        EXPECT_EQ(p.ColorModel, c.model);
        EXPECT_EQ(p.Flags, c.flags);
        EXPECT_EQ(p.SampleBits, c.depth);
        EXPECT_EQ(p.FileChannelCount, c.channels);
        EXPECT_EQ(p.SampleCount, c.sampleCount);
        EXPECT_EQ(p.PixelBits, c.pixelBits);
        EXPECT_EQ(p.ImageWidth, 300u);
        EXPECT_EQ(p.ImageHeight, 70000u);
        EXPECT_EQ(p.CompressionKind, ckPackBits);
        // Gamma, format version and row bytes are the same for every mode.
        EXPECT_EQ(p.StoredGamma, 1.0f);
        EXPECT_EQ(p.FormatVersion, 0u);
        EXPECT_EQ(p.RowBytes, 0u);
        // Just behind the compression word.
        EXPECT_EQ(stream.Position(), std::int64_t(bytes.size()) - 1);
    }
}

// A channel count of 259 has 3 as its low byte yet expects RGBA, so the model is chosen from the
// full channel word.
TEST(PsdPropertiesTest, OnlyExactlyThreeRgbChannelsAreRgbWithoutAlpha) {
    for (const std::uint16_t channels : {1, 2, 3, 4, 5, 259}) {
        PsdDocument doc;
        doc.channels = channels;
        TMemoryStream stream(doc.Build());
        TPSDGraphic reader;
        ASSERT_TRUE(reader.ReadProperties(stream, 0));
        EXPECT_EQ(reader.Properties.ColorModel, channels == 3 ? cmRGB : cmRGBA) << channels;
    }
}

// 0x100 has a zero low byte and 0xFFFF has all bits set, so only the exact word 1 selects
// PackBits.
TEST(PsdPropertiesTest, CompressionWordOtherThanOneIsUncompressed) {
    for (const std::uint16_t compression : {0, 1, 2, 3, 0x100, 0xFFFF}) {
        PsdDocument doc;
        doc.compression = compression;
        doc.rowCounts = std::vector<std::uint16_t>{};
        TMemoryStream stream(doc.Build());
        TPSDGraphic reader;
        ASSERT_TRUE(reader.ReadProperties(stream, 0));
        EXPECT_EQ(reader.Properties.CompressionKind, compression == 1 ? ckPackBits : ckNone)
            << compression;
    }
}

// 0x0108 keeps 8 and 0x0203 keeps 3. Mode 3 with 3 channels then gives 3 samples.
TEST(PsdPropertiesTest, DepthAndChannelCountKeepTheirLowByte) {
    PsdDocument doc;
    doc.depth = 0x0108;
    doc.channels = 0x0203;
    TMemoryStream stream(doc.Build());
    TPSDGraphic reader;
    ASSERT_TRUE(reader.ReadProperties(stream, 0));
    EXPECT_EQ(reader.Properties.SampleBits, 8);
    EXPECT_EQ(reader.Properties.FileChannelCount, 3);
    EXPECT_EQ(reader.Properties.SampleCount, 3);
}

// The lower-case signature is refused. SampleBits, preset to 9, must return to 0 and gamma to 1.0,
// so the properties are reset even when the read fails.
TEST(PsdPropertiesTest, RefusedSignatureLeavesThePropertiesReset) {
    PsdDocument doc;
    doc.signature = "8bps";
    TMemoryStream stream(doc.Build());
    TPSDGraphic reader;
    reader.Properties.SampleBits = 9;
    EXPECT_FALSE(reader.ReadProperties(stream, 0));
    EXPECT_EQ(reader.Properties.SampleBits, 0);
    EXPECT_EQ(reader.Properties.StoredGamma, 1.0f);
}

}  // namespace
}  // namespace corvala::psdtest
