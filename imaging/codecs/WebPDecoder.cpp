/*
 * Reads a WebP bitstream's dimensions and refuses any whose width differs from the configured one
 * or whose rows would overflow the output. Otherwise libwebp writes the rows straight into Output
 * at a stride of width times samples.
 */
#include "imaging/codecs/WebPDecoder.h"

#include <webp/decode.h>

namespace corvala {

TWebPDecoder::TWebPDecoder(std::uint32_t Samples, std::uint32_t Width)
    : FSamples(Samples), FWidth(Width) {}

void TWebPDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                          std::int32_t OutputSize) {
    if (InputSize <= 0 || OutputSize <= 0 || (FSamples != 3 && FSamples != 4)) {
        return;
    }
    int width = 0;
    int height = 0;
    if (WebPGetInfo(Input, std::size_t(InputSize), &width, &height) == 0 || width <= 0 ||
        height <= 0 || std::uint32_t(width) != FWidth) {
        return;
    }
    // E.g. width 100 with 3 samples gives a stride of 300; 50 rows then need 15000 bytes.
    const std::size_t stride = std::size_t(width) * FSamples;
    const std::size_t size = stride * std::size_t(height);
    if (size > std::size_t(OutputSize)) {
        return;
    }
    const std::uint8_t* decoded =
        FSamples == 4 ? WebPDecodeRGBAInto(Input, std::size_t(InputSize), Output, size, int(stride))
                      : WebPDecodeRGBInto(Input, std::size_t(InputSize), Output, size, int(stride));
    if (decoded == nullptr) {
        return;
    }
    Input += InputSize;
    Output += size;
}

}  // namespace corvala
