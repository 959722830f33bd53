/*
 * Registers a factory that creates a new TWindowsBitmap each time a WindowsBitmap reader is
 * requested.
 */
#include "app/PlatformReaders.h"

#include "app/WindowsBitmap.h"
#include "imaging/ReaderFactory.h"

namespace corvala {

void RegisterPlatformReaders() {
    RegisterReader(TReaderKind::WindowsBitmap, [] { return std::make_unique<TWindowsBitmap>(); });
}

}  // namespace corvala
