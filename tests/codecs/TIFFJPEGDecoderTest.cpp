/*
 * These tests check TTIFFJPEGDecoder against streams written by libjpeg's own compressor through
 * TJPEGWriter. The streams come as shared tables with abbreviated strips, as complete streams, and
 * as gray and CMYK data. A decoder is built from TImageProperties, started with BeginDecoding, fed
 * strips through Decode and ended with EndDecoding. The tests change the properties after
 * construction and expect the changes to take effect on later strips. Refusals arrive as Exception
 * objects, which MessageOf turns into "ClassName: Message". Warnings are caught through
 * SetWarningHook. Because JPEG is lossy, decoded samples are compared with a tolerance of 12.
 */
#include "imaging/codecs/TIFFJPEGDecoder.h"

#include <gtest/gtest.h>

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/ImageGraphic.h"
#include "imaging/WarningHook.h"

namespace corvala {
namespace {

constexpr int Width = 16;
constexpr int Height = 12;

// A smooth RGB picture that survives JPEG with small errors.
std::uint8_t Sample(int X, int Y, int C) {
    // Channel 0 rises 8 per column (40..160), channel 1 rises 10 per row (60..170 over 12 rows),
    // and channel 2 falls from 200 to 96. All three stay within a byte, with no sharp edges.
    return std::uint8_t(C == 0 ? 40 + X * 8 : C == 1 ? 60 + Y * 10 : 200 - X * 4 - Y * 4);
}

// Writes JPEG streams with libjpeg's compressor: the shared tables alone, and
// abbreviated strips that rely on them, as TIFF writers do.
class TJPEGWriter {
  public:
    TJPEGWriter() {
        // The error manager must be installed before jpeg_create_compress, which reports through
        // it.
        info_.err = jpeg_std_error(&error_);
        jpeg_create_compress(&info_);
    }
    ~TJPEGWriter() { jpeg_destroy_compress(&info_); }

    void SetUp(int Rows, int Components = 3) {
        info_.image_width = Width;
        info_.image_height = JDIMENSION(Rows);
        info_.input_components = Components;
        // The color space must be set before jpeg_set_defaults, which picks the JPEG color space
        // and sampling from it. RGB input becomes YCbCr with chroma sampled 2x2, as
        // StripProperties expects.
        info_.in_color_space = Components == 4   ? JCS_CMYK
                               : Components == 3 ? JCS_RGB
                                                 : JCS_GRAYSCALE;
        jpeg_set_defaults(&info_);
        // Quality 95 keeps the errors within the tolerance of 12. Rebuilding the tables here also
        // marks them as not yet written.
        jpeg_set_quality(&info_, 95, TRUE);
        // libjpeg marks CMYK streams as Adobe's unless told otherwise.
        if (!adobeMarker_) {
            // This comes after jpeg_set_defaults, which turns the Adobe marker back on for CMYK.
            info_.write_Adobe_marker = FALSE;
        }
    }
    void WriteAdobeMarker(bool On) { adobeMarker_ = On; }

    std::vector<std::uint8_t> Tables() {
        // The image height does not matter for a tables-only stream. The quality and sampling
        // match every strip, so the tables fit the strips written later.
        SetUp(8);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info_, &buffer, &size);
        jpeg_write_tables(&info_);
        return Take(buffer, size);
    }

    std::vector<std::uint8_t> Strip(int FirstRow, int Rows, bool Abbreviated, int Components = 3) {
        SetUp(Rows, Components);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info_, &buffer, &size);
        if (Abbreviated) {
            // SetUp has just rebuilt the tables and cleared their written flags, so they must be
            // suppressed explicitly to leave them out of the strip.
            jpeg_suppress_tables(&info_, TRUE);
        }
        // TRUE writes every table into the stream, making it complete; FALSE leaves the tables out
        // of the abbreviated strip.
        jpeg_start_compress(&info_, Abbreviated ? FALSE : TRUE);
        std::vector<std::uint8_t> row(std::size_t(Width * Components));
        for (int y = FirstRow; y < FirstRow + Rows; ++y) {
            for (int x = 0; x < Width; ++x) {
                for (int c = 0; c < Components; ++c) {
                    row[std::size_t(x * Components + c)] = Sample(x, y, c);
                }
            }
            JSAMPROW pointer = row.data();
            jpeg_write_scanlines(&info_, &pointer, 1);
        }
        jpeg_finish_compress(&info_);
        return Take(buffer, size);
    }

