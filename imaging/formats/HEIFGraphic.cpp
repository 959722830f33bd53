#include "imaging/formats/HEIFGraphic.h"
#include "imaging/ColourProfiles.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ReaderFactory.h"
#include "imaging/formats/StreamBytes.h"

namespace corvala {

namespace {

struct TContextDeleter {
    void operator()(heif_context* Context) const { heif_context_free(Context); }
};
struct THandleDeleter {
    void operator()(const heif_image_handle* Handle) const { heif_image_handle_release(Handle); }
};
struct TImageDeleter {
    void operator()(const heif_image* Image) const { heif_image_release(Image); }
};
struct TOptionsDeleter {
    void operator()(heif_decoding_options* Options) const { heif_decoding_options_free(Options); }
};
using TContextPtr = std::unique_ptr<heif_context, TContextDeleter>;
using THandlePtr = std::unique_ptr<const heif_image_handle, THandleDeleter>;
using TImagePtr = std::unique_ptr<const heif_image, TImageDeleter>;
using TOptionsPtr = std::unique_ptr<heif_decoding_options, TOptionsDeleter>;

// No side of any image in a file (tiles, alpha planes and thumbnails
// included) may be longer than a square picture of one byte per pixel
// within the bitmap limit: 32768 pixels, 1024 in fuzz builds. libheif
// refuses longer ones before it allocates for them.
const int kMaxImageSide = int(std::sqrt(double(TBitmap::kMaxPixelBytes)));

// While the rows are handed over, libheif still holds the decoded planes
// and their interleaved 8-bit copy beside the bitmap: about three pictures
// of the bitmap's size, which together must fit what one bitmap may take.
constexpr std::int64_t kPicturesHeldByADecode = 3;

// A thumbnail stands in for the primary picture only with the same
// proportions, within this fraction.
constexpr double kProportionTolerance = 0.01;

// Bytes of the file read to tell whether it is HEIF.
constexpr std::size_t kSignatureBytes = 64;

std::string ShortFeature(const heif_error& Error) {
    if (Error.code == heif_error_Unsupported_filetype) {
        return "HEIF file type";
    }
    switch (Error.subcode) {
        case heif_suberror_Unsupported_codec:
            return "HEIF codec";
        case heif_suberror_Unsupported_image_type:
            return "HEIF image type";
        case heif_suberror_Unsupported_color_conversion:
            return "HEIF colour conversion";
        case heif_suberror_Unsupported_data_version:
            return "HEIF data version";
        case heif_suberror_Unsupported_item_construction_method:
        case heif_suberror_Unsupported_header_compression_method:
            return "HEIF item storage";
        default:
            return "HEIF feature";
    }
}

// Raises the error libheif reported, when it reported one: unsupported
// files and features as EUnsupportedGraphic, a security limit as
// ETooLargeGraphic, everything else as damaged data.
void Check(const heif_error& Error) {
    if (Error.code == heif_error_Ok) {
        return;
    }
    const std::string message = std::string("Cannot load image. HEIF: ") +
                                (Error.message != nullptr ? Error.message : "unknown error");
    switch (Error.code) {
        case heif_error_Unsupported_filetype:
        case heif_error_Unsupported_feature:
            throw EUnsupportedGraphic(message, ShortFeature(Error));
        case heif_error_Memory_allocation_error:
            throw ETooLargeGraphic(message);
        default:
            throw EInvalidGraphic(message);
    }
}

// Refuses a picture whose decode would hold more than the bitmap limit.
void CheckDecodeSize(TPixelFormat Format, std::int64_t Width, std::int64_t Height) {
    TBitmap::CheckSize(Format, Width, Height);
    if (TBitmap::RowStrideFor(Format, Width) * Height * kPicturesHeldByADecode >
        TBitmap::kMaxPixelBytes) {
        throw ETooLargeGraphic("Image size " + std::to_string(Width) + " x " +
                               std::to_string(Height) + " is too large");
    }
}

TPixelFormat FormatFor(const heif_image_handle* Picture) {
    return heif_image_handle_has_alpha_channel(Picture) != 0 ? pf32bit : pf24bit;
}

bool SameProportions(std::int64_t Width, std::int64_t Height, std::int64_t OtherWidth,
                     std::int64_t OtherHeight) {
    const double cross = double(Width) * double(OtherHeight);
    const double other = double(Height) * double(OtherWidth);
    return std::abs(cross - other) <= kProportionTolerance * other;
}

std::vector<std::uint8_t> ReadExif(const heif_image_handle* Picture) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(Picture, "Exif", &id, 1) != 1) {
        return {};
    }
    const std::size_t size = heif_image_handle_get_metadata_size(Picture, id);
    if (size == 0 || size > std::size_t(kMaxInMemoryFileBytes)) {
        return {};
    }
    std::vector<std::uint8_t> exif(size);
    if (heif_image_handle_get_metadata(Picture, id, exif.data()).code != heif_error_Ok) {
        return {};
    }
    return exif;
}

