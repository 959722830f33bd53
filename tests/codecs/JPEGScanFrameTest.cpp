// The marker walk that finds an old-style JPEG stream's restart interval.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/codecs/JPEGScanFrame.h"

namespace corvala {
namespace {

// Only a restart interval segment met before the start of scan counts. A stream that is cut short,
// has a segment length below two, has bytes that are no marker, or is empty yields zero, even when
// a valid restart interval segment follows.
TEST(JPEGScanFrame, RestartIntervalBeforeTheScanOnly) {
    const std::vector<std::uint8_t> soi = {0xFF, 0xD8};
    const std::vector<std::uint8_t> dqt = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01};
    // The length 4 covers the two length bytes and the two interval bytes, read big-endian: 0x01 *
    // 256 + 0x2C = 300, the interval the first two cases expect.
    const std::vector<std::uint8_t> dri = {0xFF, 0xDD, 0x00, 0x04, 0x01, 0x2C};
    const std::vector<std::uint8_t> sos = {0xFF, 0xDA, 0x00, 0x02};
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> Parts) {
        std::vector<std::uint8_t> out;
        for (const auto& part : Parts) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Stream;
        std::uint32_t Interval;
    } cases[] = {
        {"after a table", join({soi, dqt, dri, sos}), 300},
        {"after fill bytes", join({soi, {0xFF, 0xFF}, dri, sos}), 300},
        {"none", join({soi, dqt, sos}), 0},
        {"after the scan", join({soi, sos, dri}), 0},
        {"cut inside", join({soi, {0xFF, 0xDD, 0x00, 0x04, 0x01}}), 0},
        {"segment length below two", join({soi, {0xFF, 0xDB, 0x00, 0x01}, dri}), 0},
        {"no marker", join({soi, {0x12, 0x34, 0x56, 0x78}, dri}), 0},
        {"empty", {}, 0},
    };
    // SCOPED_TRACE labels any failure with the case name, since all cases share one assertion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(JPEGRestartInterval(c.Stream), c.Interval);
    }
}

}  // namespace
}  // namespace corvala
