/*
 * Loads camera raw files through LibRaw, which reads from an in-memory copy of the rest of the
 * stream (data_) via TCameraRawStream. OpenRaw creates the LibRaw instance and reads the flip;
 * RecognizesStream and ReadProperties both go through it. ReadFromStream works on the instance
 * opened earlier: it either hands over the embedded preview or develops the raw data at full or
 * half size. Both routes pass pixels through TransferUpright, which applies flip_ with
 * CopyFlipped. LibRaw's data-error callback increments dataErrors_, and any count above zero
 * rejects a preview or a development.
 */
#include "imaging/formats/CameraRawGraphic.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/Stream.h"
#include "imaging/formats/CameraRawFlip.h"
#include "imaging/formats/CameraRawStream.h"
#include "imaging/formats/StreamBytes.h"

namespace corvala {

namespace {

// The densest packing of raw samples: lossless JPEG spends a bit on each
// sample at the least, lossy JPEG a few on each block of 64.
constexpr std::uint64_t kPixelsPerByteAtMost = 1024;

// A preview whose proportions differ from the raw picture's by more than
// this shows another crop (or another layout, as Fuji's turned sensors)
// and is not handed over in its place.
constexpr double kPreviewProportionTolerance = 0.03;

// Returns the buffer of dcraw_make_mem_image through LibRaw's own release call.
struct TProcessedImageDeleter {
    void operator()(libraw_processed_image_t* Image) const { LibRaw::dcraw_clear_mem(Image); }
};

// Silences LibRaw's memory-error report; the failure still surfaces as the call's error code.
void IgnoreMemoryError(void* /*Reader*/, const char* /*File*/, const char* /*Where*/) {}

// Runs a LibRaw call; LibRaw turns the errors raised inside it, our
// stream's among them, into its error codes, and this does the same for any
// that it lets through.
template <class TCall>
int Guarded(TCall Call) {
    try {
        return Call();
    } catch (const LibRaw_exceptions&) {
        // An IO error code is not among Check's named cases, so it ends in the default message
        // built from libraw_strerror.
        return LIBRAW_IO_ERROR;
    }
}

[[noreturn]] void RaiseUnsupported() {
    throw EUnsupportedGraphic("Cannot load image. LibRaw does not read this camera's raw files.",
                              "camera raw format");
}

[[noreturn]] void RaiseDamaged() {
    RaiseLoadError("Cannot load image. The camera raw data is damaged or missing.");
}

}  // namespace

// The embedded preview, unpacked: a JPEG stream or 8-bit samples.
struct TCameraRawGraphic::TPreview {
    // Samples points into LibRaw's thumbnail memory, so it is used only while raw_ lives;
    // ReadFromStream resets raw_ only after the preview is loaded.
    TJPEGImage Jpeg;
    bool IsJpeg = false;
    const std::uint8_t* Samples = nullptr;
    int Colors = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

TCameraRawGraphic::TCameraRawGraphic() = default;
TCameraRawGraphic::~TCameraRawGraphic() = default;

const char* TCameraRawGraphic::FormatName() const {
    return kFormatNameCameraRaw;
}

// Any Exception while reading or opening means not recognized; in both cases the LibRaw state and
// the copy are dropped and the stream returns to where it was.
bool TCameraRawGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    bool recognized = false;
    try {
        data_ = ReadRestOfStream(Stream);
        OpenRaw();
        recognized = true;
    } catch (const Exception&) {
    }
    raw_.reset();
    stream_.reset();
    data_ = {};
    Stream.SetPosition(start);
    return recognized;
}

bool TCameraRawGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    shooting_ = TShootingInfo{};
    raw_.reset();
    stream_.reset();
    data_ = ReadRestOfStream(Stream);
    OpenRaw();
    const libraw_image_sizes_t& sizes = raw_->imgdata.sizes;
    // A zero dimension raises the damaged-data error before any property is set.
    if (sizes.width == 0 || sizes.height == 0) {
        RaiseDamaged();
    }
    TImageProperties& p = Properties;
    // Flips with bit 4 report the turned size: a stored 6000 x 4000 picture with flip 6 becomes
    // 4000 wide and 6000 high.
    p.ImageWidth = FlipSwapsAxes(flip_) ? sizes.height : sizes.width;
    p.ImageHeight = FlipSwapsAxes(flip_) ? sizes.width : sizes.height;
    p.ColorModel = cmRGB;
    p.SampleBits = 8;
    p.SampleCount = 3;
    p.PixelBits = 24;

