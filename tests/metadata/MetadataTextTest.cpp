/*
 * Checks the text formatters for picture metadata against fixed tables: exposure times, f-numbers
 * and ISO, the combined exposure line, file sizes, dates, pixel sizes and camera names built from
 * make and model. Each table is walked with EXPECT_EQ, and the input is streamed into the failure
 * message so a broken case names itself.
 */
#include <gtest/gtest.h>

#include "imaging/metadata/MetadataText.h"

namespace corvala {
namespace {

// Short times are reduced and written as 1/n (10/2500 gives 1/250). From 1/3 up they are decimals
// with one place, and whole seconds drop the fraction.
TEST(MetadataTextTest, ExposureTimes) {
    const struct {
        TRational time;
        const char* text;
    } cases[] = {
        {{1, 250}, "1/250 s"},   {{10, 2500}, "1/250 s"}, {{1, 1067}, "1/1067 s"},
        {{1, 4}, "1/4 s"},       {{1, 3}, "0.3 s"},       {{1, 2}, "0.5 s"},
        {{5, 10}, "0.5 s"},      {{4, 3}, "1.3 s"},       {{1, 1}, "1 s"},
        {{2, 1}, "2 s"},         {{30, 1}, "30 s"},       {{13, 10}, "1.3 s"},
        {{1, 8000}, "1/8000 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatExposureTime(c.time), c.text)
            << c.time.Numerator << "/" << c.time.Denominator;
    }
}

// One decimal place, with a trailing .0 dropped: 3.99 rounds to f/4 and 15.96 to f/16.
TEST(MetadataTextTest, FNumbersAndIso) {
    const struct {
        double f;
        const char* text;
    } cases[] = {{2.8, "f/2.8"}, {8.0, "f/8"},   {4.9, "f/4.9"}, {11.0, "f/11"},
                 {1.4, "f/1.4"}, {5.6, "f/5.6"}, {22.0, "f/22"}, {1.0, "f/1"},
                 {3.99, "f/4"},  {7.1, "f/7.1"}, {15.96, "f/16"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFNumber(c.f), c.text) << c.f;
    }
    EXPECT_EQ(FormatIso(200), "ISO 200");
    EXPECT_EQ(FormatIso(12800), "ISO 12800");
}

// Each part appears only when its field is set, always in the order time, aperture, ISO, with
// single spaces between them. Default metadata gives an empty line.
TEST(MetadataTextTest, ExposureLineHasWhatTheFileHas) {
    TPictureMetadata m;
    EXPECT_EQ(FormatExposure(m), "");
    m.FNumber = 8.0;
    EXPECT_EQ(FormatExposure(m), "f/8");
    m.ExposureTime = TRational{1, 250};
    EXPECT_EQ(FormatExposure(m), "1/250 s f/8");
    m.Iso = 200;
    EXPECT_EQ(FormatExposure(m), "1/250 s f/8 ISO 200");
    m.FNumber.reset();
    EXPECT_EQ(FormatExposure(m), "1/250 s ISO 200");
}

// Units step by 1000. Below 10 of a unit one decimal is kept, otherwise whole numbers. A value
// that rounds up to 1000 moves to the next unit, so 999500 gives 1 MB, not 1000 kB. Only 1 takes
// the singular "byte".
TEST(MetadataTextTest, FileSizes) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},      {1, "1 byte"},          {999, "999 bytes"},      {1000, "1 kB"},
        {1500, "1.5 kB"},    {9949, "9.9 kB"},       {9950, "10 kB"},         {160468, "160 kB"},
        {999499, "999 kB"},  {999500, "1 MB"},       {2400000, "2.4 MB"},     {2449999, "2.4 MB"},
        {45000000, "45 MB"}, {1200000000, "1.2 GB"}, {3000000000000, "3 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
    }
}

// Month, day, hour and minute are zero-padded. The form with the time keeps hours and minutes and
// drops the seconds, so 09:05:07 gives 09:05.
TEST(MetadataTextTest, DatesAndSizes) {
    const TLocalDateTime date{2023, 2, 1, 9, 5, 7};
    EXPECT_EQ(FormatDate(date, false), "2023-02-01");
    EXPECT_EQ(FormatDate(date, true), "2023-02-01 09:05");
    EXPECT_EQ(FormatPixelSize(4032, 3024), "4032 \u00d7 3024");
}

// The make is left out when the model already names it, compared without case (canon powershot,
// KODAK DX6490). Company makes such as NIKON CORPORATION are shortened, while Research In Motion
// stays whole. When one part is empty, the other is used alone.
TEST(MetadataTextTest, CameraNames) {
    const struct {
        const char* make;
        const char* model;
        const char* name;
    } cases[] = {
        {"Canon", "Canon EOS 350D DIGITAL", "Canon EOS 350D DIGITAL"},
        {"NIKON CORPORATION", "NIKON D70", "NIKON D70"},
        {"NIKON CORPORATION", "D7500", "NIKON D7500"},
        {"OLYMPUS IMAGING CORP.", "C7070WZ", "OLYMPUS C7070WZ"},
        {"OLYMPUS OPTICAL CO.,LTD", "C2500L", "OLYMPUS C2500L"},
        {"EASTMAN KODAK COMPANY", "KODAK DX6490 ZOOM DIGITAL CAMERA",
         "KODAK DX6490 ZOOM DIGITAL CAMERA"},
        {"Apple", "iPhone 13 Pro", "Apple iPhone 13 Pro"},
        {"FUJIFILM", "FinePix S5Pro", "FUJIFILM FinePix S5Pro"},
        {"SONY", "ILCE-7SM3", "SONY ILCE-7SM3"},
        {"samsung", "Galaxy S24 Ultra", "samsung Galaxy S24 Ultra"},
        {"Canon", "canon powershot", "canon powershot"},
        {"Canon", "", "Canon"},
        {"", "Pixel 4a", "Pixel 4a"},
        {"", "", ""},
        {"Research In Motion", "BlackBerry 8310", "Research In Motion BlackBerry 8310"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraName(c.make, c.model), c.name) << c.make << " / " << c.model;
    }
}

}  // namespace
}  // namespace corvala