  private:
    // jpeg_mem_dest allocates the buffer with malloc, so it is copied and then released with free.
    static std::vector<std::uint8_t> Take(unsigned char* Buffer, unsigned long Size) {
        std::vector<std::uint8_t> data(Buffer, Buffer + Size);
        std::free(Buffer);
        return data;
    }

    jpeg_compress_struct info_{};
    jpeg_error_mgr error_{};
    bool adobeMarker_ = true;
};

// These properties describe a 16 by 12 contiguous 8-bit YCbCr image with 2x2 chroma and eight rows
// per strip. That gives two strips, of 8 and 4 rows.
TImageProperties StripProperties() {
    TImageProperties properties;
    properties.ImageWidth = Width;
    properties.ImageHeight = Height;
    properties.SampleBits = 8;
    properties.SampleCount = 3;
    properties.PixelBits = 24;
    properties.PlanarLayout = 1;
    properties.ColorModel = cmYCbCr;
    properties.RowBytes = Width * 3;
    properties.StripRowCounts = {8};
    properties.ChromaSubsampling = {2, 2};
    return properties;
}

// 8 rows * 16 pixels * 3 bytes = 384 bytes per full strip.
constexpr std::size_t StripBytes = 8 * Width * 3;

std::vector<std::uint8_t> Decode(TTIFFJPEGDecoder& Decoder, std::vector<std::uint8_t> Strip,
                                 std::size_t OutputSize = StripBytes) {
    std::vector<std::uint8_t> output(OutputSize, 0xA5);
    std::uint8_t* in = Strip.data();
    std::uint8_t* out = output.data();
    Decoder.Decode(in, out, std::int32_t(Strip.size()), std::int32_t(OutputSize));
    // Unlike the LZW decoder, this decoder is expected to leave both pointers where they were.
    EXPECT_EQ(in, Strip.data());
    EXPECT_EQ(out, output.data());
    return output;
}

void ExpectPicture(const std::vector<std::uint8_t>& Output, int FirstRow, int Rows) {
    int worst = 0;
    for (int y = 0; y < Rows; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Blue, green, red bytes.
                const int got = Output[std::size_t((y * Width + x) * 3 + c)];
                // Output bytes come in reverse channel order, so byte c is compared with channel 2
                // - c.
                worst = std::max(worst, std::abs(got - Sample(x, FirstRow + y, 2 - c)));
            }
        }
    }
    EXPECT_LE(worst, 12);
}

// Only Exception is caught, so any other exception still fails the test.
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "no error";
}

TEST(TIFFJPEGDecoder, DecodesStripsThatShareTheTables) {
    TJPEGWriter writer;
    TImageProperties properties = StripProperties();
    properties.JpegTableData = writer.Tables();
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecoding();

    const auto first = Decode(decoder, writer.Strip(0, 8, true));
    ExpectPicture(first, 0, 8);

    // The last strip holds 4 rows: the rest of the strip buffer is untouched.
    properties.RowCursor = 8;
    const auto last = Decode(decoder, writer.Strip(8, 4, true));
    ExpectPicture(last, 8, 4);
    for (std::size_t i = 4 * Width * 3; i < StripBytes; ++i) {
        ASSERT_EQ(last[i], 0xA5) << i;
    }
    decoder.EndDecoding();
}

TEST(TIFFJPEGDecoder, DecodesCompleteStreamsWithoutTables) {
    TJPEGWriter writer;
    TImageProperties properties = StripProperties();
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecoding();
    ExpectPicture(Decode(decoder, writer.Strip(0, 8, false)), 0, 8);
}

