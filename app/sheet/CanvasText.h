#pragma once

#include <cstdint>
#include <map>

#include <QFont>
#include <QString>

class QPainter;

namespace corvala {

// Text on a page canvas. Heights are line heights (ascent plus descent) in
// pixels of the canvas's device; the pixel size that gives each height is
// looked up once per height. Text is black and opaque on white.
class TCanvasText {
  public:
    TCanvasText(QPainter& canvas, const QString& family);

    // Lines lower than one pixel cannot be drawn; heights are kept at 1 or
    // more.
    void SetHeight(std::int32_t height);
    std::int32_t Height() const { return height_; }

    std::int32_t TextWidth(const QString& text) const;
    // Draws text with the top-left corner of its line at (x, y).
    void TextOut(std::int32_t x, std::int32_t y, const QString& text);

    // Lowers the height to the largest at which text is at most maxWidth
    // wide, or to floorHeight (never below 1); a text that fits keeps it.
    void ShrinkToFit(const QString& text, std::int32_t maxWidth, std::int32_t floorHeight = 1);
    // Shrinks text down to floorHeight, then shortens it (see TextFitting.h):
    // file names in the middle, other text at its end. Returns what fits.
    QString FitFileName(const QString& name, std::int32_t maxWidth, std::int32_t floorHeight);
    QString FitText(const QString& text, std::int32_t maxWidth, std::int32_t floorHeight);

  private:
    int PixelSizeFor(std::int32_t height);
    int LineHeight(int pixelSize) const;

    QPainter& canvas_;
    QFont font_;
    std::int32_t height_ = 1;
    std::map<std::int32_t, int> pixelSizes_;
};

}  // namespace corvala
