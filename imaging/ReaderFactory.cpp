/*
 * Chooses a reader kind for an image file and builds a reader for it. The kind comes from a
 * case-insensitive extension table and from signature checks on the file's first 64 bytes, with
 * the content winning in most cases. CreateReader builds the library's own readers directly and
 * looks other kinds up in a registry, which must be filled through RegisterReader before those
 * kinds are asked for. Every reader it returns has colour management switched on.
 */
#include "imaging/ReaderFactory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

#include "framework/JPEGImage.h"
#include "imaging/ColourProfiles.h"
#include "imaging/formats/CameraRawGraphic.h"
#include "imaging/formats/GIFGraphic.h"
#include "imaging/formats/HEIFGraphic.h"
#include "imaging/formats/JXLGraphic.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/WebPGraphic.h"

namespace corvala {

namespace {

// A function-local static, so the map exists on first use even when RegisterReader is called
// during other static initialisation. Makers registered for kinds the switch in CreateBareReader
// builds are never consulted, because the switch returns first.
std::map<TReaderKind, TReaderMaker>& RegisteredReaders() {
    static std::map<TReaderKind, TReaderMaker> readers;
    return readers;
}

}  // namespace

// Examples: "photo.JPG" gives ".JPG"; "archive.tar.gz" gives ".gz"; "dir.v2/file" and "name" give
// an empty string. An empty extension maps to None.
std::string FileExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(dot));
}

// Only ASCII A–Z change, so non-ASCII bytes in a name pass through untouched. This is what makes
// extension lookup case-insensitive.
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
    // Keys are lower-case and start with a dot, matching FileExtension output once it is lowered.
    static const std::map<std::string, TReaderKind, std::less<>> kinds = {
        {".psd", TReaderKind::Photoshop},
        {".pdd", TReaderKind::Photoshop},
        {".bmp", TReaderKind::WindowsBitmap},
        {".dib", TReaderKind::WindowsBitmap},
        {".rle", TReaderKind::WindowsBitmap},
        {".jpg", TReaderKind::JPEG},
        {".jpeg", TReaderKind::JPEG},
        {".tiff", TReaderKind::TIFF},
        {".tif", TReaderKind::TIFF},
        {".png", TReaderKind::PNG},
        {".heic", TReaderKind::HEIF},
        {".heif", TReaderKind::HEIF},
        {".hif", TReaderKind::HEIF},
        {".avif", TReaderKind::HEIF},
        {".webp", TReaderKind::WebP},
        {".jxl", TReaderKind::JPEGXL},
        {".gif", TReaderKind::GIF},
        // Camera raw: the extensions of the makers LibRaw reads.
        {".dng", TReaderKind::CameraRaw},
        {".cr2", TReaderKind::CameraRaw},
        {".cr3", TReaderKind::CameraRaw},
        {".crw", TReaderKind::CameraRaw},
        {".nef", TReaderKind::CameraRaw},
        {".nrw", TReaderKind::CameraRaw},
        {".arw", TReaderKind::CameraRaw},
        {".srf", TReaderKind::CameraRaw},
        {".sr2", TReaderKind::CameraRaw},
        {".orf", TReaderKind::CameraRaw},
        {".rw2", TReaderKind::CameraRaw},
        {".raf", TReaderKind::CameraRaw},
        {".pef", TReaderKind::CameraRaw},
        {".srw", TReaderKind::CameraRaw},
        {".x3f", TReaderKind::CameraRaw},
        {".3fr", TReaderKind::CameraRaw},
        {".fff", TReaderKind::CameraRaw},
        {".mrw", TReaderKind::CameraRaw},
        {".mos", TReaderKind::CameraRaw},
        {".iiq", TReaderKind::CameraRaw},
        {".kdc", TReaderKind::CameraRaw},
        {".dcr", TReaderKind::CameraRaw},
        {".erf", TReaderKind::CameraRaw},
        {".mef", TReaderKind::CameraRaw},
        {".rwl", TReaderKind::CameraRaw},
        {".raw", TReaderKind::CameraRaw},
    };
    const auto found = kinds.find(LowerAsciiLetters(extension));
    return found == kinds.end() ? TReaderKind::None : found->second;
}

