#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Graphic.h"

namespace corvala {

// The readers an image file can be given, chosen by its extension.
enum class TReaderKind { None, Photoshop, WindowsBitmap, JPEG, TIFF, PNG };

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

// Creates a fresh, empty reader of a kind; nullptr when no reader of that
// kind is available. Kinds whose reader lives outside the imaging library
// (Windows bitmaps are read through the platform) are registered by the
// program at start-up.
std::unique_ptr<TGraphic> CreateReader(TReaderKind kind);
using TReaderMaker = std::function<std::unique_ptr<TGraphic>()>;
void RegisterReader(TReaderKind kind, TReaderMaker maker);

}  // namespace corvala
