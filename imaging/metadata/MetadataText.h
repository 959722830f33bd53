#pragma once

#include <cstdint>
#include <string>

#include "imaging/metadata/PictureMetadata.h"

namespace corvala {

// Picture metadata as a caption shows it (UTF-8).

// "2023-02-21", or "2023-02-21 14:33" with the time.
std::string FormatDate(const TLocalDateTime& Date, bool WithTime);

// "1/250 s" below a third of a second, "0.5 s", "1.3 s", "30 s" above.
std::string FormatExposureTime(const TRational& Time);
// "f/2.8", "f/8", "f/11".
std::string FormatFNumber(double FNumber);
// "ISO 200".
std::string FormatIso(std::int64_t Iso);
// The three that the file has, in that order, with spaces between
// ("1/250 s f/8 ISO 200"); empty without any.
std::string FormatExposure(const TPictureMetadata& Metadata);

// "512 bytes", "160 kB", "2.4 MB", "1.2 GB": units of 1000, one decimal
// below 10 units, as the desktop's file manager counts them.
std::string FormatFileSize(std::int64_t Bytes);

// "4032 × 3024".
std::string FormatPixelSize(std::int64_t Width, std::int64_t Height);

// The camera as people name it: the maker's name without company words
// ("NIKON CORPORATION" is "NIKON"), left out where the model already
// starts with it ("Canon EOS 350D", not "Canon Canon EOS 350D").
std::string CameraName(const std::string& Make, const std::string& Model);

}  // namespace corvala