// The picture's colour space as an ICC profile: its own profile (prof or
// rICC), else one made from the primaries of its nclx box where they are
// not those of sRGB. Transfer curves of HDR (PQ, HLG) are not tone-mapped
// here, so those pictures get no profile.
std::vector<std::uint8_t> ReadColourProfile(const heif_image_handle* Picture) {
    constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;
    std::vector<std::uint8_t> profile;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(Picture);
    if (size > 0 && size <= kMaxProfileBytes) {
        profile.resize(size);
        if (heif_image_handle_get_raw_color_profile(Picture, profile.data()).code ==
            heif_error_Ok) {
            return profile;
        }
        profile.clear();
    }
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(Picture, &raw);
    // Owned whatever the answer: libheif may hand over a profile together
    // with an error about its values.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        raw, heif_nclx_color_profile_free);
    if (error.code != heif_error_Ok || !nclx) {
        return profile;
    }
    const bool srgbPrimaries = nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx->color_primaries == heif_color_primaries_unspecified;
    const auto transfer = nclx->transfer_characteristics;
    const bool srgbLike = transfer == heif_transfer_characteristic_IEC_61966_2_1 ||
                          transfer == heif_transfer_characteristic_ITU_R_BT_709_5 ||
                          transfer == heif_transfer_characteristic_ITU_R_BT_601_6 ||
                          transfer == heif_transfer_characteristic_unspecified;
    if (srgbPrimaries || !srgbLike) {
        return profile;
    }
    return ProfileFromChromaticities(
        {nclx->color_primary_white_x, nclx->color_primary_white_y, nclx->color_primary_red_x,
         nclx->color_primary_red_y, nclx->color_primary_green_x, nclx->color_primary_green_y,
         nclx->color_primary_blue_x, nclx->color_primary_blue_y},
        kSRGBCurve);
}

// The smallest of the primary's thumbnails that fills the box and has the
// primary's proportions; null when none does.
template <class TServes>
THandlePtr ServingThumbnail(const heif_image_handle* Primary, TServes Serves) {
    const int count = heif_image_handle_get_number_of_thumbnails(Primary);
    if (count <= 0) {
        return {};
    }
    std::vector<heif_item_id> ids(std::size_t(count), 0);
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(Primary, ids.data(), count);
    const std::int64_t width = heif_image_handle_get_width(Primary);
    const std::int64_t height = heif_image_handle_get_height(Primary);
    THandlePtr best;
    for (int i = 0; i < std::min(listed, count); ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(Primary, ids[std::size_t(i)], &raw).code !=
            heif_error_Ok) {
            continue;
        }
        THandlePtr thumbnail(raw);
        const std::int64_t w = heif_image_handle_get_width(raw);
        const std::int64_t h = heif_image_handle_get_height(raw);
        const bool smaller = w < width && h < height;
        if (!smaller || !Serves(w, h) || !SameProportions(w, h, width, height)) {
            continue;
        }
        if (!best || w * h < std::int64_t(heif_image_handle_get_width(best.get())) *
                                 heif_image_handle_get_height(best.get())) {
            best = std::move(thumbnail);
        }
    }
    return best;
}

}  // namespace

struct THEIFGraphic::TFile {
    // Read without a copy: the bytes outlive the context and its handles.
    std::vector<std::uint8_t> Bytes;
    TContextPtr Context;
    THandlePtr Primary;
};

THEIFGraphic::THEIFGraphic() = default;
THEIFGraphic::~THEIFGraphic() = default;

const char* THEIFGraphic::FormatName() const {
    return kFormatNameHEIF;
}

bool THEIFGraphic::RecognizesStream(TStream& Stream) {
    // The brands the reader factory knows: libheif's own check looks at the
    // major brand only and misses files that name HEIC among the others.
    const std::vector<std::uint8_t> head = PeekStream(Stream, kSignatureBytes);
    return ReaderKindForContent(head.data(), head.size()) == TReaderKind::HEIF;
}

