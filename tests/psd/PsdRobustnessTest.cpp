// Damaged documents: every one loads or fails with one of Corvala's own
// errors, never reading or writing outside a buffer (run under ASan/UBSan).

#include <gtest/gtest.h>

#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "framework/Exceptions.h"

namespace corvala::psdtest {
namespace {

// Builds a 9 x 4 document with one plane per channel. Byte (x, y) of channel k is (x/3)*60 + y*9 +
// k*31, cut to 8 bits. RowBytes follows depth: 2 bytes a row at 1 bit, 18 at 16 bits.
PsdDocument Small(std::uint16_t mode, std::uint16_t depth, std::uint16_t channels,
                  std::uint16_t compression) {
    PsdDocument doc;
    doc.mode = mode;
    doc.depth = depth;
    doc.channels = channels;
    doc.width = 9;
    doc.height = 4;
    doc.compression = compression;
    for (std::size_t k = 0; k < channels; ++k) {
        doc.planes.push_back(
            MakePlane(doc.RowBytes(), doc.height,
                      [k](std::size_t x, std::size_t y) { return (x / 3) * 60 + y * 9 + k * 31; }));
    }
    // Indexed documents get 768 bytes of color mode data, with i*5 wrapping past 255.
    if (mode == 2) {
        for (int i = 0; i < 768; ++i) {
            doc.colorModeData.push_back(std::uint8_t(i * 5));
        }
    }
    // Resources and layer info hold four bytes each, so their length fields are nonzero and their
    // data is there to be skipped.
    doc.resources = {0x38, 0x42, 0x49, 0x4D};
    doc.layerInfo = {0, 0, 0, 0};
    return doc;
}

// Eight built documents covering each mode, depth and compression in use, plus two fixture files
// read from disk.
std::vector<std::pair<const char*, std::vector<std::uint8_t>>> Documents() {
    return {
        {"bitmap packed", Small(0, 1, 1, 1).Build()},
        {"gray16 raw", Small(1, 16, 1, 0).Build()},
        {"gray16 packed", Small(1, 16, 2, 1).Build()},
        {"indexed packed", Small(2, 8, 1, 1).Build()},
        {"rgba packed", Small(3, 8, 4, 1).Build()},
        {"rgb16 raw", Small(3, 16, 3, 0).Build()},
        {"cmyk raw", Small(4, 8, 5, 0).Build()},
        {"lab packed", Small(9, 8, 3, 1).Build()},
        {"ImageMagick rgb", ReadFileBytes(FixturePath("rgb_rle.psd"))},
        {"ImageMagick bitmap", ReadFileBytes(FixturePath("bitmap_rle.psd"))},
    };
}

// Library exceptions pass silently. Any other std::exception records a failure naming the document
// and the offset, and anything else escapes and fails the test.
void LoadOrFailCleanly(const std::vector<std::uint8_t>& bytes, const char* what,
                       std::size_t offset) {
    try {
        LoadPsd(bytes);
    } catch (const Exception&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << " at " << offset << ": " << e.what();
    }
}

// Each whole document must load first, so that a failure of a cut copy comes from the cut. Then
// every prefix from 0 bytes up to one short of the full size is tried.
TEST(PsdRobustnessTest, DocumentsCutAtEveryByteLoadOrFailCleanly) {
    for (const auto& [name, bytes] : Documents()) {
        ASSERT_TRUE(TryLoadPsd(bytes).loaded) << name;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + std::ptrdiff_t(size));
            LoadOrFailCleanly(cut, name, size);
        }
    }
}

TEST(PsdRobustnessTest, DocumentsWithAnyByteChangedLoadOrFailCleanly) {
    for (const auto& [name, bytes] : Documents()) {
        for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
            // Each byte is set to 0x00, 0xFF, 0x01 or 0x7F, or has its top bit flipped: 0x38
            // becomes 0xB8.
            for (const int change : {0x00, 0xFF, 0x80, 0x01, 0x7F}) {
                auto damaged = bytes;
                damaged[offset] = std::uint8_t(change == 0x80 ? bytes[offset] ^ 0x80 : change);
                LoadOrFailCleanly(damaged, name, offset);
            }
        }
    }
}

}  // namespace
}  // namespace corvala::psdtest
