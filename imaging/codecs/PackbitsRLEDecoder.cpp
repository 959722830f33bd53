#include "imaging/codecs/PackbitsRLEDecoder.h"

#include <algorithm>
#include <cstring>

namespace corvala {

namespace {

// Copies k bytes to places stride bytes apart, four at a time.
inline void CopyApart(std::uint8_t* out, const std::uint8_t* in, std::int32_t k,
                      std::size_t stride) {
    std::int32_t i = 0;
    for (; i + 4 <= k; i += 4, out += 4 * stride) {
        std::uint32_t four;
        std::memcpy(&four, in + i, sizeof four);
        out[0] = std::uint8_t(four);
        out[stride] = std::uint8_t(four >> 8);
        out[2 * stride] = std::uint8_t(four >> 16);
        out[3 * stride] = std::uint8_t(four >> 24);
    }
    for (; i < k; ++i, out += stride) {
        *out = in[i];
    }
}

// Writes a byte to k places stride bytes apart, four at a time.
inline void FillApart(std::uint8_t* out, std::uint8_t value, std::int32_t k, std::size_t stride) {
    std::int32_t i = 0;
    for (; i + 4 <= k; i += 4, out += 4 * stride) {
        out[0] = value;
        out[stride] = value;
        out[2 * stride] = value;
        out[3 * stride] = value;
    }
    for (; i < k; ++i, out += stride) {
        *out = value;
    }
}

// Fixed is the stride when it is known at compile time, else 0 and Step
// holds it.
template <std::size_t Fixed>
std::int32_t Expand(const std::uint8_t* in, std::int32_t inLeft, std::uint8_t* out,
                    std::int32_t outLeft, std::size_t Step = Fixed) {
    const std::size_t stride = Fixed != 0 ? Fixed : Step;
    const std::int32_t wanted = outLeft;
    while (outLeft > 0 && inLeft > 0) {
        const auto n = static_cast<std::int8_t>(*in++);
        --inLeft;
        if (n >= 0) {
            // Literal run, cut to what is left on either side.
            const std::int32_t k = std::min({std::int32_t(n) + 1, outLeft, inLeft});
            if constexpr (Fixed == 1) {
                std::memcpy(out, in, std::size_t(k));
            } else {
                CopyApart(out, in, k, stride);
            }
            in += k;
            out += std::size_t(k) * stride;
            inLeft -= k;
            outLeft -= k;
        } else if (n != -128) {
            // Replicate run. A header that ends the block has no value byte;
            // it writes nothing rather than inventing one.
            if (inLeft == 0) {
                break;
            }
            const std::int32_t k = std::min(1 - std::int32_t(n), outLeft);
            if constexpr (Fixed == 1) {
                std::memset(out, *in, std::size_t(k));
            } else {
                FillApart(out, *in, k, stride);
            }
            ++in;
            --inLeft;
            out += std::size_t(k) * stride;
            outLeft -= k;
        }
        // -128 is a no-operation.
    }
    return wanted - outLeft;
}

}  // namespace

void TPackbitsRLEDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output,
                                 std::int32_t InputSize, std::int32_t OutputSize) {
    Expand<1>(Input, std::max(InputSize, 0), Output, std::max(OutputSize, 0));
}

std::int32_t ExpandPackBits(const std::uint8_t* Input, std::int32_t InputSize, std::uint8_t* Output,
                            std::int32_t OutputCount, std::size_t Stride) {
    InputSize = std::max(InputSize, 0);
    OutputCount = std::max(OutputCount, 0);
    switch (Stride) {
        case 3:
            return Expand<3>(Input, InputSize, Output, OutputCount);
        case 4:
            return Expand<4>(Input, InputSize, Output, OutputCount);
        case 1:
            return Expand<1>(Input, InputSize, Output, OutputCount);
        default:
            return Expand<0>(Input, InputSize, Output, OutputCount, Stride);
    }
}

}  // namespace corvala
