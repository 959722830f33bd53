/*
 * Builds small TIFF files in memory with TTIFFBuilder, loads them through TTIFFGraphic and checks
 * pixels, pixel formats, errors and progress notifications. Load attaches a progress callback that
 * appends each notification to a TLoadResult, reads the bytes from a memory stream, and turns any
 * framework Exception into "Class: message" text, adding the feature an EUnsupportedGraphic names.
 * Other tests call LoadTIFF directly when only the picture matters. GrayRows and StoredDeflate
 * make strip data with known values, and FirstColumnGray and FirstRowGray read one column or row
 * back, so most expectations fit in a short list.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/TIFFGraphic.h"
#include "tests/codecs/LZWTestEncoder.h"
#include "tests/tiff/TIFFBuilder.h"
#include "tests/tiff/TIFFTestSupport.h"

namespace corvala {
namespace {

using testing::BitmapRGB;
using testing::LoadTIFF;
using testing::TTIFFBuilder;

// The one text every refused compression scheme shows; the scheme itself is only told apart by the
// exception's feature.
const char* const NotSupported =
    "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
// The text both a file that cannot be parsed and a file without image data fail with.
const char* const InvalidFormat = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";

// Every progress notification of a load, in order.
struct TRecorded {
    TProgressStage Stage;
    int Percent;
    bool Redraw;
    // The bitmap area the notification covers; while rows are transferred it is one row, {0, row,
    // width, row + 1}.
    TRect Rect;
    std::string Message;
};

struct TLoadResult {
    // Created before the read so that Load can attach OnProgress first; the result owns the
    // graphic either way, even after a failed load.
    std::unique_ptr<TTIFFGraphic> Graphic = std::make_unique<TTIFFGraphic>();
    std::vector<TRecorded> Progress;
    std::string Error;    // "Class: message", empty on success
    std::string Feature;  // what an EUnsupportedGraphic names
};

TLoadResult Load(const std::vector<std::uint8_t>& Bytes) {
    TLoadResult result;
    // Appends every notification in the order ReadFromStream sends it, so tests can check the
    // sequence by index.
    result.Graphic->OnProgress = [&result](TBitmap&, TProgressStage Stage, std::uint8_t Percent,
                                           bool Redraw, const TRect& R, const std::string& Msg) {
        result.Progress.push_back({Stage, Percent, Redraw, R, Msg});
    };
    TMemoryStream stream(Bytes);
    try {
        result.Graphic->ReadFromStream(stream);
    } catch (const Exception& e) {
        result.Error = std::string(e.ClassName()) + ": " + e.Message();
        // Feature stays empty for every exception class other than EUnsupportedGraphic.
        if (const auto* unsupported = dynamic_cast<const EUnsupportedGraphic*>(&e)) {
            result.Feature = unsupported->Feature();
        }
    }
    return result;
}

// Gray 8-bit rows 0, 1, 2, ... each filled with its row number × 10.
std::vector<std::uint8_t> GrayRows(std::uint32_t Width, std::uint32_t First, std::uint32_t Rows) {
    std::vector<std::uint8_t> data;
    // Each row repeats one value Width times; with Width 3, First 2 and Rows 2 the data is 20 20
    // 20 30 30 30. The value is truncated to 8 bits, so row 26 gives 4.
    for (std::uint32_t y = First; y < First + Rows; ++y) {
        data.insert(data.end(), Width, std::uint8_t(y * 10));
    }
    return data;
}

std::vector<int> FirstColumnGray(const TBitmap& Bitmap) {
    const auto rgb = BitmapRGB(Bitmap);
    std::vector<int> column;
    for (std::int32_t y = 0; y < Bitmap.Height(); ++y) {
        // Offset y × Width × 3 is the red byte of the row's first pixel, which for gray pictures
        // is the gray value itself.
        column.push_back(rgb[std::size_t(y) * std::size_t(Bitmap.Width()) * 3]);
    }
    return column;
}

std::vector<int> FirstRowGray(const TBitmap& Bitmap) {
    const auto rgb = BitmapRGB(Bitmap);
    std::vector<int> row;
    for (std::int32_t x = 0; x < Bitmap.Width(); ++x) {
        // Offset x × 3 is the red byte of pixel x in the first row.
        row.push_back(rgb[std::size_t(x) * 3]);
    }
    return row;
}

TEST(TIFFLoad, StripsWithAShortLastStripAndSharedRowsPerStrip) {
    for (bool motorola : {false, true}) {
        TTIFFBuilder b(motorola);
        // A 3 x 5 gray picture with RowsPerStrip 2 needs three strips; the last one is given two
        // rows, of which only row 4 lies in the picture, so the loader must stop at the image
        // height.
        b.Basic(3, 5, 8, 1, 1)
            .Short(278, 2)
            .Strips({GrayRows(3, 0, 2), GrayRows(3, 2, 2), GrayRows(3, 4, 2)});
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(result.Graphic->PixelFormat(), pf8bit);
        EXPECT_EQ(FirstColumnGray(*result.Graphic), (std::vector<int>{0, 10, 20, 30, 40}));
        // Three strips read and the row cursor at the height show that the surplus row in the last
        // strip was skipped, not drawn.
        EXPECT_EQ(result.Graphic->Properties.StripTotal, 3u);
        EXPECT_EQ(result.Graphic->Properties.RowCursor, 5u);
    }
}

TEST(TIFFLoad, ProgressFollowsTheLoadSequence) {
    TTIFFBuilder b;
    b.Basic(3, 4, 8, 1, 1).Strips({GrayRows(3, 0, 4)});
    const auto result = Load(b.Build());
    ASSERT_EQ(result.Error, "");
    const auto& p = result.Progress;
    // Two notifications for preparing, one start of transfer, one per row (4) and the closing end:
    // 8 in all.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].Stage, psStarting);
    EXPECT_EQ(p[0].Message, "Preparing...");
    EXPECT_EQ(p[0].Rect, (TRect{0, 0, 0, 1}));
    EXPECT_EQ(p[1].Stage, psEnding);
    EXPECT_EQ(p[2].Stage, psStarting);
    EXPECT_EQ(p[2].Message, "Transfering...");
    for (int row = 0; row < 4; ++row) {
        const TRecorded& r = p[std::size_t(3 + row)];
        EXPECT_EQ(r.Stage, psRunning);
        // Percent follows rows done over height: 25, 50, 75, 100 for four rows.
        EXPECT_EQ(r.Percent, (row + 1) * 25);
        EXPECT_TRUE(r.Redraw);
        EXPECT_EQ(r.Rect, (TRect{0, row, 3, row + 1}));
    }
    EXPECT_EQ(p[7].Stage, psEnding);
    EXPECT_EQ(p[7].Message, "");
}

TEST(TIFFLoad, RefusedCompressionsStillEndTheProgress) {
    // The message stays the one every refused scheme shows; the feature
    // names the scheme for the cell.
    const std::pair<std::uint32_t, const char*> refused[] = {
        {6, "old-style JPEG layout"},    {32766, "NeXT compression"},
        {34661, "JBIG compression"},     {34676, "TIFF SGILog"},
        {34677, "TIFF SGILog"},          {34712, "JPEG 2000 compression"},
        {32909, "PixarLog compression"}, {99, "TIFF compression 99"},
    };
    for (const auto& [compression, feature] : refused) {
        SCOPED_TRACE(feature);
        TTIFFBuilder b;
        // An 8 x 2 gray picture at 8 bits is 16 bytes; the zeros are never decoded, as the scheme
        // is refused first.
        b.Basic(8, 2, 8, 1, 1, compression).Strips({std::vector<std::uint8_t>(16)});
        const auto result = Load(b.Build());
        EXPECT_EQ(result.Error, std::string("EUnsupportedGraphic: ") + NotSupported);
        EXPECT_EQ(result.Feature, feature);
        // Even a refused scheme sends the Preparing start and a closing psEnding, so a listener's
        // start and end stay paired.
        ASSERT_GE(result.Progress.size(), 2u);
        EXPECT_EQ(result.Progress.front().Message, "Preparing...");
        EXPECT_EQ(result.Progress.back().Stage, psEnding);
    }
    // Fax data that may hold uncompressed-mode lines is refused too.
    for (const auto& [compression, tag] :
         {std::pair<std::uint32_t, std::uint16_t>{3, 292}, {4, 293}}) {
        // Both option values set the bit of value 2 in T4Options (292) or T6Options (293), the one
        // that allows uncompressed-mode lines; value 3 adds bit 0 as well.
        for (std::uint32_t options : {2u, 3u}) {
            TTIFFBuilder b;
            b.Basic(8, 2, 1, 1, 0, compression).Long(tag, options).Strips({{0, 1}});
            const auto result = Load(b.Build());
            EXPECT_EQ(result.Error, std::string("EUnsupportedGraphic: ") + NotSupported);
            EXPECT_EQ(result.Feature, "fax uncompressed mode");
        }
    }
}

TEST(TIFFLoad, UnreadableFilesFailBeforeAnyProgress) {
    TTIFFBuilder noHeight;
    // Only ImageWidth (256) is present: with no height the file fails before the first
    // notification.
    noHeight.Long(256, 4);
    const auto result = Load(noHeight.Build());
    EXPECT_EQ(result.Error, std::string("EInvalidGraphic: ") + InvalidFormat);
    EXPECT_TRUE(result.Progress.empty());
}

TEST(TIFFLoad, FilesWithoutImageDataFailWithAMessage) {
    TTIFFBuilder tiled;
    // TileWidth and TileLength (322, 323) without any tile offsets, and the stripped variant
    // without strip offsets: both fail after progress has begun and must still end it.
    tiled.Basic(8, 8, 8, 1, 1).Short(322, 16).Short(323, 16);
    TTIFFBuilder stripped;
    stripped.Basic(8, 8, 8, 1, 1);
    for (const auto& bytes : {tiled.Build(), stripped.Build()}) {
        const auto result = Load(bytes);
        EXPECT_EQ(result.Error, std::string("EInvalidGraphic: ") + InvalidFormat);
        ASSERT_FALSE(result.Progress.empty());
        EXPECT_EQ(result.Progress.back().Stage, psEnding);
    }
}

TEST(TIFFLoad, PaletteFromTheColorMap) {
    // 4-bit palette: 16 colors, index i = (i*16, 255 - i*16, 7) in 16-bit.
    std::vector<std::uint32_t> map;
    for (int plane = 0; plane < 3; ++plane) {
        for (int i = 0; i < 16; ++i) {
            // 8-bit levels times 257 give the 16-bit ColorMap values, which reduce back to the
            // same levels, for example 16 × 257 = 4112 back to 16.
            const int v = plane == 0 ? i * 16 : plane == 1 ? 255 - i * 16 : 7;
            map.push_back(std::uint32_t(v * 257));
        }
    }
    for (bool motorola : {false, true}) {
        TTIFFBuilder b(motorola);
        // The strip packs four 4-bit indices 0, 1, 14 and 15; index 14 gives (224, 255 − 224 = 31,
        // 7).
        b.Basic(4, 1, 4, 1, 3).Add(320, 3, map).Strips({{0x01, 0xEF}});
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(result.Graphic->PixelFormat(), pf4bit);
        EXPECT_EQ(BitmapRGB(*result.Graphic),
                  (std::vector<std::uint8_t>{0, 255, 7, 16, 239, 7, 224, 31, 7, 240, 15, 7}));
    }
}

// A bitmap palette holds 256 colors: 16-bit indices are looked up in the
// whole color map and drawn as RGB.
TEST(TIFFLoad, SixteenBitColorMapsAreLookedUpWhole) {
    // 65536 colors per plane; color i = (i, 65535 - i, 0x4242).
    std::vector<std::uint32_t> map;
    for (int plane = 0; plane < 3; ++plane) {
        for (std::uint32_t i = 0; i < 65536; ++i) {
            // Three planes of 65536 entries each: red, then green, then blue, as ColorMap (320)
            // orders them.
            map.push_back(plane == 0 ? i : plane == 1 ? 65535 - i : 0x4242);
        }
    }
    for (const bool motorola : {false, true}) {
        TTIFFBuilder b(motorola);
        // Indices 0, 0xFFFF and 0x8081 (in the file's byte order).
        const std::vector<std::uint8_t> strip =
            motorola ? std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF, 0x80, 0x81}
                     : std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF, 0x81, 0x80};
        // Three 16-bit indices in one row; index 0 shows (0, 255, 0x42) and index 0xFFFF shows
        // (255, 0, 0x42), drawn as 24-bit RGB instead of through a bitmap palette.
        b.Basic(3, 1, 16, 1, 3).Add(320, 3, map).Strips({strip});
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        ASSERT_EQ(result.Graphic->ColorMapValues().size(), 3u * 65536);
        EXPECT_EQ(result.Graphic->PixelFormat(), pf24bit);
        EXPECT_EQ(BitmapRGB(*result.Graphic),
                  (std::vector<std::uint8_t>{0, 255, 0x42, 255, 0, 0x42, 128, 126, 0x42}));
    }
}

TEST(TIFFLoad, DamagedStripTablesLoadWhatIsThere) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        std::vector<int> Column;
    };
    TTIFFBuilder fewer;
    // 2 x 4 PackBits gray with RowsPerStrip 2, but each strip holds one literal run of two bytes
    // (header 0x01), so only rows 0 and 2 get data and rows 1 and 3 stay 0.
    fewer.Basic(2, 4, 8, 1, 1, 32773)
        .Short(278, 2)
        // Header, 9 entries, next offset, then the two offsets themselves.
        .Add(273, 4, {8 + 2 + 12 * 9 + 4 + 8, 8 + 2 + 12 * 9 + 4 + 8 + 3})
        .Add(279, 4, {3})
        .Strips({{0x01, 30, 30}, {0x01, 40, 40}}, false);
    TTIFFBuilder beyond;
    // Three one-row strips whose offsets and counts point far past the end of the stream, some
    // near 2^32 where offset plus count overflows 32 bits; nothing is read and all rows stay 0.
    beyond.Basic(2, 3, 8, 1, 1)
        .Short(278, 1)
        .Add(273, 4, {0x7FFFFFF0, 0xFFFFFFF0, 0xFFFFFFFF})
        .Add(279, 4, {2, 0xFFFFFFFF, 0xFFFFFFFF});
    TTIFFBuilder hugeRows;
    // RowsPerStrip 0xFFFFFFFE makes one strip cover the whole picture; computing rows from it must
    // not overflow.
    hugeRows.Basic(2, 2, 8, 1, 1).Long(278, 0xFFFFFFFE).Strips({GrayRows(2, 0, 2)});
    TTIFFBuilder moreOffsets;
    // One RowsPerStrip value of 1 with three offsets: three one-row strips giving 10, 20 and 30.
    moreOffsets.Basic(1, 3, 8, 1, 1).Short(278, 1).Strips({{10}, {20}, {30}});
    const TCase cases[] = {
        // The second strip has no byte count: it reaches to the end of the
        // stream.
        {"fewer byte counts than offsets", fewer.Build(), {30, 0, 40, 0}},
        {"offsets beyond the stream", beyond.Build(), {0, 0, 0}},
        {"rows per strip near 2^32", hugeRows.Build(), {0, 10}},
        {"one rows-per-strip value for three strips", moreOffsets.Build(), {10, 20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = Load(c.Bytes);
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(FirstColumnGray(*result.Graphic), c.Column);
    }
}

// zlib stream of Data stored without compression.
std::vector<std::uint8_t> StoredDeflate(const std::vector<std::uint8_t>& Data) {
    // zlib header 0x78 0x01, then one final stored deflate block (byte 0x01) with its length and
    // the length's complement, both little-endian; stored blocks hold at most 65535 bytes.
    std::vector<std::uint8_t> out = {0x78,
                                     0x01,
                                     0x01,
                                     std::uint8_t(Data.size()),
                                     std::uint8_t(Data.size() >> 8),
                                     std::uint8_t(~Data.size()),
                                     std::uint8_t(~Data.size() >> 8)};
    out.insert(out.end(), Data.begin(), Data.end());
    // Adler-32 over the uncompressed data, modulo 65521, appended high byte first as zlib
    // requires.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : Data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    out.insert(out.end(), {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16),
                           std::uint8_t(adler >> 8), std::uint8_t(adler)});
    return out;
}

// The predictor is undone after every codec, PackBits as much as deflate;
// uncompressed data is taken as it is.
TEST(TIFFLoad, PredictorOnlyWithCompression) {
    // Rows of 3 RGB pixels: 10,20,30, 1,2,3, 1,1,1.
    const std::vector<std::uint8_t> row = {10, 20, 30, 1, 2, 3, 1, 1, 1};
    // Horizontal differencing undone per sample with a stride of three: 10 + 1 = 11, 11 + 1 = 12,
    // 20 + 2 = 22, 22 + 1 = 23, and so on.
    const std::vector<std::uint8_t> summed = {10, 20, 30, 11, 22, 33, 12, 23, 34};
    TTIFFBuilder deflated;
    deflated.Basic(3, 1, 8, 3, 2, 8).Short(317, 2).Strips({StoredDeflate(row)});
    EXPECT_EQ(BitmapRGB(*LoadTIFF(deflated.Build())), summed);
    // PackBits header 8 means a literal run of nine bytes, the whole row.
    std::vector<std::uint8_t> packed = {8};
    packed.insert(packed.end(), row.begin(), row.end());
    TTIFFBuilder packbits;
    packbits.Basic(3, 1, 8, 3, 2, 32773).Short(317, 2).Strips({packed});
    EXPECT_EQ(BitmapRGB(*LoadTIFF(packbits.Build())), summed);
    TTIFFBuilder plain;
    plain.Basic(3, 1, 8, 3, 2).Short(317, 2).Strips({row});
    // Uncompressed data with Predictor 2 is shown as stored, not summed.
    EXPECT_EQ(BitmapRGB(*LoadTIFF(plain.Build())), row);
    // One pixel wide: nothing to accumulate.
    TTIFFBuilder narrow;
    // PackBits literal of two bytes, one per one-pixel row; with nothing to the left, each value
    // shows unchanged.
    narrow.Basic(1, 2, 8, 1, 1, 32773).Short(317, 2).Strips({{1, 50, 60}});
    EXPECT_EQ(FirstColumnGray(*LoadTIFF(narrow.Build())), (std::vector<int>{50, 60}));
    // 16-bit samples accumulate as 16-bit numbers, in the file's byte order.
    TTIFFBuilder wide(true);
    // Big-endian words 0x10F0 and 0x0020: the second sums to 0x1110, so pixel 0 shows 16 and pixel
    // 1 shows 0x1110 × 255 / 65535.
    wide.Basic(2, 1, 16, 1, 1, 8).Short(317, 2).Strips({StoredDeflate({0x10, 0xF0, 0x00, 0x20})});
    EXPECT_EQ(FirstColumnGray(*LoadTIFF(wide.Build())), (std::vector<int>{16}));
    EXPECT_EQ(BitmapRGB(*LoadTIFF(wide.Build()))[3], (0x1110 * 255 / 65535));
}

TEST(TIFFLoad, DamagedLZWStripsKeepWhatWasDecodedAndShowWhiteAfter) {
    using testing::TLZWTestEncoder;
    const auto lzw = [](const std::vector<std::uint8_t>& Data) {
        return TLZWTestEncoder().Encode(Data);
    };
    // The first bytes of the data only, without an end code.
    const auto cut = [](std::vector<std::uint8_t> Data, std::size_t Size) {
        Data.resize(Size);
        // Without the end code the decoder runs out of input mid-strip, as it would in a truncated
        // file.
        return TLZWTestEncoder({.EndWithEndOfInformation = false}).Encode(Data);
    };
    // Per its comment, a clear code followed by code 300, which lies beyond the entries a freshly
    // cleared table holds.
    const std::vector<std::uint8_t> badCode = {0x80, 0x4B, 0x00};  // ClearCode, 300
    struct TCase {
        const char* Name;
        std::uint32_t Photometric;
        std::vector<std::vector<std::uint8_t>> Strips;  // two rows of 3 pixels each
        std::vector<std::uint8_t> Expected;             // gray values
    };
    // Rows 1 to 4 of GrayRows; each strip gets two rows of three pixels, matching RowsPerStrip 2.
    const auto rows = GrayRows(3, 1, 4);  // 10 10 10, 20 20 20, 30 .., 40 ..
    const std::vector<std::uint8_t> first(rows.begin(), rows.begin() + 6);
    const std::vector<std::uint8_t> second(rows.begin() + 6, rows.end());
    const TCase cases[] = {
        {"whole", 1, {lzw(first), lzw(second)}, rows},
        {"second strip cut in its second row",
         1,
         {lzw(first), cut(second, 4)},
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 255, 255}},
        {"first strip cut after its first row",
         1,
         {cut(first, 3), lzw(second)},
         {10, 10, 10, 255, 255, 255, 30, 30, 30, 40, 40, 40}},
        {"a code the table cannot hold",
         1,
         {badCode, lzw(second)},
         {255, 255, 255, 255, 255, 255, 30, 30, 30, 40, 40, 40}},
        {"white of min-is-white data", 0, {lzw(first), cut(second, 1)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTIFFBuilder b;
        // 3 x 4 gray, LZW (5), two rows per strip; photometric 0 in the last case makes the data
        // min-is-white.
        b.Basic(3, 4, 8, 1, c.Photometric, 5).Short(278, 2).Strips(c.Strips);
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        const auto rgb = BitmapRGB(*result.Graphic);
        std::vector<std::uint8_t> gray;
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            gray.push_back(rgb[i]);
        }
        if (c.Photometric == 0) {
            // Inverted gray; what the data did not supply is white as well.
            EXPECT_EQ(gray, (std::vector<std::uint8_t>{245, 245, 245, 235, 235, 235, 225, 255, 255,
                                                       255, 255, 255}));
        } else {
            EXPECT_EQ(gray, c.Expected);
        }
    }
}

TEST(TIFFLoad, LZWRowsWithThePredictorCutInsideARow) {
    // RGB, 3 pixels per row, differenced: the third pixel of the second row
    // is missing and shows white; the first two are summed as usual.
    const std::vector<std::uint8_t> rows = {10, 20, 30, 1, 2, 3, 1, 1, 1,
                                            50, 60, 70, 5, 5, 5, 9, 9, 9};
    // Sixteen of the eighteen bytes: the second row loses its third pixel except for one sample,
    // and a partial pixel is shown wholly white, not partly summed.
    std::vector<std::uint8_t> data(rows.begin(), rows.begin() + 16);
    const auto packed = testing::TLZWTestEncoder({.EndWithEndOfInformation = false}).Encode(data);
    for (bool motorola : {false, true}) {
        TTIFFBuilder b(motorola);
        b.Basic(3, 2, 8, 3, 2, 5).Short(317, 2).Strips({packed});
        // Second row summed as usual: 50 + 5 = 55, 60 + 5 = 65, 70 + 5 = 75.
        EXPECT_EQ(BitmapRGB(*LoadTIFF(b.Build())),
                  (std::vector<std::uint8_t>{10, 20, 30, 11, 22, 33, 12, 23, 34, 50, 60, 70, 55, 65,
                                             75, 255, 255, 255}));
    }
}

TEST(TIFFLoad, SixteenBitPredictorSumsWholeSamplesInFileOrder) {
    // Gray 16-bit, 3 pixels: 0xF0F0, +0x1F20, +0x7070 give 0xF0F0, 0x1010
    // (the low bytes carry into the high ones) and 0x8080; reduced to 8 bits
    // 240, 16 and 128.
    for (bool motorola : {false, true}) {
        SCOPED_TRACE(motorola);
        const auto word = [motorola](std::uint16_t Value) {
            return motorola
                       ? std::vector<std::uint8_t>{std::uint8_t(Value >> 8), std::uint8_t(Value)}
                       : std::vector<std::uint8_t>{std::uint8_t(Value), std::uint8_t(Value >> 8)};
        };
        std::vector<std::uint8_t> row;
        // Each word is written in the file's byte order, so the sum must be taken on whole 16-bit
        // values after reading them in that order.
        for (std::uint16_t value : {0xF0F0, 0x1F20, 0x7070}) {
            const auto bytes = word(value);
            row.insert(row.end(), bytes.begin(), bytes.end());
        }
        TTIFFBuilder b(motorola);
        b.Basic(3, 1, 16, 1, 1, 5).Short(317, 2).Strips({testing::TLZWTestEncoder().Encode(row)});
        EXPECT_EQ(FirstRowGray(*LoadTIFF(b.Build())), (std::vector<int>{240, 16, 128}));
    }
}

TEST(TIFFLoad, ModifiedHuffmanStrips) {
    // Width 10, rows: white 3 + black 7; white 0 + black 10 (min-is-white).
    const std::vector<std::uint8_t> row1 = {0x80, 0x60};        // 1000 00011
    const std::vector<std::uint8_t> row2 = {0x35, 0x01, 0x00};  // 00110101 0000100 (black 10)
    std::vector<std::uint8_t> plain = row1;
    plain.insert(plain.end(), row2.begin(), row2.end());
    const std::vector<std::uint8_t> expected = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0,
                                                0,   0,   0,   0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> reversed;
    for (std::uint8_t byte : plain) {
        std::uint8_t mirrored = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte >> bit) & 1) {
                // Mirrors the byte's bits, bit 0 to bit 7 and so on, which is what FillOrder 2
                // undoes.
                mirrored = std::uint8_t(mirrored | (0x80 >> bit));
            }
        }
        reversed.push_back(mirrored);
    }
    for (const auto& [compression, fillOrder] :
         {std::pair<std::uint32_t, std::uint32_t>{2, 1}, {32771, 1}, {2, 2}}) {
        // Gives traces 21, 327711 and 22, one per case.
        SCOPED_TRACE(compression * 10 + fillOrder);
        TTIFFBuilder b;
        // 10 x 2 bilevel, min-is-white, so white runs show as 255 and black runs as 0.
        b.Basic(10, 2, 1, 1, 0, compression)
            .Short(266, fillOrder)
            .Strips({fillOrder == 2 ? reversed : plain});
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(result.Graphic->PixelFormat(), pf1bit);
        const auto rgb = BitmapRGB(*result.Graphic);
        std::vector<std::uint8_t> gray;
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            gray.push_back(rgb[i]);
        }
        EXPECT_EQ(gray, expected);
    }
}

TEST(TIFFLoad, ThunderScanStrips) {
    // Width 4, min-is-black: raw 5 + run 3; raw 15 + deltas 0, -1, -1.
    TTIFFBuilder b;
    // 4 x 2 at 4 bits with ThunderScan compression (32809); each row is one raw value followed by
    // a run or by deltas, as the comment above spells out.
    b.Basic(4, 2, 4, 1, 1, 32809).Strips({{0xC5, 0x03, 0xCF, 0x4F}});
    const auto result = Load(b.Build());
    ASSERT_EQ(result.Error, "");
    EXPECT_EQ(result.Graphic->PixelFormat(), pf4bit);
    const auto rgb = BitmapRGB(*result.Graphic);
    std::vector<int> gray;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        // Dividing by 17 maps the 8-bit display value back to its 4-bit level, since 15 × 17 =
        // 255.
        gray.push_back(rgb[i] / 17);
    }
    EXPECT_EQ(gray, (std::vector<int>{5, 5, 5, 5, 15, 15, 14, 13}));
}

// Subsampled YCbCr outside JPEG: blocks of h x v luma samples with one Cb
// and Cr each, partial blocks at the right and bottom edges.
TEST(TIFFLoad, SubsampledYCbCrBlocksSpreadToPixels) {
    // 3 x 3 pixels, 2 x 2 blocks: two block columns, two block rows, each
    // block Y00 Y01 Y10 Y11 Cb Cr with neutral chroma.
    const std::vector<std::uint8_t> data = {
        10, 20, 40, 50, 128, 128, 30, 99, 60, 99, 128, 128,
        70, 80, 99, 99, 128, 128, 90, 99, 99, 99, 128, 128,
    };
    TTIFFBuilder b;
    // YCbCr (6) with YCbCrSubSampling (530) of 2 x 2; the 99 samples fall outside the 3 x 3
    // picture and must be dropped, and 128 chroma makes each pixel gray.
    b.Basic(3, 3, 8, 3, 6).Add(530, 3, {2, 2}).Strips({data});
    const auto result = Load(b.Build());
    ASSERT_EQ(result.Error, "");
    const auto rgb = BitmapRGB(*result.Graphic);
    std::vector<int> gray;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        EXPECT_EQ(rgb[i], rgb[i + 1]);
        EXPECT_EQ(rgb[i], rgb[i + 2]);
        gray.push_back(rgb[i]);
    }
    // Block (0,0) fills pixels 10 20 / 40 50, block (1,0) only its left column, 30 / 60, block
    // (0,1) only its top row, 70 80, and block (1,1) only 90.
    EXPECT_EQ(gray, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

// CIE L*a*b* with L* over the full range and signed a*, b*: neutral samples
// come out gray in gamma-encoded sRGB, black and white exactly.
// Floating-point samples mostly within 0 to 1 are shown on that scale
// (highlights above it clipped); data mostly on another scale (measurements,
// as from satellites) from its least to its greatest finite value, over all
// strips.
TEST(TIFFLoad, FloatingPointSamplesOutsideZeroToOneSpanTheirRange) {
    const struct {
        const char* Name;
        std::vector<float> Values;
        std::uint32_t RowsPerStrip;
        std::vector<int> Shown;
    } cases[] = {
        {"unit", {0.0f, 0.5f, 1.0f, 0.25f}, 4, {0, 128, 255, 64}},
        {"clamped unit", {-0.0f, 0.5f, std::nanf(""), 0.25f}, 4, {0, 128, 0, 64}},
        {"highlights", {0.2f, 0.5f, 1.0f, 16.0f}, 2, {51, 128, 255, 255}},
        {"measurements", {-10.0f, 0.0f, 45.0f, 90.0f}, 4, {0, 26, 140, 255}},
        {"measurements over strips", {9.0f, 946.0f, 477.5f, 9.0f}, 1, {0, 255, 128, 0}},
        {"measurements with infinity",
         {100.0f, std::numeric_limits<float>::infinity(), 300.0f, 200.0f},
         2,
         {0, 255, 255, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::vector<std::uint8_t>> strips;
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            if (i % c.RowsPerStrip == 0) {
                strips.emplace_back();
            }
            const auto bits = std::bit_cast<std::uint32_t>(c.Values[i]);
            // Float bits written low byte first, one 4-byte sample per row.
            strips.back().insert(strips.back().end(),
                                 {std::uint8_t(bits), std::uint8_t(bits >> 8),
                                  std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)});
        }
        TTIFFBuilder b;
        // SampleFormat 3 marks the 32-bit samples as IEEE floats.
        b.Basic(1, 4, 32, 1, 1).Short(339, 3).Short(278, c.RowsPerStrip).Strips(strips);
        const auto result = Load(b.Build());
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(FirstColumnGray(*result.Graphic), c.Shown);
    }
}

TEST(TIFFLoad, NeutralLabSamplesAreGray) {
    for (const bool motorola : {false, true}) {
        for (const std::uint32_t bits : {8u, 16u}) {
            SCOPED_TRACE(std::to_string(bits) + (motorola ? " MM" : " II"));
            std::vector<std::uint8_t> strip;
            for (const std::uint32_t lightness : {0u, 128u, 255u}) {
                for (int sample = 0; sample < 3; ++sample) {
                    // Only L* carries a value, scaled by 257 at 16 bits to keep the same level; a*
                    // and b* are 0, so each pixel is neutral.
                    const std::uint32_t v = sample == 0 ? lightness * (bits == 16 ? 257 : 1) : 0;
                    if (bits == 8) {
                        strip.push_back(std::uint8_t(v));
                    } else if (motorola) {
                        strip.insert(strip.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
                    } else {
                        strip.insert(strip.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
                    }
                }
            }
            TTIFFBuilder b(motorola);
            // One row of three pixels, photometric 8 (CIE L*a*b*), at 8 or 16 bits in both byte
            // orders.
            b.Basic(3, 1, bits, 3, 8).Strips({strip});
            const auto result = Load(b.Build());
            ASSERT_EQ(result.Error, "");
            EXPECT_EQ(result.Graphic->PixelFormat(), pf24bit);
            // L* 50.2 is sRGB 119.4.
            EXPECT_EQ(BitmapRGB(*result.Graphic),
                      (std::vector<std::uint8_t>{0, 0, 0, 119, 119, 119, 255, 255, 255}));
        }
    }
}

TEST(TIFFLoad, ColorManagerRefusalsSurface) {
    // Photometric 7 has no color model.
    TTIFFBuilder bits;
    bits.Basic(2, 2, 8, 1, 7).Strips({std::vector<std::uint8_t>(4)});
    const auto result = Load(bits.Build());
    // rfind at position 0 only tests that the error starts with the class name, as the message is
    // not fixed here.
    EXPECT_EQ(result.Error.rfind("EColorConversionError: ", 0), 0u) << result.Error;
    // The color manager's refusal still leaves the progress ended with psEnding.
    EXPECT_EQ(result.Progress.back().Stage, psEnding);
}

}  // namespace
}  // namespace corvala
