/*
 * Loads a WebP file through libwebp into a 24- or 32-bit bitmap. RecognizesStream peeks at the
 * RIFF header. ReadProperties reads the rest of the stream into data_, fills Properties from the
 * bitstream features, and takes the Exif orientation and ICC profile from the demuxed chunks.
 * ReadFromStream then decodes data_ using the Properties and animated_ set there, a still image
 * straight into the bitmap rows and an animation as its first composed frame only, and drops the
 * bytes on success. Decode failures leave through RaiseDecodeError as exceptions.
 */
#include "imaging/formats/WebPGraphic.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/StreamBytes.h"

namespace corvala {

namespace {

// These deleters let unique_ptr free the libwebp objects on every exit, including the throws from
// RaiseDecodeError.
struct TDemuxDeleter {
    void operator()(WebPDemuxer* Demuxer) const { WebPDemuxDelete(Demuxer); }
};
struct TAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* Decoder) const { WebPAnimDecoderDelete(Decoder); }
};

[[noreturn]] void RaiseDecodeError(VP8StatusCode Status) {
    switch (Status) {
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            throw EUnsupportedGraphic(
                "Cannot load image. The WebP file uses a feature libwebp "
                "does not support.",
                "WebP feature");
        case VP8_STATUS_OUT_OF_MEMORY:
            throw ETooLargeGraphic("Cannot load image. Not enough memory to decode the WebP file.");
        default:
            RaiseLoadError("Cannot load image. The WebP data is damaged (libwebp status " +
                           std::to_string(int(Status)) + ").");
    }
}

}  // namespace

const char* TWebPGraphic::FormatName() const {
    return kFormatNameWebP;
}

// The 12 bytes are "RIFF", a 4-byte size, then "WEBP". The position is restored whether or not
// they match, and a shorter stream is not recognized.
bool TWebPGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    std::array<std::uint8_t, 12> head{};
    const std::int64_t got = Stream.Read(head.data(), std::int64_t(head.size()));
    Stream.SetPosition(start);
    return got == std::int64_t(head.size()) && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

bool TWebPGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    exif_.clear();
    // The whole remainder is kept because libwebp works on a complete buffer, and ReadFromStream
    // decodes from these same bytes.
    data_ = ReadRestOfStream(Stream);
    WebPBitstreamFeatures features;
    // A status that is not OK, or a size that is zero or negative, reports the stream as
    // unreadable.
    if (WebPGetFeatures(data_.data(), data_.size(), &features) != VP8_STATUS_OK ||
        features.width <= 0 || features.height <= 0) {
        return false;
    }
    animated_ = features.has_animation != 0;
    TImageProperties& p = Properties;
    p.ImageWidth = std::uint32_t(features.width);
    p.ImageHeight = std::uint32_t(features.height);
    // An animation's frames may bring alpha of their own: its canvas always has it.
    p.AlphaPresent = features.has_alpha != 0 || animated_;
    p.ColorModel = p.AlphaPresent ? cmRGBA : cmRGB;
    p.SampleBits = 8;
    p.SampleCount = p.AlphaPresent ? 4 : 3;
    p.PixelBits = std::uint8_t(8 * p.SampleCount);
    p.FormatVersion = std::uint32_t(features.format);  // 0 mixed, 1 lossy, 2 lossless
    ReadMetadataChunks();
    // An EXIF chunk may or may not start with "Exif\0\0". Prefixed data goes to
    // ReadExifOrientation and bare TIFF data to ReadTIFFOrientation.
    if (!exif_.empty()) {
        static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
        const bool prefixed = exif_.size() >= sizeof kExifHeader &&
                              std::memcmp(exif_.data(), kExifHeader, sizeof kExifHeader) == 0;
        p.Orientation = std::uint8_t(prefixed ? ReadExifOrientation(exif_.data(), exif_.size())
                                              : ReadTIFFOrientation(exif_.data(), exif_.size()));
    }
    return true;
}