namespace {

// The size test runs before memcmp, so a short buffer or a large offset never reads past the data.
bool StartsWith(const std::uint8_t* data, std::size_t size, std::size_t offset,
                std::string_view magic) {
    return size >= offset + magic.size() &&
           std::memcmp(data + offset, magic.data(), magic.size()) == 0;
}

// An ISO base media file (HEIF, AVIF) whose ftyp box names a brand of
// still pictures that libheif reads; camera containers (Canon's crx) and
// videos are not pictures of ours.
bool IsHeifContainer(const std::uint8_t* data, std::size_t size) {
    // Needs 16 bytes, enough for the box size, "ftyp", the major brand and the minor version.
    if (!StartsWith(data, size, 4, "ftyp") || size < 16) {
        return false;
    }
    // Reads the box size as a big-endian 32-bit value from the first four bytes.
    const std::size_t boxSize = (std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) |
                                (std::size_t(data[2]) << 8) | data[3];
    // Limits scanning to both the box and the bytes given. A box size below 16 is raised to 16 so
    // the major brand is still checked. For example, with boxSize 24 and size 64, end is 24, and
    // brands are read at offsets 8, 16 and 20, skipping the minor version at 12.
    const std::size_t end = std::min(size, std::max<std::size_t>(boxSize, 16));
    static constexpr std::array<std::string_view, 9> kBrands = {
        "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "avif", "avis"};
    // The major brand, then the compatible brands after the minor version.
    for (std::size_t pos = 8; pos + 4 <= end; pos += pos == 8 ? 8 : 4) {
        const std::string_view brand(reinterpret_cast<const char*>(data + pos), 4);
        for (const std::string_view known : kBrands) {
            if (brand == known) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TReaderKind ReaderKindForContent(const std::uint8_t* data, std::size_t size) {
    using namespace std::string_view_literals;
    // The sv literals keep embedded zero bytes, so each signature's length includes them.
    if (StartsWith(data, size, 0, "\x89PNG\r\n\x1a\n"sv)) {
        return TReaderKind::PNG;
    }
    if (StartsWith(data, size, 0, "\xFF\xD8\xFF"sv)) {
        return TReaderKind::JPEG;
    }
    if (StartsWith(data, size, 0, "II*\0"sv) || StartsWith(data, size, 0, "MM\0*"sv) ||
        StartsWith(data, size, 0, "II+\0"sv) || StartsWith(data, size, 0, "MM\0+"sv)) {
        return TReaderKind::TIFF;
    }
    if (StartsWith(data, size, 0, "8BPS\0\x01"sv)) {
        return TReaderKind::Photoshop;
    }
    if (StartsWith(data, size, 0, "GIF87a"sv) || StartsWith(data, size, 0, "GIF89a"sv)) {
        return TReaderKind::GIF;
    }
    if (StartsWith(data, size, 0, "RIFF"sv) && StartsWith(data, size, 8, "WEBP"sv)) {
        return TReaderKind::WebP;
    }
    if (StartsWith(data, size, 0, "\xFF\x0A"sv) ||
        StartsWith(data, size, 0, "\0\0\0\x0CJXL \r\n\x87\n"sv)) {
        return TReaderKind::JPEGXL;
    }
    if (IsHeifContainer(data, size)) {
        return TReaderKind::HEIF;
    }
    // Checks run in order and the first match wins. This two-byte signature is accepted only when
    // at least 26 bytes are present; shorter heads fall through to None.
    if (StartsWith(data, size, 0, "BM"sv) && size >= 26) {
        return TReaderKind::WindowsBitmap;
    }
    return TReaderKind::None;
}

// The kind from the name is computed first so every fallback below can return it.
TReaderKind ReaderKindForFile(const std::string& path) {
    const TReaderKind byName = ReaderKindForFileName(path);
    // Only gcount bytes are passed on. A file shorter than a signature therefore cannot match it,
    // and the zero fill is never examined.
    std::array<std::uint8_t, 64> head{};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return byName;
    }
    file.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    const TReaderKind byContent = ReaderKindForContent(head.data(), std::size_t(file.gcount()));
    if (byContent == TReaderKind::None) {
        return byName;
    }
    // Raw files are TIFF structures, and many embed a JPEG: their own
    // reader knows them better. A TIFF-structured file named .tif stays TIFF.
    if (byName == TReaderKind::CameraRaw && byContent == TReaderKind::TIFF) {
        // Examples: "IMG.CR2" with a TIFF header stays CameraRaw; "scan.tif" with a TIFF header is
        // TIFF; "x.jpg" that starts with a PNG signature is PNG. A raw-named file whose content is
        // JPEG still becomes JPEG.
        return byName;
    }
    return byContent;
}

namespace {

// A reader of the kind, as its constructor leaves it.
std::unique_ptr<TGraphic> CreateBareReader(TReaderKind kind) {
    // The library's own readers are created here as they become available;
    // the others come from registration.
    switch (kind) {
        case TReaderKind::Photoshop:
            return std::make_unique<TPSDGraphic>();
        case TReaderKind::JPEG: {
            // JPEG is the only kind in this switch that gets a colour stage source at creation.
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->SetColourStageSource(LittleCmsStageSource());
            return jpeg;
        }
        case TReaderKind::TIFF:
            return std::make_unique<TTIFFGraphic>();
        case TReaderKind::PNG:
            return std::make_unique<TPNGGraphic>();
        case TReaderKind::HEIF:
            return std::make_unique<THEIFGraphic>();
        case TReaderKind::JPEGXL:
            return std::make_unique<TJXLGraphic>();
        case TReaderKind::WebP:
            return std::make_unique<TWebPGraphic>();
        case TReaderKind::GIF:
            return std::make_unique<TGIFGraphic>();
        case TReaderKind::CameraRaw:
            return std::make_unique<TCameraRawGraphic>();
        default:
            break;
    }
    const auto& readers = RegisteredReaders();
    const auto found = readers.find(kind);
    // Returns nullptr for None and for any kind that has no registration, such as WindowsBitmap
    // before the program registers it. A maker that returns nullptr passes its nullptr through.
    return found == readers.end() ? nullptr : found->second();
}

}  // namespace

std::unique_ptr<TGraphic> CreateReader(TReaderKind kind) {
    std::unique_ptr<TGraphic> reader = CreateBareReader(kind);
    if (reader) {
        // Applies to built-in and registered readers alike; a null result stays null.
        reader->SetColourManaged(true);
    }
    return reader;
}

void RegisterReader(TReaderKind kind, TReaderMaker maker) {
    // Registering a kind again replaces its earlier maker. A registered empty std::function throws
    // std::bad_function_call when CreateReader calls it.
    RegisteredReaders()[kind] = std::move(maker);
}

}  // namespace corvala
