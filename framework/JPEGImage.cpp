#include "framework/JPEGImage.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {

namespace {

// Largest compressed file kept in memory, and the most libjpeg may allocate
// for one decode (progressive files keep all coefficients); a hostile file
// fails cleanly instead of exhausting memory.
constexpr std::int64_t kMaxCompressedBytes = std::int64_t(1) << 30;
constexpr long kMaxDecoderMemory = 1L << 30;

// libjpeg's default error_exit calls exit(); ours jumps back to the call
// that set the jump buffer, which turns it into an exception outside the
// libjpeg frames.
struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Ends a header read or a decode with our own message, the way libjpeg's errors do.
[[noreturn]] void Fail(j_common_ptr cinfo, const char* message) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", message);
    std::longjmp(err->jump, 1);
}

extern "C" void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about corrupt data are counted, never printed.
extern "C" void EmitMessage(j_common_ptr cinfo, int msgLevel) {
    if (msgLevel < 0) {
        ++cinfo->err->num_warnings;
    }
}

extern "C" void OutputMessage(j_common_ptr) {}

void InitErrorManager(TErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    err.message[0] = '\0';
}

struct THeaderInfo {
    JDIMENSION width;
    JDIMENSION height;
    int components;
    J_COLOR_SPACE colorSpace;
    bool adobe;
    long warnings;
};

constexpr unsigned kApp1 = JPEG_APP0 + 1;
constexpr unsigned kApp2 = JPEG_APP0 + 2;

// "ICC_PROFILE", a zero, then the chunk's number (from 1) and the count.
constexpr JOCTET kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t kIccHeader = sizeof kIccSignature + 2;

bool IsIccChunk(const jpeg_saved_marker_ptr marker) {
    return marker->marker == kApp2 && marker->data_length >= kIccHeader &&
           std::memcmp(marker->data, kIccSignature, sizeof kIccSignature) == 0;
}

// Joins the profile's chunks in their numbered order. A profile with a
// chunk missing, repeated or numbered beyond the count is left out whole:
// half a profile would convert to wrong colours.
void JoinIccChunks(jpeg_saved_marker_ptr markers, std::vector<std::uint8_t>* profile) {
    jpeg_saved_marker_ptr chunks[256] = {};
    int count = 0;
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
        if (!IsIccChunk(marker)) {
            continue;
        }
        const int number = marker->data[sizeof kIccSignature];
        const int total = marker->data[sizeof kIccSignature + 1];
        if (total == 0 || number == 0 || number > total || (count != 0 && total != count) ||
            chunks[number] != nullptr) {
            return;
        }
        count = total;
        chunks[number] = marker;
    }
    std::size_t size = 0;
    for (int number = 1; number <= count; ++number) {
        if (chunks[number] == nullptr) {
            return;
        }
        size += chunks[number]->data_length - kIccHeader;
    }
    profile->reserve(size);
    for (int number = 1; number <= count; ++number) {
        profile->insert(profile->end(), chunks[number]->data + kIccHeader,
                        chunks[number]->data + chunks[number]->data_length);
    }
}

bool IsExif(const jpeg_saved_marker_ptr marker) {
    static constexpr JOCTET kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
    return marker->marker == kApp1 && marker->data_length >= sizeof kSignature &&
           std::memcmp(marker->data, kSignature, sizeof kSignature) == 0;
}

// Output size at scale M/8, rounded up as libjpeg does.
JDIMENSION ScaledSize(JDIMENSION size, int scale) {
    return JDIMENSION((std::uint64_t(size) * unsigned(scale) + 7) / 8);
}

// The sample precision of the first frame header (SOF0 to SOF15 but for
// DHT, JPG and DAC), found by walking the marker segments; 0 when the data
// ends first or a segment is malformed.
int FramePrecision(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 2;  // after SOI
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) {
            return 0;
        }
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        const std::size_t length = (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            return length >= 3 && pos + 4 < size ? data[pos + 4] : 0;
        }
        if (marker == 0xDA || length < 2) {
            return 0;
        }
        pos += 2 + length;
    }
    return 0;
}