TEST(TIFFJPEGDecoder, ChecksEachStripAgainstTheDirectory) {
    TJPEGWriter writer;
    const auto strip = writer.Strip(0, 8, false);
    struct TCase {
        const char* Name;
        void (*Change)(TImageProperties&);
        std::size_t OutputSize;
        const char* Message;
    };
    // Each case breaks one property against the 16-wide, 8-row, 3-component, 2x2 stream. In "rows
    // left", a cursor of 6 leaves 6 rows against the 8 in the stream. In "fractional rows", 383
    // bytes is not a multiple of the 48-byte row. In the last case, rows of 16 bytes cannot hold
    // 48 decoded bytes.
    const TCase cases[] = {
        {"width", [](TImageProperties& p) { p.ImageWidth = 17; }, StripBytes,
         "EGraphicCompression: Improper JPEG strip/tile size."},
        {"rows per strip", [](TImageProperties& p) { p.StripRowCounts = {9}; }, StripBytes,
         "EGraphicCompression: Improper JPEG strip/tile size."},
        {"rows left", [](TImageProperties& p) { p.RowCursor = 6; }, StripBytes,
         "EGraphicCompression: Improper JPEG strip/tile size."},
        {"no planar configuration", [](TImageProperties& p) { p.PlanarLayout = 0; }, StripBytes,
         "EGraphicCompression: Improper JPEG component count."},
        {"sample count", [](TImageProperties& p) { p.SampleCount = 4; }, StripBytes,
         "EGraphicCompression: Improper JPEG component count."},
        {"precision", [](TImageProperties& p) { p.SampleBits = 12; }, StripBytes,
         "EGraphicCompression: Improper JPEG data precision."},
        {"subsampling",
         [](TImageProperties& p) {
             p.ChromaSubsampling = {1, 1};
         },
         StripBytes, "EGraphicCompression: Improper JPEG sampling factors."},
        {"fractional rows", [](TImageProperties&) {}, StripBytes - 1,
         "EGraphicCompression: Fractional JPEG scanline unsupported."},
        {"row too narrow for the decoded row", [](TImageProperties& p) { p.RowBytes = 16; }, 16 * 8,
         "EGraphicCompression: Improper JPEG component count."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageProperties properties = StripProperties();
        c.Change(properties);
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecoding();
        EXPECT_EQ(MessageOf([&] { Decode(decoder, strip, c.OutputSize); }), c.Message);
        // The decompressor is usable again after a refused strip
        // (subsampling is taken when decoding begins).
        properties = StripProperties();
        if (std::string(c.Name) == "subsampling") {
            decoder.BeginDecoding();
        }
        ExpectPicture(Decode(decoder, strip), 0, 8);
        decoder.EndDecoding();
    }
}

TEST(TIFFJPEGDecoder, RefusesTablesThatHoldAnImage) {
    TJPEGWriter writer;
    TImageProperties properties = StripProperties();
    // A complete stream with image data is refused as tables when decoding begins. EndDecoding is
    // still called afterwards.
    properties.JpegTableData = writer.Strip(0, 8, false);
    TTIFFJPEGDecoder decoder(properties);
    EXPECT_EQ(MessageOf([&] { decoder.BeginDecoding(); }),
              "EGraphicCompression: Bogus JPEG tables field.");
    decoder.EndDecoding();
}

TEST(TIFFJPEGDecoder, CorruptDataRaisesTheLibraryMessageCode) {
    TImageProperties properties = StripProperties();
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecoding();
    const std::string message =
        MessageOf([&] { Decode(decoder, std::vector<std::uint8_t>(40, 0x17)); });
    // rfind with position 0 is a starts-with check, because the error number comes from libjpeg.
    EXPECT_EQ(message.rfind("EInvalidGraphic: JPEG error #", 0), 0u) << message;
    // Tables that are no JPEG stream at all fail the same way.
    properties.JpegTableData = {0x12, 0x34, 0x56, 0x78};
    TTIFFJPEGDecoder withTables(properties);
    const std::string tables = MessageOf([&] { withTables.BeginDecoding(); });
    EXPECT_EQ(tables.rfind("EInvalidGraphic: JPEG error #", 0), 0u) << tables;
}

TEST(TIFFJPEGDecoder, TruncatedStripWarnsAndDecodesWhatItHas) {
    std::vector<std::string> warnings;
    const auto previous =
        SetWarningHook([&warnings](const std::string& Caption, const std::string& Text) {
            warnings.push_back(Caption + "|" + Text);
        });
    TJPEGWriter writer;
    TImageProperties properties = StripProperties();
    properties.JpegTableData = writer.Tables();
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecoding();
    auto strip = writer.Strip(0, 8, true);
    // Cutting the strip to two thirds of its bytes leaves its end missing, which must raise a
    // warning rather than an exception.
    strip.resize(strip.size() * 2 / 3);
    EXPECT_NO_THROW(Decode(decoder, strip));
    // The old hook is restored before the ASSERT, so an early return cannot leave this test's hook
    // installed.
    SetWarningHook(previous);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], "Warning|JPEG decompression error. Unexpected end of input.");
    // Whole strips decode afterwards without warnings.
    warnings.clear();
    ExpectPicture(Decode(decoder, writer.Strip(0, 8, true)), 0, 8);
    EXPECT_TRUE(warnings.empty());
}

