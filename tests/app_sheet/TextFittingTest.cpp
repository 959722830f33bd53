#include "app/sheet/TextFitting.h"

#include <gtest/gtest.h>

#include <QImage>

namespace corvala {
namespace {

// One pixel a character: widths are counts, so the cases read plainly.
int CharacterWidth(const QString& text) {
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
        EXPECT_EQ(ElideEnd(QString::fromUtf8(c.text), c.maxWidth, CharacterWidth),
                  QString::fromUtf8(c.shown))
            << c.text << " in " << c.maxWidth;
    }
}

TEST(TextFittingTest, ReadableHeightIsSixPointsOnPaperAndEightPixelsOnAScreen) {
    QImage screen(10, 10, QImage::Format_RGB32);
    EXPECT_EQ(ReadableLineHeight(&screen), 10);  // 96 dots an inch
    QImage paper(10, 10, QImage::Format_RGB32);
    paper.setDotsPerMeterY(int(1200 / 0.0254));
    EXPECT_EQ(ReadableLineHeight(&paper), 120);  // 6 points, lines of 1.2
    EXPECT_EQ(ReadableLineHeight(nullptr), 10);
}

}  // namespace
}  // namespace corvala