    const libraw_iparams_t& camera = raw_->imgdata.idata;
    const libraw_imgother_t& shot = raw_->imgdata.other;
    shooting_.Timestamp = std::int64_t(shot.timestamp);
    // make and model are fixed arrays; strnlen stops at their size when no terminating zero lies
    // inside.
    shooting_.Make.assign(camera.make, strnlen(camera.make, sizeof camera.make));
    shooting_.Model.assign(camera.model, strnlen(camera.model, sizeof camera.model));
    shooting_.ExposureSeconds = shot.shutter;
    shooting_.Aperture = shot.aperture;
    shooting_.ISOSpeed = shot.iso_speed;
    shooting_.FocalLength = shot.focal_len;
    return true;
}

void TCameraRawGraphic::OpenRaw() {
    // An empty copy raises the damaged-data error before a LibRaw instance is made.
    if (data_.empty()) {
        RaiseDamaged();
    }
    raw_ = std::make_unique<LibRaw>();
    dataErrors_ = 0;
    // LibRaw reports damage through these callbacks, which print by default.
    raw_->set_dataerror_handler(&CountDataError, this);
    raw_->set_memerror_handler(&IgnoreMemoryError, this);
    libraw_output_params_t& params = raw_->imgdata.params;
    // The pixel-byte limit in MiB, at least 1: a limit below 1 MiB still gives 1.
    params.max_raw_memory_mb = unsigned(std::max<std::int64_t>(1, kMaxPixelBytes >> 20));
    // The flip is applied here, to the preview and the development alike.
    params.user_flip = 0;
    stream_ = std::make_unique<TCameraRawStream>(data_.data(), data_.size());
    stream_->SetIdentifying(true);
    const int opened = Guarded([&] { return raw_->open_datastream(stream_.get()); });
    // Cleared before Check, which may throw, so the stream never stays in identifying mode.
    stream_->SetIdentifying(false);
    Check(opened);
    flip_ = raw_->imgdata.sizes.flip;
}

void TCameraRawGraphic::Check(int ErrorCode) const {
    switch (ErrorCode) {
        case LIBRAW_SUCCESS:
            return;
        case LIBRAW_FILE_UNSUPPORTED:
        case LIBRAW_NOT_IMPLEMENTED:
            // RaiseUnsupported does not return, so control never falls into the next cases.
            RaiseUnsupported();
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_TOO_BIG:
        case LIBRAW_MEMPOOL_OVERFLOW:
            throw ETooLargeGraphic("Cannot load image. The camera raw picture is too large.");
        default:
            RaiseLoadError(std::string("Cannot load image. LibRaw: ") + libraw_strerror(ErrorCode) +
                           ".");
    }
}

void TCameraRawGraphic::ReadFromStream(TStream& Stream) {
    auto guard = BeginLoad(Stream);
    loadedPreview_ = false;
    // A minimum decode box means the caller accepts a smaller picture, so a preview or a half-size
    // development may serve.
    const bool boxGiven = MinimumDecodeWidth > 0 || MinimumDecodeHeight > 0;
    std::unique_ptr<TPreview> preview = boxGiven ? UnpackPreview() : nullptr;
    if (preview && PreviewServes(*preview)) {
        LoadPreview(*preview);
    } else if (!boxGiven) {
        // Without a box only a full development is tried, and its errors propagate.
        Develop(false);
    } else {
        try {
            Develop(true);
        } catch (const ETooLargeGraphic&) {
            // A picture too large for development is reported as such even when a preview exists.
            throw;
        } catch (const EInvalidGraphic&) {
            // Files whose raw data was stripped may still carry a preview.
            if (!preview) {
                throw;
            }
            LoadPreview(*preview);
        }
    }
    raw_.reset();
    stream_.reset();
    data_ = {};
    guard.Finish();
}

