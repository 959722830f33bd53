/*
 * Reads JPEG XL pictures through libjxl in two passes over one byte buffer. RecognizesStream peeks
 * at the signature. ReadProperties reads the rest of the stream, runs a decoder only as far as the
 * basic information, fills Properties from it and keeps the bytes in bytes_. ReadFromStream then
 * takes those bytes, so a load needs a ReadProperties before it. The load sets up the colour
 * manager, checks the memory budget, runs a second decoder to the full image into one packed 8-bit
 * buffer, and converts that buffer row by row into the bitmap.
 */
#include "imaging/formats/JXLGraphic.h"

#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/StreamBytes.h"

namespace corvala {

namespace {

// Lets the unique_ptr destroy the decoder on every exit, including the exceptions that
// RaiseDamaged throws.
struct TDecoderDeleter {
    void operator()(JxlDecoder* Decoder) const { JxlDecoderDestroy(Decoder); }
};
using TJxlDecoderPtr = std::unique_ptr<JxlDecoder, TDecoderDeleter>;

// Bytes of the file read to tell whether it is JPEG XL.
constexpr std::size_t kSignatureBytes = 16;

// libjxl works on 32-bit float planes, one per channel, and hands the
// 8-bit samples over in a buffer of its own size; the decode must fit what
// one bitmap may take, together with the bitmap.
constexpr std::int64_t kWorkingBytesPerSample = 4 + 1;

// Every damage message shares one prefix; for example, "file is cut short" becomes "Cannot load
// image. JPEG XL file is cut short."
[[noreturn]] void RaiseDamaged(const char* What) {
    throw EInvalidGraphic(std::string("Cannot load image. JPEG XL ") + What + ".");
}

// The decoder is given the whole file at once, and the buffer must outlive it. Both callers
// declare the decoder after the bytes, so the decoder is destroyed first.
TJxlDecoderPtr MakeDecoder(const std::vector<std::uint8_t>& Bytes, int Events) {
    TJxlDecoderPtr decoder(JxlDecoderCreate(nullptr));
    if (!decoder) {
        throw ETooLargeGraphic("Cannot load image. JPEG XL: out of memory");
    }
    if (JxlDecoderSubscribeEvents(decoder.get(), Events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), Bytes.data(), Bytes.size()) != JXL_DEC_SUCCESS) {
        RaiseDamaged("decoder set-up failed");
    }
    // With the input closed, data that ends early gives JXL_DEC_NEED_MORE_INPUT, and NextEvent
    // raises that as a cut-short file.
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

// Runs the decoder to its next event; the end of the data and errors raise.
JxlDecoderStatus NextEvent(JxlDecoder* Decoder) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(Decoder);
    switch (status) {
        // RaiseDamaged never returns, so these cases do not fall through.
        case JXL_DEC_ERROR:
            RaiseDamaged("data is damaged");
        case JXL_DEC_NEED_MORE_INPUT:
            RaiseDamaged("file is cut short");
        default:
            return status;
    }
}

// The alignment of 0 asks for rows packed with no padding, so each row is exactly width times
// SampleCount bytes, as the load loop assumes. A gray picture with alpha has a SampleCount of 4,
// so it is decoded as RGBA.
JxlPixelFormat OutputFormat(const TImageProperties& Properties) {
    return JxlPixelFormat{Properties.SampleCount, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
}

// The colour space of the decoded samples as an ICC profile (the file's
// own, or one libjxl writes for its encoded colour space); empty when
// there is none to be had.
std::vector<std::uint8_t> DataColourProfile(const JxlDecoder* Decoder) {
    // A profile over 4 MiB is treated like a missing one, and the picture then keeps an empty
    // ColourProfile.
    constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;
    std::size_t size = 0;
    std::vector<std::uint8_t> profile;
    if (JxlDecoderGetICCProfileSize(Decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > kMaxProfileBytes) {
        return profile;
    }
    profile.resize(size);
    if (JxlDecoderGetColorAsICCProfile(Decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       profile.data(), size) != JXL_DEC_SUCCESS) {
        profile.clear();
    }
    return profile;
}

}  // namespace

const char* TJXLGraphic::FormatName() const {
    return kFormatNameJXL;
}

bool TJXLGraphic::RecognizesStream(TStream& Stream) {
    const std::vector<std::uint8_t> head = PeekStream(Stream, kSignatureBytes);
    const JxlSignature signature = JxlSignatureCheck(head.data(), head.size());
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

bool TJXLGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    // Both are cleared first so that a false return leaves nothing from an earlier file.
    ResetProperties();
    bytes_.clear();
    if (!RecognizesStream(Stream)) {
        return false;
    }
    // The whole rest of the stream is read because the decoder takes all of its input in one
    // buffer.
    std::vector<std::uint8_t> bytes = ReadRestOfStream(Stream);
    const TJxlDecoderPtr decoder = MakeDecoder(bytes, JXL_DEC_BASIC_INFO);
    if (NextEvent(decoder.get()) != JXL_DEC_BASIC_INFO) {
        RaiseDamaged("file has no image header");
    }
    JxlBasicInfo info{};
    if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
        RaiseDamaged("image header is damaged");
    }
    TImageProperties& p = Properties;
    const bool gray = info.num_color_channels == 1;
    p.AlphaPresent = info.alpha_bits > 0;
    p.ImageWidth = info.xsize;
    p.ImageHeight = info.ysize;
    p.SampleBits = 8;
    // Gray with alpha is asked for as RGBA: the bitmap has no gray with alpha.
    p.SampleCount = p.AlphaPresent ? 4 : gray ? 1 : 3;
    // For example, RGBA gives 4 samples of 8 bits, which is 32 bits per pixel.
    p.PixelBits = std::uint8_t(p.SampleCount * p.SampleBits);
    p.ColorModel = p.AlphaPresent ? cmRGBA : gray ? cmGray : cmRGB;
    bytes_ = std::move(bytes);
    return true;
}

void TJXLGraphic::ConfigureColorManager() {
    const TImageProperties& p = Properties;
    const bool gray = p.ColorModel == cmGray;
    ColorManager.SetSourceModel(p.ColorModel);
    ColorManager.SetSourceSampleCount(p.SampleCount);
    ColorManager.SetSourceSampleBits(8);
    // Gray stays gray and goes through a gray palette, while colour samples are reordered from
    // RGB(A) to BGR(A).
    ColorManager.SetTargetModel(gray ? cmGray : p.AlphaPresent ? cmBGRA : cmBGR);
    ColorManager.SetTargetSampleCount(p.SampleCount);
    ColorManager.SetTargetSampleBits(8);
    SetPixelFormat(ColorManager.PixelFormatFor(true));
    if (gray) {
        SetPalette(ColorManager.BuildGrayPalette(false));
    }
}

void TJXLGraphic::ReadFromStream(TStream& Stream) {
    auto guard = BeginLoad(Stream);
    // Released with the load, whichever way it ends.
    const std::vector<std::uint8_t> bytes = std::move(bytes_);
    const TImageProperties& p = Properties;
    ConfigureColorManager();
    const std::int64_t width = p.ImageWidth;
    const std::int64_t height = p.ImageHeight;
    CheckSize(PixelFormat(), width, height);
    // For example, a 1000 x 1000 RGB picture costs 1000*1000*3*5 = 15,000,000 working bytes plus
    // 1000 bitmap rows, and the total must not exceed kMaxPixelBytes.
    if (width * height * p.SampleCount * kWorkingBytesPerSample +
            RowStrideFor(PixelFormat(), width) * height >
        kMaxPixelBytes) {
        throw ETooLargeGraphic("Image size " + std::to_string(width) + " x " +
                               std::to_string(height) + " is too large");
    }

    const TJxlDecoderPtr decoder = MakeDecoder(bytes, JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    const JxlPixelFormat format = OutputFormat(p);
    const std::size_t rowBytes = std::size_t(width) * p.SampleCount;
    std::vector<std::uint8_t> pixels;
    // The first frame only: an animation shows its first picture.
    for (JxlDecoderStatus status = NextEvent(decoder.get()); status != JXL_DEC_FULL_IMAGE;
         status = NextEvent(decoder.get())) {
        if (status == JXL_DEC_SUCCESS) {
            RaiseDamaged("file holds no picture");
        }
        if (status == JXL_DEC_COLOR_ENCODING) {
            Properties.ColourProfile = DataColourProfile(decoder.get());
            continue;
        }
        if (status != JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            continue;
        }
        std::size_t size = 0;
        // The buffer must match the header's packed size exactly, or the row loop below could read
        // past its end.
        if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != rowBytes * std::size_t(height)) {
            RaiseDamaged("picture size does not match its header");
        }
        pixels.assign(size, 0);
        if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), size) !=
            JXL_DEC_SUCCESS) {
            RaiseDamaged("picture cannot be decoded");
        }
    }
    // A full image reached without a buffer request leaves no pixels.
    if (pixels.empty()) {
        RaiseDamaged("picture cannot be decoded");
    }

    SizeBitmapToImage();
    SetHasAlpha(p.AlphaPresent);
    StartTransfer();
    for (std::int32_t y = 0; y < std::int32_t(height); ++y) {
        ColorManager.ConvertScanline(pixels.data() + std::size_t(y) * rowBytes, ScanLine(y),
                                     std::uint32_t(width));
        AdvanceRow();
    }
    guard.Finish();
}

}  // namespace corvala
