#pragma once

#include <cstdint>
#include <functional>

#include <QString>

class QPaintDevice;

namespace corvala {

// How wide a text is, in pixels of the surface it is drawn on.
using TTextWidth = std::function<int(const QString&)>;

// A file name shortened in the middle until it fits: its start, "…", its
// last characters and its extension ("a_very_long_fi…_0042.jpg"), so that
// the pictures of one camera, which differ at the end, stay told apart.
// The name itself when it fits; "…" alone, or nothing, when not even the
// ellipsis and the extension do.
QString ElideFileName(const QString& name, int maxWidth, const TTextWidth& width);

// A text shortened at its end with "…" until it fits.
QString ElideEnd(const QString& text, int maxWidth, const TTextWidth& width);

// The largest height in [floorHeight, height] at which fits holds, or
// floorHeight when none does; text grows wider with its height, so a binary
// search finds it in a few measures instead of one a pixel.
std::int32_t LargestFittingHeight(std::int32_t floorHeight, std::int32_t height,
                                  const std::function<bool(std::int32_t)>& fits);

// The lowest line height, in the device's pixels, at which text on it can
// still be read: about 6 points on paper, 8 pixels on a screen.
int ReadableLineHeight(const QPaintDevice* device);

}  // namespace corvala
