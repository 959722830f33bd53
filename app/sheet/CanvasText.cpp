/*
 * Measures and draws text on a painter's device by line height instead of font size. SetHeight
 * turns a pixel height into the largest font pixel size whose line fits it, caches each answer in
 * pixelSizes_, and sets that font on the painter. TextWidth and TextOut measure with that same
 * font against the painter's device, so measured widths match what is drawn. ShrinkToFit lowers
 * the height by a search over heights, and FitFileName and FitText then shorten any text that
 * still does not fit.
 */
#include "app/sheet/CanvasText.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "app/sheet/SheetFont.h"
#include "app/sheet/TextFitting.h"

namespace corvala {

TCanvasText::TCanvasText(QPainter& canvas, const QString& family)
    : canvas_(canvas), font_(SheetFont(family)) {
    // Every later TextOut draws black on an opaque white background, and SetHeight(1) gives font_
    // a pixel size before anything is measured.
    canvas_.setPen(Qt::black);
    canvas_.setBackground(Qt::white);
    canvas_.setBackgroundMode(Qt::OpaqueMode);
    SetHeight(1);
}

int TCanvasText::LineHeight(int pixelSize) const {
    QFont font(font_);
    font.setPixelSize(pixelSize);
    return QFontMetrics(font, canvas_.device()).height();
}

int TCanvasText::PixelSizeFor(std::int32_t height) {
    const auto found = pixelSizes_.find(height);
    if (found != pixelSizes_.end()) {
        return found->second;
    }
    // The largest pixel size whose line is no higher than asked; line height
    // grows with pixel size, so a binary search finds it.
    int low = 1;
    // The search runs over 1 to twice the height, at least 2; for a height of 10 it tries pixel
    // sizes 1 to 20, and if none of them fits, low stays 1.
    int high = std::max(2, height * 2);
    while (low < high) {
        // Rounding mid up keeps the loop moving when high is low + 1: with low 4 and high 5, mid
        // is 5, so either low becomes 5 or high becomes 4.
        const int mid = low + (high - low + 1) / 2;
        if (LineHeight(mid) <= height) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    pixelSizes_.emplace(height, low);
    return low;
}

void TCanvasText::SetHeight(std::int32_t height) {
    // Zero and negative heights become 1, which also keeps the cache key positive.
    height_ = std::max<std::int32_t>(height, 1);
    font_.setPixelSize(PixelSizeFor(height_));
    canvas_.setFont(font_);
}

std::int32_t TCanvasText::TextWidth(const QString& text) const {
    return QFontMetrics(font_, canvas_.device()).horizontalAdvance(text);
}

void TCanvasText::TextOut(std::int32_t x, std::int32_t y, const QString& text) {
    const QFontMetrics metrics(font_, canvas_.device());
    canvas_.drawText(QPoint(x, y + metrics.ascent()), text);
}

void TCanvasText::ShrinkToFit(const QString& text, std::int32_t maxWidth,
                              std::int32_t floorHeight) {
    const std::int32_t floor = std::max<std::int32_t>(floorHeight, 1);
    if (height_ <= floor || TextWidth(text) <= maxWidth) {
        return;
    }
    // The predicate sets each height it tries, so the outer SetHeight puts back the chosen height
    // over whichever one was tried last.
    SetHeight(LargestFittingHeight(floor, height_ - 1, [&](std::int32_t height) {
        SetHeight(height);
        return TextWidth(text) <= maxWidth;
    }));
}

QString TCanvasText::FitFileName(const QString& name, std::int32_t maxWidth,
                                 std::int32_t floorHeight) {
    ShrinkToFit(name, maxWidth, floorHeight);
    return ElideFileName(name, maxWidth, [this](const QString& s) { return TextWidth(s); });
}

QString TCanvasText::FitText(const QString& text, std::int32_t maxWidth, std::int32_t floorHeight) {
    ShrinkToFit(text, maxWidth, floorHeight);
    return ElideEnd(text, maxWidth, [this](const QString& s) { return TextWidth(s); });
}

}  // namespace corvala
