/*
 * Resizes a TBitmap to a QSize with a separable triangle filter. TapsFor gives each output column
 * and each output row a first source index and normalised weights. ResampleBitmap filters each
 * needed source row horizontally into a float buffer, then combines buffered rows vertically into
 * a Format_RGB32 QImage. TRowReader turns 8-bit palette, 24-bit and 32-bit rows into blue, green,
 * red floats. Bitmaps it does not handle, such as transparent ones or ones with alpha, give a null
 * image. A source extent smaller than the bitmap leaves right and bottom pixels outside the
 * picture.
 */
#include "app/sheet/ThumbnailReduce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/Bitmap.h"

namespace corvala {

namespace {

// The source pixels one output pixel takes, and their weights.
struct TTaps {
    int First = 0;
    std::vector<float> Weights;
};

// A triangle filter over the source interval an output pixel covers,
// widened to at least one source pixel either side when enlarging.
std::vector<TTaps> TapsFor(int sourcePixels, double sourceExtent, int outputPixels) {
    // Source pixels per output pixel. For example, an extent of 1000 over 100 outputs gives 10.
    const double scale = sourceExtent / outputPixels;
    // Never narrower than one source pixel, so enlarging still blends neighbours.
    const double width = std::max(scale, 1.0);
    std::vector<TTaps> taps{std::size_t(outputPixels)};
    for (int i = 0; i < outputPixels; ++i) {
        // For example, with scale 10, output 0 is centred at source 5.
        const double centre = (i + 0.5) * scale;
        // With centre 5 and width 10: first = max(0, -5) = 0 and last = min(n-1, 15).
        const int first = std::max(0, int(std::floor(centre - width)));
        const int last = std::min(sourcePixels - 1, int(std::ceil(centre + width)));
        TTaps& t = taps[std::size_t(i)];
        t.First = first;
        double total = 0;
        for (int j = first; j <= last; ++j) {
            // The weight falls linearly from 1 at the centre to 0 at width away, measured from
            // each source pixel's middle. For example, j = 0 gives 1 - 4.5/10 = 0.55.
            const double w = std::max(0.0, 1.0 - std::abs(j + 0.5 - centre) / width);
            t.Weights.push_back(float(w));
            total += w;
        }
        if (total <= 0) {
            // Past the source's end: the nearest pixel.
            t.First = std::clamp(int(centre), 0, sourcePixels - 1);
            t.Weights.assign(1, 1.0f);
            continue;
        }
        for (float& w : t.Weights) {
            // The weights are normalised to sum to 1, so averaged levels stay in range.
            w = float(w / total);
        }
        // Trailing zero weights are trimmed. Leading zeros stay, since First is not moved.
        while (!t.Weights.empty() && t.Weights.back() == 0.0f) {
            t.Weights.pop_back();
        }
    }
    return taps;
}

// One source row as blue, green, red samples.
class TRowReader {
  public:
    explicit TRowReader(const TBitmap& bitmap) : bitmap_(bitmap) {
        if (bitmap.PixelFormat() == pf8bit) {
            const TPalette& palette = bitmap.Palette();
            // Palette entries beyond 256 are ignored. Entries the palette lacks stay 0.
            for (std::size_t i = 0; i < palette.size() && i < lookup_.size(); ++i) {
                lookup_[i] = {float(palette[i].peBlue), float(palette[i].peGreen),
                              float(palette[i].peRed)};
            }
        }
    }

    static bool Handles(const TBitmap& bitmap) {
        // The output has no alpha, so a transparent bitmap is left to another path.
        if (bitmap.Transparent()) {
            return false;
        }
        switch (bitmap.PixelFormat()) {
            case pf8bit:
            case pf24bit:
                return true;
            case pf32bit:
            case pfDevice:
                return !bitmap.HasAlpha();
            default:
                return false;
        }
    }

