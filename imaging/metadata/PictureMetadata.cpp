#include "imaging/metadata/PictureMetadata.h"

#include <sys/stat.h>

#include <libheif/heif.h>
#include <exiv2/exiv2.hpp>

#include <cctype>
#include <ctime>
#include <memory>
#include <mutex>

#include "imaging/formats/ExifOrientation.h"

namespace corvala {

namespace {

// Exiv2 0.27 must set up its XMP toolkit once before threads read files;
// its messages about odd files would go to standard error; and BMFF
// (HEIF, AVIF, CR3) support is compiled in but off until asked for.
void SetUpExiv2Once() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
    });
}

std::string Trimmed(const std::string& Text) {
    const auto Blank = [](char C) { return C == '\0' || std::isspace((unsigned char)C) != 0; };
    std::size_t First = 0;
    std::size_t Last = Text.size();
    while (First < Last && Blank(Text[First])) {
        ++First;
    }
    while (Last > First && Blank(Text[Last - 1])) {
        --Last;
    }
    return Text.substr(First, Last - First);
}

const Exiv2::Exifdatum* Find(const Exiv2::ExifData& Exif, const char* Key) {
    const auto Found = Exif.findKey(Exiv2::ExifKey(Key));
    return Found != Exif.end() && Found->count() > 0 ? &*Found : nullptr;
}

std::string Text(const Exiv2::ExifData& Exif, const char* Key) {
    const Exiv2::Exifdatum* Datum = Find(Exif, Key);
    return Datum != nullptr ? Trimmed(Datum->toString()) : std::string();
}

std::optional<TRational> PositiveRational(const Exiv2::ExifData& Exif, const char* Key) {
    const Exiv2::Exifdatum* Datum = Find(Exif, Key);
    if (Datum == nullptr) {
        return std::nullopt;
    }
    const Exiv2::Rational Value = Datum->toRational();
    if (Value.first <= 0 || Value.second <= 0) {
        return std::nullopt;
    }
    return TRational{Value.first, Value.second};
}

std::optional<std::int64_t> PositiveInteger(const Exiv2::ExifData& Exif, const char* Key) {
    const Exiv2::Exifdatum* Datum = Find(Exif, Key);
    if (Datum == nullptr) {
        return std::nullopt;
    }
    const long Value = Datum->toLong();
    return Value > 0 ? std::optional<std::int64_t>(Value) : std::nullopt;
}

void ReadExif(const Exiv2::ExifData& Exif, TPictureMetadata& Result) {
    // DateTime (without Original) is when software last changed the file,
    // not when the picture was taken: the file's own time tells that as well.
    Result.DateTaken = ParseExifDateTime(Text(Exif, "Exif.Photo.DateTimeOriginal"));
    if (!Result.DateTaken) {
        Result.DateTaken = ParseExifDateTime(Text(Exif, "Exif.Photo.DateTimeDigitized"));
    }
    Result.Make = Text(Exif, "Exif.Image.Make");
    Result.Model = Text(Exif, "Exif.Image.Model");
    Result.ExposureTime = PositiveRational(Exif, "Exif.Photo.ExposureTime");
    if (const std::optional<TRational> F = PositiveRational(Exif, "Exif.Photo.FNumber")) {
        Result.FNumber = F->Value();
    }
    Result.Iso = PositiveInteger(Exif, "Exif.Photo.ISOSpeedRatings");
    const std::optional<std::int64_t> Orientation = PositiveInteger(Exif, "Exif.Image.Orientation");
    if (Orientation && ValidOrientation(int(*Orientation))) {
        Result.Orientation = int(*Orientation);
    }
}

struct THeifContextDeleter {
    void operator()(heif_context* Context) const { heif_context_free(Context); }
};
struct THeifHandleDeleter {
    void operator()(heif_image_handle* Handle) const { heif_image_handle_release(Handle); }
};

