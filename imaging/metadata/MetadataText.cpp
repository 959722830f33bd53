/*
 * Turns picture metadata into the short texts a caption shows: dates, exposure values, file and
 * pixel sizes and a camera name. Helpers in the unnamed namespace do the shared work: printing
 * with one decimal, splitting into words on whitespace, lowercasing, and joining the non-empty
 * parts with single spaces. FormatExposure and CameraName build their results through Joined, so a
 * missing piece leaves no stray space. Nothing is kept between calls.
 */
#include "imaging/metadata/MetadataText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

namespace corvala {

namespace {

// Prints a value with one decimal, and without it where it is ".0".
std::string OneDecimal(double Value) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f", Value);
    std::string Result = Text;
    // "%.1f" gives at least three characters, so "8.0" becomes "8" and "3.0" becomes "3", while
    // "2.8" stays as it is.
    if (Result.size() > 2 && Result.compare(Result.size() - 2, 2, ".0") == 0) {
        Result.resize(Result.size() - 2);
    }
    return Result;
}

std::string TwoDigits(int Value) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "%02d", Value);
    return Text;
}

std::vector<std::string> Words(const std::string& Text) {
    std::vector<std::string> Result;
    std::istringstream Stream(Text);
    // Extraction splits on any run of whitespace, so leading, trailing or doubled blanks never
    // give empty words.
    for (std::string Word; Stream >> Word;) {
        Result.push_back(Word);
    }
    return Result;
}

std::string Lower(std::string Text) {
    // The byte goes through unsigned char so that UTF-8 bytes above 127 never reach tolower as
    // negative values.
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    return Text;
}

// Words of a maker's registered name that nobody says.
bool CompanyWord(const std::string& Word) {
    static constexpr std::array<std::string_view, 12> kWords = {
        "corporation", "corp.", "corp", "company", "co.", "co.,ltd.",
        "co.,ltd",     "ltd.",  "ltd",  "inc.",    "inc", "imaging"};
    std::string Plain = Lower(Word);
    // Trailing commas are cut so that "Co.," or "Ltd," still match the list.
    while (!Plain.empty() && Plain.back() == ',') {
        Plain.pop_back();
    }
    return std::find(kWords.begin(), kWords.end(), Plain) != kWords.end() || Plain == "optical";
}

std::string Joined(const std::vector<std::string>& Parts) {
    std::string Result;
    for (const std::string& Part : Parts) {
        if (Part.empty()) {
            continue;
        }
        // Empty parts are skipped, so Joined({"", "f/8", ""}) is "f/8", not " f/8 ".
        if (!Result.empty()) {
            Result += ' ';
        }
        Result += Part;
    }
    return Result;
}

}  // namespace

std::string FormatDate(const TLocalDateTime& Date, bool WithTime) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04d-%02d-%02d", Date.Year, Date.Month, Date.Day);
    std::string Result = Text;
    if (WithTime) {
        Result += ' ' + TwoDigits(Date.Hour) + ':' + TwoDigits(Date.Minute);
    }
    return Result;
}

std::string FormatExposureTime(const TRational& Time) {
    const double Seconds = Time.Value();
    // Cameras show times from about a third of a second up as decimals.
    if (Seconds >= 0.3) {
        return OneDecimal(Seconds) + " s";
    }
    // The time is shown as the nearest whole fraction: 0.004 s gives 1/0.004 = 250, which prints
    // as "1/250 s", and 1/60 rounds back to "1/60 s".
    const auto Denominator = std::int64_t(std::llround(1.0 / Seconds));
    return "1/" + std::to_string(Denominator) + " s";
}

std::string FormatFNumber(double FNumber) {
    return "f/" + OneDecimal(FNumber);
}

std::string FormatIso(std::int64_t Iso) {
    return "ISO " + std::to_string(Iso);
}

std::string FormatExposure(const TPictureMetadata& Metadata) {
    return Joined({Metadata.ExposureTime ? FormatExposureTime(*Metadata.ExposureTime) : "",
                   Metadata.FNumber ? FormatFNumber(*Metadata.FNumber) : "",
                   Metadata.Iso ? FormatIso(*Metadata.Iso) : ""});
}

std::string FormatFileSize(std::int64_t Bytes) {
    if (Bytes < 1000) {
        // Below 1000 the exact count is printed, a negative size as "0 bytes", and exactly one
        // byte in the singular.
        return std::to_string(std::max<std::int64_t>(Bytes, 0)) + (Bytes == 1 ? " byte" : " bytes");
    }
    static constexpr std::array<const char*, 4> kUnits = {"kB", "MB", "GB", "TB"};
    double Value = double(Bytes) / 1000.0;
    std::size_t Unit = 0;
    // 999.95 kB would print as "1000 kB": it is 1 MB.
    while (Unit + 1 < kUnits.size() && Value >= 999.5) {
        Value /= 1000.0;
        ++Unit;
    }
    // Below 9.95 one decimal is kept (9.94 prints "9.9"). From 9.95 the value is rounded to a
    // whole number, so 160.4 kB prints "160 kB" and 2 400 000 bytes print "2.4 MB".
    const std::string Number =
        Value < 9.95 ? OneDecimal(Value) : std::to_string(std::int64_t(std::llround(Value)));
    return Number + ' ' + kUnits[Unit];
}

std::string FormatPixelSize(std::int64_t Width, std::int64_t Height) {
    return std::to_string(Width) + " \u00d7 " + std::to_string(Height);
}

std::string CameraName(const std::string& Make, const std::string& Model) {
    std::vector<std::string> MakeWords = Words(Make);
    // At least one word is always kept, so a make that is only "Corporation" is not emptied.
    // "EASTMAN KODAK COMPANY" becomes "EASTMAN KODAK".
    while (MakeWords.size() > 1 && CompanyWord(MakeWords.back())) {
        MakeWords.pop_back();
    }
    const std::vector<std::string> ModelWords = Words(Model);
    // Without a model the result is the cut make alone, which may be empty.
    if (ModelWords.empty()) {
        return Joined(MakeWords);
    }
    // "NIKON D70" of "NIKON CORPORATION", "KODAK DX6490" of "EASTMAN KODAK
    // COMPANY": the model names its maker already.
    const std::string First = Lower(ModelWords.front());
    // The model's first word is compared without case against every make word, not just the first
    // one, so "KODAK" matches the second word of "EASTMAN KODAK".
    const bool Named = std::any_of(MakeWords.begin(), MakeWords.end(),
                                   [&](const std::string& Word) { return Lower(Word) == First; });
    // If the make is empty, Joined drops it and only the model remains.
    return Named ? Joined(ModelWords) : Joined({Joined(MakeWords), Joined(ModelWords)});
}

}  // namespace corvala