std::unique_ptr<TCameraRawGraphic::TPreview> TCameraRawGraphic::UnpackPreview() {
    // Missing-byte counting starts afresh for the thumbnail unpack.
    stream_->ResetMissingBytes();
    const int code = Guarded([&] { return raw_->unpack_thumb(); });
    const int errors = dataErrors_;
    // Data errors counted during unpack_thumb reject the preview and are cleared, so a later
    // Develop starts from zero.
    dataErrors_ = 0;
    if (code != LIBRAW_SUCCESS || errors > 0) {
        return nullptr;
    }
    const libraw_thumbnail_t& thumb = raw_->imgdata.thumbnail;
    if (thumb.thumb == nullptr || thumb.tlength == 0) {
        return nullptr;
    }
    auto preview = std::make_unique<TPreview>();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(thumb.thumb);
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        try {
            TMemoryStream stream(bytes, thumb.tlength);
            preview->Jpeg.LoadFromStream(stream);
        } catch (const Exception&) {
            return nullptr;
        }
        preview->IsJpeg = true;
        preview->Width = preview->Jpeg.Width();
        preview->Height = preview->Jpeg.Height();
    } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP &&
               (thumb.tcolors == 1 || thumb.tcolors == 3)) {
        // Computed in 64 bits against the thumbnail's length: a 160 x 120 RGB preview needs 57600
        // bytes, and a shorter buffer is refused.
        const std::uint64_t needed =
            std::uint64_t(thumb.twidth) * thumb.theight * std::uint64_t(thumb.tcolors);
        if (needed == 0 || needed > thumb.tlength) {
            return nullptr;
        }
        preview->Samples = bytes;
        preview->Colors = thumb.tcolors;
        preview->Width = thumb.twidth;
        preview->Height = thumb.theight;
    } else {
        return nullptr;
    }
    if (preview->Width <= 0 || preview->Height <= 0) {
        return nullptr;
    }
    return preview;
}

bool TCameraRawGraphic::PreviewServes(const TPreview& Preview) const {
    const libraw_image_sizes_t& sizes = raw_->imgdata.sizes;
    // E.g. a 6000 x 4000 raw has ratio 1.5. A 1616 x 1080 preview, ratio about 1.496, differs by
    // about 0.25% and passes; a 1920 x 1080 preview, ratio about 1.778, differs by about 18.5% and
    // is refused.
    const double rawRatio = double(sizes.width) / double(std::max<int>(1, sizes.height));
    const double previewRatio = double(Preview.Width) / double(Preview.Height);
    if (std::abs(previewRatio / rawRatio - 1.0) > kPreviewProportionTolerance) {
        return false;
    }
    // The preview is stored unturned, so its sides are swapped when the flip swaps axes before
    // they are compared with the upright box.
    return FlipSwapsAxes(flip_) ? SmallerPictureServes(Preview.Height, Preview.Width)
                                : SmallerPictureServes(Preview.Width, Preview.Height);
}

void TCameraRawGraphic::LoadPreview(TPreview& Preview) {
    CheckSize(pf24bit, Preview.Width, Preview.Height);
    if (!Preview.IsJpeg) {
        const std::uint8_t* samples = Preview.Samples;
        const std::int32_t width = Preview.Width;
        const int colors = Preview.Colors;
        TransferUpright(
            [=](std::int32_t Row, std::int32_t Column, std::uint8_t* RGB) {
                // Pixel (Row, Column) starts at (Row * width + Column) * colors. A gray preview
                // repeats its single sample as red, green and blue.
                const std::uint8_t* pixel =
                    samples + (std::size_t(Row) * std::size_t(width) + std::size_t(Column)) *
                                  std::size_t(colors);
                RGB[0] = pixel[0];
                RGB[1] = pixel[colors == 3 ? 1 : 0];
                RGB[2] = pixel[colors == 3 ? 2 : 0];
            },
            Preview.Width, Preview.Height);
        loadedPreview_ = true;
        return;
    }
    // The box in the preview's stored orientation: libjpeg may then decode
    // at a reduced scale that still fills it.
    if (FlipSwapsAxes(flip_)) {
        Preview.Jpeg.SetMinimumDecodeSize(MinimumDecodeHeight, MinimumDecodeWidth);
    } else {
        Preview.Jpeg.SetMinimumDecodeSize(MinimumDecodeWidth, MinimumDecodeHeight);
    }
    // The decoded bitmap may be reduced in scale, so the transfer below uses its own width and
    // height rather than the preview's header size.
    const TBitmap& decoded = Preview.Jpeg.PixelBitmap();
    const bool indexed = decoded.PixelFormat() == pf8bit;
    if (!indexed && decoded.PixelFormat() != pf24bit) {
        RaiseDamaged();
    }
    const TPalette& palette = decoded.Palette();
    TransferUpright(
        [&](std::int32_t Row, std::int32_t Column, std::uint8_t* RGB) {
            const std::uint8_t* row = decoded.ScanLine(Row);
            if (indexed) {
                const std::uint8_t index = row[Column];
                const TPaletteEntry entry =
                    index < palette.size() ? palette[index] : TPaletteEntry{};
                RGB[0] = entry.peRed;
                RGB[1] = entry.peGreen;
                RGB[2] = entry.peBlue;
            } else {
                const std::uint8_t* pixel = row + std::size_t(Column) * 3;
                // The 24-bit bitmap holds blue, green, red, reversed here to red, green, blue.
                RGB[0] = pixel[2];
                RGB[1] = pixel[1];
                RGB[2] = pixel[0];
            }
        },
        decoded.Width(), decoded.Height());
    loadedPreview_ = true;
}

