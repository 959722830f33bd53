/*
 * Registers the Windows bitmap reader with the reader factory, so TReaderKind::WindowsBitmap files
 * are decoded through Qt.
 */
#include "app/platform/PlatformReaders.h"

#include "app/platform/WindowsBitmap.h"
#include "imaging/ReaderFactory.h"

namespace corvala {

void RegisterPlatformReaders() {
    RegisterReader(TReaderKind::WindowsBitmap, [] { return std::make_unique<TWindowsBitmap>(); });
}

}  // namespace corvala
