/*
 * Turns an embedded ICC profile into a LittleCMS transform to sRGB and applies it to rows of
 * pixels or to palettes. ColourStageFor chooses the profile, falling back to the default one for a
 * CMYK picture that has none. It then asks the shared cache and, on a miss, builds the stage
 * through BuildStage. It caches the result even when it is nullptr, so a rejected profile is not
 * parsed again. All profiles and transforms come from one LittleCMS context whose error handler
 * drops reports, so a failed open or transform shows only as a null handle. ConvertBitmapToSRGB
 * chooses the layout from the bitmap's pixel format and rewrites rows or palette entries in place.
 */
#include "imaging/ColourProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <utility>

#include "framework/Bitmap.h"

namespace corvala {

namespace {

// Read once, on the first call of DefaultCmykProfile; if the file cannot be opened the profile
// stays empty for the life of the process.
constexpr const char* kDefaultCmykProfilePath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// Profiles larger than this are not photographs' profiles; refusing them
// keeps a hostile file from making LittleCMS parse megabytes of tables.
constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;
// Most entries the cache holds; an insert that makes the list longer than this drops the least
// recently used entry.
constexpr std::size_t kCachedStages = 16;

// LittleCMS reports damaged profiles through a handler; a damaged profile
// is simply not used, so the reports are dropped.
void IgnoreLittleCmsError(cmsContext, cmsUInt32Number, const char*) {}

// One context for every profile and transform, with the silent handler.
cmsContext SharedContext() {
    // Created on first use; the static initialisation runs once even when several threads call at
    // the same time.
    static const cmsContext context = [] {
        cmsContext made = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(made, IgnoreLittleCmsError);
        return made;
    }();
    return context;
}

// Deleter for profile handles, so each early return closes the profiles opened before it.
struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfileHandle = std::unique_ptr<void, TProfileCloser>;

// Owns one transform and deletes it with the stage; copying is deleted so the transform is never
// deleted twice. The pixel sizes must match the formats the transform was created with, since
// Convert advances its pointers by them.
class TLittleCmsStage final : public TColourStage {
  public:
    explicit TLittleCmsStage(cmsHTRANSFORM transform) : transform_(transform) {}
    ~TLittleCmsStage() override { cmsDeleteTransform(transform_); }
    TLittleCmsStage(const TLittleCmsStage&) = delete;
    TLittleCmsStage& operator=(const TLittleCmsStage&) = delete;

    void Convert(const std::uint8_t* Source, std::uint8_t* Target,
                 std::size_t Pixels) const noexcept override {
        // cmsDoTransform counts pixels in 32 bits.
        constexpr std::size_t kStep = std::size_t(1) << 30;
        // Splits the run into pieces of at most 2^30 pixels; for example 3·2^30 pixels take three
        // calls, each moving Source and Target on by that many pixels times their byte sizes.
        while (Pixels > 0) {
            const std::size_t n = std::min(Pixels, kStep);
            cmsDoTransform(transform_, Source, Target, cmsUInt32Number(n));
            Pixels -= n;
            Source += n * sourceBytes_;
            Target += n * targetBytes_;
        }
    }

    void SetPixelBytes(std::size_t source, std::size_t target) {
        sourceBytes_ = source;
        targetBytes_ = target;
    }