void TCameraRawGraphic::Develop(bool HalfSize) {
    libraw_output_params_t& params = raw_->imgdata.params;
    if (HalfSize) {
        // Half size halves each side of LibRaw's output; the camera's white balance is used with
        // it.
        params.half_size = 1;
        params.use_camera_wb = 1;
    }
    params.output_bps = 8;
    const libraw_image_sizes_t& sizes = raw_->imgdata.sizes;
    // The raw samples, LibRaw's working image and our bitmap are all
    // bounded by the picture's size: refused here before any is made.
    CheckSize(pf32bit, sizes.raw_width, sizes.raw_height);
    CheckSize(pf32bit, sizes.width, sizes.height);
    stream_->ResetMissingBytes();
    Check(Guarded([&] { return raw_->unpack(); }));
    // Decoders that meet missing data without a word leave LibRaw's
    // buffers as they were allocated: such a development shows nothing.
    // No compression packs a sensor's read-out into fewer bytes than this.
    const std::uint64_t pixels = std::uint64_t(sizes.raw_width) * sizes.raw_height;
    // E.g. a 6000 x 4000 sensor has 24,000,000 samples; the stream must have delivered at least
    // 23437 bytes, or the data counts as damaged.
    if (dataErrors_ > 0 || stream_->ReadsBeyondEnd() > 0 ||
        stream_->DeliveredBytes() < pixels / kPixelsPerByteAtMost) {
        RaiseDamaged();
    }
    Check(Guarded([&] { return raw_->dcraw_process(); }));
    if (dataErrors_ > 0) {
        RaiseDamaged();
    }
    int code = LIBRAW_SUCCESS;
    // The processed image is released on every exit, including the throws from Check and
    // RaiseDamaged below.
    const std::unique_ptr<libraw_processed_image_t, TProcessedImageDeleter> image(
        raw_->dcraw_make_mem_image(&code));
    Check(code);
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 1 && image->colors != 3) ||
        std::uint64_t(image->width) * image->height * image->colors > image->data_size) {
        RaiseDamaged();
    }
    const std::uint8_t* samples = image->data;
    const std::int32_t width = image->width;
    const int colors = image->colors;
    // A half-size development keeps the header's size in Properties, so progress can be scaled to
    // it in TransferUpright.
    if (!HalfSize) {
        // The development's own size: Fuji's turned sensors and pixels that
        // are not square give another than the header's.
        Properties.ImageWidth = FlipSwapsAxes(flip_) ? image->height : image->width;
        Properties.ImageHeight = FlipSwapsAxes(flip_) ? image->width : image->height;
    }
    TransferUpright(
        [=](std::int32_t Row, std::int32_t Column, std::uint8_t* RGB) {
            const std::uint8_t* pixel =
                samples +
                (std::size_t(Row) * std::size_t(width) + std::size_t(Column)) * std::size_t(colors);
            RGB[0] = pixel[0];
            RGB[1] = pixel[colors == 3 ? 1 : 0];
            RGB[2] = pixel[colors == 3 ? 2 : 0];
        },
        image->width, image->height);
}

// Sizes the bitmap to the flipped picture, checks it, then copies every row through CopyFlipped
// while reporting progress.
void TCameraRawGraphic::TransferUpright(const TRGBPixelSource& Source, std::int32_t Width,
                                        std::int32_t Height) {
    const std::int32_t outWidth = FlipSwapsAxes(flip_) ? Height : Width;
    const std::int32_t outHeight = FlipSwapsAxes(flip_) ? Width : Height;
    CheckSize(pf24bit, outWidth, outHeight);
    SetPixelFormat(pf24bit);
    SetSize(outWidth, outHeight);
    StartTransfer();
    std::int32_t done = 0;
    CopyFlipped(Source, Width, Height, flip_, *this, [&] {
        ++done;
        // Progress counts in rows of the whole picture, whatever size is handed over.
        NotifyRowDone(MulDiv(done, Properties.ImageHeight, outHeight));
    });
}

void TCameraRawGraphic::CountDataError(void* Reader, const char* /*File*/, int /*Offset*/) {
    // Reader is the this pointer given to set_dataerror_handler in OpenRaw.
    ++static_cast<TCameraRawGraphic*>(Reader)->dataErrors_;
}

}  // namespace corvala