void TWebPGraphic::ReadMetadataChunks() {
    const WebPData whole{data_.data(), data_.size()};
    // A file too damaged to demux has no metadata to offer; its decode
    // fails on its own.
    const std::unique_ptr<WebPDemuxer, TDemuxDeleter> demuxer(WebPDemux(&whole));
    if (!demuxer) {
        return;
    }
    // Only chunks whose flag is set in the extended header are looked up.
    const std::uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
    const auto chunkBytes = [&demuxer](const char* fourcc, std::vector<std::uint8_t>& bytes) {
        WebPChunkIterator chunk;
        // Chunk number 1 is the first chunk with that fourcc; the bytes are copied out before the
        // iterator is released.
        if (WebPDemuxGetChunk(demuxer.get(), fourcc, 1, &chunk)) {
            bytes.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    };
    if ((flags & EXIF_FLAG) != 0) {
        chunkBytes("EXIF", exif_);
    }
    if ((flags & ICCP_FLAG) != 0) {
        // The ICC bytes go straight into Properties.ColourProfile.
        chunkBytes("ICCP", Properties.ColourProfile);
    }
}

void TWebPGraphic::ReadFromStream(TStream& Stream) {
    auto guard = BeginLoad(Stream);
    // Animated files always report alpha, so they always decode to pf32bit, matching the 4-byte
    // BGRA canvas copied in DecodeFirstFrame.
    const TPixelFormat format = Properties.AlphaPresent ? pf32bit : pf24bit;
    CheckSize(format, Properties.ImageWidth, Properties.ImageHeight);
    SetPixelFormat(format);
    if (animated_) {
        DecodeFirstFrame();
    } else {
        DecodeStill();
    }
    SetHasAlpha(Properties.AlphaPresent);
    // Reached only on success; a throw leaves the bytes in data_.
    data_ = {};
    guard.Finish();
}

void TWebPGraphic::DecodeStill() {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        RaiseDecodeError(VP8_STATUS_INVALID_PARAM);
    }
    SizeBitmapToImage();
    // libwebp writes straight into the bitmap's rows.
    config.output.colorspace = Properties.AlphaPresent ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = Bits();
    config.output.u.RGBA.stride = RowStride();
    // The buffer size is stride times height, which libwebp checks the output against.
    config.output.u.RGBA.size = std::size_t(RowStride()) * std::size_t(Height());
    StartTransfer();
    const VP8StatusCode status = WebPDecode(data_.data(), data_.size(), &config);
    // The decode buffer is freed before the status is checked, so failure paths release it too.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        RaiseDecodeError(status);
    }
    // Rows are advanced only after the single decode call has written all of them.
    for (std::int32_t y = 0; y < Height(); ++y) {
        AdvanceRow();
    }
}

void TWebPGraphic::DecodeFirstFrame() {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        RaiseDecodeError(VP8_STATUS_INVALID_PARAM);
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData whole{data_.data(), data_.size()};
    const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&whole, &options));
    if (!decoder) {
        RaiseDecodeError(VP8_STATUS_BITSTREAM_ERROR);
    }
    WebPAnimInfo info;
    // The canvas must match the size the bitmap was checked and sized to, or the row copies below
    // would not line up.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        info.canvas_width != Properties.ImageWidth ||
        info.canvas_height != Properties.ImageHeight) {
        RaiseDecodeError(VP8_STATUS_BITSTREAM_ERROR);
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    // Only the first frame is taken, and the timestamp is unused. The canvas belongs to the
    // decoder, so it is copied before the decoder is deleted on return.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr) {
        RaiseDecodeError(VP8_STATUS_BITSTREAM_ERROR);
    }
    SizeBitmapToImage();
    StartTransfer();
    // Canvas rows are packed at 4 bytes per pixel, so a 100-pixel row is 400 bytes.
    const std::size_t rowBytes = std::size_t(Width()) * 4;
    for (std::int32_t y = 0; y < Height(); ++y) {
        std::memcpy(ScanLine(y), canvas + std::size_t(y) * rowBytes, rowBytes);
        AdvanceRow();
    }
}

}  // namespace corvala