  private:
    cmsHTRANSFORM transform_;
    std::size_t sourceBytes_ = 3;
    std::size_t targetBytes_ = 3;
};

// The LittleCMS pixel formats of a layout, the colour space its profile must have, and the bytes
// per pixel on each side. Only BGRA keeps four output bytes; gray and both CMYK layouts come out
// as three-byte BGR.
struct TLayoutFormat {
    cmsColorSpaceSignature space;
    cmsUInt32Number input;
    cmsUInt32Number output;
    std::size_t inputBytes;
    std::size_t outputBytes;
};

TLayoutFormat FormatOf(TColourLayout layout) {
    switch (layout) {
        case TColourLayout::BGRA:
            return {cmsSigRgbData, TYPE_BGRA_8, TYPE_BGRA_8, 4, 4};
        case TColourLayout::Gray:
            return {cmsSigGrayData, TYPE_GRAY_8, TYPE_BGR_8, 1, 3};
        case TColourLayout::CMYK:
            return {cmsSigCmykData, TYPE_CMYK_8, TYPE_BGR_8, 4, 3};
        case TColourLayout::InvertedCMYK:
            return {cmsSigCmykData, TYPE_CMYK_8_REV, TYPE_BGR_8, 4, 3};
        case TColourLayout::BGR:
            break;
    }
    // BGR, and any value outside the enum, fall through to three-byte BGR in and out.
    return {cmsSigRgbData, TYPE_BGR_8, TYPE_BGR_8, 3, 3};
}

bool IsCmyk(TColourLayout layout) {
    return layout == TColourLayout::CMYK || layout == TColourLayout::InvertedCMYK;
}

// An RGB profile that describes sRGB itself: converting would only cost
// time (and round the levels).
bool DescribesSRGB(cmsHPROFILE profile) {
    std::array<char, 128> name{};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", name.data(),
                           cmsUInt32Number(name.size()));
    const std::string_view description(name.data());
    return description.starts_with("sRGB IEC61966-2.1") || description == "sRGB" ||
           description == "sRGB built-in";
}

std::shared_ptr<const TColourStage> BuildStage(const std::vector<std::uint8_t>& profile,
                                               TColourLayout layout) {
    // 128 bytes is the size of an ICC header, so anything shorter cannot be a profile; anything
    // above kMaxProfileBytes is refused before LittleCMS reads it.
    if (profile.size() < 128 || profile.size() > kMaxProfileBytes) {
        return nullptr;
    }
    const cmsContext context = SharedContext();
    TProfileHandle source(
        cmsOpenProfileFromMemTHR(context, profile.data(), cmsUInt32Number(profile.size())));
    if (!source) {
        return nullptr;
    }
    const TLayoutFormat format = FormatOf(layout);
    // A profile of another space than the samples, an RGB profile on a CMYK picture say, gives no
    // stage rather than a transform of the wrong input.
    if (cmsGetColorSpace(source.get()) != format.space) {
        return nullptr;
    }
    // Only RGB profiles are checked for being sRGB; gray and CMYK profiles always need converting
    // to the RGB output.
    if (format.space == cmsSigRgbData && DescribesSRGB(source.get())) {
        return nullptr;
    }
    TProfileHandle srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb) {
        return nullptr;
    }
    cmsUInt32Number flags = cmsFLAGS_NOCACHE;  // so that threads may share it
    // With BGRA the transform carries the fourth byte of each pixel through unchanged.
    if (layout == TColourLayout::BGRA) {
        flags |= cmsFLAGS_COPY_ALPHA;
    }
    const cmsHTRANSFORM transform = cmsCreateTransformTHR(
        context, source.get(), format.input, srgb.get(), format.output, INTENT_PERCEPTUAL, flags);
    if (transform == nullptr) {
        return nullptr;
    }
    auto stage = std::make_shared<TLittleCmsStage>(transform);
    stage->SetPixelBytes(format.inputBytes, format.outputBytes);
    return stage;
}

// The stages made last, most recently used first. A profile is known by
// its bytes: two files of one camera carry the same bytes.
class TStageCache {
  public:
    // Compares the whole byte vectors; a hit moves the entry to the front, which keeps the list in
    // most-recently-used order. A cached nullptr comes back as nullptr, the same as a miss, which
    // is why Knows exists.
    std::shared_ptr<const TColourStage> Find(const std::vector<std::uint8_t>& profile,
                                             TColourLayout layout) {
        std::lock_guard lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->layout == layout && entry->profile == profile) {
                entries_.splice(entries_.begin(), entries_, entry);
                return entries_.front().stage;
            }
        }
        return nullptr;
    }
    // Tells a cached nullptr, a profile already rejected, from a miss, without changing the order.
    bool Knows(const std::vector<std::uint8_t>& profile, TColourLayout layout) {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(), [&](const TEntry& entry) {
            return entry.layout == layout && entry.profile == profile;
        });
    }
    // The new entry goes to the front, and once the list exceeds kCachedStages the last entry is
    // dropped.
    void Insert(const std::vector<std::uint8_t>& profile, TColourLayout layout,
                std::shared_ptr<const TColourStage> stage) {
        std::lock_guard lock(mutex_);
        entries_.push_front({profile, layout, std::move(stage)});
        if (entries_.size() > kCachedStages) {
            entries_.pop_back();
        }
    }

  private:
    struct TEntry {
        std::vector<std::uint8_t> profile;
        TColourLayout layout;
        std::shared_ptr<const TColourStage> stage;  // nullptr: nothing to do
    };
    std::mutex mutex_;
    std::list<TEntry> entries_;
};

TStageCache& StageCache() {
    static TStageCache cache;
    return cache;
}

}  // namespace

// Same size limits as BuildStage; the profile is opened only to see whether it parses, and the
// handle closes it.
bool IsUsableProfile(const std::vector<std::uint8_t>& Profile) {
    if (Profile.size() < 128 || Profile.size() > kMaxProfileBytes) {
        return false;
    }
    TProfileHandle profile(
        cmsOpenProfileFromMemTHR(SharedContext(), Profile.data(), cmsUInt32Number(Profile.size())));
    return profile != nullptr;
}