    void Read(int y, std::vector<float>& out) const {
        const std::uint8_t* row = bitmap_.ScanLine(y);
        const int width = bitmap_.Width();
        out.resize(std::size_t(width) * 3);
        if (bitmap_.PixelFormat() == pf8bit) {
            for (int x = 0; x < width; ++x) {
                // A byte always indexes within the 256-entry table.
                const auto& c = lookup_[row[x]];
                std::copy(c.begin(), c.end(), &out[std::size_t(x) * 3]);
            }
            return;
        }
        // pf32bit and pfDevice rows are read 4 bytes per pixel, with the fourth byte skipped.
        const int step = bitmap_.PixelFormat() == pf24bit ? 3 : 4;
        for (int x = 0; x < width; ++x, row += step) {
            float* p = &out[std::size_t(x) * 3];
            p[0] = row[0];
            p[1] = row[1];
            p[2] = row[2];
        }
    }

  private:
    // A reference, so the bitmap must outlive the reader.
    const TBitmap& bitmap_;
    std::array<std::array<float, 3>, 256> lookup_{};
};

}  // namespace

QImage ResampleBitmap(const TBitmap& bitmap, double sourceWidth, double sourceHeight,
                      const QSize& size) {
    // A null image tells the caller to use another way of scaling.
    if (bitmap.Empty() || size.isEmpty() || !TRowReader::Handles(bitmap)) {
        return {};
    }
    const int inWidth = bitmap.Width();
    const int inHeight = bitmap.Height();
    const int outWidth = size.width();
    const int outHeight = size.height();
    // The lower bound keeps scale above zero. The upper bound keeps taps inside the bitmap.
    sourceWidth = std::clamp(sourceWidth, 1e-3, double(inWidth));
    sourceHeight = std::clamp(sourceHeight, 1e-3, double(inHeight));
    const std::vector<TTaps> columns = TapsFor(inWidth, sourceWidth, outWidth);
    const std::vector<TTaps> rows = TapsFor(inHeight, sourceHeight, outHeight);

    // Only the source rows some output row takes are read and narrowed.
    const int lastRow = rows.back().First + int(rows.back().Weights.size()) - 1;
    // Holds outWidth blue, green, red triples for each source row up to lastRow. Rows below
    // lastRow are never read.
    std::vector<float> narrow(std::size_t(outWidth) * 3 * std::size_t(lastRow + 1));
    const TRowReader reader(bitmap);
    std::vector<float> line;
    for (int y = 0; y <= lastRow; ++y) {
        reader.Read(y, line);
        float* out = &narrow[std::size_t(y) * std::size_t(outWidth) * 3];
        for (int x = 0; x < outWidth; ++x) {
            const TTaps& t = columns[std::size_t(x)];
            float b = 0, g = 0, r = 0;
            // The weights never reach past the bitmap's last pixel, because TapsFor clamps last.
            const float* in = &line[std::size_t(t.First) * 3];
            for (const float w : t.Weights) {
                b += w * in[0];
                g += w * in[1];
                r += w * in[2];
                in += 3;
            }
            out[x * 3] = b;
            out[x * 3 + 1] = g;
            out[x * 3 + 2] = r;
        }
    }
    QImage image(size, QImage::Format_RGB32);
    // Weights sum to 1, so levels stay within 0 to 255 up to rounding.
    const auto level = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
    for (int y = 0; y < outHeight; ++y) {
        const TTaps& t = rows[std::size_t(y)];
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < outWidth; ++x) {
            float b = 0, g = 0, r = 0;
            for (std::size_t k = 0; k < t.Weights.size(); ++k) {
                const float* in =
                    &narrow[(std::size_t(t.First) + k) * std::size_t(outWidth) * 3 + x * 3];
                b += t.Weights[k] * in[0];
                g += t.Weights[k] * in[1];
                r += t.Weights[k] * in[2];
            }
            // qRgb sets opaque alpha. level rounds to the nearest value and clamps to 0..255.
            out[x] = qRgb(level(r), level(g), level(b));
        }
    }
    return image;
}

}  // namespace corvala
