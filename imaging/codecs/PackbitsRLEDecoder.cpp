#include "imaging/codecs/PackbitsRLEDecoder.h"

#include <algorithm>
#include <cstring>

namespace corvala {

void TPackbitsRLEDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output,
                                 std::int32_t InputSize, std::int32_t OutputSize) {
    const std::uint8_t* in = Input;
    std::uint8_t* out = Output;
    std::int32_t inLeft = std::max(InputSize, 0);
    std::int32_t outLeft = std::max(OutputSize, 0);
    while (outLeft > 0 && inLeft > 0) {
        const auto n = static_cast<std::int8_t>(*in++);
        --inLeft;
        if (n >= 0) {
            // Literal run, cut to what is left on either side.
            const std::int32_t k = std::min({std::int32_t(n) + 1, outLeft, inLeft});
            std::memcpy(out, in, std::size_t(k));
            in += k;
            out += k;
            inLeft -= k;
            outLeft -= k;
        } else if (n != -128) {
            // Replicate run. A header that ends the block has no value byte;
            // it writes nothing rather than inventing one.
            if (inLeft == 0) {
                break;
            }
            const std::int32_t k = std::min(1 - std::int32_t(n), outLeft);
            std::memset(out, *in, std::size_t(k));
            ++in;
            --inLeft;
            out += k;
            outLeft -= k;
        }
        // -128 is a no-operation.
    }
}

}  // namespace corvala
