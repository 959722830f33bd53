#include <gtest/gtest.h>

#include "imaging/ReaderFactory.h"

namespace corvala {
namespace {

TEST(ReaderFactoryTest, ExtensionIsTheTextFromTheLastDotOfTheName) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.JPG", ".JPG"},      {"photo.jpeg.bak", ".bak"}, {"noext", ""},
        {"/Trip.2003/img", ""}, {"/Trip/b.png", ".png"},    {".hidden.tif", ".tif"},
        {"x.jpg ", ".jpg "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
    }
}

TEST(ReaderFactoryTest, TenExtensionsInAnyLetterCaseChooseTheirReader) {
    const struct {
        const char* name;
        TReaderKind kind;
    } cases[] = {
        {"PHOTO.JPEG", TReaderKind::JPEG},
        {"a.Jpg", TReaderKind::JPEG},
        {"scan.TIF", TReaderKind::TIFF},
        {"x.tiff", TReaderKind::TIFF},
        {"layers.pdd", TReaderKind::Photoshop},
        {"y.PSD", TReaderKind::Photoshop},
        {"old.rle", TReaderKind::WindowsBitmap},
        {"z.dib", TReaderKind::WindowsBitmap},
        {"w.BMP", TReaderKind::WindowsBitmap},
        {"p.png", TReaderKind::PNG},
        {"a.jpe", TReaderKind::None},
        {"photo.jpeg.bak", TReaderKind::None},
        {"a.jpg ", TReaderKind::None},
        {"README", TReaderKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReaderKindForFileName(c.name), c.kind) << c.name;
    }
}

TEST(ReaderFactoryTest, OnlyAsciiLettersAreLowered) {
    EXPECT_EQ(LowerAsciiLetters("AbZ.\xC3\x89"), "abz.\xC3\x89");
}

}  // namespace
}  // namespace corvala
