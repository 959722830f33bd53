#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "framework/Bitmap.h"
#include "framework/ByteBlock.h"
#include "imaging/ColourProfiles.h"
#include "imaging/ImageGraphic.h"
#include "imaging/formats/PNGChunkStream.h"
#include "imaging/formats/PNGHeader.h"

namespace corvala {

class TLZ77Decoder;

// Sample values that a bKGD or tRNS chunk gives, as stored: one gray level or
// palette index, or red, green and blue.
struct TPNGChunkSamples {
    bool Present = false;
    std::array<std::uint16_t, 3> Values{};
};

// The PNG reader. Loading walks the chunk stream: the header, the palette,
// gamma, background and transparency chunks before the image data, then the
// image data: gathered and inflated in one call where it is whole and
// sound, else inflated row by row, and unfiltered and converted into the
// bitmap one row at a time.
class TPNGGraphic : public TImageGraphic {
  public:
    // TransparentKey when the image has no transparent colour.
    static constexpr TColor kNoTransparentKey = 0x1FFFFFFF;

    // True when more than the 8 signature bytes remain and they match; the
    // stream position is left where it was.
    bool RecognizesStream(TStream& Stream) override;
    // Header and first gAMA chunk into Properties; true for a usable header.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override { return kFormatNamePNG; }

    // Image data that is at hand whole is inflated in one call (the
    // default) rather than chunk by chunk; tests and fuzzing compare the two.
    void SetOneCallInflate(bool On) { oneCallInflate_ = On; }
    // Whether the last load's image data was inflated in one call.
    bool InflatedWhole() const { return inflatedWhole_; }

    // What the last load gave the bitmap; kNoTransparentKey for none.
    TColor TransparentKey() const { return transparentKey_; }
    TColor BackgroundFill() const { return backgroundFill_; }

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    struct TChunkHandler {
        const char* Code;
        void (TPNGGraphic::*Handle)();
    };
    static const TChunkHandler kHandledChunks[];

    void ResetLoadState();
    void RunChunkLoop();

    // Ancillary and palette chunks (PNGChunkHandlers.cpp).
    void ReadPaletteChunk();
    void ReadGammaChunk();
    void ReadBackgroundChunk();
    void ReadTransparencyChunk();
    TPNGChunkSamples ReadChunkSamples();

    // Colour space chunks (PNGColourChunks.cpp).
    void ReadProfileChunk();
    void ReadStandardRgbChunk();
    void ReadChromaticitiesChunk();
    // A profile or sRGB names the space: the gamma correction is dropped.
    void TakeColourSpace();
    // After the last chunk: a profile from cHRM and gAMA where no other.
    void FinishColourSpace();
    // The colour that pixels of these stored samples show in the bitmap, or
    // nothing when the samples name no pixel of this image.
    std::optional<TColor> ShownColor(const TPNGChunkSamples& Samples) const;

    // Color manager, pixel format and gray palette for a colour type and bit
    // depth; returns the filter stride (PNGColorSetup.cpp).
    std::int32_t ConfigureColorManager(std::uint8_t ColorType, std::uint8_t BitDepth);

    // Image data (PNGImageData.cpp).
    void ReadImageData();
    // The image data, InflatedSize bytes of filtered rows, inflated in one
    // call from its gathered chunks, the chunk after them then current; or
    // an empty block, with nothing moved, where the data is not whole and
    // sound or a second run of it comes later.
    TByteBlock InflateImageWhole(std::uint64_t InflatedSize);
    // Whether the color manager has a routine for the rows.
    bool RowsConvert();
    // The rows from image data inflated whole, unfiltered in place.
    void ConvertWholeImage(std::uint8_t* Image, std::int32_t RowSize, std::int32_t Samples);
    // The rows inflated one at a time from the chunks.
    void ReadRowByRow(std::int32_t RowSize, std::int32_t Samples);
    // Fills Count bytes with inflated data; returns how many it could fill
    // before the image data ran out.
    std::int32_t FillRow(std::uint8_t* Buffer, std::int32_t Count);

    TPNGChunkStream Chunks;
    TPNGHeader Header;
    TLZ77Decoder* ImageDecoder = nullptr;  // owned through Decoder
    std::int32_t DataChunkSize = 0;
    std::uint8_t* DataCursor = nullptr;
    std::int32_t FilterStride = 1;
    std::optional<TPalette> ImagePalette;
    std::uint32_t PaletteEntries = 0;
    TPNGChunkSamples BackgroundSamples;
    TPNGChunkSamples TransparentSamples;
    TColor transparentKey_ = kNoTransparentKey;
    TColor backgroundFill_ = clWhite;
    bool oneCallInflate_ = true;
    bool inflatedWhole_ = false;
    bool imageDataRead_ = false;   // a run of image data was read in this load
    bool colourSpaceSet_ = false;  // an iCCP or sRGB chunk was taken
    std::optional<TChromaticities> chromaticities_;
};

}  // namespace corvala
