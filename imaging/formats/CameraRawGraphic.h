#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ImageGraphic.h"
#include "imaging/formats/CameraRawFlip.h"

class LibRaw;

namespace corvala {
class TCameraRawStream;
}

namespace corvala {

// What the camera recorded about the shot, as LibRaw reads it.
struct TShootingInfo {
    std::int64_t Timestamp = 0;  // seconds since 1970, 0 when unknown
    std::string Make;
    std::string Model;
    float ExposureSeconds = 0.0f;
    float Aperture = 0.0f;  // the f-number
    float ISOSpeed = 0.0f;
    float FocalLength = 0.0f;  // millimetres
};

// Reads camera raw files through LibRaw. With a box given
// (SetMinimumDecodeSize) it hands over the embedded preview when that
// fills the box and has the raw picture's proportions, else a half-size
// development; with none it develops the whole picture with LibRaw's
// default settings, as dcraw_emu does. Either way the picture is turned
// upright by the raw's own flip, so Properties.Orientation stays 0.
// Makes 24-bit bitmaps.
class TCameraRawGraphic : public TImageGraphic {
  public:
    TCameraRawGraphic();
    ~TCameraRawGraphic() override;

    // Whether LibRaw identifies the rest of the stream as a raw file it
    // reads; the stream position is kept.
    bool RecognizesStream(TStream& Stream) override;
    // Reads the rest of the stream, opens it with LibRaw and fills
    // Properties (the upright size of the whole picture) and ShootingInfo.
    // Raises EUnsupportedGraphic for files LibRaw does not read. ImageIndex
    // is ignored.
    bool ReadProperties(TStream& Stream, std::int32_t ImageIndex) override;
    const char* FormatName() const override;

    const TShootingInfo& ShootingInfo() const { return shooting_; }
    TCameraRawGraphic(const TCameraRawGraphic&) = delete;
    TCameraRawGraphic& operator=(const TCameraRawGraphic&) = delete;

    // Whether the last load handed over the embedded preview.
    bool LoadedPreview() const { return loadedPreview_; }

  protected:
    void ReadFromStream(TStream& Stream) override;

  private:
    struct TPreview;
    void OpenRaw();
    std::unique_ptr<TPreview> UnpackPreview();
    bool PreviewServes(const TPreview& Preview) const;
    void LoadPreview(TPreview& Preview);
    void Develop(bool HalfSize);
    // Sizes the bitmap to the upright picture and fills it from a stored
    // one of Width x Height pixels.
    void TransferUpright(const TRGBPixelSource& Source, std::int32_t Width, std::int32_t Height);
    void Check(int ErrorCode) const;
    // LibRaw's data error callback: counts the damage it met.
    static void CountDataError(void* Reader, const char* File, int Offset);

    std::vector<std::uint8_t> data_;
    // LibRaw reads data_ through stream_: both outlive raw_.
    std::unique_ptr<TCameraRawStream> stream_;
    std::unique_ptr<LibRaw> raw_;
    int flip_ = 0;
    int dataErrors_ = 0;
    bool loadedPreview_ = false;
    TShootingInfo shooting_;
};

}  // namespace corvala