// Plain data only between setjmp and the return: a longjmp must not skip a
// destructor.
bool ReadHeader(const std::uint8_t* data, unsigned long size, THeaderInfo* info,
                std::vector<std::uint8_t>* exif, std::vector<std::uint8_t>* profile,
                TErrorManager* err) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    InitErrorManager(*err);
    cinfo.err = &err->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_save_markers(&cinfo, kApp1, 0xFFFF);
    jpeg_save_markers(&cinfo, kApp2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // This libjpeg decodes 8-bit samples only; 12-bit files fail here, at
    // load, rather than when first drawn.
    if (cinfo.data_precision != 8) {
        Fail(reinterpret_cast<j_common_ptr>(&cinfo), "only 8-bit samples are supported");
    }
    info->width = cinfo.image_width;
    info->height = cinfo.image_height;
    info->components = cinfo.num_components;
    info->colorSpace = cinfo.jpeg_color_space;
    info->adobe = cinfo.saw_Adobe_marker != 0;
    info->warnings = err->pub.num_warnings;
    // No libjpeg call that can fail follows, so the vectors (the caller's)
    // cannot be skipped by a jump.
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (IsExif(marker)) {
            exif->assign(marker->data, marker->data + marker->data_length);
            break;
        }
    }
    JoinIccChunks(cinfo.marker_list, profile);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Where Decompress writes: the rows of a bitmap of the header's size.
struct TDecodeTarget {
    std::uint8_t* bits;
    std::ptrdiff_t stride;
    JDIMENSION width;
    JDIMENSION height;
    int scale;  // numerator over 8
    bool grayscale;
    int paletteSize;
    std::uint8_t palette[256];
    const TColourStage* stage;  // nullptr: the samples as stored
    long warnings;
};

// CMYK as written by Adobe applications is stored inverted.
void CmykRowToBgr(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = std::uint8_t(y * k / 255);
        out[1] = std::uint8_t(m * k / 255);
        out[2] = std::uint8_t(c * k / 255);
    }
}