std::vector<std::uint8_t> ProfileFromChromaticities(const TChromaticities& Values, double Gamma) {
    std::vector<std::uint8_t> bytes;
    // Each chromaticity must be positive with x + y at most 1, and the gamma positive or exactly
    // kSRGBCurve (0). For instance (0.3127, 0.3290) passes, while (0.7, 0.4) fails since 1.1
    // exceeds 1.
    const auto valid = [](double x, double y) { return x > 0 && y > 0 && x + y <= 1.0; };
    if (!valid(Values[0], Values[1]) || !valid(Values[2], Values[3]) ||
        !valid(Values[4], Values[5]) || !valid(Values[6], Values[7]) ||
        !(Gamma > 0 || Gamma == kSRGBCurve)) {
        return bytes;
    }
    const cmsContext context = SharedContext();
    const cmsCIExyY white = {Values[0], Values[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {Values[2], Values[3], 1.0}, {Values[4], Values[5], 1.0}, {Values[6], Values[7], 1.0}};
    // The sRGB curve: a power of 2.4 with a straight start.
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // Parametric type 4 gives the piecewise sRGB curve from the array above; any other gamma
    // becomes a plain power curve.
    cmsToneCurve* curve = Gamma == kSRGBCurve ? cmsBuildParametricToneCurve(context, 4, srgb)
                                              : cmsBuildGamma(context, Gamma);
    if (curve == nullptr) {
        return bytes;
    }
    // The same curve serves all three channels, and it is freed as soon as the profile is built.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    TProfileHandle profile(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    // The profile is saved twice: first with a null buffer to learn the size, then into a vector
    // of that size. Any failure returns an empty vector.
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return bytes;
    }
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        bytes.clear();
    }
    return bytes;
}

const std::vector<std::uint8_t>& DefaultCmykProfile() {
    // A missing or unreadable file gives an empty vector, which ColourStageFor then treats as no
    // profile.
    static const std::vector<std::uint8_t> profile = [] {
        std::ifstream file(kDefaultCmykProfilePath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
    }();
    return profile;
}

std::shared_ptr<const TColourStage> ColourStageFor(const std::vector<std::uint8_t>& Profile,
                                                   TColourLayout Layout) {
    // Only CMYK layouts fall back to the default profile; an empty profile for any other layout,
    // or an empty default, gives nullptr.
    const std::vector<std::uint8_t>& profile =
        Profile.empty() && IsCmyk(Layout) ? DefaultCmykProfile() : Profile;
    if (profile.empty()) {
        return nullptr;
    }
    TStageCache& cache = StageCache();
    if (auto stage = cache.Find(profile, Layout)) {
        return stage;
    }
    if (cache.Knows(profile, Layout)) {
        return nullptr;  // known to be unusable or sRGB already
    }
    // Two threads may build the same stage at once; both are correct and
    // the cache keeps the later one.
    auto stage = BuildStage(profile, Layout);
    // Failures are inserted too, as nullptr, so the next request for the same bytes and layout
    // stops at Knows.
    cache.Insert(profile, Layout, stage);
    return stage;
}

TColourStageSource LittleCmsStageSource() {
    return [](const std::vector<std::uint8_t>& Profile, TColourLayout Layout) {
        return ColourStageFor(Profile, Layout);
    };
}

void ConvertBitmapToSRGB(TBitmap& Bitmap, const std::vector<std::uint8_t>& Profile) {
    if (Profile.empty() || Bitmap.Empty()) {
        return;
    }
    switch (Bitmap.PixelFormat()) {
        case pf24bit:
        case pf32bit: {
            // 32-bit pixels use the BGRA layout, so alpha is carried through; 24-bit ones use BGR.
            // Each row is converted in place, Width pixels from the start of its scan line.
            const bool alpha = Bitmap.PixelFormat() == pf32bit;
            const auto stage =
                ColourStageFor(Profile, alpha ? TColourLayout::BGRA : TColourLayout::BGR);
            if (!stage) {
                return;
            }
            for (std::int32_t y = 0; y < Bitmap.Height(); ++y) {
                std::uint8_t* row = Bitmap.ScanLine(y);
                stage->Convert(row, row, std::size_t(Bitmap.Width()));
            }
            return;
        }
        case pf1bit:
        case pf4bit:
        case pf8bit: {
            TPalette palette = Bitmap.Palette();
            if (palette.empty()) {
                return;
            }
            // A grey profile reads the palette's greys; an RGB one its colours.
            const bool grey = std::all_of(palette.begin(), palette.end(), [](const auto& e) {
                return e.peRed == e.peGreen && e.peGreen == e.peBlue;
            });
            auto stage = grey ? ColourStageFor(Profile, TColourLayout::Gray) : nullptr;
            const bool byGrey = stage != nullptr;
            if (!stage) {
                stage = ColourStageFor(Profile, TColourLayout::BGR);
            }
            if (!stage) {
                return;
            }
            for (TPaletteEntry& entry : palette) {
                const std::uint8_t bgr[3] = {entry.peBlue, entry.peGreen, entry.peRed};
                std::uint8_t out[3];
                // A gray stage reads one byte, the red one, which equals green and blue here; an
                // RGB stage reads the copy in BGR order. Either way out is BGR and is written back
                // channel by channel.
                stage->Convert(byGrey ? &entry.peRed : bgr, out, 1);
                entry.peBlue = out[0];
                entry.peGreen = out[1];
                entry.peRed = out[2];
            }
            // The converted copy replaces the bitmap's palette in one step.
            Bitmap.SetPalette(std::move(palette));
            return;
        }
        // Other pixel formats are left unconverted.
        default:
            return;
    }
}

}  // namespace corvala
