/*
 * Tests caption building from a comma-separated list of field names. ParseCaptionList turns the
 * list into TCaptionOptions and reports a rejected word through its out parameter.
 * CaptionLinesText writes the options back in a fixed order. CaptionLines then gives one line per
 * chosen field, always in the order name, date, size, dimensions, camera, exposure, whatever order
 * the list used.
 */
#include "app/sheet/CaptionLines.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace corvala {
namespace {

// A fully described photograph that every field can draw from.
TPictureMetadata Photo() {
    TPictureMetadata m;
    // The date line drops the seconds: "2023-02-21", or "2023-02-21 14:33" for datetime.
    m.DateTaken = TLocalDateTime{2023, 2, 21, 14, 33, 8};
    // Used only when DateTaken is missing, and then marked with "*".
    m.Modified = TLocalDateTime{2024, 1, 2, 3, 4, 5};
    m.Make = "Canon";
    // The camera case expects this model text alone, "Canon EOS 5D".
    m.Model = "Canon EOS 5D";
    // The exposure line joins time, f-number and ISO as "1/250 s f/8 ISO 200"; an f-number of 8.0
    // is written without decimals.
    m.ExposureTime = TRational{1, 250};
    m.FNumber = 8.0;
    m.Iso = 200;
    m.PixelWidth = 4032;
    m.PixelHeight = 3024;
    // 2400000 bytes is written as "2.4 MB", that is 2400000 / 1000000 in decimal megabytes.
    m.FileSize = 2400000;
    return m;
}

// Only the text of each line is compared, not the other members of TCaptionLine.
QStringList Texts(const std::vector<TCaptionLine>& lines) {
    QStringList texts;
    for (const TCaptionLine& line : lines) {
        texts.append(line.Text);
    }
    return texts;
}

TEST(CaptionLinesTest, TheChosenLinesInTheirOrder) {
    TPictureMetadata turned = Photo();
    // With this orientation and upright set, the dimensions come out swapped, "3024 × 4032";
    // without upright they stay as stored.
    turned.Orientation = 6;
    TPictureMetadata undated = Photo();
    undated.DateTaken.reset();
    // Default metadata with no field set, used to check that each missing value still keeps its
    // line.
    TPictureMetadata bare;
    const TPictureMetadata photo = Photo();
    const struct {
        const char* list;
        const TPictureMetadata* metadata;
        bool upright;
        QStringList expected;
    } cases[] = {
        {"name", &photo, true, {"IMG_0001.JPG"}},
        {"name", nullptr, true, {"IMG_0001.JPG"}},
        {"date,name", &photo, true, {"IMG_0001.JPG", "2023-02-21"}},
        {"name,datetime", &photo, true, {"IMG_0001.JPG", "2023-02-21 14:33"}},
        // No date taken: the file's, marked.
        {"date", &undated, true, {"2024-01-02*"}},
        {"datetime", &undated, true, {"2024-01-02 03:04*"}},
        {"size,dimensions", &photo, true, {"2.4 MB", "4032 \u00d7 3024"}},
        // A photograph turned upright has its turned size.
        {"dimensions", &turned, true, {"3024 \u00d7 4032"}},
        {"dimensions", &turned, false, {"4032 \u00d7 3024"}},
        {"camera,exposure", &photo, true, {"Canon EOS 5D", "1/250 s f/8 ISO 200"}},
        {"exposure,camera,dimensions,size,date,name",
         &photo,
         true,
         {"IMG_0001.JPG", "2023-02-21", "2.4 MB", "4032 \u00d7 3024", "Canon EOS 5D",
          "1/250 s f/8 ISO 200"}},
        // What a file does not tell stays an empty line, in its place.
        {"name,date,camera,exposure", &bare, true, {"IMG_0001.JPG", "", "", ""}},
        {"name,date,size", nullptr, true, {"IMG_0001.JPG", "", ""}},
    };
    // The file name is always passed in, so the name line is filled even with null metadata.
    for (const auto& c : cases) {
        QString unknown;
        const std::optional<TCaptionOptions> options =
            ParseCaptionList(QString::fromUtf8(c.list), unknown);
        // ASSERT stops the whole test at the first list that fails to parse, since dereferencing
        // an empty optional is not allowed.
        ASSERT_TRUE(options) << c.list;
        EXPECT_EQ(
            Texts(CaptionLines(QStringLiteral("IMG_0001.JPG"), c.metadata, *options, c.upright)),
            c.expected)
            << c.list;
    }
}

// The parser trims spaces, ignores case, merges duplicates, and lets datetime take the place of
// date. Any empty item or unknown word makes the whole list invalid. Output is written back in the
// fixed order, so "date,name" gives "name,date".
TEST(CaptionLinesTest, ParsingTheList) {
    const struct {
        const char* list;
        bool valid;
        const char* unknown;
        const char* written;  // CaptionListText of the result
        int lines;
    } cases[] = {
        {"name", true, "", "name", 1},
        {"name,date", true, "", "name,date", 2},
        {"date,name", true, "", "name,date", 2},
        {" Name , DATE ", true, "", "name,date", 2},
        {"datetime", true, "", "datetime", 1},
        {"date,datetime", true, "", "datetime", 1},
        {"name,date,size,dimensions,camera,exposure", true, "",
         "name,date,size,dimensions,camera,exposure", 6},
        {"name,name", true, "", "name", 1},
        {"name,iso", false, "iso", "", 0},
        {"name,,date", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const auto& c : cases) {
        // Filled in first to show the parser always overwrites the out parameter: it is cleared to
        // empty on success and for empty items, and set to the rejected word for "iso".
        QString unknown = QStringLiteral("left over");
        const std::optional<TCaptionOptions> options =
            ParseCaptionList(QString::fromUtf8(c.list), unknown);
        EXPECT_EQ(options.has_value(), c.valid) << c.list;
        EXPECT_EQ(unknown, QString::fromUtf8(c.unknown)) << c.list;
        if (options) {
            EXPECT_EQ(CaptionListText(*options), QString::fromUtf8(c.written)) << c.list;
            EXPECT_EQ(options->LineCount(), c.lines) << c.list;
        }
    }
}

// Default options need no metadata, so a name-only caption can be built without reading the file.
TEST(CaptionLinesTest, TheDefaultIsTheNameAlone) {
    const TCaptionOptions options;
    EXPECT_EQ(options.LineCount(), 1);
    EXPECT_TRUE(options.Has(TCaptionField::Name));
    EXPECT_FALSE(options.NeedsMetadata());
    EXPECT_EQ(CaptionListText(options), QStringLiteral("name"));
}

}  // namespace
}  // namespace corvala
