#pragma once

// Harness logic shared by the fuzz targets. Expected failures are Corvala
// exceptions; everything else (crash, sanitizer report, leak, bad_alloc,
// hang) escapes to libFuzzer and counts as a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/codecs/Decoder.h"

namespace corvala::fuzz {

// Takes option values from the front of the input; once it runs out every
// value is zero.
class TFuzzInput {
  public:
    TFuzzInput(const std::uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t Word() { return std::uint16_t(Byte() | (Byte() << 8)); }
    std::uint32_t Long() { return std::uint32_t(Word()) | (std::uint32_t(Word()) << 16); }
    std::vector<std::uint8_t> Bytes(std::size_t Count) {
        Count = std::min(Count, size_ - std::min(pos_, size_));
        std::vector<std::uint8_t> result(data_ + pos_, data_ + pos_ + Count);
        pos_ += Count;
        return result;
    }
    std::size_t Left() const { return size_ - std::min(pos_, size_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Images above this many samples (256 x 256 pixels of four samples) are only
// read up to their header: a few kilobytes that declare a large picture, or
// hundreds of samples a pixel, spend the run converting rows of missing data,
// the same path again and again (on the TIFF corpus, capping made a pass
// three times as fast). Large images and the size limits have tests of their
// own.
constexpr std::uint64_t MaxFuzzSamples = 1u << 18;

// Whether the header declares a picture small enough to load in full.
template <class TReader>
bool SmallEnoughToLoad(const std::uint8_t* Data, std::size_t Size) {
    TMemoryStream stream(Data, Size);
    TReader reader;
    try {
        if (!reader.ReadProperties(stream, 0)) {
            return true;  // the load fails on its own, as it should
        }
    } catch (const Exception&) {
        return true;
    }
    const std::uint64_t samples = std::max<std::uint64_t>(1, reader.Properties.SampleCount);
    return std::uint64_t(reader.Properties.ImageWidth) * reader.Properties.ImageHeight * samples <=
           MaxFuzzSamples;
}

// Loads the whole input with a reader, colour-managed as the program loads
// it (so that embedded profiles are read and used); a Corvala exception is a
// clean failure.
template <class TReader>
void LoadReader(const std::uint8_t* Data, std::size_t Size) {
    if (!SmallEnoughToLoad<TReader>(Data, Size)) {
        return;
    }
    TMemoryStream stream(Data, Size);
    TReader reader;
    reader.SetColourManaged(true);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    }
}

// Runs one decoding pass: an output window size (16 bits), then blocks, each
// a 16-bit length followed by that many packed bytes (cut at the end). Input
// and output are exact-size copies so that the sanitizer sees any step
// outside, and the decoder must leave both pointers inside their blocks.
inline void RunDecoder(TDecoder& Decoder, TFuzzInput& Input) {
    const std::size_t window = Input.Word();
    try {
        Decoder.BeginDecoding();
        while (Input.Left() > 0) {
            std::vector<std::uint8_t> block = Input.Bytes(Input.Word());
            std::vector<std::uint8_t> output(window);
            std::uint8_t* in = block.data();
            std::uint8_t* out = output.data();
            Decoder.Decode(in, out, std::int32_t(block.size()), std::int32_t(window));
            if (in < block.data() || in > block.data() + block.size() || out < output.data() ||
                out > output.data() + output.size()) {
                __builtin_trap();
            }
        }
        Decoder.EndDecoding();
    } catch (const Exception&) {
    }
}

}  // namespace corvala::fuzz