bool Decompress(const std::uint8_t* data, unsigned long size, TDecodeTarget* target,
                TErrorManager* err) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    InitErrorManager(*err);
    cinfo.err = &err->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.scale_num = unsigned(target->scale);
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    cinfo.buffered_image = FALSE;
    if (target->grayscale) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = TJPEGImage::kGrayColors;
    } else {
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != target->width || cinfo.output_height != target->height) {
        Fail(reinterpret_cast<j_common_ptr>(&cinfo), "output size differs from the header");
    }
    if (target->grayscale) {
        const int colors = cinfo.actual_number_of_colors;
        if (cinfo.out_color_components != 1 || colors < 1 || colors > 256) {
            Fail(reinterpret_cast<j_common_ptr>(&cinfo), "no grey palette");
        }
        target->paletteSize = colors;
        for (int i = 0; i < colors; ++i) {
            target->palette[i] = cinfo.colormap[0][i];
        }
    }
    // A temporary row from libjpeg's pool, freed with the decoder whatever
    // happens.
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                           JPOOL_IMAGE, cinfo.output_width * 4, 1)
                              : nullptr;
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* row = target->bits + std::ptrdiff_t(cinfo.output_scanline) * target->stride;
        if (cmykRow) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            if (target->stage != nullptr) {
                target->stage->Convert(cmykRow[0], row, cinfo.output_width);
            } else {
                CmykRowToBgr(cmykRow[0], row, cinfo.output_width, inverted);
            }
        } else {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&cinfo, rows, 1);
            if (target->stage != nullptr && !target->grayscale) {
                target->stage->Convert(row, row, cinfo.output_width);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    target->warnings = err->pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

[[noreturn]] void RaiseJpegError(const TErrorManager& err) {
    throw EInvalidGraphic(std::string("JPEG error: ") + err.message);
}

// Refuse at load what the bitmap could not hold, so that a file that loads
// can also be drawn.
bool FitsBitmap(const THeaderInfo& info) {
    return info.width != 0 && info.height != 0 &&
           info.width <= JDIMENSION(TBitmap::kMaxDimension) &&
           info.height <= JDIMENSION(TBitmap::kMaxDimension);
}

bool FitsMemory(const THeaderInfo& info) {
    const std::int64_t stride =
        TBitmap::RowStrideFor(info.components == 1 ? pf8bit : pf24bit, std::int64_t(info.width));
    return stride >= 0 && stride * std::int64_t(info.height) <= TBitmap::kMaxPixelBytes;
}

// The frame a header describes (TJPEGImage::TFrame, named by the members
// that call this).
template <typename TFrame>
TFrame FrameOf(const THeaderInfo& info, TByteRange range, std::vector<std::uint8_t> profile) {
    TFrame frame;
    frame.Range = range;
    frame.Width = std::int32_t(info.width);
    frame.Height = std::int32_t(info.height);
    frame.Grayscale = info.components == 1;
    frame.Cmyk = info.colorSpace == JCS_CMYK || info.colorSpace == JCS_YCCK;
    frame.AdobeInverted = info.adobe;
    frame.Profile = std::move(profile);
    return frame;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadFromStream(TStream& stream) {
    data_.clear();
    exif_.clear();
    main_ = {};
    preview_.reset();
    bitmap_.reset();
    scale_ = 8;
    warnings_ = 0;

    const std::int64_t size = stream.Size() - stream.Position();
    if (size <= 0) {
        throw EInvalidGraphic("JPEG error: empty file");
    }
    if (size > kMaxCompressedBytes) {
        throw EInvalidGraphic("JPEG error: file too large");
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    stream.ReadBuffer(data.data(), size);

    // This libjpeg decodes 8-bit samples only; say so rather than that the
    // file is damaged.
    if (const int precision = FramePrecision(data.data(), data.size());
        precision != 0 && precision != 8) {
        throw EUnsupportedGraphic("JPEG error: only 8-bit samples are supported",
                                  std::to_string(precision) + "-bit JPEG");
    }
    THeaderInfo info{};
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> profile;
    TErrorManager err;
    if (!ReadHeader(data.data(), static_cast<unsigned long>(data.size()), &info, &exif, &profile,
                    &err)) {
        RaiseJpegError(err);
    }
    if (!FitsBitmap(info)) {
        throw EInvalidGraphic("JPEG error: unsupported image size");
    }
    if (!FitsMemory(info)) {
        throw ETooLargeGraphic("JPEG error: image too large");
    }
    main_ = FrameOf<TFrame>(info, TByteRange{0, data.size()}, std::move(profile));
    data_ = std::move(data);
    exif_ = std::move(exif);
    warnings_ = int(info.warnings);
    preview_ = ServingPreview();
    ChooseScale();
}

std::optional<TJPEGImage::TFrame> TJPEGImage::ServingPreview() const {
    if (previewBoxWidth_ <= 0 && previewBoxHeight_ <= 0) {
        return std::nullopt;
    }
    // Not enlarged when fitted into the box, whichever way it is turned.
    const auto serves = [this](std::int64_t width, std::int64_t height) {
        return (width >= previewBoxWidth_ || height >= previewBoxHeight_) &&
               (height >= previewBoxWidth_ || width >= previewBoxHeight_);
    };
    const double ratio = double(main_.Width) / main_.Height;
    std::optional<TFrame> best;
    for (const std::optional<TByteRange>& range : {FindExifThumbnail(data_.data(), data_.size()),
                                                   FindMpfPreview(data_.data(), data_.size())}) {
        if (!range) {
            continue;
        }
        const std::uint8_t* start = data_.data() + range->Offset;
        THeaderInfo info{};
        std::vector<std::uint8_t> exif;
        std::vector<std::uint8_t> profile;
        TErrorManager err;
        if (FramePrecision(start, range->Length) != 8 ||
            !ReadHeader(start, static_cast<unsigned long>(range->Length), &info, &exif, &profile,
                        &err) ||
            !FitsBitmap(info) || !FitsMemory(info) || info.warnings != 0) {
            continue;
        }
        const double previewRatio = double(info.width) / info.height;
        const bool smaller =
            std::int64_t(info.width) <= main_.Width && std::int64_t(info.height) <= main_.Height;
        if (!smaller || std::abs(previewRatio - ratio) > 0.03 * std::max(ratio, previewRatio) ||
            !serves(info.width, info.height)) {
            continue;
        }
        if (!best ||
            std::int64_t(info.width) * info.height < std::int64_t(best->Width) * best->Height) {
            best = FrameOf<TFrame>(info, *range, std::move(profile));
        }
    }
    return best;
}

void TJPEGImage::SetPreviewBox(std::int32_t width, std::int32_t height) {
    previewBoxWidth_ = width;
    previewBoxHeight_ = height;
}

void TJPEGImage::SetMinimumDecodeSize(std::int32_t width, std::int32_t height) {
    minimumWidth_ = width;
    minimumHeight_ = height;
    ChooseScale();
}

void TJPEGImage::ChooseScale() {
    const TFrame& source = Source();
    int scale = 8;
    if (minimumWidth_ > 0 || minimumHeight_ > 0) {
        for (scale = 1; scale < 8; ++scale) {
            if (std::int64_t(ScaledSize(JDIMENSION(source.Width), scale)) >= minimumWidth_ &&
                std::int64_t(ScaledSize(JDIMENSION(source.Height), scale)) >= minimumHeight_) {
                break;
            }
        }
    }
    if (scale != scale_) {
        scale_ = scale;
        bitmap_.reset();
    }
}

const TBitmap& TJPEGImage::PixelBitmap() {
    if (!bitmap_) {
        Decode();
    }
    return *bitmap_;
}

void TJPEGImage::Decode() {
    if (data_.empty()) {
        throw EInvalidGraphic("JPEG error: no image loaded");
    }
    if (preview_) {
        try {
            DecodeFrame(*preview_);
            if (warnings_ == 0) {
                return;
            }
        } catch (const EInvalidGraphic&) {
        }
        // A damaged preview gives way to the whole picture.
        preview_.reset();
        bitmap_.reset();
        scale_ = 8;
        ChooseScale();
    }
    DecodeFrame(main_);
}

void TJPEGImage::DecodeFrame(const TFrame& frame) {
    const JDIMENSION width = ScaledSize(JDIMENSION(frame.Width), scale_);
    const JDIMENSION height = ScaledSize(JDIMENSION(frame.Height), scale_);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(frame.Grayscale ? pf8bit : pf24bit);
    bitmap->SetSize(std::int32_t(width), std::int32_t(height));

    TDecodeTarget target{};
    target.bits = bitmap->Bits();
    target.stride = bitmap->RowStride();
    target.width = width;
    target.height = height;
    target.scale = scale_;
    target.grayscale = frame.Grayscale;
    std::shared_ptr<const TColourStage> stage;
    if (ColourManaged() && stageSource_) {
        const TColourLayout layout =
            frame.Grayscale ? TColourLayout::Gray
            : frame.Cmyk ? (frame.AdobeInverted ? TColourLayout::InvertedCMYK : TColourLayout::CMYK)
                         : TColourLayout::BGR;
        stage = stageSource_(frame.Profile, layout);
    }
    target.stage = stage.get();
    TErrorManager err;
    if (!Decompress(data_.data() + frame.Range.Offset,
                    static_cast<unsigned long>(frame.Range.Length), &target, &err)) {
        RaiseJpegError(err);
    }
    if (frame.Grayscale) {
        TPalette palette(std::size_t(target.paletteSize));
        for (int i = 0; i < target.paletteSize; ++i) {
            const std::uint8_t v = target.palette[i];
            std::uint8_t bgr[3] = {v, v, v};
            if (stage) {
                stage->Convert(&v, bgr, 1);
            }
            palette[std::size_t(i)] = {bgr[2], bgr[1], bgr[0], 0};
        }
        bitmap->SetPalette(std::move(palette));
    }
    warnings_ = int(target.warnings);
    bitmap_ = std::move(bitmap);
}

}  // namespace corvala