bool THEIFGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    file_.reset();
    exif_.clear();
    if (!RecognizesStream(Stream)) {
        return false;
    }
    auto file = std::make_unique<TFile>();
    file->Bytes = ReadRestOfStream(Stream);
    file->Context.reset(heif_context_alloc());
    if (!file->Context) {
        throw ETooLargeGraphic("Cannot load image. HEIF: out of memory");
    }
    heif_context_set_maximum_image_size_limit(file->Context.get(), kMaxImageSide);
    // The program reads several files at once already: tiles are decoded
    // on the calling thread.
    heif_context_set_max_decoding_threads(file->Context.get(), 0);
    Check(heif_context_read_from_memory_without_copy(file->Context.get(), file->Bytes.data(),
                                                     file->Bytes.size(), nullptr));
    heif_image_handle* primary = nullptr;
    Check(heif_context_get_primary_image_handle(file->Context.get(), &primary));
    file->Primary.reset(primary);

    TImageProperties& p = Properties;
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    p.ImageWidth = std::uint32_t(std::max(0, heif_image_handle_get_width(primary)));
    p.ImageHeight = std::uint32_t(std::max(0, heif_image_handle_get_height(primary)));
    p.SampleBits = 8;
    p.SampleCount = alpha ? 4 : 3;
    p.PixelBits = std::uint8_t(p.SampleCount * p.SampleBits);
    p.ColorModel = alpha ? cmRGBA : cmRGB;
    p.AlphaPresent = alpha;
    exif_ = ReadExif(primary);
    file_ = std::move(file);
    return true;
}

void THEIFGraphic::ReadFromStream(TStream& Stream) {
    loadedThumbnail_ = false;
    auto guard = BeginLoad(Stream);
    // Released with the load, whichever way it ends.
    const std::unique_ptr<TFile> file = std::move(file_);
    const heif_image_handle* primary = file->Primary.get();

    const THandlePtr thumbnail = ServingThumbnail(
        primary, [this](std::int64_t w, std::int64_t h) { return SmallerPictureServes(w, h); });
    bool decoded = false;
    if (thumbnail) {
        // A thumbnail that fails falls back on the primary picture.
        try {
            Decode(thumbnail.get());
            decoded = true;
            loadedThumbnail_ = true;
        } catch (const EInvalidGraphic&) {
            ReleaseImage();
        }
    }
    if (!decoded) {
        Decode(primary);
    }
    guard.Finish();
}

void THEIFGraphic::Decode(const heif_image_handle* Picture) {
    Properties.ColourProfile = ReadColourProfile(Picture);
    const TPixelFormat format = FormatFor(Picture);
    const bool alpha = format == pf32bit;
    CheckDecodeSize(format, heif_image_handle_get_width(Picture),
                    heif_image_handle_get_height(Picture));

    const TOptionsPtr options(heif_decoding_options_alloc());
    if (!options) {
        throw ETooLargeGraphic("Cannot load image. HEIF: out of memory");
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(
        Picture, &raw, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const TImagePtr image(raw);
    Check(error);

    const int samples = alpha ? 4 : 3;
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (plane == nullptr || width <= 0 || height <= 0 ||
        heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != samples * 8 ||
        std::int64_t(stride) < std::int64_t(width) * samples) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameHEIF});
    }
    CheckDecodeSize(format, width, height);

    // Rows count from the top again when a failed thumbnail left some.
    TImageProperties& p = Properties;
    p.ImageWidth = std::uint32_t(width);
    p.ImageHeight = std::uint32_t(height);
    p.RowCursor = 0;
    ProgressRect = TRect{0, 0, width, 1};
    ColorManager.SetSourceModel(alpha ? cmRGBA : cmRGB);
    ColorManager.SetSourceSampleCount(std::uint8_t(samples));
    ColorManager.SetSourceSampleBits(8);
    ColorManager.SetTargetModel(alpha ? cmBGRA : cmBGR);
    ColorManager.SetTargetSampleCount(std::uint8_t(samples));
    ColorManager.SetTargetSampleBits(8);
    SetPixelFormat(format);
    SizeBitmapToImage();
    SetHasAlpha(alpha);

    StartTransfer();
    for (int y = 0; y < height; ++y) {
        ColorManager.ConvertScanline(plane + std::size_t(y) * std::size_t(stride), ScanLine(y),
                                     std::uint32_t(width));
        AdvanceRow();
    }
}

}  // namespace corvala
