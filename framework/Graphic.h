#pragma once

#include <cstdint>
#include <string>

namespace corvala {

class TBitmap;
class TStream;

// Anything the application can load from a file and draw: a bitmap, one of
// the image readers (which are bitmaps), or a JPEG image that keeps its
// compressed data until it is first drawn.
class TGraphic {
  public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;

    void LoadFromStream(TStream& stream) { ReadFromStream(stream); }
    void LoadFromFile(const std::string& fileName);

    // The pixels to draw. A graphic that decodes lazily decodes here and
    // raises its load errors here.
    virtual const TBitmap& PixelBitmap() = 0;

    // Whether a picture with an embedded colour profile (and CMYK without
    // one) is converted to sRGB as it is decoded. Off for a reader made
    // directly, which shows the samples as stored; the reader factory turns
    // it on for the program. Set before the load.
    bool ColourManaged() const { return colourManaged_; }
    void SetColourManaged(bool On) { colourManaged_ = On; }

  protected:
    virtual void ReadFromStream(TStream& stream) = 0;

  private:
    bool colourManaged_ = false;
};

}  // namespace corvala
