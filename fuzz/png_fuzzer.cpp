// Loads arbitrary bytes with the PNG reader: it must fail cleanly with
// its own errors and never touch memory outside its buffers. Image data
// inflated in one call must give what reading it chunk by chunk gives: each
// input is loaded both ways and the results compared. The one known
// difference is data with codes that deflate reserves, which zlib refuses
// and the one call reads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ZlibReference.h"
#include "imaging/formats/PNGGraphic.h"

namespace {

struct TLoad {
    std::string Error;
    corvala::TPNGGraphic Reader;
};

void Load(const std::uint8_t* data, std::size_t size, TLoad& load, bool oneCall) {
    corvala::TMemoryStream stream(data, size);
    load.Reader.SetOneCallInflate(oneCall);
    try {
        load.Reader.LoadFromStream(stream);
    } catch (const corvala::Exception& e) {
        load.Error = e.Message();
    }
}

bool SameImage(const corvala::TPNGGraphic& a, const corvala::TPNGGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
        a.RowStride() != b.RowStride() || a.Palette() != b.Palette() ||
        a.TransparentKey() != b.TransparentKey() || a.BackgroundFill() != b.BackgroundFill() ||
        a.Transparent() != b.Transparent()) {
        return false;
    }
    const std::size_t bytes = std::size_t(a.RowStride()) * std::size_t(a.Height());
    return bytes == 0 || std::memcmp(a.Bits(), b.Bits(), bytes) == 0;
}

// The data of the first run of image data chunks, joined; chunk types
// compare without regard to case, CRCs are not checked.
std::vector<std::uint8_t> FirstImageDataRun(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> joined;
    bool inRun = false;
    for (std::size_t pos = 8; pos + 12 <= size;) {
        const std::size_t length = (std::size_t(data[pos]) << 24) |
                                   (std::size_t(data[pos + 1]) << 16) |
                                   (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        const bool idat = (data[pos + 4] & ~0x20) == 'I' && (data[pos + 5] & ~0x20) == 'D' &&
                          (data[pos + 6] & ~0x20) == 'A' && (data[pos + 7] & ~0x20) == 'T';
        if (inRun && !idat) {
            break;
        }
        if (length > size - pos - 12) {
            break;
        }
        if (idat) {
            inRun = true;
            joined.insert(joined.end(), data + pos + 8, data + pos + 8 + length);
        }
        pos += 12 + length;
    }
    return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!corvala::fuzz::SmallEnoughToLoad<corvala::TPNGGraphic>(data, size)) {
        return 0;
    }
    TLoad oneCall;
    Load(data, size, oneCall, true);
    TLoad byChunks;
    Load(data, size, byChunks, false);
    if ((oneCall.Error != byChunks.Error || !SameImage(oneCall.Reader, byChunks.Reader)) &&
        !(oneCall.Reader.InflatedWhole() &&
          corvala::fuzz::ZlibRefusesReservedCode(FirstImageDataRun(data, size)))) {
        __builtin_trap();
    }
    return 0;
}
