/*
 * Checks the progress notifications TPSDGraphic sends while loading, recorded by a ProgressLog
 * attached to the reader before each load. Documents are built with PsdWriter, 4 pixels wide, each
 * plane holding 0 to 3 across every row, and loaded from memory. The tests compare phase lists
 * such as S:Preparing..., R and E for each kind of document and for truncated or rejected input,
 * then check per-row percentages and rectangles and that a second load replaces the first.
 */
#include <gtest/gtest.h>

#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala::psdtest {
namespace {

using Phases = std::vector<std::string>;

PsdDocument Document(std::uint16_t mode, std::uint16_t channels, std::uint32_t height,
                     std::uint16_t compression) {
    PsdDocument doc;
    doc.mode = mode;
    doc.channels = channels;
    doc.width = 4;
    doc.height = height;
    doc.compression = compression;
    for (std::size_t k = 0; k < channels; ++k) {
        doc.planes.push_back(MakePlane(4, height, [](std::size_t x, std::size_t) { return x; }));
    }
    return doc;
}

// Attaching first records every notification; on expected failure EXPECT_THROW catches the throw
// and the log of what came before is still returned.
ProgressLog Load(const std::vector<std::uint8_t>& bytes, bool expectFailure = false) {
    TPSDGraphic reader;
    ProgressLog log;
    log.Attach(reader);
    TMemoryStream stream(bytes);
    if (expectFailure) {
        EXPECT_THROW(reader.LoadFromStream(stream), Exception);
    } else {
        reader.LoadFromStream(stream);
    }
    return log;
}

TEST(PsdProgressTest, PhasesOfEachKindOfDocument) {
    // One-channel documents go from preparing straight to transferring, while the three- and
    // four-channel ones first load their data; one R stands for all row notifications of a
    // transfer.
    const Phases single = {"S:Preparing...", "E", "S:Transfering...", "R", "E"};
    const Phases planar = {
        "S:Preparing...", "E", "S:Loading data...", "E", "S:Transfering...", "R", "E"};
    for (const std::uint16_t compression : {0, 1}) {
        EXPECT_EQ(Load(Document(1, 1, 5, compression).Build()).Phases(), single);
        EXPECT_EQ(Load(Document(2, 1, 5, compression).Build()).Phases(), single);
        EXPECT_EQ(Load(Document(3, 3, 5, compression).Build()).Phases(), planar);
        EXPECT_EQ(Load(Document(4, 4, 5, compression).Build()).Phases(), planar);
        // Nothing to transfer: the preparation ends once.
        EXPECT_EQ(Load(Document(6, 3, 5, compression).Build()).Phases(),
                  (Phases{"S:Preparing...", "E"}));
    }
}

TEST(PsdProgressTest, RowNotificationsCountUpToAHundredPercent) {
    for (const std::uint16_t mode : {1, 3}) {
        // Fifty packed rows, so each row adds 2 percent and the last reaches 100.
        const ProgressLog log = Load(Document(mode, mode == 1 ? 1 : 3, 50, 1).Build());
        int row = 0;
        for (const auto& e : log.events) {
            // Starting and ending notifications carry no percentage and ask for no redraw.
            if (e.stage != psRunning) {
                EXPECT_FALSE(e.redraw);
                EXPECT_EQ(e.percent, 0);
                continue;
            }
            ++row;
            EXPECT_EQ(e.percent, 2 * row);
            EXPECT_TRUE(e.redraw);
            // Each row redraws the full 4-pixel width of the row just finished, e.g. row 1 covers
            // y from 0 to 1.
            EXPECT_EQ(e.rect, (TRect{0, row - 1, 4, row}));
            EXPECT_EQ(e.message, "");
        }
        EXPECT_EQ(row, 50);
        EXPECT_EQ(log.events.front().rect, (TRect{0, 0, 4, 1}));
        EXPECT_EQ(log.events.back().rect, (TRect{0, 50, 4, 51}));
    }
}

TEST(PsdProgressTest, EveryStartingNotificationGetsItsEndingOnFailure) {
    const auto cut = [](std::vector<std::uint8_t> bytes, std::size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    // Raw data too short for the image is found before the bitmap is made.
    EXPECT_EQ(Load(cut(Document(1, 1, 8, 0).Build(), 10), true).Phases(),
              (Phases{"S:Preparing...", "E"}));
    // Packed rows are found missing when they are read.
    EXPECT_EQ(Load(cut(Document(1, 1, 8, 1).Build(), 1), true).Phases(),
              (Phases{"S:Preparing...", "E", "S:Transfering...", "E"}));
    // With three channels the missing byte is found while loading data, so the transfer never
    // starts.
    EXPECT_EQ(Load(cut(Document(3, 3, 8, 1).Build(), 1), true).Phases(),
              (Phases{"S:Preparing...", "E", "S:Loading data...", "E"}));
    // The preparation fails: its ending still comes.
    auto badDepth = Document(3, 3, 8, 0);
    badDepth.depth = 32;
    EXPECT_EQ(Load(badDepth.Build(), true).Phases(), (Phases{"S:Preparing...", "E"}));
    // An unrecognised header sends nothing at all.
    auto foreign = Document(3, 3, 8, 0);
    foreign.signature = "8bps";
    EXPECT_TRUE(Load(foreign.Build(), true).events.empty());
}

TEST(PsdProgressTest, LoadingAgainReplacesTheImage) {
    TPSDGraphic reader;
    TMemoryStream first(Document(3, 3, 8, 1).Build());
    reader.LoadFromStream(first);
    // The same reader loads an 8-row three-channel document and then a 2-row one-channel one;
    // height, format and color model must all come from the second.
    TMemoryStream second(Document(1, 1, 2, 0).Build());
    reader.LoadFromStream(second);
    EXPECT_EQ(reader.Height(), 2);
    EXPECT_EQ(reader.PixelFormat(), pf8bit);
    EXPECT_EQ(reader.Properties.ColorModel, cmGray);
}

}  // namespace
}  // namespace corvala::psdtest
