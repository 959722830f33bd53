#include "app/sheet/TextFitting.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>

namespace corvala {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Extensions longer than this are part of the name (".backup-2003").
constexpr int kMaxExtension = 6;

// The largest count in [0, most] for which fits(count) holds, given that it
// holds for 0 whenever it holds for anything, and that fitting is monotone.
template <class Fits>
int LargestFitting(int most, Fits fits) {
    int low = 0;
    int high = most;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (fits(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

QString ElideFileName(const QString& name, int maxWidth, const TTextWidth& width) {
    if (width(name) <= maxWidth) {
        return name;
    }
    const int dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && name.size() - dot <= kMaxExtension;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString stem = hasExtension ? name.left(dot) : name;
    // Keep about three fifths of what is kept from the start, the rest from
    // the end of the stem.
    const auto shortened = [&](int kept) {
        const int head = (kept * 3 + 4) / 5;
        return stem.left(head) + kEllipsis + stem.right(kept - head) + extension;
    };
    const int kept = LargestFitting(int(stem.size()) - 1,
                                    [&](int count) { return width(shortened(count)) <= maxWidth; });
    if (kept > 0 || width(shortened(0)) <= maxWidth) {
        return shortened(kept);
    }
    return width(kEllipsis) <= maxWidth ? kEllipsis : QString();
}

QString ElideEnd(const QString& text, int maxWidth, const TTextWidth& width) {
    if (width(text) <= maxWidth) {
        return text;
    }
    const int kept = LargestFitting(int(text.size()) - 1, [&](int count) {
        return width(text.left(count) + kEllipsis) <= maxWidth;
    });
    return kept == 0 && width(kEllipsis) > maxWidth ? QString() : text.left(kept) + kEllipsis;
}

std::int32_t LargestFittingHeight(std::int32_t floorHeight, std::int32_t height,
                                  const std::function<bool(std::int32_t)>& fits) {
    std::int32_t low = floorHeight;
    std::int32_t high = std::max(floorHeight, height);
    while (low < high) {
        const std::int32_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

int ReadableLineHeight(const QPaintDevice* device) {
    constexpr double kPoints = 6.0;
    constexpr double kLineToEm = 1.2;  // a line is about this many font sizes high
    constexpr int kScreenPixels = 8;
    const int dpi = device != nullptr ? device->logicalDpiY() : 96;
    return std::max(kScreenPixels, int(std::lround(kPoints * kLineToEm * dpi / 72.0)));
}

}  // namespace corvala
