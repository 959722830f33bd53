#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/ColourStage.h"
#include "framework/Graphic.h"
#include "framework/JPEGPreviews.h"

namespace corvala {

// A JPEG file read through libjpeg. Loading keeps the compressed data and
// reads only the header (size, grey or colour, the Exif block); the pixels
// are decoded when they are first asked for, at full size unless a smaller
// size is enough (SetMinimumDecodeSize). Colour images decode to pf24bit,
// grey ones to a pf8bit bitmap with a palette of at most 236 entries.
// Damaged data raises EInvalidGraphic, from the load or from the decode.
// With a preview box (SetPreviewBox) the pixels may come from an embedded
// preview instead; Width and Height stay the whole picture's.
class TJPEGImage : public TGraphic {
  public:
    static constexpr int kGrayColors = 236;

    TJPEGImage();
    ~TJPEGImage() override;

    std::int32_t Width() const override { return main_.Width; }
    std::int32_t Height() const override { return main_.Height; }
    bool Grayscale() const { return main_.Grayscale; }
    bool Decoded() const { return bitmap_ != nullptr; }
    // Warnings libjpeg met in the last load or decode (corrupt data that it
    // could get past); they are counted, never printed.
    int Warnings() const { return warnings_; }
    // The payload of the first APP1 segment that holds Exif data ("Exif",
    // two zero bytes, a TIFF structure); empty when there is none.
    const std::vector<std::uint8_t>& ExifBlock() const { return exif_; }
    // The ICC profile of the APP2 "ICC_PROFILE" segments, joined in their
    // sequence; empty when there is none, or when a chunk is missing,
    // repeated or numbered against the others.
    const std::vector<std::uint8_t>& ColourProfile() const { return main_.Profile; }

    // Where colour stages come from; without a source (the default) the
    // pixels stay as stored and CMYK is turned to RGB by plain arithmetic.
    void SetColourStageSource(TColourStageSource Source) { stageSource_ = std::move(Source); }

    // Lets the next load hand over an embedded preview (the Exif thumbnail
    // or a camera's MPF preview) in place of the whole picture: the
    // smallest one with the picture's proportions (within 3 %) that is not
    // enlarged when fitted into a box of this many pixels, either way round
    // (the box is upright, the preview as stored). 0, 0 (the default) asks
    // for the whole picture. A preview whose decode fails or warns gives
    // way to the whole picture.
    void SetPreviewBox(std::int32_t width, std::int32_t height);
    // Whether the pixels come from an embedded preview.
    bool ServesPreview() const { return preview_.has_value(); }
    // The size of the picture the pixels are decoded from: the preview's
    // while one serves, else Width x Height.
    std::int32_t SourceWidth() const { return Source().Width; }
    std::int32_t SourceHeight() const { return Source().Height; }

    // Lets libjpeg decode at the smallest scale M/8 (M from 1 to 8) whose
    // output is still at least this many pixels wide and high; 0, 0 (the
    // default) decodes at full size. Drops pixels decoded at another scale.
    void SetMinimumDecodeSize(std::int32_t width, std::int32_t height);
    // The scale numerator (over 8) the next or last decode uses; the
    // bitmap holds SourceWidth() * DecodeScale() / 8 pixels of picture.
    int DecodeScale() const { return scale_; }

    // Decodes on the first call; raises EInvalidGraphic when the data is
    // damaged beyond what libjpeg can get past. A failed decode is tried
    // again on the next call.
    const TBitmap& PixelBitmap() override;

  protected:
    void ReadFromStream(TStream& stream) override;

  private:
    // One JPEG stream in data_: the whole file, or an embedded preview.
    struct TFrame {
        TByteRange Range;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        bool Grayscale = false;
        bool Cmyk = false;
        bool AdobeInverted = false;
        std::vector<std::uint8_t> Profile;
    };
    const TFrame& Source() const { return preview_ ? *preview_ : main_; }
    std::optional<TFrame> ServingPreview() const;
    void ChooseScale();
    void Decode();
    void DecodeFrame(const TFrame& frame);

    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> exif_;
    TColourStageSource stageSource_;
    TFrame main_;
    std::optional<TFrame> preview_;
    std::int32_t previewBoxWidth_ = 0;
    std::int32_t previewBoxHeight_ = 0;
    std::int32_t minimumWidth_ = 0;
    std::int32_t minimumHeight_ = 0;
    int scale_ = 8;
    int warnings_ = 0;
    std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace corvala
