/*
 * Checks the text-fitting helpers with a width function that counts characters, so each expected
 * string's length is its width. File names are shortened in the middle, keeping their extension,
 * while other text loses its end. LargestFittingHeight searches heights with a fit test, and
 * ReadableLineHeight follows the device's resolution.
 */
#include "app/sheet/TextFitting.h"

#include <gtest/gtest.h>

#include <QImage>

namespace corvala {
namespace {

// One pixel a character: widths are counts, so the cases read plainly.
int CharacterWidth(const QString& text) {
    // The ellipsis counts as one, like any other character.
    return int(text.size());
}

TEST(TextFittingTest, FileNamesKeepTheirStartEndAndExtension) {
    const struct {
        const char* name;
        int maxWidth;
        const char* shown;
    } cases[] = {
        {"short.jpg", 20, "short.jpg"},
        {"exactly_twenty_1.jpg", 20, "exactly_twenty_1.jpg"},
        {"a_very_long_file_name_0042.jpg", 24, "a_very_long_\u2026me_0042.jpg"},
        {"a_very_long_file_name_0042.jpg", 10, "a_v\u202642.jpg"},
        {"IMG_20230714_181512_HDR.heic", 16, "IMG_20\u2026_HDR.heic"},
        {"no extension at all here", 12, "no exte\u2026here"},
        {"archive.backup-2003", 12, "archive\u20262003"},  // not an extension
        {"a_very_long_file_name_0042.jpg", 5, "\u2026.jpg"},
        {"a_very_long_file_name_0042.jpg", 3, "\u2026"},
        {"a_very_long_file_name_0042.jpg", 0, ""},
    };
    // At 24 the long name keeps 12 leading and 11 trailing characters, ".jpg" among them, around
    // the ellipsis: 12 + 1 + 11 = 24. At 5 only "….jpg" fits, and at 3 the extension goes too.
    for (const auto& c : cases) {
        EXPECT_EQ(ElideFileName(QString::fromUtf8(c.name), c.maxWidth, CharacterWidth),
                  QString::fromUtf8(c.shown))
            << c.name << " in " << c.maxWidth;
    }
}

TEST(TextFittingTest, OtherTextIsShortenedAtItsEnd) {
    const struct {
        const char* text;
        int maxWidth;
        const char* shown;
    } cases[] = {
        {"Summer 2003", 20, "Summer 2003"},
        {"Summer holidays in the south", 10, "Summer ho\u2026"},
        {"Summer", 1, "\u2026"},
        {"Summer", 0, ""},
    };
    for (const auto& c : cases) {
        // "Summer ho…" is 9 characters plus the ellipsis, exactly 10.
        EXPECT_EQ(ElideEnd(QString::fromUtf8(c.text), c.maxWidth, CharacterWidth),
                  QString::fromUtf8(c.shown))
            << c.text << " in " << c.maxWidth;
    }
}

TEST(TextFittingTest, TheLargestHeightThatFitsOrTheFloor) {
    const struct {
        int floor;
        int height;
        int widest;  // a height fits up to this one
        int found;
        int mostMeasures;
    } cases[] = {
        {10, 1600, 1600, 1600, 11}, {10, 1600, 700, 700, 11}, {10, 1600, 11, 11, 11},
        {10, 1600, 10, 10, 11},     {10, 1600, 3, 10, 11},    {12, 12, 100, 12, 0},
        {12, 8, 100, 12, 0},
    };
    for (const auto& c : cases) {
        // With a floor at or above the height, the floor comes back without a single measure. From
        // 10 to 1600, eleven measures are enough, as halving 1591 heights takes that many steps.
        int measures = 0;
        EXPECT_EQ(LargestFittingHeight(c.floor, c.height,
                                       [&](std::int32_t h) {
                                           ++measures;
                                           return h <= c.widest;
                                       }),
                  c.found)
            << c.floor << " to " << c.height << ", fitting to " << c.widest;
        // A title set in a 1200 dots-an-inch PDF starts some 1600 pixels high.
        EXPECT_LE(measures, c.mostMeasures);
    }
}

TEST(TextFittingTest, ReadableHeightIsSixPointsOnPaperAndEightPixelsOnAScreen) {
    QImage screen(10, 10, QImage::Format_RGB32);
    EXPECT_EQ(ReadableLineHeight(&screen), 10);  // 96 dots an inch
    QImage paper(10, 10, QImage::Format_RGB32);
    paper.setDotsPerMeterY(int(1200 / 0.0254));
    // At 1200 dots an inch, 6 points are 1200 × 6 / 72 = 100 dots, and lines of 1.2 make 120.
    EXPECT_EQ(ReadableLineHeight(&paper), 120);  // 6 points, lines of 1.2
    EXPECT_EQ(ReadableLineHeight(nullptr), 10);
}

}  // namespace
}  // namespace corvala
