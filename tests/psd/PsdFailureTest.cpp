/*
 * Checks that damaged or contradictory PSD documents fail with a given error class and exact
 * message. Each case starts from a small valid RGB or gray document, changes fields through a
 * lambda, and builds its bytes only when the test runs. TryLoadPsd reports whether loading
 * succeeded, the error class name and the message, and all three are compared. A last test changes
 * one byte of a built file and also expects ReadProperties itself to throw EReadError.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala::psdtest {
namespace {

// The messages are compared exactly, so any change of wording in the reader must be made here too.
constexpr char kInvalid[] = "Cannot load image. Invalid or unexpected PSD or PDD image format.";
constexpr char kDepth[] = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
constexpr char kSamples[] = "Sample count per pixel does not correspond to the given color scheme.";
constexpr char kReadError[] = "Stream read error";

// A 6 x 4 image with three planes whose sample is k x 50 + x + y; plane 2 at (5, 3) holds 108.
PsdDocument Rgb(std::uint16_t compression) {
    PsdDocument doc;
    doc.width = 6;
    doc.height = 4;
    doc.compression = compression;
    for (int k = 0; k < 3; ++k) {
        doc.planes.push_back(
            MakePlane(6, 4, [k](std::size_t x, std::size_t y) { return k * 50 + x + y; }));
    }
    return doc;
}

// Mode 1 with one channel, keeping only the first plane of the RGB document.
PsdDocument Gray(std::uint16_t compression) {
    auto doc = Rgb(compression);
    doc.mode = 1;
    doc.channels = 1;
    doc.planes.resize(1);
    return doc;
}

// errorClass is the exception's class name as TryLoadPsd reports it; bytes is called once per run.
struct FailureCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* errorClass;
    const char* message;
};

// Drops the last drop bytes of a copy.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

std::vector<FailureCase> FailureCases() {
    // The returned lambda holds its own copy of the document, so cases never share one, and the
    // change runs just before building.
    const auto with = [](PsdDocument doc, const std::function<void(PsdDocument&)>& change) {
        return [doc, change]() mutable {
            change(doc);
            return doc.Build();
        };
    };
    return {
        {"foreign signature", with(Rgb(0), [](auto& d) { d.signature = "8BPX"; }),
         "EInvalidGraphic", kInvalid},
        {"lower-case signature", with(Rgb(0), [](auto& d) { d.signature = "8bps"; }),
         "EInvalidGraphic", kInvalid},
        {"depth 0", with(Rgb(0), [](auto& d) { d.depth = 0; }), "EColorConversionError", kDepth},
        {"depth 24", with(Rgb(0), [](auto& d) { d.depth = 24; }), "EColorConversionError", kDepth},
        // Floating-point samples take four bytes each: 8-bit planes fall short.
        {"depth 32 over 8-bit planes", with(Rgb(0), [](auto& d) { d.depth = 32; }), "EReadError",
         kReadError},
        {"depth 17 gray", with(Gray(0), [](auto& d) { d.depth = 17; }), "EColorConversionError",
         kDepth},
        {"no channels", with(Rgb(0), [](auto& d) { d.channels = 0; }), "EColorConversionError",
         kSamples},
        {"no channels gray", with(Gray(0), [](auto& d) { d.channels = 0; }),
         "EColorConversionError", kSamples},
        // Depths and channel counts that no conversion here can show.
        {"gray depth 4", with(Gray(0), [](auto& d) { d.depth = 4; }), "EInvalidGraphic", kInvalid},
        {"rgb depth 1", with(Rgb(0), [](auto& d) { d.depth = 1; }), "EInvalidGraphic", kInvalid},
        {"rgb with two channels", with(Rgb(0), [](auto& d) { d.channels = 2; }), "EInvalidGraphic",
         kInvalid},
        {"cmyk with three channels", with(Rgb(0), [](auto& d) { d.mode = 4; }), "EInvalidGraphic",
         kInvalid},
        {"lab with two channels",
         with(Rgb(0),
              [](auto& d) {
                  d.mode = 9;
                  d.channels = 2;
              }),
         "EInvalidGraphic", kInvalid},
        {"no width", with(Rgb(0), [](auto& d) { d.width = 0; }), "EInvalidGraphic", kInvalid},
        {"no rows", with(Rgb(1), [](auto& d) { d.height = 0; }), "EInvalidGraphic", kInvalid},
        // The stream ends early.
        {"short header", [] { return Cut(Rgb(0).Build(), Rgb(0).Build().size() - 20); },
         "EReadError", kReadError},
        {"raw planes cut", [] { return Cut(Rgb(0).Build(), 1); }, "EReadError", kReadError},
        {"raw gray rows cut", [] { return Cut(Gray(0).Build(), 1); }, "EReadError", kReadError},
        {"packed rows cut", [] { return Cut(Rgb(1).Build(), 1); }, "EReadError", kReadError},
        {"row byte counts past the end",
         with(Rgb(1), [](auto& d) { d.rowCounts = std::vector<std::uint16_t>(12, 60000); }),
         "EReadError", kReadError},
        {"gray row byte counts past the end",
         with(Gray(1),
              [](auto& d) {
                  // Four gray rows, the last claiming 9000 bytes, more than the file holds.
                  d.rowCounts = std::vector<std::uint16_t>{4, 4, 4, 9000};
              }),
         "EReadError", kReadError},
        {"huge image in a small file",
         with(Rgb(1),
              [](auto& d) {
                  // The file still holds only the 6 x 4 planes, so reading runs out long before
                  // the claimed size.
                  d.width = 900000;
                  d.height = 900000;
              }),
         "EReadError", kReadError},
        {"sizes beyond 64-bit products",
         with(Rgb(0),
              [](auto& d) {
                  // (2^32 - 1)^2 = 2^64 - 2^33 + 1 just fits in 64 bits, so doubling it for
                  // two-byte samples does not; the reader must still end with a read error.
                  d.width = d.height = 0xFFFFFFFFu;
                  d.depth = 16;
              }),
         "EReadError", kReadError},
        {"packed sizes beyond 64-bit products",
         with(Rgb(1),
              [](auto& d) {
                  d.width = d.height = 0xFFFFFFFFu;
                  d.depth = 16;
                  // With 255 channels, no planes and eight row counts of 2, the sizes again exceed
                  // 64 bits while the file stays tiny.
                  d.channels = 0xFF;
                  d.planes.clear();
                  d.rowCounts = std::vector<std::uint16_t>(8, 2);
              }),
         "EReadError", kReadError},
        {"image wider than the file holds", with(Rgb(0), [](auto& d) { d.width = 0x80000000u; }),
         "EReadError", kReadError},
    };
}

TEST(PsdFailureTest, EveryFailureRaisesItsMessage) {
    for (const auto& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        const LoadOutcome outcome = TryLoadPsd(c.bytes());
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.errorClass, c.errorClass);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(PsdFailureTest, ColorModeDataLongerThanTheFileIsAReadError) {
    auto bytes = Rgb(0).Build();
    bytes[29] = 0x40;  // color mode data length 0x40 instead of 0
    EXPECT_EQ(TryLoadPsd(bytes).message, kReadError);
    TPSDGraphic reader;
    TMemoryStream stream(bytes);
    // Checks the exception type directly, not only the message TryLoadPsd reports.
    EXPECT_THROW(reader.ReadProperties(stream, 0), EReadError);
}

}  // namespace
}  // namespace corvala::psdtest
