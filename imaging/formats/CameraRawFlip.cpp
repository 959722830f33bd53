/*
 * Fills the target by walking its pixels and mapping each back to a stored one. The axes swap
 * first, then rows and columns reverse within the stored Height and Width.
 */
#include "imaging/formats/CameraRawFlip.h"

#include <utility>

#include "framework/Bitmap.h"

namespace corvala {

void CopyFlipped(const TRGBPixelSource& Source, std::int32_t Width, std::int32_t Height, int Flip,
                 TBitmap& Target, const std::function<void()>& OnRow) {
    for (std::int32_t row = 0; row < Target.Height(); ++row) {
        std::uint8_t* out = Target.ScanLine(row);
        for (std::int32_t column = 0; column < Target.Width(); ++column, out += 3) {
            std::int32_t r = row;
            std::int32_t c = column;
            if (FlipSwapsAxes(Flip)) {
                std::swap(r, c);
            }
            if ((Flip & 2) != 0) {
                r = Height - 1 - r;
            }
            if ((Flip & 1) != 0) {
                c = Width - 1 - c;
            }
            std::uint8_t rgb[3];
            Source(r, c, rgb);
            // Target bytes go blue, green, red, the reverse of the source's order.
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
        OnRow();
    }
}

}  // namespace corvala
