#pragma once

namespace corvala {

// Registers the readers that come from the platform rather than from the
// imaging library: Windows bitmaps (.bmp, .dib, .rle) through Qt's BMP
// support. Call once at start-up, before the first file is read.
void RegisterPlatformReaders();

}  // namespace corvala
