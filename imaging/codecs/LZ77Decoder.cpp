/*
 * Decodes zlib streams through two libraries that share one set of state. zlib's z_stream is
 * created by BeginDecoding and freed by EndDecoding or the destructor, with initialized_ tracking
 * which of the two applies. libdeflate's decompressor is allocated on first use and then reused.
 * In reset-each-block mode Decode tries libdeflate first and, when it succeeds, sets the
 * z_stream's pointers and status_ as zlib would leave them, so PendingInput, FreeOutput and Status
 * read the same either way.
 */
#include "imaging/codecs/LZ77Decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/ImageMessages.h"

namespace corvala {

void TLZ77Decoder::TDecompressorRelease::operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
}

TLZ77Decoder::TLZ77Decoder(int Flush, bool ResetEachBlock)
    : stream_(std::make_unique<z_stream_s>()), flush_(Flush), resetEachBlock_(ResetEachBlock) {}

TLZ77Decoder::~TLZ77Decoder() {
    if (initialized_) {
        inflateEnd(stream_.get());
    }
}

void TLZ77Decoder::BeginDecoding() {
    if (initialized_) {
        // A second start would otherwise lose the first state.
        inflateEnd(stream_.get());
        initialized_ = false;
    }
    *stream_ = z_stream_s{};
    // initialized_ is set only after this check, so a failed init leaves nothing for the
    // destructor to end.
    if (inflateInit(stream_.get()) < 0) {
        RaiseDecoderError(kMsgLZ77Error);
    }
    initialized_ = true;
}

void TLZ77Decoder::EndDecoding() {
    const int result = inflateEnd(stream_.get());
    // Cleared before raising, so the destructor does not call inflateEnd a second time on an
    // already ended stream.
    initialized_ = false;
    if (result < 0) {
        RaiseDecoderError(kMsgLZ77Error);
    }
}

TLZ77Decoder::TWholeStream TLZ77Decoder::InflateWhole(const std::uint8_t* Input,
                                                      std::size_t InputSize, std::uint8_t* Output,
                                                      std::size_t OutputSize) {
    if (!whole_) {
        // Allocated once and kept for every later block of this decoder.
        whole_.reset(libdeflate_alloc_decompressor());
        if (!whole_) {
            throw std::bad_alloc();
        }
    }
    TWholeStream result;
    const libdeflate_result outcome = libdeflate_zlib_decompress_ex(
        whole_.get(), Input, InputSize, Output, OutputSize, &result.Consumed, &result.Produced);
    // A stream whose data does not fit in OutputSize, or which is damaged or truncated, does not
    // count as complete, even when some bytes were produced.
    result.Complete = outcome == LIBDEFLATE_SUCCESS;
    return result;
}

void TLZ77Decoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                          std::int32_t OutputSize) {
    z_stream_s& z = *stream_;
    z.next_in = Input;
    // A negative InputSize counts as empty input.
    z.avail_in = uInt(std::max(InputSize, 0));
    // Without BeginDecoding, or with an empty input or output, the zlib path below runs instead,
    // so Status reports what zlib reports for that case.
    if (resetEachBlock_ && initialized_ && flush_ >= Z_NO_FLUSH && flush_ <= Z_FINISH &&
        InputSize > 0 && OutputSize > 0) {
        const std::size_t window = std::size_t(OutputSize);
        const TWholeStream whole = InflateWhole(Input, std::size_t(InputSize), Output, window);
        if (whole.Complete) {
            // What zlib reports after inflating the same stream in one call.
            // libdeflate may have used the window beyond the data as scratch.
            std::memset(Output + whole.Produced, 0, window - whole.Produced);
            z.next_in = Input + whole.Consumed;
            z.avail_in = uInt(std::size_t(InputSize) - whole.Consumed);
            z.next_out = Output + whole.Produced;
            z.avail_out = uInt(window - whole.Produced);
            // Only status_ and the pointers change; the z_stream's inflate state is left as it
            // was, and the next block resets it anyway.
            status_ = Z_STREAM_END;
            Input = z.next_in;
            Output = z.next_out;
            return;
        }
        // zlib decides where damaged data ends; what libdeflate left in the
        // window must not show beyond that.
        std::memset(Output, 0, window);
    }
    if (resetEachBlock_) {
        // A failed reset leaves its code in status_, and the early return below then skips
        // inflate.
        status_ = inflateReset(&z);
    }
    if (status_ != Z_OK) {
        return;
    }
    z.next_out = Output;
    z.avail_out = uInt(std::max(OutputSize, 0));
    // Input and Output then move by exactly what this one inflate call consumed and wrote.
    status_ = inflate(&z, flush_);
    Input = z.next_in;
    Output = z.next_out;
}

std::uint32_t TLZ77Decoder::PendingInput() const {
    return stream_->avail_in;
}

std::uint32_t TLZ77Decoder::FreeOutput() const {
    return stream_->avail_out;
}

}  // namespace corvala
