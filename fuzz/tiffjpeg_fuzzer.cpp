// JPEG strips of a TIFF: the directory values the decoder checks a strip
// against, and the shared tables, come from the first input bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "imaging/ImageGraphic.h"
#include "imaging/codecs/TIFFJPEGDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvala::fuzz::TFuzzInput input(data, size);
    corvala::TImageProperties properties;
    properties.ImageWidth = input.Word();
    properties.ImageHeight = input.Word();
    properties.RowCursor = input.Word();
    properties.RowBytes = input.Word();
    properties.SampleCount = input.Byte();
    properties.SampleBits = input.Byte();
    const std::uint8_t flags = input.Byte();
    properties.PlanarLayout = flags & 3;
    properties.ColorModel = (flags & 4) != 0 ? corvala::cmYCbCr : corvala::cmRGB;
    if ((flags & 8) != 0) {
        properties.StripRowCounts = {input.Word()};
    }
    if ((flags & 16) != 0) {
        properties.ChromaSubsampling = {input.Byte(), input.Byte()};
    }
    properties.JpegTableData = input.Bytes(input.Word());
    corvala::TTIFFJPEGDecoder decoder(properties);
    corvala::fuzz::RunDecoder(decoder, input);
    return 0;
}
