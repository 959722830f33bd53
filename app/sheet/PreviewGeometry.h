#pragma once

#include <cstdint>

#include "framework/Types.h"

namespace corvala {

// Where the preview page sits in the preview control: the largest rectangle
// with the printer page's proportions that fits the control, centred.
struct TPreviewPlacement {
    std::int32_t PreviewPageWidth = 0;
    std::int32_t PreviewPageHeight = 0;
    double PageAspect = 1.0;
    double PreviewAspect = 1.0;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
    TRect PageRect;
};

// Control of previewWidth x previewHeight pixels, printer page of
// pageWidth x pageHeight printer pixels. A control or a printer page
// without area gives an empty page rectangle at the control's origin.
TPreviewPlacement PlacePreviewPage(std::int32_t previewWidth, std::int32_t previewHeight,
                                   std::int32_t pageWidth, std::int32_t pageHeight);

}  // namespace corvala