// Gray JPEG data comes out as it is stored: one byte per pixel, no color
// conversion.
TEST(TIFFJPEGDecoder, GrayDataDecodesToOneBytePerPixel) {
    TJPEGWriter writer;
    TImageProperties properties = StripProperties();
    properties.SampleCount = 1;
    properties.ColorModel = cmGray;
    // Gray data has no chroma, so the subsampling is cleared. Rows are 16 one-byte pixels, and the
    // window is 8 * 16 = 128 bytes.
    properties.ChromaSubsampling = {};
    properties.RowBytes = Width;
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecoding();
    const auto gray = Decode(decoder, writer.Strip(0, 8, false, 1), 8 * Width);
    ASSERT_EQ(gray.size(), std::size_t(8 * Width));
    int worst = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < Width; ++x) {
            worst = std::max(
                worst, std::abs(int(gray[std::size_t(y * Width + x)]) - int(Sample(x, y, 0))));
        }
    }
    EXPECT_LE(worst, 12);
}

// CMYK comes out as stored, with an Adobe marker or without, as libtiff
// hands it over; in new-style strips and in the complete streams of
// old-style JPEG alike.
TEST(TIFFJPEGDecoder, CMYKComesOutAsStoredWithOrWithoutAnAdobeMarker) {
    // Both strip decoding and SetWholeStream decoding are run, each with and without the Adobe
    // marker.
    for (const bool wholeStream : {false, true}) {
        for (const bool adobe : {false, true}) {
            SCOPED_TRACE(std::string(wholeStream ? "whole stream, " : "strip, ") +
                         (adobe ? "Adobe marker" : "no marker"));
            TJPEGWriter writer;
            writer.WriteAdobeMarker(adobe);
            TImageProperties properties = StripProperties();
            properties.SampleCount = 4;
            properties.ColorModel = cmCMYK;
            properties.ChromaSubsampling = {};
            properties.RowBytes = Width * 4;
            TTIFFJPEGDecoder decoder(properties);
            decoder.SetWholeStream(wholeStream);
            decoder.BeginDecoding();
            const auto cmyk = Decode(decoder, writer.Strip(0, 8, false, 4), 8 * Width * 4);
            int worst = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < Width; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        const int stored = Sample(x, y, c);
                        const int got = cmyk[std::size_t((y * Width + x) * 4 + c)];
                        // Each channel is compared directly with the stored sample, with no
                        // inversion or conversion, in every one of the four combinations.
                        worst = std::max(worst, std::abs(got - stored));
                    }
                }
            }
            EXPECT_LE(worst, 12);
        }
    }
}

}  // namespace
}  // namespace corvala
