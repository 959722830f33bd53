#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Graphic.h"

namespace corvala {

// The readers an image file can be given, chosen by its extension or its
// content. HEIF covers HEIC and AVIF (one library reads both); CameraRaw the
// raw files of every camera maker.
enum class TReaderKind {
    None,
    Photoshop,
    WindowsBitmap,
    JPEG,
    TIFF,
    PNG,
    HEIF,
    WebP,
    JPEGXL,
    GIF,
    CameraRaw,
};

// The text from the last dot of a name to its end, provided no path
// separator follows the dot; empty when there is no such dot.
std::string FileExtension(std::string_view name);

// Changes the letters A to Z to a to z and nothing else.
std::string LowerAsciiLetters(std::string_view text);

// The reader for an extension (any letter case); None for the rest.
TReaderKind ReaderKindForExtension(std::string_view extension);
inline TReaderKind ReaderKindForFileName(std::string_view name) {
    return ReaderKindForExtension(FileExtension(name));
}

// The format the first bytes of a file announce; None when they announce
// none that Corvala reads (or too few bytes are given). Camera raw files are
// TIFF structures or containers of their own and are never told apart here.
TReaderKind ReaderKindForContent(const std::uint8_t* data, std::size_t size);

// The reader for a file to load: its content where that names a format
// (photographs often carry the wrong extension: a phone's JPEG saved as
// .heic, a PNG as .jpg), else its extension. Raw files keep their raw
// reader even though most of them start like a TIFF. Reads the first bytes
// of the file; a file that cannot be opened gets the extension's kind.
TReaderKind ReaderKindForFile(const std::string& path);

// Creates a fresh, empty reader of a kind, colour-managed (see
// TGraphic::SetColourManaged); nullptr when no reader of that kind is
// available. Kinds whose reader lives outside the imaging library
// (Windows bitmaps are read through the platform) are registered by the
// program at start-up.
std::unique_ptr<TGraphic> CreateReader(TReaderKind kind);
using TReaderMaker = std::function<std::unique_ptr<TGraphic>()>;
void RegisterReader(TReaderKind kind, TReaderMaker maker);

}  // namespace corvala
