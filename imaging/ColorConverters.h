/*
 * Declares seventeen row routines that share one signature, spelled once by a macro that is
 * undefined right after so the name does not leak to includers. Each receives the manager, the
 * source plane addresses, the target row, a pixel count and a mask whose bits pick the pixels to
 * write; the converter files define them.
 */
#pragma once

// Row routines of the color manager. SelectConverter binds one of them;
// readers reach them only through TColorManager::ConvertScanline.

#include <cstdint>
#include <span>

#include "imaging/ColorManager.h"

namespace corvala {

#define CORVALA_ROW_ROUTINE(Name)                                                              \
    void Name(const TColorManager& Manager, std::span<const void* const> Source, void* Target, \
              std::uint32_t PixelCount, std::uint8_t Mask)

CORVALA_ROW_ROUTINE(RowRGBToRGB);
CORVALA_ROW_ROUTINE(RowRGBToBGR);
CORVALA_ROW_ROUTINE(RowBGRToRGB);
CORVALA_ROW_ROUTINE(RowBGRToBGR);
CORVALA_ROW_ROUTINE(RowCMYKToRGB);
CORVALA_ROW_ROUTINE(RowCMYKToBGR);
CORVALA_ROW_ROUTINE(RowLabToRGB);
CORVALA_ROW_ROUTINE(RowLabToBGR);
CORVALA_ROW_ROUTINE(RowYCbCrToRGB);
CORVALA_ROW_ROUTINE(RowYCbCrToBGR);
CORVALA_ROW_ROUTINE(RowPhotoYCCToRGB);
CORVALA_ROW_ROUTINE(RowPhotoYCCToBGR);
CORVALA_ROW_ROUTINE(RowGrayWide);
CORVALA_ROW_ROUTINE(RowPackedToPacked);
CORVALA_ROW_ROUTINE(RowIndexed16To16);
CORVALA_ROW_ROUTINE(RowIndexed16ToPacked);
CORVALA_ROW_ROUTINE(RowPackedToIndexed16);

#undef CORVALA_ROW_ROUTINE

}  // namespace corvala
