#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QString>

#include "framework/Graphic.h"
#include "framework/Types.h"

class QPainter;
class QRect;

namespace corvala {

struct TPageLayout;

// One archive file opened with the reader for its format, for the time it
// takes to draw it. Empty when the file cannot be read; Failure then says
// why in a few words ("Unsupported: 12-bit JPEG", "Damaged file").
struct TThumbnailImage {
    std::unique_ptr<TGraphic> Reader;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    QString Failure;

    explicit operator bool() const { return Reader != nullptr; }
};

// Creates the reader for the file's content (or, failing that, its
// extension), loads the file and asks its height and width. Images without
// width or height count as unreadable. A reader that can hand over a
// smaller picture (an embedded preview) may do so when it is at least
// boxWidth x boxHeight pixels in one direction; 0, 0 asks for the whole.
TThumbnailImage LoadThumbnail(const QString& fileName, std::int32_t boxWidth = 0,
                              std::int32_t boxHeight = 0, bool colourManaged = true);

// Draws a loaded image stretched onto target. False, with nothing drawn,
// when its pixels cannot be produced (a JPEG with damaged data fails only
// here, when it is decoded).
bool DrawThumbnail(QPainter& canvas, const QRect& target, TGraphic& image);

// How RenderThumbnail treats a photograph.
struct TThumbnailOptions {
    // Turn and mirror the image as its Exif or TIFF orientation says.
    bool Upright = true;
    // Let JPEGs decode at the smallest libjpeg scale that still gives the
    // pixels the thumbnail needs.
    bool ReducedDecoding = true;
    // Device pixels to the layout's pixel: 2 on a screen at 200 %.
    double PixelRatio = 1.0;
    // Convert pictures with an embedded colour profile (and CMYK) to sRGB.
    bool ColourManaged = true;
    // Use and leave thumbnails in the desktop's shared cache (the preview
    // only: printing decodes at print size). They are upright and sRGB, so
    // they stand in only where Upright and ColourManaged are on; failures
    // are recorded whatever those say.
    bool ShareWithDesktop = false;
};

// A file made ready to draw: the image fitted into the thumbnail bitmap of
// the layout, at the size and place the fit gives it (Pixels has
// PixelRatio times as many pixels, and says so). False when the file
// cannot be read: Failure says why, and the cell shows it in place of the
// picture. A fit without area has no Pixels.
struct TRenderedThumbnail {
    bool Readable = false;
    QImage Pixels;
    TRect Fit;
    QString Failure;
    // Work the result leaves behind that the drawing need not wait for
    // (writing the shared thumbnail); whoever takes the result runs it once
    // when the result is handed over. The pipeline's workers do so.
    std::function<void()> Afterwards;

    explicit operator bool() const { return Readable; }
};

// Loads, decodes, turns upright and reduces one file. Touches no shared
// state, so workers run it side by side.
TRenderedThumbnail RenderThumbnail(const QString& fileName, const TPageLayout& layout,
                                   const TThumbnailOptions& options);

// The stored pixels turned and mirrored as an orientation (1 to 8) says.
QImage TurnUpright(const QImage& stored, int orientation);

}  // namespace corvala
