#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvala {

// A moment as a camera's clock showed it: local time of no stated zone,
// the way Exif stores it. Compared field by field.
struct TLocalDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    friend auto operator<=>(const TLocalDateTime&, const TLocalDateTime&) = default;
};

// An Exif rational such as an exposure time of 1/250 s.
struct TRational {
    std::int64_t Numerator = 0;
    std::int64_t Denominator = 1;

    double Value() const { return double(Numerator) / double(Denominator); }
};

// What a picture file says about itself beside its pixels. Every field is
// unset where the file does not say it (or says nonsense).
struct TPictureMetadata {
    // Exif DateTimeOriginal, or DateTimeDigitized where that is missing.
    std::optional<TLocalDateTime> DateTaken;
    // The camera's maker and model as Exif gives them, spaces trimmed.
    std::string Make;
    std::string Model;
    std::optional<TRational> ExposureTime;
    std::optional<double> FNumber;
    std::optional<std::int64_t> Iso;
    // The stored picture's size, and the Exif orientation (1 to 8) it is
    // to be turned by; HEIF files give their size already turned, and 1.
    std::optional<std::int64_t> PixelWidth;
    std::optional<std::int64_t> PixelHeight;
    int Orientation = 1;
    // From the file system.
    std::optional<std::int64_t> FileSize;
    std::optional<TLocalDateTime> Modified;
};

// Reads the metadata of a picture file without decoding its pixels: Exif
// of JPEG, TIFF, PNG, WebP, HEIF/AVIF and camera raw files (through
// libexiv2), size and modification time from the file system. Never
// throws: a damaged, unreadable or unknown file gives what could be learnt
// (at least the file system's part when the file exists). Safe to call
// from several threads at once.
TPictureMetadata ReadPictureMetadata(const std::string& Path);

// "YYYY:MM:DD HH:MM:SS" as Exif writes dates; nullopt for anything else
// (blank dates of "    :  :     :  :  ", zeros, impossible values).
std::optional<TLocalDateTime> ParseExifDateTime(const std::string& Text);

}  // namespace corvala