// Exiv2 0.27 answers the size of a HEIF or AVIF with the Exif pixel
// dimensions, which a resized copy keeps from its original: libheif reads
// the primary picture's own, after its turns, from the boxes alone.
void ReadHeifSize(const std::string& Path, TPictureMetadata& Result) {
    const std::unique_ptr<heif_context, THeifContextDeleter> Context(heif_context_alloc());
    if (!Context ||
        heif_context_read_from_file(Context.get(), Path.c_str(), nullptr).code != heif_error_Ok) {
        return;
    }
    heif_image_handle* Raw = nullptr;
    if (heif_context_get_primary_image_handle(Context.get(), &Raw).code != heif_error_Ok) {
        return;
    }
    const std::unique_ptr<heif_image_handle, THeifHandleDeleter> Primary(Raw);
    const int Width = heif_image_handle_get_width(Primary.get());
    const int Height = heif_image_handle_get_height(Primary.get());
    if (Width > 0 && Height > 0) {
        Result.PixelWidth = Width;
        Result.PixelHeight = Height;
    }
}

void ReadWithExiv2(const std::string& Path, TPictureMetadata& Result) {
    SetUpExiv2Once();
    // The factory hands over a std::auto_ptr; it is taken over at once.
    const std::unique_ptr<Exiv2::Image> Image(Exiv2::ImageFactory::open(Path).release());
    if (!Image) {
        return;
    }
    Image->readMetadata();
    ReadExif(Image->exifData(), Result);
    if (Image->imageType() == Exiv2::ImageType::bmff) {
        // HEIF's own transforms turn it; the Exif orientation is not applied.
        Result.Orientation = kOrientationAsStored;
        ReadHeifSize(Path, Result);
        return;
    }
    if (Image->pixelWidth() > 0 && Image->pixelHeight() > 0) {
        Result.PixelWidth = Image->pixelWidth();
        Result.PixelHeight = Image->pixelHeight();
    }
}

std::optional<TLocalDateTime> LocalTime(std::time_t Time) {
    std::tm Parts{};
    if (localtime_r(&Time, &Parts) == nullptr) {
        return std::nullopt;
    }
    return TLocalDateTime{Parts.tm_year + 1900, Parts.tm_mon + 1, Parts.tm_mday,
                          Parts.tm_hour,        Parts.tm_min,     Parts.tm_sec};
}

}  // namespace

std::optional<TLocalDateTime> ParseExifDateTime(const std::string& Text) {
    // "2023:02:21 14:33:08": digits at fixed places.
    constexpr std::size_t kLength = 19;
    if (Text.size() < kLength) {
        return std::nullopt;
    }
    const auto Number = [&](std::size_t At, std::size_t Digits) -> int {
        int Value = 0;
        for (std::size_t I = At; I < At + Digits; ++I) {
            if (std::isdigit((unsigned char)Text[I]) == 0) {
                return -1;
            }
            Value = Value * 10 + (Text[I] - '0');
        }
        return Value;
    };
    for (const std::size_t At : {4, 7}) {
        if (Text[At] != ':' && Text[At] != '-') {
            return std::nullopt;
        }
    }
    if (Text[10] != ' ' && Text[10] != 'T') {
        return std::nullopt;
    }
    if (Text[13] != ':' || Text[16] != ':') {
        return std::nullopt;
    }
    const TLocalDateTime Result{Number(0, 4),  Number(5, 2),  Number(8, 2),
                                Number(11, 2), Number(14, 2), Number(17, 2)};
    if (Result.Year < 1 || Result.Month < 1 || Result.Month > 12 || Result.Day < 1 ||
        Result.Day > 31 || Result.Hour < 0 || Result.Hour > 23 || Result.Minute < 0 ||
        Result.Minute > 59 || Result.Second < 0 || Result.Second > 60) {
        return std::nullopt;
    }
    return Result;
}

TPictureMetadata ReadPictureMetadata(const std::string& Path) {
    TPictureMetadata Result;
    struct stat Info {};
    if (stat(Path.c_str(), &Info) != 0) {
        return Result;
    }
    Result.FileSize = std::int64_t(Info.st_size);
    Result.Modified = LocalTime(Info.st_mtime);
    if (!S_ISREG(Info.st_mode)) {
        return Result;
    }
    // A damaged file's metadata never fails its sheet: whatever was read
    // before the error stays, the rest is unset.
    try {
        ReadWithExiv2(Path, Result);
    } catch (...) {  // Exiv2::Error, and std::bad_alloc for a hostile length
    }
    return Result;
}

}  // namespace corvala
