#include "imaging/codecs/LZ77Decoder.h"

#include <zlib.h>

#include <algorithm>

#include "imaging/ImageMessages.h"

namespace corvala {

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
    if (inflateInit(stream_.get()) < 0) {
        RaiseDecoderError(kMsgLZ77Error);
    }
    initialized_ = true;
}

void TLZ77Decoder::EndDecoding() {
    const int result = inflateEnd(stream_.get());
    initialized_ = false;
    if (result < 0) {
        RaiseDecoderError(kMsgLZ77Error);
    }
}

void TLZ77Decoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                          std::int32_t OutputSize) {
    z_stream_s& z = *stream_;
    z.next_in = Input;
    z.avail_in = uInt(std::max(InputSize, 0));
    if (resetEachBlock_) {
        status_ = inflateReset(&z);
    }
    if (status_ != Z_OK) {
        return;
    }
    z.next_out = Output;
    z.avail_out = uInt(std::max(OutputSize, 0));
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
