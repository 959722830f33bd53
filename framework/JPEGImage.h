#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/ColourStage.h"
#include "framework/Graphic.h"

namespace corvala {

// A JPEG file read through libjpeg. Loading keeps the compressed data and
// reads only the header (size, grey or colour, the Exif block); the pixels
// are decoded when they are first asked for, at full size unless a smaller
// size is enough (SetMinimumDecodeSize). Colour images decode to pf24bit,
// grey ones to a pf8bit bitmap with a palette of at most 236 entries.
// Damaged data raises EInvalidGraphic, from the load or from the decode.
class TJPEGImage : public TGraphic {
  public:
    static constexpr int kGrayColors = 236;

    TJPEGImage();
    ~TJPEGImage() override;

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    bool Grayscale() const { return grayscale_; }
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
    const std::vector<std::uint8_t>& ColourProfile() const { return profile_; }

    // Where colour stages come from; without a source (the default) the
    // pixels stay as stored and CMYK is turned to RGB by plain arithmetic.
    void SetColourStageSource(TColourStageSource Source) { stageSource_ = std::move(Source); }

    // Lets libjpeg decode at the smallest scale M/8 (M from 1 to 8) whose
    // output is still at least this many pixels wide and high; 0, 0 (the
    // default) decodes at full size. Drops pixels decoded at another scale.
    void SetMinimumDecodeSize(std::int32_t width, std::int32_t height);
    // The scale numerator (over 8) the next or last decode uses.
    int DecodeScale() const { return scale_; }

    // Decodes on the first call; raises EInvalidGraphic when the data is
    // damaged beyond what libjpeg can get past. A failed decode is tried
    // again on the next call.
    const TBitmap& PixelBitmap() override;

  protected:
    void ReadFromStream(TStream& stream) override;

  private:
    void Decode();

    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> exif_;
    std::vector<std::uint8_t> profile_;
    TColourStageSource stageSource_;
    bool cmyk_ = false;
    bool adobeInverted_ = false;
    int scale_ = 8;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool grayscale_ = false;
    int warnings_ = 0;
    std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace corvala
