/*
 * Turns the 13 IHDR bytes into a TPNGHeader and maps that header onto the shared image properties.
 * ParsePNGHeader takes width and height from offsets 0 and 4, converted to host order, and the
 * five one-byte fields from offsets 8 to 12. FillPNGProperties derives color model, sample count,
 * pixel bits, interlacing and alpha from the parsed header and keeps no state of its own.
 */
#include "imaging/formats/PNGHeader.h"

#include "imaging/ImageGraphic.h"
#include "imaging/formats/PNGChunkStream.h"

namespace corvala {

TPNGHeader ParsePNGHeader(const std::uint8_t* Data) {
    TPNGHeader header;
    header.Width = ReadBigEndian32(Data);
    header.Height = ReadBigEndian32(Data + 4);
    header.BitDepth = Data[8];
    header.ColorType = Data[9];
    header.CompressionMethod = Data[10];
    header.FilterMethod = Data[11];
    header.InterlaceMethod = Data[12];
    return header;
}

void FillPNGProperties(const TPNGHeader& Header, TImageProperties& Properties) {
    Properties.ImageWidth = Header.Width;
    Properties.ImageHeight = Header.Height;
    // Only method 0 counts as deflate; any other value leaves the compression unknown.
    Properties.CompressionKind = Header.CompressionMethod == 0 ? ckDeflate : ckUnknown;
    Properties.SampleBits = Header.BitDepth;
    switch (Header.ColorType) {
        case ctGray:
            Properties.ColorModel = cmGray;
            break;
        case ctTruecolor:
            Properties.ColorModel = cmRGB;
            break;
        case ctPalette:
            Properties.ColorModel = cmIndexed;
            break;
        case ctGrayAlpha:
            Properties.ColorModel = cmGrayAlpha;
            break;
        case ctTruecolorAlpha:
            Properties.ColorModel = cmRGBA;
            break;
        default:
            Properties.ColorModel = cmUnknown;
            break;
    }
    // Gray with alpha counts one sample: the color manager steps over the
    // alpha by the model.
    Properties.SampleCount = Header.ColorType == ctTruecolor        ? 3
                             : Header.ColorType == ctTruecolorAlpha ? 4
                                                                    : 1;
    // Truecolor with alpha at 16 bits gives 4 * 16 = 64 bits, and a palette at 4 bits gives 1 * 4
    // = 4.
    Properties.PixelBits = std::uint8_t(Properties.SampleCount * Properties.SampleBits);
    Properties.RowFilterMethod = Header.FilterMethod;
    // Any nonzero interlace method is taken as interlaced, not only method 1.
    Properties.IsInterlaced = Header.InterlaceMethod != 0;
    // Alpha follows only from the color model chosen by the switch above, not from the header
    // directly.
    Properties.AlphaPresent = Properties.ColorModel == cmGrayAlpha ||
                              Properties.ColorModel == cmRGBA || Properties.ColorModel == cmBGRA;
}

}  // namespace corvala
