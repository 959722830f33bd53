/*
 * Converts a TBitmap into a QImage, picking the Qt format from the bitmap's pixel format. Formats
 * Qt lays out the same way wrap the bitmap's rows directly, and palette formats get a colour table
 * built from the bitmap's palette. 4-bit pixels are unpacked into a new 8-bit image. The
 * transparent colour becomes alpha 0, through the colour table for indexed images and per pixel
 * for the others.
 */
#include "app/platform/BitmapImage.h"

#include <QColor>

namespace corvala {

namespace {

QList<QRgb> ColorTable(const TBitmap& bitmap, int entries) {
    // Table slots beyond the bitmap's palette stay opaque black.
    QList<QRgb> table(entries, qRgb(0, 0, 0));
    const TPalette& palette = bitmap.Palette();
    for (int i = 0; i < entries && i < int(palette.size()); ++i) {
        const auto& e = palette[std::size_t(i)];
        // The palette entry equal to the transparent colour gets alpha 0, so indexed images need
        // no per-pixel pass.
        const bool clear = bitmap.Transparent() &&
                           RGBToColor(e.peRed, e.peGreen, e.peBlue) == bitmap.TransparentColor();
        table[i] = qRgba(e.peRed, e.peGreen, e.peBlue, clear ? 0 : 255);
    }
    return table;
}

QImage WrapRows(const TBitmap& bitmap, QImage::Format format) {
    // The bitmap's memory and row stride are used directly, not copied.
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.RowStride(), format);
}

QImage KeyOutTransparentColor(QImage image, TColor key) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Masking with 0xFFFFFF drops alpha, so pixels are matched on RGB alone and matches are set to
    // fully transparent 0.
    const QRgb match = qRgb(ColorRed(key), ColorGreen(key), ColorBlue(key)) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == match) {
                line[x] = 0;
            }
        }
    }
    return image;
}

}  // namespace

QImage BitmapToImage(const TBitmap& bitmap) {
    if (bitmap.Empty()) {
        return {};
    }
    QImage image;
    switch (bitmap.PixelFormat()) {
        case pf1bit:
            image = WrapRows(bitmap, QImage::Format_Mono);
            // The table sizes are 2 entries for 1-bit, 256 for 8-bit and 16 for 4-bit, matching
            // the index range of each format.
            image.setColorTable(ColorTable(bitmap, 2));
            return image;
        case pf8bit:
            image = WrapRows(bitmap, QImage::Format_Indexed8);
            image.setColorTable(ColorTable(bitmap, 256));
            return image;
        case pf4bit: {
            image = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_Indexed8);
            for (int y = 0; y < bitmap.Height(); ++y) {
                const std::uint8_t* in = bitmap.ScanLine(y);
                uchar* out = image.scanLine(y);
                for (int x = 0; x < bitmap.Width(); ++x) {
                    // Two pixels per byte with the high nibble first. For example, x = 5 reads the
                    // low nibble of byte 2.
                    out[x] = (x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4;
                }
            }
            image.setColorTable(ColorTable(bitmap, 16));
            return image;
        }
        case pf15bit:
            image = WrapRows(bitmap, QImage::Format_RGB555);
            break;
        case pf24bit:
            image = WrapRows(bitmap, QImage::Format_BGR888);
            break;
        case pf32bit:
        case pfDevice:
            // The fourth byte is treated as alpha only when HasAlpha() is true; otherwise it is
            // ignored.
            image =
                WrapRows(bitmap, bitmap.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            break;
        case pfCustom:
            // A custom format has no Qt counterpart and gives a null image.
            return {};
    }
    if (bitmap.Transparent()) {
        return KeyOutTransparentColor(image, bitmap.TransparentColor());
    }
    return image;
}

}  // namespace corvala
