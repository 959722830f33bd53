/*
 * Fits the printer page into the preview control at the page's proportions: the side along which
 * the page is relatively narrower is shrunk and centred, and the other keeps the control's full
 * size.
 */
#include "app/sheet/PreviewGeometry.h"

namespace corvala {

TPreviewPlacement PlacePreviewPage(std::int32_t previewWidth, std::int32_t previewHeight,
                                   std::int32_t pageWidth, std::int32_t pageHeight) {
    TPreviewPlacement p;
    if (previewWidth <= 0 || previewHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) {
        return p;
    }
    const std::int64_t pw = previewWidth;
    const std::int64_t ph = previewHeight;
    p.PreviewPageWidth = previewWidth;
    p.PreviewPageHeight = previewHeight;
    p.PageAspect = double(pageWidth) / double(pageHeight);
    p.PreviewAspect = double(pw) / double(ph);
    // Products in 64 bits: a high-resolution printer page times a large
    // control can pass 2^31.
    if (p.PageAspect < p.PreviewAspect) {
        // Example: control 800x600, page 4000x6000 (0.667 < 1.333): width 4000*600/6000 = 400,
        // OriginX = (800-400)/2 = 200.
        p.PreviewPageWidth = std::int32_t(pageWidth * ph / pageHeight);
        p.OriginX = std::int32_t((pw - p.PreviewPageWidth) / 2);
    }
    if (p.PageAspect > p.PreviewAspect) {
        // Example: control 800x600, page 6000x3000 (2 > 1.333): height 3000*800/6000 = 400,
        // OriginY = 100.
        p.PreviewPageHeight =
            std::int32_t(pageHeight * std::int64_t(p.PreviewPageWidth) / pageWidth);
        p.OriginY = std::int32_t((ph - p.PreviewPageHeight) / 2);
    }
    p.PageRect = {p.OriginX, p.OriginY, previewWidth - p.OriginX, previewHeight - p.OriginY};
    return p;
}

}  // namespace corvala
