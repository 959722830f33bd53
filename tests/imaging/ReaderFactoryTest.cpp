/*
 * Checks how a reader kind is chosen for an image: from a file name's extension, from the first
 * bytes of content, and for a file on disk from both. Extension matching ignores ASCII letter case
 * and accepts ten extensions. Content matching recognises format signatures and rejects near
 * misses. For a file, recognised content wins and an unrecognised or unreadable start falls back
 * on the extension, while raw camera extensions keep CameraRaw even over TIFF content.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
    // The extension runs from the last dot to the end, spaces included, but only within the last
    // path component, so /Trip.2003/img has none.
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
    // Only the final extension counts and it must match exactly apart from case, so .jpe, .bak
    // after .jpeg and a trailing space all give None.
    for (const auto& c : cases) {
        EXPECT_EQ(ReaderKindForFileName(c.name), c.kind) << c.name;
    }
}

TEST(ReaderFactoryTest, FirstBytesNameTheirFormat) {
    using namespace std::string_literals;
    // The s suffix keeps embedded zero bytes in each std::string. Literals are split before ftyp
    // because a hex escape such as \x18 would otherwise swallow the following f. ISO media counts
    // as HEIF through heic or avif as major brand or, as with msf1, among the compatible brands.
    // PSD is accepted only in version 1, and RIFF only with WEBP.
    const struct {
        std::string head;
        TReaderKind kind;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, TReaderKind::PNG},
        {"\xFF\xD8\xFF\xE1\0\0Exif"s, TReaderKind::JPEG},
        {"II*\0\x08\0\0\0"s, TReaderKind::TIFF},
        {"MM\0*\0\0\0\x08"s, TReaderKind::TIFF},
        {"II+\0\x08\0\0\0"s, TReaderKind::TIFF},
        {"8BPS\0\x01\0\0"s, TReaderKind::Photoshop},
        {"8BPS\0\x02\0\0"s, TReaderKind::None},  // large documents
        {"GIF89a\x01\0\x01\0"s, TReaderKind::GIF},
        {"RIFF\x24\0\0\0WEBPVP8 "s, TReaderKind::WebP},
        {"RIFF\x24\0\0\0WAVEfmt "s, TReaderKind::None},
        {"\xFF\x0A\xFA\x7F"s, TReaderKind::JPEGXL},
        {"\0\0\0\x0CJXL \r\n\x87\n"s, TReaderKind::JPEGXL},
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0mif1heic"s,
         TReaderKind::HEIF},
        {"\0\0\0\x1C"
         "ftypavif\0\0\0\0avifmif1miaf"s,
         TReaderKind::HEIF},
        // A brand among the compatible ones.
        {"\0\0\0\x18"
         "ftypmsf1\0\0\0\0heicmsf1"s,
         TReaderKind::HEIF},
        // Canon's raw container and videos are not pictures of ours.
        {"\0\0\0\x18"
         "ftypcrx \0\0\0\x01crx isom"s,
         TReaderKind::None},
        {"\0\0\0\x18"
         "ftypisom\0\0\x02\0isomiso2"s,
         TReaderKind::None},
        {"BM\x36\0\x0C\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\x02\0\0\0\x02\0\0"s,
         TReaderKind::WindowsBitmap},
        {"BM"s, TReaderKind::None},
        {"\xFF\xD8"s, TReaderKind::None},
        {""s, TReaderKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReaderKindForContent(reinterpret_cast<const std::uint8_t*>(c.head.data()),
                                       c.head.size()),
                  c.kind)
            << testing::PrintToString(c.head);
    }
}

TEST(ReaderFactoryTest, ContentWinsOverTheExtensionButRawFilesStayRaw) {
    const std::string folder = testing::TempDir();
    const auto write = [&folder](const std::string& name, const std::string& bytes) {
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // before ReaderKindForFile opens the file.
        std::ofstream(folder + name, std::ios::binary) << bytes;
        return folder + name;
    };
    // The explicit lengths keep the bytes after the embedded zeros.
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    const std::string tiff("II*\0\x08\0\0\0", 8);
    const struct {
        std::string path;
        TReaderKind kind;
    } cases[] = {
        {write("phone-export.heic", jpeg), TReaderKind::JPEG},
        {write("scan.png", tiff), TReaderKind::TIFF},
        {write("camera.NEF", tiff), TReaderKind::CameraRaw},
        {write("camera.dng", tiff), TReaderKind::CameraRaw},
        {write("unknown-start.webp", "not a header"), TReaderKind::WebP},
        {write("notes.txt", "plain text"), TReaderKind::None},
        {folder + "missing.jxl", TReaderKind::JPEGXL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReaderKindForFile(c.path), c.kind) << c.path;
    }
}

TEST(ReaderFactoryTest, OnlyAsciiLettersAreLowered) {
    // The two bytes after the dot are not ASCII and must pass through unchanged; only A to Z are
    // lowered.
    EXPECT_EQ(LowerAsciiLetters("AbZ.\xC3\x89"), "abz.\xC3\x89");
}

}  // namespace
}  // namespace corvala
