// Loads arbitrary bytes with the PNG reader: it must fail cleanly with
// its own errors and never touch memory outside its buffers. Image data
// inflated in one call must give what reading it chunk by chunk gives: each
// input is loaded both ways and the results compared.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "fuzz/FuzzSupport.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TLoad oneCall;
    Load(data, size, oneCall, true);
    TLoad byChunks;
    Load(data, size, byChunks, false);
    if (oneCall.Error != byChunks.Error || !SameImage(oneCall.Reader, byChunks.Reader)) {
        __builtin_trap();
    }
    return 0;
}
