/*
 * Gives each row routine named through CORVALA_STUB an empty body, so a call takes the manager,
 * planes, target, pixel count and mask and writes nothing. BuildYCbCrTables leaves the chroma
 * tables as they were, and both palette builders return an empty palette.
 */
#include "imaging/ColorConverters.h"

namespace corvala {

// Expands to a definition with the TRowConverter signature.
#define CORVALA_STUB(Name)                                                              \
    void Name(const TColorManager&, std::span<const void* const>, void*, std::uint32_t, \
              std::uint8_t) {}
CORVALA_STUB(RowRGBToRGB)
CORVALA_STUB(RowRGBToBGR)
CORVALA_STUB(RowBGRToRGB)
CORVALA_STUB(RowBGRToBGR)
CORVALA_STUB(RowCMYKToRGB)
CORVALA_STUB(RowCMYKToBGR)
CORVALA_STUB(RowLabToRGB)
CORVALA_STUB(RowLabToBGR)
CORVALA_STUB(RowYCbCrToRGB)
CORVALA_STUB(RowYCbCrToBGR)
CORVALA_STUB(RowPhotoYCCToRGB)
CORVALA_STUB(RowPhotoYCCToBGR)
CORVALA_STUB(RowGrayWide)
CORVALA_STUB(RowPackedToPacked)
CORVALA_STUB(RowIndexed16To16)
CORVALA_STUB(RowIndexed16ToPacked)
CORVALA_STUB(RowPackedToIndexed16)

void TColorManager::BuildYCbCrTables() {}
TPalette TColorManager::BuildColorPalette(std::span<const void* const>, std::uint8_t, std::uint32_t,
                                          bool, std::size_t) {
    return {};
}
TPalette TColorManager::BuildGrayPalette(bool) const {
    return {};
}

}  // namespace corvala
