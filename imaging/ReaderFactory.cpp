#include "imaging/ReaderFactory.h"

#include <map>

#include "framework/JPEGImage.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/TIFFGraphic.h"

namespace corvala {

namespace {

std::map<TReaderKind, TReaderMaker>& RegisteredReaders() {
    static std::map<TReaderKind, TReaderMaker> readers;
    return readers;
}

}  // namespace

std::string FileExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(dot));
}

std::string LowerAsciiLetters(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return lower;
}

TReaderKind ReaderKindForExtension(std::string_view extension) {
    static const std::map<std::string, TReaderKind, std::less<>> kinds = {
        {".psd", TReaderKind::Photoshop},     {".pdd", TReaderKind::Photoshop},
        {".bmp", TReaderKind::WindowsBitmap}, {".dib", TReaderKind::WindowsBitmap},
        {".rle", TReaderKind::WindowsBitmap}, {".jpg", TReaderKind::JPEG},
        {".jpeg", TReaderKind::JPEG},         {".tiff", TReaderKind::TIFF},
        {".tif", TReaderKind::TIFF},          {".png", TReaderKind::PNG},
    };
    const auto found = kinds.find(LowerAsciiLetters(extension));
    return found == kinds.end() ? TReaderKind::None : found->second;
}

std::unique_ptr<TGraphic> CreateReader(TReaderKind kind) {
    // The library's own readers are created here as they become available;
    // the others come from registration.
    switch (kind) {
        case TReaderKind::Photoshop:
            return std::make_unique<TPSDGraphic>();
        case TReaderKind::JPEG:
            return std::make_unique<TJPEGImage>();
        case TReaderKind::TIFF:
            return std::make_unique<TTIFFGraphic>();
        case TReaderKind::PNG:
            return std::make_unique<TPNGGraphic>();
        default:
            break;
    }
    const auto& readers = RegisteredReaders();
    const auto found = readers.find(kind);
    return found == readers.end() ? nullptr : found->second();
}

void RegisterReader(TReaderKind kind, TReaderMaker maker) {
    RegisteredReaders()[kind] = std::move(maker);
}

}  // namespace corvala
