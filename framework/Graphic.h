#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // For callers that reduce the picture before they show it: the load
    // leaves RGB samples in their own colour space and PendingColourProfile
    // names it, so that only the few reduced pixels are converted instead of
    // the whole picture. CMYK and indexed pictures are still converted as
    // they are decoded. Set before the load; only with colour management on.
    bool ColourConversionDeferred() const { return colourDeferred_; }
    void SetColourConversionDeferred(bool On) { colourDeferred_ = On; }
    // The profile the loaded samples are still in; empty when they are sRGB.
    virtual const std::vector<std::uint8_t>& PendingColourProfile() const;

  protected:
    virtual void ReadFromStream(TStream& stream) = 0;

  private:
    bool colourManaged_ = false;
    bool colourDeferred_ = false;
};

}  // namespace corvala
