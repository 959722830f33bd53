/*
 * Tests for the PNG reader, TPNGGraphic, covering stream recognition, header-only reading through
 * ReadProperties, and full decoding through Load. Each test builds PNG bytes with the pngtest
 * helpers. TPNGWriter chains chunks, SimplePNG wraps encoded rows in a minimal file, EncodeRows
 * filters and optionally interlaces samples from a callback, and Zlib compresses them. The bytes
 * are fed to a reader through a memory stream or Load, which returns an empty string on success
 * and the error text otherwise. Results are checked through Properties, pixel and index lookups,
 * palette, transparency and background values, and the progress events captured from OnProgress.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "PNGTestSupport.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/PNGGraphic.h"

namespace corvala {
namespace {

using namespace pngtest;

// Load's result is compared to these strings character for character, so any change to the
// reader's wording must be repeated here.
const std::string kInvalidFormat = "Cannot load image. Invalid or unexpected PNG image format.";
const std::string kInvalidColor = "Invalid color format in PNG file.";
const std::string kCrcError = "Cannot load image. CRC error found in PNG file.";
const std::string kExtraData = "Cannot load image. Extra compressed data found in PNG file.";
const std::string kCompressionError = "Cannot load image. Compression error found in PNG file.";
const std::string kCriticalChunk = "Cannot load PNG image. Unexpected but critical chunk detected.";

// A 4 x 4 8-bit gray image with distinct levels.
TBytes GrayRows() {
    // The sample is 16 * y + x, so row 0 holds 0..3, row 1 holds 16..19, and so on. For example,
    // pixel (3,2) is 35 and pixel (3,1) is 19; later tests check exactly these values.
    return EncodeRows(4, 4, 8, 1, [](int x, int y, int) { return std::uint16_t(16 * y + x); });
}

// The 8-byte prefix is exactly the PNG signature and is refused, while 9 bytes are accepted.
// Recognition therefore needs at least one byte past the signature, and it must rewind the stream
// to where it started.
TEST(PNGRecognizesStream, NeedsMoreThanTheSignature) {
    const TBytes png = SimplePNG(4, 4, 8, 0, GrayRows());
    TPNGGraphic reader;
    TMemoryStream eight(png.data(), 8);
    EXPECT_FALSE(reader.RecognizesStream(eight));
    TMemoryStream nine(png.data(), 9);
    EXPECT_TRUE(reader.RecognizesStream(nine));
    EXPECT_EQ(nine.Position(), 0);

    // From the current position, which is left where it was.
    TMemoryStream embedded(Concat({TBytes{1, 2, 3}, png}));
    // The PNG begins 3 bytes into the buffer, so recognition must read from the current position
    // rather than from offset 0. At offset 0 the bytes 1, 2, 3 come first and recognition fails.
    embedded.SetPosition(3);
    EXPECT_TRUE(reader.RecognizesStream(embedded));
    EXPECT_EQ(embedded.Position(), 3);
    embedded.SetPosition(0);
    EXPECT_FALSE(reader.RecognizesStream(embedded));
    EXPECT_EQ(embedded.Position(), 0);
}

// Each colour type must map to its own colour model and sample count. PixelBits is depth times
// sample count: for RGBA at 16 bits, 16 * 4 = 64. Colour type 7 is not a PNG colour type, yet
// ReadProperties still succeeds and reports cmUnknown.
TEST(PNGReadProperties, HeaderFieldsForEachColourType) {
    struct Case {
        std::uint8_t colorType, depth;
        TColorModel model;
        std::uint8_t sampleCount;
        bool alpha;
    };
    const Case cases[] = {
        {0, 16, cmGray, 1, false},     {2, 8, cmRGB, 3, false},  {3, 4, cmIndexed, 1, false},
        {4, 16, cmGrayAlpha, 1, true}, {6, 16, cmRGBA, 4, true}, {7, 8, cmUnknown, 1, false},
    };
    for (const auto& c : cases) {
        TPNGWriter w;
        // The fifth Header argument is 1, which IsInterlaced must reflect. The gAMA value 45455 is
        // stored in hundred-thousandths, so StoredGamma becomes 0.45455.
        w.Header(300, 200, c.depth, c.colorType, 1).Chunk("gAMA", Be32(45455)).End();
        TMemoryStream stream(w.Bytes());
        TPNGGraphic reader;
        ASSERT_TRUE(reader.ReadProperties(stream, 0));
        const TImageProperties& p = reader.Properties;
        EXPECT_EQ(p.ImageWidth, 300u);
        EXPECT_EQ(p.ImageHeight, 200u);
        EXPECT_EQ(p.ColorModel, c.model) << int(c.colorType);
        EXPECT_EQ(p.SampleBits, c.depth);
        EXPECT_EQ(p.SampleCount, c.sampleCount);
        EXPECT_EQ(p.PixelBits, std::uint8_t(c.depth * c.sampleCount));
        EXPECT_EQ(p.AlphaPresent, c.alpha);
        EXPECT_TRUE(p.IsInterlaced);
        EXPECT_EQ(p.CompressionKind, ckDeflate);
        EXPECT_EQ(p.Flags, sfMotorola);
        EXPECT_FLOAT_EQ(p.StoredGamma, 0.45455f);
    }
}

// The reader keeps the first gAMA it meets even after IDAT: 100000 gives 1.0, and the later 50000
// (0.5) is ignored.
TEST(PNGReadProperties, GammaIsTheFirstGammaChunkBeforeIEND) {
    TPNGWriter w;
    w.Header(1, 1, 8, 0).Chunk("tEXt", {1, 2}).ImageData({0, 0}).Chunk("gAMA", Be32(100000));
    w.Chunk("gAMA", Be32(50000)).End();
    TMemoryStream stream(w.Bytes());
    TPNGGraphic reader;
    ASSERT_TRUE(reader.ReadProperties(stream, 0));
    EXPECT_FLOAT_EQ(reader.Properties.StoredGamma, 1.0f);

    TPNGWriter none;
    // This gAMA comes after IEND, so header reading has stopped before it and StoredGamma stays at
    // 1.0.
    none.Header(1, 1, 8, 0).ImageData({0, 0}).End().Chunk("gAMA", Be32(50000));
    TMemoryStream stream2(none.Bytes());
    ASSERT_TRUE(reader.ReadProperties(stream2, 0));
    EXPECT_FLOAT_EQ(reader.Properties.StoredGamma, 1.0f);
}

// ReadProperties must reject each file. Load must report kInvalidFormat without firing any
// progress event, so these checks happen before the first notification.
TEST(PNGReadProperties, RefusesWhatIsNoUsableHeader) {
    const TBytes rows = {0, 0};
    const std::vector<std::pair<std::string, TBytes>> cases = {
        {"first chunk not IHDR",
         TPNGWriter().Chunk("tEXt", {}).Header(1, 1, 8, 0).ImageData(rows).End().Bytes()},
        {"width 0", TPNGWriter().Header(0, 1, 8, 0).ImageData(rows).End().Bytes()},
        {"height 0", TPNGWriter().Header(1, 0, 8, 0).ImageData(rows).End().Bytes()},
        {"short IHDR", TPNGWriter()
                           .Chunk("IHDR", Concat({Be32(1), Be32(1), TBytes{8, 0, 0, 0}}))
                           .ImageData(rows)
                           .End()
                           .Bytes()},
        {"no signature", TBytes{1, 2, 3}},
    };
    for (const auto& [name, bytes] : cases) {
        TMemoryStream stream(bytes);
        TPNGGraphic reader;
        EXPECT_FALSE(reader.ReadProperties(stream, 0)) << name;
        TPNGGraphic loader;
        std::vector<TProgressStage> events;
        loader.OnProgress = [&](TBitmap&, TProgressStage s, std::uint8_t, bool, const TRect&,
                                const std::string&) { events.push_back(s); };
        EXPECT_EQ(Load(loader, bytes), kInvalidFormat) << name;
        EXPECT_TRUE(events.empty()) << name;
    }
}

// The header chunk is accepted with a lowercase first letter in its type, and the image still
// loads at 4 pixels wide.
TEST(PNGLoad, TakesLowercaseHeaderType) {
    TPNGWriter w;
    w.Chunk("iHDR", Concat({Be32(4), Be32(4), TBytes{8, 0, 0, 0, 0}}));
    w.ImageData(GrayRows()).End();
    TPNGGraphic reader;
    EXPECT_EQ(Load(reader, w.Bytes()), "");
    EXPECT_EQ(reader.Width(), 4);
}

// Each case pairs a damaged file with the exact text Load must return.
TEST(PNGLoad, FailuresCarryTheirMessages) {
    const TBytes rows = GrayRows();
    const TBytes z = Zlib(rows);
    // The compressed stream holds one byte less than the four rows need, which Load reports with
    // the kExtraData text.
    TBytes shortStream = Zlib(TBytes(rows.begin(), rows.end() - 1));
    // No IEND is added, so the one extra byte leaves too little for the 8-byte length-and-type
    // header of a following chunk.
    TBytes tooLong = TPNGWriter().Header(4, 4, 8, 0).ImageData(rows).Bytes();
    tooLong.push_back(0);  // half of the next chunk's header
    const std::vector<std::tuple<std::string, TBytes, std::string>> cases = {
        {"compression method 1",
         TPNGWriter().Header(4, 4, 8, 0, 0, 1).ImageData(rows).End().Bytes(),
         "Cannot load image. The compression scheme is not supported for PNG files."},
        {"palette of 10 bytes",
         TPNGWriter().Header(4, 4, 8, 3).Chunk("PLTE", TBytes(10)).ImageData(rows).End().Bytes(),
         "Cannot load image. Palette in PNG file is invalid."},
        {"unknown critical chunk",
         TPNGWriter().Header(4, 4, 8, 0).Chunk("AbCD", {}).ImageData(rows).End().Bytes(),
         kCriticalChunk},
        {"critical chunk right after the image data",
         TPNGWriter().Header(4, 4, 8, 0).ImageData(rows).Chunk("PLTE", TBytes(3)).End().Bytes(),
         kCriticalChunk},
        {"second header",
         TPNGWriter().Header(4, 4, 8, 0).Header(4, 4, 8, 0).ImageData(rows).End().Bytes(),
         kCriticalChunk},
        {"bad bKGD CRC",
         TPNGWriter()
             .Header(4, 4, 8, 0)
             .ChunkWithCrc("bKGD", Be16(3), 1)
             .ImageData(rows)
             .End()
             .Bytes(),
         kCrcError},
        {"bad IDAT CRC", TPNGWriter().Header(4, 4, 8, 0).ChunkWithCrc("IDAT", z, 1).End().Bytes(),
         kCrcError},
        {"bad CRC in image data after the last row",
         TPNGWriter().Header(4, 4, 8, 0).ImageData(rows).ChunkWithCrc("IDAT", {1}, 1).End().Bytes(),
         kCrcError},
        {"bad IHDR CRC",
         TPNGWriter()
             .ChunkWithCrc("IHDR", Concat({Be32(4), Be32(4), TBytes{8, 0, 0, 0, 0}}), 7)
             .ImageData(rows)
             .End()
             .Bytes(),
         kCrcError},
        {"gray with alpha at 4 bits", SimplePNG(4, 4, 4, 4, rows), kInvalidColor},
        {"truecolor at 4 bits", SimplePNG(4, 4, 4, 2, rows), kInvalidColor},
        {"colour type 1", SimplePNG(4, 4, 8, 1, rows), kInvalidColor},
        {"colour type 5", SimplePNG(4, 4, 8, 5, rows), kInvalidColor},
        {"palette at 16 bits", SimplePNG(4, 4, 16, 3, rows), kInvalidColor},
        {"gray at 3 bits", SimplePNG(4, 4, 3, 0, rows), kInvalidColor},
        {"stream ends one byte before the last row",
         TPNGWriter().Header(4, 4, 8, 0).RawImageData(shortStream).End().Bytes(), kExtraData},
        {"damaged deflate data",
         TPNGWriter().Header(4, 4, 8, 0).RawImageData({0x78, 0x9C, 0xFF, 0xFF, 0xFF}).End().Bytes(),
         kCompressionError},
        {"wrong zlib header",
         TPNGWriter().Header(4, 4, 8, 0).RawImageData({0x12, 0x34, 0x56}).End().Bytes(),
         kCompressionError},
        {"no IEND", TPNGWriter().Header(4, 4, 8, 0).ImageData(rows).Bytes(), "Stream read error"},
        {"stream ends inside a chunk header", tooLong, "Stream read error"},
        {"no image data", TPNGWriter().Header(4, 4, 8, 0).End().Bytes(), kInvalidFormat},
        {"chunk length of 2^31",
         Concat({TPNGWriter().Header(4, 4, 8, 0).Bytes(), Be32(0x80000000u),
                 TBytes{'t', 'E', 'X', 't'}}),
         kInvalidFormat},
    };
    // Events are recorded per case so that a load which started progress can be checked for a
    // closing psEnding even when it fails.
    for (const auto& [name, bytes, message] : cases) {
        TPNGGraphic reader;
        std::vector<TProgressStage> events;
        reader.OnProgress = [&](TBitmap&, TProgressStage s, std::uint8_t, bool, const TRect&,
                                const std::string&) { events.push_back(s); };
        EXPECT_EQ(Load(reader, bytes), message) << name;
        // Once started, every load ends with an ending notification.
        if (!events.empty()) {
            EXPECT_EQ(events.back(), psEnding) << name;
        }
    }
}

// None of these files may fail. Each must still decode pixel (3,2) as gray 35, the sample 16 * 2 +
// 3 from GrayRows.
TEST(PNGLoad, AncillaryChunksAreOptional) {
    const TBytes rows = GrayRows();
    const std::vector<std::pair<std::string, TBytes>> cases = {
        {"unknown ancillary chunk",
         TPNGWriter().Header(4, 4, 8, 0).Chunk("abCD", {1, 2}).ImageData(rows).End().Bytes()},
        {"skipped chunk with a bad CRC", TPNGWriter()
                                             .Header(4, 4, 8, 0)
                                             .ChunkWithCrc("tEXt", {1, 2}, 9)
                                             .ImageData(rows)
                                             .End()
                                             .Bytes()},
        {"bKGD with a bad CRC right after the image data", TPNGWriter()
                                                               .Header(4, 4, 8, 0)
                                                               .ImageData(rows)
                                                               .ChunkWithCrc("bKGD", {1}, 9)
                                                               .End()
                                                               .Bytes()},
        {"short bKGD, tRNS and gAMA", TPNGWriter()
                                          .Header(4, 4, 8, 0)
                                          .Chunk("gAMA", {1, 2})
                                          .Chunk("bKGD", {1})
                                          .Chunk("tRNS", {})
                                          .ImageData(rows)
                                          .End()
                                          .Bytes()},
        {"lowercase image data type",
         TPNGWriter().Header(4, 4, 8, 0).Chunk("idat", Zlib(rows)).End().Bytes()},
        {"empty palette",
         TPNGWriter().Header(4, 4, 8, 0).Chunk("PLTE", {}).ImageData(rows).End().Bytes()},
    };
    for (const auto& [name, bytes] : cases) {
        TPNGGraphic reader;
        ASSERT_EQ(Load(reader, bytes), "") << name;
        EXPECT_EQ(PixelAt(reader, 3, 2), (TRGBA{35, 35, 35, 255})) << name;
    }
}

// The same 13 x 7 RGB image is decoded once from one IDAT and once from many. Pixels must match
// exactly, which shows that decompression carries its state across IDAT chunk boundaries.
TEST(PNGLoad, ImageDataSplitAnyWayDecodesAlike) {
    // Channel c is offset by 101 * c modulo 256. For example, pixel (1,0) is 37, 138, 239.
    const TBytes rows = EncodeRows(13, 7, 8, 3, [](int x, int y, int c) {
        return std::uint16_t((x * 37 + y * 11 + c * 101) & 0xFF);
    });
    TPNGGraphic whole;
    ASSERT_EQ(Load(whole, SimplePNG(13, 7, 8, 2, rows)), "");

    const TBytes z = Zlib(rows);
    TPNGWriter split;
    // Empty IDAT chunks come first, after every fifth byte (indices 0, 5, 10, ...) and last. Each
    // of the other chunks carries one compressed byte.
    split.Header(13, 7, 8, 2).Chunk("IDAT", {});
    for (std::size_t i = 0; i < z.size(); ++i) {
        split.Chunk("IDAT", {z[i]});
        if (i % 5 == 0) {
            split.Chunk("IDAT", {});
        }
    }
    split.Chunk("IDAT", {}).End();
    TPNGGraphic pieces;
    ASSERT_EQ(Load(pieces, split.Bytes()), "");
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(PixelAt(pieces, x, y), PixelAt(whole, x, y)) << x << "," << y;
            ASSERT_EQ(PixelAt(whole, x, y),
                      (TRGBA{std::uint8_t((x * 37 + y * 11) & 0xFF),
                             std::uint8_t((x * 37 + y * 11 + 101) & 0xFF),
                             std::uint8_t((x * 37 + y * 11 + 202) & 0xFF), 255}));
        }
    }
}

// Every case decodes the same samples once plain and once interlaced, and must give identical
// pixels. The sizes include 1-wide, 1-tall and 1 x 1 images, where some interlace passes are
// empty.
TEST(PNGLoad, InterlacedImagesMatchTheirPlainForm) {
    struct Case {
        std::uint32_t width, height;
        std::uint8_t depth, colorType;
        int channels;
    };
    const Case cases[] = {
        {13, 11, 8, 2, 3}, {13, 11, 2, 0, 1}, {1, 9, 8, 0, 1},  {1, 1, 8, 2, 3},
        {9, 1, 1, 0, 1},   {17, 5, 16, 6, 4}, {6, 10, 4, 3, 1}, {3, 3, 16, 4, 2},
    };
    for (const auto& c : cases) {
        // top is the largest sample at this depth: 65535 at 16 bits, or 3 at 2 bits. The modulo in
        // the sample callback keeps every value within it.
        const int top = c.depth == 16 ? 65535 : (1 << c.depth) - 1;
        const auto sample = [&](int x, int y, int ch) {
            return std::uint16_t((x * 7919 + y * 104729 + ch * 31337) % (top + 1));
        };
        std::vector<std::pair<std::string, TBytes>> extra;
        // Palette images get 16 entries, enough for every index a 4-bit sample can hold (0..15).
        if (c.colorType == 3) {
            TBytes palette;
            for (int i = 0; i < 16; ++i) {
                palette.insert(palette.end(),
                               {std::uint8_t(i * 10), std::uint8_t(255 - i), std::uint8_t(i * 3)});
            }
            extra.emplace_back("PLTE", palette);
        }
        TPNGGraphic plain;
        ASSERT_EQ(Load(plain, SimplePNG(c.width, c.height, c.depth, c.colorType,
                                        EncodeRows(c.width, c.height, c.depth, c.channels, sample),
                                        extra)),
                  "");
        TPNGGraphic interlaced;
        ASSERT_EQ(Load(interlaced,
                       SimplePNG(c.width, c.height, c.depth, c.colorType,
                                 EncodeRows(c.width, c.height, c.depth, c.channels, sample, true),
                                 extra, 1)),
                  "");
        for (int y = 0; y < int(c.height); ++y) {
            for (int x = 0; x < int(c.width); ++x) {
                ASSERT_EQ(PixelAt(interlaced, x, y), PixelAt(plain, x, y))
                    << c.width << "x" << c.height << " type " << int(c.colorType) << " at " << x
                    << "," << y;
            }
        }
    }
}

// With width 1, passes 1, 3, 5 and 7 contribute rows 0/8/16, 4/12, 2/6/10/14 and the 8 odd rows.
// That is 3 + 2 + 4 + 8 = 17 rows of one filter byte and one sample each.
TEST(PNGLoad, InterlacedSinglePixelColumnFillsEveryRow) {
    // Passes 2, 4 and 6 have no column in a 1-pixel-wide image.
    const TBytes rows = EncodeRows(
        1, 17, 8, 1, [](int, int y, int) { return std::uint16_t(y * 9); }, true);
    EXPECT_EQ(rows.size(), 17u * 2);
    TPNGGraphic reader;
    ASSERT_EQ(Load(reader, SimplePNG(1, 17, 8, 0, rows, {}, 1)), "");
    for (int y = 0; y < 17; ++y) {
        // y * 9 reaches at most 144, so every row keeps a distinct 8-bit level.
        EXPECT_EQ(PixelAt(reader, 0, y).R, y * 9) << y;
    }
}

TEST(PNGLoad, InterlacedOnePixelImageHasOnlyTheFirstPass) {
    TPNGGraphic reader;
    // A 1 x 1 image has its only pixel in pass 1, so the data is one filter byte 0 followed by the
    // RGB 10, 20, 30.
    ASSERT_EQ(Load(reader, SimplePNG(1, 1, 8, 2, {0, 10, 20, 30}, {}, 1)), "");
    EXPECT_EQ(PixelAt(reader, 0, 0), (TRGBA{10, 20, 30, 255}));
}

// Average in row 2, first pixel: floor((0 + 11) / 2) + 4 = 9. Second pixel: floor((9 + 12) / 2) +
// 4 = 14.
TEST(PNGLoad, FilterTypesAcrossRows) {
    // Row 0 Sub, row 1 Up, row 2 Average, row 3 Paeth, row 4 type 7 (taken
    // unfiltered); 2 pixels of RGB each.
    const TBytes rows = {
        1, 10, 20, 30, 1,  1,  1,    // Sub: 10 20 30 | 11 21 31
        2, 1,  1,  1,  1,  1,  1,    // Up: 11 21 31 | 12 22 32
        3, 4,  4,  4,  4,  4,  4,    // Average: 9 14 19 | 14 22 29
        4, 1,  1,  1,  1,  1,  1,    // Paeth
        7, 50, 60, 70, 80, 90, 100,  // unknown type: as stored
    };
    TPNGGraphic reader;
    ASSERT_EQ(Load(reader, SimplePNG(2, 5, 8, 2, rows)), "");
    EXPECT_EQ(PixelAt(reader, 1, 0), (TRGBA{11, 21, 31, 255}));
    EXPECT_EQ(PixelAt(reader, 1, 1), (TRGBA{12, 22, 32, 255}));
    EXPECT_EQ(PixelAt(reader, 0, 2), (TRGBA{9, 14, 19, 255}));
    EXPECT_EQ(PixelAt(reader, 1, 2), (TRGBA{14, 22, 29, 255}));
    // Paeth: first pixel adds Above (9 14 19) -> 10 15 20; second pixel:
    // Left 10, Above 14, UpperLeft 9 -> p = 15, closest is Above 14 -> 15.
    EXPECT_EQ(PixelAt(reader, 0, 3), (TRGBA{10, 15, 20, 255}));
    // For green: Left 15, Above 22, UpperLeft 14 give p = 23, and Above is closest, so 22 + 1 =
    // 23. For blue: p = 20 + 29 - 19 = 30, closest is 29, so 29 + 1 = 30.
    EXPECT_EQ(PixelAt(reader, 1, 3), (TRGBA{15, 23, 30, 255}));
    // Filter type 7 does not exist in PNG; the reader takes the row bytes unchanged.
    EXPECT_EQ(PixelAt(reader, 0, 4), (TRGBA{50, 60, 70, 255}));
    EXPECT_EQ(PixelAt(reader, 1, 4), (TRGBA{80, 90, 100, 255}));
}

// A plain 4 x 4 load must produce exactly 8 events: a Preparing start and end, a Transfering
// start, one running event per row, and a closing end. Messages are compared verbatim.
TEST(PNGLoad, ProgressOfAPlainImage) {
    struct Event {
        TProgressStage stage;
        int percent;
        bool redraw;
        TRect rect;
        std::string msg;
    };
    std::vector<Event> events;
    TPNGGraphic reader;
    reader.OnProgress = [&](TBitmap&, TProgressStage s, std::uint8_t p, bool redraw, const TRect& r,
                            const std::string& m) {
        events.push_back({s, p, redraw, r, m});
    };
    ASSERT_EQ(Load(reader, SimplePNG(4, 4, 8, 0, GrayRows())), "");
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].stage, psStarting);
    EXPECT_EQ(events[0].msg, "Preparing...");
    EXPECT_EQ(events[0].rect, (TRect{0, 0, 4, 1}));
    EXPECT_EQ(events[1].stage, psEnding);
    EXPECT_EQ(events[2].stage, psStarting);
    EXPECT_EQ(events[2].msg, "Transfering...");
    for (int y = 0; y < 4; ++y) {
        const Event& e = events[std::size_t(3 + y)];
        EXPECT_EQ(e.stage, psRunning);
        // The percent reported with row y is 100 * y / 4, i.e. 0, 25, 50 and 75. Each event marks
        // only that row's rectangle for redraw.
        EXPECT_EQ(e.percent, 25 * y);
        EXPECT_TRUE(e.redraw);
        EXPECT_EQ(e.rect, (TRect{0, y, 4, y + 1}));
        EXPECT_EQ(e.msg, "");
    }
    EXPECT_EQ(events[7].stage, psEnding);
}

// In a 4-row interlaced image only pass 7, holding rows 1 and 3, reports running progress, with 75
// and then 100. The test requires that no value goes above 100.
TEST(PNGLoad, InterlacedProgressComesFromTheLastPassAndStaysWithin100) {
    std::vector<int> percents;
    TPNGGraphic reader;
    reader.OnProgress = [&](TBitmap&, TProgressStage s, std::uint8_t p, bool, const TRect&,
                            const std::string&) {
        if (s == psRunning) {
            percents.push_back(p);
        }
    };
    const TBytes rows = EncodeRows(
        3, 4, 8, 1, [](int x, int y, int) { return std::uint16_t(x + y); }, true);
    ASSERT_EQ(Load(reader, SimplePNG(3, 4, 8, 0, rows, {}, 1)), "");
    EXPECT_EQ(percents, (std::vector<int>{75, 100}));
}

// 2-bit gray levels 0..3 become 4-bit palette indices 5 * x (0, 5, 10, 15). Those palette entries
// hold gray 85 * x, i.e. 0, 85, 170, 255.
TEST(PNGLoad, TwoBitGraySpreadsOverAFourBitPalette) {
    const TBytes rows = EncodeRows(4, 1, 2, 1, [](int x, int, int) { return std::uint16_t(x); });
    TPNGGraphic reader;
    ASSERT_EQ(Load(reader, SimplePNG(4, 1, 2, 0, rows)), "");
    EXPECT_EQ(reader.PixelFormat(), pf4bit);
    ASSERT_EQ(reader.Palette().size(), 16u);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(IndexAt(reader, x, 0), 5 * x);
        EXPECT_EQ(PixelAt(reader, x, 0).R, 85 * x);
    }
}

// 16-bit samples are stored at 8 bits, 2-bit palette images widen to 4 bits, and gray with alpha
// ends up as 8-bit without alpha. Only RGBA keeps an alpha channel, in pf32bit.
TEST(PNGLoad, PixelFormatsAndAlpha) {
    struct Case {
        std::uint8_t depth, colorType;
        int channels;
        TPixelFormat format;
        bool alpha;
    };
    const Case cases[] = {
        {1, 0, 1, pf1bit, false},  {4, 0, 1, pf4bit, false},  {8, 0, 1, pf8bit, false},
        {16, 0, 1, pf8bit, false}, {8, 2, 3, pf24bit, false}, {16, 2, 3, pf24bit, false},
        {2, 3, 1, pf4bit, false},  {8, 4, 2, pf8bit, false},  {16, 4, 2, pf8bit, false},
        {8, 6, 4, pf32bit, true},  {16, 6, 4, pf32bit, true},
    };
    for (const auto& c : cases) {
        const TBytes rows = EncodeRows(3, 2, c.depth, c.channels, [](int, int, int) { return 0; });
        TPNGGraphic reader;
        ASSERT_EQ(Load(reader, SimplePNG(3, 2, c.depth, c.colorType, rows)), "");
        EXPECT_EQ(reader.PixelFormat(), c.format) << int(c.colorType) << "/" << int(c.depth);
        EXPECT_EQ(reader.HasAlpha(), c.alpha) << int(c.colorType) << "/" << int(c.depth);
    }
}

// 16-bit samples scale by 255 / 65535 and truncate. 0xFFFF gives 255, 0x0100 gives 0, 0x8000 gives
// 127 and alpha 0x0001 gives 0, so the top byte alone is not used.
TEST(PNGLoad, RGBAKeepsAlphaAndGrayAlphaDropsIt) {
    TPNGGraphic rgba;
    ASSERT_EQ(
        Load(rgba, SimplePNG(1, 1, 16, 6, {0, 0xFF, 0xFF, 0x01, 0x00, 0x80, 0x00, 0x00, 0x01})),
        "");
    EXPECT_EQ(PixelAt(rgba, 0, 0), (TRGBA{255, 0, 127, 0}));
    TPNGGraphic grayAlpha;
    // Gray with alpha drops its alpha, so both pixels come out opaque even though the first stores
    // alpha 0.
    ASSERT_EQ(Load(grayAlpha, SimplePNG(2, 1, 8, 4, {0, 200, 0, 100, 255})), "");
    EXPECT_EQ(PixelAt(grayAlpha, 0, 0), (TRGBA{200, 200, 200, 255}));
    EXPECT_EQ(PixelAt(grayAlpha, 1, 0), (TRGBA{100, 100, 100, 255}));
}

// The 16-bit key FFFF, 0000, 8000 is scaled like a pixel to 255, 0, 127. TransparentColor and
// TransparentKey both report that colour. The matching pixel itself stays opaque.
TEST(PNGLoad, TruecolorSixteenBitTransparentKey) {
    const TBytes trns = Concat({Be16(0xFFFF), Be16(0x0000), Be16(0x8000)});
    const TBytes rows = {0, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x12, 0x34, 0, 0, 0, 0};
    TPNGGraphic reader;
    ASSERT_EQ(Load(reader, SimplePNG(2, 1, 16, 2, rows, {{"tRNS", trns}})), "");
    EXPECT_TRUE(reader.Transparent());
    EXPECT_EQ(reader.TransparentColor(), RGBToColor(255, 0, 127));
    EXPECT_EQ(reader.TransparentKey(), RGBToColor(255, 0, 127));
    EXPECT_EQ(PixelAt(reader, 0, 0), (TRGBA{255, 0, 127, 255}));
}

TEST(PNGLoad, TransparentKeyMatchesThePixelsOfThatValue) {
    // For every case the pixel at x = 1 holds the tRNS value: the key must be
    // exactly the colour that pixel shows, gamma and low bit depths included.
    struct Case {
        std::string name;
        std::uint8_t depth, colorType;
        int channels;
        TBytes trns;
        std::vector<std::uint16_t> keySample;
        bool gamma;
    };
    const std::vector<Case> cases = {
        {"gray 1", 1, 0, 1, Be16(1), {1}, false},
        {"gray 2", 2, 0, 1, Be16(2), {2}, false},
        {"gray 4", 4, 0, 1, Be16(9), {9}, false},
        {"gray 8", 8, 0, 1, Be16(77), {77}, false},
        {"gray 16", 16, 0, 1, Be16(0x4321), {0x4321}, false},
        {"gray 4 with gamma", 4, 0, 1, Be16(5), {5}, true},
        {"gray 16 with gamma", 16, 0, 1, Be16(0x4321), {0x4321}, true},
        {"truecolor 8 with gamma",
         8,
         2,
         3,
         Concat({Be16(10), Be16(128), Be16(200)}),
         {10, 128, 200},
         true},
        {"truecolor 16 with gamma",
         16,
         2,
         3,
         Concat({Be16(0x1234), Be16(0x8000), Be16(0xFFFF)}),
         {0x1234, 0x8000, 0xFFFF},
         true},
        {"gray 2 beyond the depth takes its low bits", 2, 0, 1, Be16(0x0106), {2}, false},
    };
    for (const auto& c : cases) {
        // Only the pixel at x = 1 carries the key sample; its neighbours are all zero, so the key
        // must differ from them.
        const auto sample = [&](int x, int, int ch) {
            return x == 1 ? c.keySample[std::size_t(ch)] : std::uint16_t(0);
        };
        std::vector<std::pair<std::string, TBytes>> chunks;
        if (c.gamma) {
            // gAMA 40000 stands for gamma 0.4. The key must go through the same gamma mapping as
            // the pixels to still match them.
            chunks.emplace_back("gAMA", Be32(40000));
        }
        chunks.emplace_back("tRNS", c.trns);
        TPNGGraphic reader;
        ASSERT_EQ(Load(reader, SimplePNG(3, 1, c.depth, c.colorType,
                                         EncodeRows(3, 1, c.depth, c.channels, sample), chunks)),
                  "")
            << c.name;
        ASSERT_TRUE(reader.Transparent()) << c.name;
        const TRGBA shown = PixelAt(reader, 1, 0);
        EXPECT_EQ(reader.TransparentColor(), RGBToColor(shown.R, shown.G, shown.B)) << c.name;
        const TRGBA other = PixelAt(reader, 0, 0);
        EXPECT_NE(reader.TransparentColor(), RGBToColor(other.R, other.G, other.B)) << c.name;
    }
}

// For palette, gray-with-alpha and RGBA images a tRNS chunk does not make the image transparent,
// and the key stays kNoTransparentKey.
TEST(PNGLoad, TransparencyOfImagesWithAlphaOrPalette) {
    for (std::uint8_t colorType : {3, 4, 6}) {
        const int channels = colorType == 3 ? 1 : colorType == 4 ? 2 : 4;
        std::vector<std::pair<std::string, TBytes>> chunks;
        if (colorType == 3) {
            chunks.emplace_back("PLTE", TBytes{1, 2, 3, 4, 5, 6});
        }
        chunks.emplace_back("tRNS", TBytes{0, 0, 0, 0, 0, 0});
        TPNGGraphic reader;
        ASSERT_EQ(
            Load(reader,
                 SimplePNG(2, 2, 8, colorType,
                           EncodeRows(2, 2, 8, channels, [](int, int, int) { return 0; }), chunks)),
            "");
        EXPECT_FALSE(reader.Transparent()) << int(colorType);
        EXPECT_EQ(reader.TransparentKey(), TPNGGraphic::kNoTransparentKey);
    }
}

// A 1-bit palette image with two entries shows pixel values 0 and 1 as those entries.
TEST(PNGLoad, PaletteAndGammaOrder) {
    const TBytes palette = {10, 20, 30, 200, 100, 50};
    const TBytes rows = EncodeRows(2, 1, 1, 1, [](int x, int, int) { return std::uint16_t(x); });
    TPNGGraphic plain;
    ASSERT_EQ(Load(plain, SimplePNG(2, 1, 1, 3, rows, {{"PLTE", palette}})), "");
    EXPECT_EQ(plain.PixelFormat(), pf1bit);
    EXPECT_EQ(PixelAt(plain, 0, 0), (TRGBA{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(plain, 1, 0), (TRGBA{200, 100, 50, 255}));

    // gAMA before PLTE: the palette goes through the gamma table.
    TPNGGraphic gammaFirst;
    ASSERT_EQ(
        Load(gammaFirst, SimplePNG(2, 1, 1, 3, rows, {{"gAMA", Be32(100000)}, {"PLTE", palette}})),
        "");
    // With gAMA read first, each palette component is mapped through the gamma table as the
    // palette is read, and the load marks sfGammaSet.
    EXPECT_NE(PixelAt(gammaFirst, 0, 0), PixelAt(plain, 0, 0));
    EXPECT_EQ(PixelAt(gammaFirst, 0, 0).R, gammaFirst.ColorManager.GammaTable()[10]);
    EXPECT_TRUE(gammaFirst.Properties.Flags & sfGammaSet);

    // gAMA after PLTE: the palette stays as stored.
    TPNGGraphic gammaLast;
    ASSERT_EQ(
        Load(gammaLast, SimplePNG(2, 1, 1, 3, rows, {{"PLTE", palette}, {"gAMA", Be32(100000)}})),
        "");
    EXPECT_EQ(PixelAt(gammaLast, 0, 0), PixelAt(plain, 0, 0));
}

// Zlib level 0 stores the rows uncompressed, so each row is 5 bytes: a filter byte and 4 samples.
// The cut at 2 + 5 + 5 + 5 + 2 bytes keeps rows 0 and 1, the filter byte and first sample of row
// 2, and nothing of row 3.
TEST(PNGLoad, DataEndingEarlyLeavesTheBackground) {
    // 4 x 4 gray rows stored uncompressed, cut in the middle of row 2: rows 0
    // and 1 are whole, row 2 keeps its first pixel, row 3 the background.
    const TBytes rows = GrayRows();
    TBytes z = Zlib(rows, 0);
    const std::size_t headerAndBlock = 2 + 5;  // zlib header, stored block header
    z.resize(headerAndBlock + 5 + 5 + 2);
    TPNGGraphic reader;
    ASSERT_EQ(
        Load(
            reader,
            TPNGWriter().Header(4, 4, 8, 0).Chunk("bKGD", Be16(200)).RawImageData(z).End().Bytes()),
        "");
    // bKGD 200 on an 8-bit gray image gives gray 200, which fills row 3 since no data reached it.
    EXPECT_EQ(reader.BackgroundFill(), RGBToColor(200, 200, 200));
    EXPECT_EQ(PixelAt(reader, 3, 1).R, 19);
    EXPECT_EQ(PixelAt(reader, 0, 2).R, 32);
    EXPECT_EQ(PixelAt(reader, 1, 2).R, 0);  // missing bytes are zero residuals
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(PixelAt(reader, x, 3).R, 200) << x;
    }
}

// Each stored background value must become the colour a pixel of that value would show. For gray,
// 2 at 2 bits is 2 * 85 = 170.
TEST(PNGLoad, BackgroundIsTheColourOfItsStoredValue) {
    struct Case {
        std::string name;
        std::uint8_t depth, colorType;
        TBytes bkgd;
        TColor expected;
    };
    // 16-bit values scale like pixels (0x8000 gives 127). For 8-bit data only the low byte counts,
    // so 0x0140 gives 64 and 0x0103 gives 3.
    const std::vector<Case> cases = {
        {"gray 2", 2, 0, Be16(2), RGBToColor(170, 170, 170)},
        {"gray 1", 1, 0, Be16(1), RGBToColor(255, 255, 255)},
        {"gray 16", 16, 0, Be16(0x8000), RGBToColor(127, 127, 127)},
        {"gray alpha 8", 8, 4, Be16(0x0140), RGBToColor(64, 64, 64)},
        {"truecolor 16", 16, 2, Concat({Be16(0xFFFF), Be16(0), Be16(0x8000)}),
         RGBToColor(255, 0, 127)},
        {"truecolor 8", 8, 2, Concat({Be16(1), Be16(2), Be16(0x0103)}), RGBToColor(1, 2, 3)},
        {"palette", 2, 3, {1}, RGBToColor(4, 5, 6)},
        {"palette index beyond the palette", 2, 3, {2}, clWhite},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, TBytes>> chunks;
        if (c.colorType == 3) {
            chunks.emplace_back("PLTE", TBytes{1, 2, 3, 4, 5, 6});
        }
        chunks.emplace_back("bKGD", c.bkgd);
        const int channels = c.colorType == 2 ? 3 : c.colorType == 4 ? 2 : 1;
        TPNGGraphic reader;
        ASSERT_EQ(Load(reader, SimplePNG(2, 1, c.depth, c.colorType,
                                         EncodeRows(2, 1, c.depth, channels,
                                                    [](int, int, int) { return 0; }),
                                         chunks)),
                  "")
            << c.name;
        EXPECT_EQ(reader.BackgroundFill(), c.expected) << c.name;
    }
}

// A 0xFFFFFFFF x 0xFFFFFFFF RGBA image is too large for the bitmap. Load must return an error and
// leave the reader with zero area. Widening Height to 64 bits keeps the product from overflowing
// int.
TEST(PNGLoad, OversizedImagesAreRefusedByTheBitmap) {
    TPNGGraphic reader;
    const std::string message = Load(
        reader, TPNGWriter().Header(0xFFFFFFFFu, 0xFFFFFFFFu, 16, 6).ImageData({0}).End().Bytes());
    EXPECT_NE(message, "");
    EXPECT_EQ(reader.Width() * std::int64_t(reader.Height()), 0);
}

// One reader is loaded repeatedly. The gamma, its flag and the gamma table from one load must not
// carry into the next.
TEST(PNGLoad, EachLoadStartsFromTheSameColourSetUp) {
    const TBytes rows = {0, 100, 150, 200};
    TPNGGraphic reader;
    ASSERT_EQ(Load(reader, SimplePNG(1, 1, 8, 2, rows, {{"gAMA", Be32(100000)}})), "");
    const TRGBA withGamma = PixelAt(reader, 0, 0);
    EXPECT_NE(withGamma, (TRGBA{100, 150, 200, 255}));
    ASSERT_EQ(Load(reader, SimplePNG(1, 1, 8, 2, rows)), "");
    EXPECT_EQ(PixelAt(reader, 0, 0), (TRGBA{100, 150, 200, 255}));
    EXPECT_FALSE(reader.Properties.Flags & sfGammaSet);

    // A 1-bit image, then an 8-bit gray one with gamma: the gamma table is
    // the 8-bit one in the second load.
    ASSERT_EQ(Load(reader, SimplePNG(8, 1, 1, 0, {0, 0xAA})), "");
    TPNGGraphic fresh;
    const TBytes gray = SimplePNG(2, 1, 8, 0, {0, 100, 200}, {{"gAMA", Be32(100000)}});
    ASSERT_EQ(Load(reader, gray), "");
    ASSERT_EQ(Load(fresh, gray), "");
    EXPECT_EQ(PixelAt(reader, 0, 0), PixelAt(fresh, 0, 0));
    EXPECT_EQ(PixelAt(reader, 1, 0), PixelAt(fresh, 1, 0));
}

}  // namespace
}  // namespace corvala
