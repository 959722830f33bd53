#include "imaging/codecs/ZSTDDecoder.h"

#include <zstd.h>

#include <new>

namespace corvala {

namespace {

// Largest window a frame may ask for (128 MiB, libzstd's own default): a
// hostile frame header cannot make the decoder allocate more.
constexpr int MaxWindowLog = 27;

}  // namespace

void TZSTDDecoder::TContextRelease::operator()(ZSTD_DCtx_s* Context) const {
    ZSTD_freeDCtx(Context);
}

TZSTDDecoder::TZSTDDecoder() : FContext(ZSTD_createDCtx()) {
    if (!FContext) {
        throw std::bad_alloc();
    }
    ZSTD_DCtx_setParameter(FContext.get(), ZSTD_d_windowLogMax, MaxWindowLog);
}

TZSTDDecoder::~TZSTDDecoder() = default;

void TZSTDDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                          std::int32_t OutputSize) {
    FComplete = false;
    if (InputSize <= 0 || OutputSize <= 0) {
        return;
    }
    ZSTD_DCtx_reset(FContext.get(), ZSTD_reset_session_only);
    ZSTD_inBuffer in{Input, std::size_t(InputSize), 0};
    ZSTD_outBuffer out{Output, std::size_t(OutputSize), 0};
    // Streaming, so that the data before damage stays; it stops when the
    // frame ends, the window is full, or the input runs out.
    while (out.pos < out.size) {
        const std::size_t before = in.pos + out.pos;
        const std::size_t result = ZSTD_decompressStream(FContext.get(), &out, &in);
        if (ZSTD_isError(result)) {
            break;
        }
        if (result == 0) {
            FComplete = true;
            break;
        }
        if (in.pos + out.pos == before) {
            break;  // no progress: the input ended within the frame
        }
    }
    Input += in.pos;
    Output += out.pos;
}

}  // namespace corvala
