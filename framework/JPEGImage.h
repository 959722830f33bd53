#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Graphic.h"

namespace corvala {

// A JPEG file read through libjpeg. Loading keeps the compressed data and
// reads only the header (size, grey or colour); the pixels are decoded at
// full size when they are first asked for. Colour images decode to pf24bit,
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

    // Decodes on the first call; raises EInvalidGraphic when the data is
    // damaged beyond what libjpeg can get past. A failed decode is tried
    // again on the next call.
    const TBitmap& PixelBitmap() override;

  protected:
    void ReadFromStream(TStream& stream) override;

  private:
    void Decode();

    std::vector<std::uint8_t> data_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool grayscale_ = false;
    int warnings_ = 0;
    std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace corvala
