/*
 * Tests the base image reader and the load sequence it drives. A subclass that adds nothing checks
 * the base's own behaviour: it recognizes no stream, resets every property (gamma to 1.0) and
 * refuses to read, and Assign copies properties only from another reader. TTestReader reads a
 * six-byte "TEST" header and walks BeginLoad, StartTransfer and AdvanceRow, using a decoder that
 * logs begin, end and destruction. LoadSequenceTest records every OnProgress call to check the
 * order of notifications, their percents and rectangles. It also checks that the ending
 * notification and the decoder's release still happen when a row, the decoder's end or the handler
 * throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"

namespace corvala {
namespace {

// A base reader object, to reach the base operations themselves.
class TBaseOnly : public TImageGraphic {
  public:
    using TImageGraphic::ResetProperties;
};

// Every field gets a non-default value, including the three arrays, so any field that a reset
// misses or a copy drops breaks the equality.
TImageProperties FilledProperties() {
    TImageProperties p;
    p.FormatVersion = 42;
    p.Flags = sfMotorola | sfTiled;
    p.ImageWidth = 7;
    p.ImageHeight = 9;
    p.ColorModel = cmRGB;
    p.SampleBits = 8;
    p.SampleCount = 3;
    p.PixelBits = 24;
    p.CompressionKind = ckDeflate;
    p.StoredGamma = 0.45f;
    p.ResolutionX = 300;
    p.ResolutionY = 150;
    p.IsInterlaced = true;
    p.AlphaPresent = true;
    p.FirstDirectoryOffset = 8;
    p.PlanarLayout = 1;
    p.RowCursor = 3;
    p.TileSizeX = 16;
    p.TileSizeY = 16;
    p.RowBytes = 21;
    p.StripRowCounts = {4, 4, 1};
    p.ChromaSubsampling = {2, 1};
    p.JpegTableData = {0xFF, 0xD8};
    p.JpegColorHandling = 1;
    p.JpegTableHandling = 3;
    p.StripCursor = 2;
    p.StripTotal = 3;
    p.PredictorKind = 2;
    p.FileChannelCount = 5;
    p.RowFilterMethod = 1;
    return p;
}

// A fresh reader's StoredGamma is 0, unlike the 1.0 left by a reset, so construction and
// ResetProperties are not the same.
TEST(ImageGraphicTest, AFreshReaderHasEmptyPropertiesAndDefaultColorManager) {
    TBaseOnly reader;
    EXPECT_EQ(reader.Properties, TImageProperties{});
    EXPECT_EQ(reader.Properties.StoredGamma, 0.0f);
    EXPECT_TRUE(reader.Empty());
    EXPECT_EQ(reader.ColorManager.SourceModel(), cmRGB);
    EXPECT_EQ(reader.ColorManager.TargetModel(), cmBGR);
}

TEST(ImageGraphicTest, BaseRecognizesNoStreamAndLeavesItsPosition) {
    // An empty stream, then the opening bytes of a PNG, a little-endian TIFF and a PSD file. The
    // base must reject each of them and put the position back to 0.
    const std::vector<std::vector<std::uint8_t>> streams = {
        {},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13},
        {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0},
        {'8', 'B', 'P', 'S', 0, 1},
    };
    TBaseOnly reader;
    for (const auto& bytes : streams) {
        TMemoryStream stream(bytes);
        EXPECT_FALSE(reader.RecognizesStream(stream));
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(ImageGraphicTest, BaseReadPropertiesResetsEverythingAndRefuses) {
    TBaseOnly reader;
    reader.Properties = FilledProperties();
    // 64 bytes of 0xFF: the base refuses whatever the content.
    TMemoryStream stream(std::vector<std::uint8_t>(64, 0xFF));
    EXPECT_FALSE(reader.ReadProperties(stream, 0));
    // The expected state after a reset is default values except StoredGamma, which becomes 1.0.
    TImageProperties expected;
    expected.StoredGamma = 1.0f;
    EXPECT_EQ(reader.Properties, expected);
    // Equality already covers the arrays; these checks state outright that they are emptied and
    // not just kept equal.
    EXPECT_TRUE(reader.Properties.StripRowCounts.empty());
    EXPECT_TRUE(reader.Properties.ChromaSubsampling.empty());
    EXPECT_TRUE(reader.Properties.JpegTableData.empty());

    reader.Properties = FilledProperties();
    // ResetProperties itself returns false, which lets the base ReadProperties hand that result
    // back.
    EXPECT_FALSE(reader.ResetProperties());
    EXPECT_EQ(reader.Properties, expected);
}

TEST(ImageGraphicTest, AssignFromAPlainBitmapKeepsProperties) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(3, 2);
    source.ScanLine(1)[2] = 0x77;
    TBaseOnly target;
    target.Properties = FilledProperties();
    // A plain bitmap has no properties, so Assign copies size, format and pixels but leaves the
    // target's properties as they were.
    target.Assign(source);
    EXPECT_EQ(target.Properties, FilledProperties());
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.PixelFormat(), pf24bit);
    EXPECT_EQ(target.ScanLine(1)[2], 0x77);
}

TEST(ImageGraphicTest, AssignFromAnotherReaderCopiesPropertiesWithArrays) {
    TBaseOnly source;
    source.SetPixelFormat(pf8bit);
    source.SetSize(2, 2);
    source.ScanLine(0)[1] = 5;
    source.Properties = FilledProperties();
    TBaseOnly target;
    // Here the source is a reader, so its properties are copied as well as its pixels.
    target.Assign(source);
    EXPECT_EQ(target.Properties, FilledProperties());
    EXPECT_EQ(target.ScanLine(0)[1], 5);
    // A copy, not a view: changing the source later leaves the target alone.
    source.Properties.StripRowCounts.push_back(9);
    EXPECT_EQ(target.Properties.StripRowCounts, (TCardinalArray{4, 4, 1}));
}

// A reader of a made-up format: "TEST" followed by width and height bytes.
// It decodes rows through a decoder that reports what happens to it and
// can be told to fail at a given point.
struct TDecoderLog {
    int begun = 0;
    int ended = 0;
    int destroyed = 0;
    // When set, EndDecoding throws after counting, so the tests can see which exception wins.
    bool failEnd = false;
};

// Decode does nothing, because the test reader writes rows itself. The counters show whether the
// base begins, ends and destroys its decoder.
class TLoggingDecoder : public TDecoder {
  public:
    explicit TLoggingDecoder(TDecoderLog& log) : log_(log) {}
    ~TLoggingDecoder() override { ++log_.destroyed; }
    void Decode(std::uint8_t*&, std::uint8_t*&, std::int32_t, std::int32_t) override {}
    void BeginDecoding() override { ++log_.begun; }
    void EndDecoding() override {
        ++log_.ended;
        if (log_.failEnd) {
            throw EGraphicCompression("end failed");
        }
    }

  private:
    TDecoderLog& log_;
};

class TTestReader : public TImageGraphic {
  public:
    TDecoderLog log;
    int failAtRow = -1;  // raise before converting this row
    // Stays -1 until a load records StreamBase, the position where loading began.
    std::int64_t streamBaseSeen = -1;

    const char* FormatName() const override { return "TEST"; }

    // Reads four bytes and restores the starting position whatever it found, as the base does.
    bool RecognizesStream(TStream& Stream) override {
        const auto start = Stream.Position();
        char magic[4] = {};
        const bool found = Stream.Read(magic, 4) == 4 && std::string(magic, 4) == "TEST";
        Stream.SetPosition(start);
        return found;
    }

    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override {
        // Resetting first means a refused header leaves clean properties rather than those of the
        // last image.
        ResetProperties();
        std::uint8_t header[6] = {};
        if (ImageIndex != 0 || Stream.Read(header, 6) != 6 ||
            std::string(reinterpret_cast<char*>(header), 4) != "TEST") {
            return false;
        }
        // Width and height are single bytes, so images are at most 255 by 255.
        Properties.ImageWidth = header[4];
        Properties.ImageHeight = header[5];
        Properties.ColorModel = cmGray;
        Properties.SampleBits = 8;
        Properties.SampleCount = 1;
        Properties.PixelBits = 8;
        return true;
    }

  protected:
    void ReadFromStream(TStream& Stream) override {
        // The guard returned by BeginLoad ends the load. If anything throws before Finish, the
        // tests below show the ending notification is still sent and the decoder is still ended
        // and destroyed.
        auto guard = BeginLoad(Stream);
        streamBaseSeen = StreamBase;
        // The pixel format is set before sizing, so the bitmap is allocated at 8 bits per pixel
        // from the width and height in Properties.
        SetPixelFormat(pf8bit);
        SizeBitmapToImage();
        // The decoder is stored in the base's Decoder member, so the base can end and destroy it
        // when the load finishes.
        Decoder = std::make_unique<TLoggingDecoder>(log);
        Decoder->BeginDecoding();
        // The recorded notifications show a preparing start, its ending, and then the
        // "Transfering..." start, so this is the switch between the two phases.
        StartTransfer();
        for (std::uint32_t y = 0; y < Properties.ImageHeight; ++y) {
            // Throwing before row y is written leaves rows 0 to y-1 converted and RowCursor at y.
            if (int(y) == failAtRow) {
                throw EGraphicCompression("row failed");
            }
            ScanLine(std::int32_t(y))[0] = std::uint8_t(y);
            // Advances RowCursor and sends one running notification carrying the percent done and
            // the rectangle of the finished row.
            AdvanceRow();
        }
        guard.Finish();
    }
};

// One recorded OnProgress call. The defaulted == lets whole sequences be compared.
struct TNotification {
    TProgressStage stage;
    int percent;
    bool redraw;
    TRect rect;
    std::string msg;
    friend bool operator==(const TNotification&, const TNotification&) = default;
};

// Prints a notification so gtest can show which field differs.
std::ostream& operator<<(std::ostream& os, const TNotification& n) {
    return os << "{stage " << int(n.stage) << ", " << n.percent << "%, redraw " << n.redraw << ", ("
              << n.rect.Left << "," << n.rect.Top << ")-(" << n.rect.Right << "," << n.rect.Bottom
              << "), \"" << n.msg << "\"}";
}

class LoadSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reader.OnProgress = [this](TBitmap& sender, TProgressStage stage, std::uint8_t percent,
                                   bool redraw, const TRect& r, const std::string& msg) {
            // The handler must receive the reader itself as sender.
            EXPECT_EQ(&sender, &reader);
            seen.push_back({stage, percent, redraw, r, msg});
        };
    }

    static TMemoryStream Image(std::uint8_t width, std::uint8_t height) {
        // Magic, then one width byte and one height byte.
        return TMemoryStream(std::vector<std::uint8_t>{'T', 'E', 'S', 'T', width, height});
    }

    TTestReader reader;
    std::vector<TNotification> seen;
};

TEST_F(LoadSequenceTest, ARefusedHeaderRaisesWithTheFormatNameAndSendsNothing) {
    // A 4x4 image exists before the load, so the final Empty() proves it was released before the
    // header was checked.
    reader.SetPixelFormat(pf24bit);
    reader.SetSize(4, 4);
    TMemoryStream stream(std::vector<std::uint8_t>{'N', 'O', 'P', 'E', 1, 1});
    try {
        reader.LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        // The message takes its format name from FormatName().
        EXPECT_EQ(e.Message(), "Cannot load image. Invalid or unexpected TEST image format.");
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(reader.Empty());  // the old image was released first
    EXPECT_EQ(reader.log.begun, 0);
}

TEST_F(LoadSequenceTest, FiftyRowsReportEveryRowWithItsRectangle) {
    auto stream = Image(30, 50);
    reader.LoadFromStream(stream);

    // Three preparing and transfer notifications, one running notification per row and one final
    // ending.
    ASSERT_EQ(seen.size(), 3u + 50u + 1u);
    EXPECT_EQ(seen[0], (TNotification{psStarting, 0, false, {0, 0, 30, 1}, "Preparing..."}));
    EXPECT_EQ(seen[1], (TNotification{psEnding, 0, false, {0, 0, 30, 1}, ""}));
    EXPECT_EQ(seen[2], (TNotification{psStarting, 0, false, {0, 0, 30, 1}, "Transfering..."}));
    // Row n of 50 reports 2*n percent (n/50*100), and its rectangle spans rows n-1 to n across the
    // full width of 30.
    for (int n = 1; n <= 50; ++n) {
        EXPECT_EQ(seen[std::size_t(2 + n)],
                  (TNotification{psRunning, 2 * n, true, {0, n - 1, 30, n}, ""}))
            << "row " << n;
    }
    // The ending rectangle is the row at RowCursor, one past the last row.
    EXPECT_EQ(seen.back(), (TNotification{psEnding, 0, false, {0, 50, 30, 51}, ""}));
    EXPECT_EQ(reader.Properties.RowCursor, 50u);
    EXPECT_EQ(reader.ScanLine(49)[0], 49);
    EXPECT_EQ(reader.log.begun, 1);
    EXPECT_EQ(reader.log.ended, 1);
    EXPECT_EQ(reader.log.destroyed, 1);
}

TEST_F(LoadSequenceTest, PercentIsRoundedToNearest) {
    auto stream = Image(1, 3);
    reader.LoadFromStream(stream);
    std::vector<int> percents;
    for (const auto& n : seen) {
        if (n.stage == psRunning) {
            percents.push_back(n.percent);
        }
    }
    // Rows 1 to 3 of 3: 33.3 rounds to 33, 66.7 to 67 and 100 stays 100.
    EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
}

TEST_F(LoadSequenceTest, AFailureAfterPreparingStillEndsAndReleasesTheDecoder) {
    reader.failAtRow = 2;
    auto stream = Image(5, 10);
    try {
        reader.LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const EGraphicCompression& e) {
        EXPECT_EQ(e.Message(), "row failed");
    }
    ASSERT_FALSE(seen.empty());
    // The failure came at row 2, so the ending rectangle covers row 2: (0,2) to (5,3).
    EXPECT_EQ(seen.back(), (TNotification{psEnding, 0, false, {0, 2, 5, 3}, ""}));
    EXPECT_EQ(reader.log.ended, 1);
    EXPECT_EQ(reader.log.destroyed, 1);
    // The rows converted before the failure stay.
    EXPECT_EQ(reader.ScanLine(1)[0], 1);
    EXPECT_EQ(reader.Properties.RowCursor, 2u);
}

TEST_F(LoadSequenceTest, TheOriginalFailureWinsOverAFailingEnd) {
    reader.failAtRow = 0;
    reader.log.failEnd = true;
    auto stream = Image(5, 10);
    try {
        reader.LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "row failed");
    }
    EXPECT_EQ(seen.back().stage, psEnding);
    EXPECT_EQ(reader.log.ended, 1);
    EXPECT_EQ(reader.log.destroyed, 1);
}

TEST_F(LoadSequenceTest, AFailingEndAfterSuccessIsReportedAfterTheEnding) {
    reader.log.failEnd = true;
    auto stream = Image(2, 2);
    try {
        reader.LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const EGraphicCompression& e) {
        EXPECT_EQ(e.Message(), "end failed");
    }
    // After a successful transfer the ending is sent before the decoder's failure is thrown out.
    EXPECT_EQ(seen.back(), (TNotification{psEnding, 0, false, {0, 2, 2, 3}, ""}));
    EXPECT_EQ(reader.log.destroyed, 1);
}

TEST_F(LoadSequenceTest, AFailingProgressHandlerStillEndsTheLoad) {
    int running = 0;
    reader.OnProgress = [&](TBitmap&, TProgressStage stage, std::uint8_t, bool, const TRect&,
                            const std::string&) {
        seen.push_back({stage, 0, false, {}, ""});
        // Throws on the third running notification, partway through the rows.
        if (stage == psRunning && ++running == 3) {
            throw Exception("cancelled");
        }
    };
    auto stream = Image(4, 8);
    EXPECT_THROW(reader.LoadFromStream(stream), Exception);
    EXPECT_EQ(seen.back().stage, psEnding);
    EXPECT_EQ(reader.log.destroyed, 1);
}

TEST_F(LoadSequenceTest, AHandlerRaisingOnPreparingStillGetsTheEnding) {
    reader.OnProgress = [&](TBitmap&, TProgressStage stage, std::uint8_t, bool, const TRect&,
                            const std::string& msg) {
        seen.push_back({stage, 0, false, {}, msg});
        if (msg == "Preparing...") {
            throw Exception("cancelled");
        }
    };
    auto stream = Image(4, 8);
    EXPECT_THROW(reader.LoadFromStream(stream), Exception);
    // Only "Preparing..." and its ending: the transfer never starts.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].stage, psEnding);
}

TEST_F(LoadSequenceTest, ALoadStartsWhereTheStreamIsAndRepeatsCleanly) {
    // The image starts at offset 3, after three filler bytes, and StreamBase must record that
    // offset.
    TMemoryStream stream(std::vector<std::uint8_t>{0, 0, 0, 'T', 'E', 'S', 'T', 3, 4});
    stream.SetPosition(3);
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.streamBaseSeen, 3);
    const auto first = seen;
    seen.clear();
    stream.SetPosition(3);
    reader.LoadFromStream(stream);
    // A repeated load gives the same notifications, and RowCursor ends at the height of 4, not 8,
    // so no per-load state carries over.
    EXPECT_EQ(seen, first);
    EXPECT_EQ(reader.Properties.RowCursor, 4u);
}

TEST_F(LoadSequenceTest, RecognizesFileOpensTheFileAndAsksTheStream) {
    // CORVALA_BINARY_DIR is supplied at build time and gives a writable place for the file.
    const std::string path = std::string(CORVALA_BINARY_DIR) + "/image_graphic_test.tst";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite("TEST\x01\x01", 1, 6, file);
        std::fclose(file);
    }
    EXPECT_TRUE(reader.RecognizesFile(path));
    std::remove(path.c_str());
    // A missing file throws EFOpenError instead of returning false. The base does the same, so the
    // file is opened before any format check.
    EXPECT_THROW(reader.RecognizesFile(path), EFOpenError);
    TBaseOnly base;
    EXPECT_THROW(base.RecognizesFile(path), EFOpenError);
}

}  // namespace
}  // namespace corvala
