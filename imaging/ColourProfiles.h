#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ColourStage.h"

namespace corvala {

class TBitmap;

// Colour management through LittleCMS: pictures whose samples are in the
// colour space of an embedded ICC profile are converted to sRGB, the space
// of the screen, the printer's driver and the PDF.
//
// The stage for a profile and layout, built once and kept (a small cache
// keyed by the profile's bytes), so that a folder of photographs from one
// camera builds one transform. nullptr when there is nothing to do: no
// profile (but for CMYK, which falls back to the default press profile), a
// damaged or truncated profile, a profile of another colour space than the
// samples, or one that is sRGB already. Thread-safe.
std::shared_ptr<const TColourStage> ColourStageFor(const std::vector<std::uint8_t>& Profile,
                                                   TColourLayout Layout);

// The source that gives the framework's JPEG image its stages.
TColourStageSource LittleCmsStageSource();

// Converts a loaded bitmap from its profile's colour space to sRGB, in
// place: 24- and 32-bit pixels (alpha kept), and the palettes of indexed
// ones. Does nothing for an empty or unusable profile.
void ConvertBitmapToSRGB(TBitmap& Bitmap, const std::vector<std::uint8_t>& Profile);

// Whether LittleCMS can read the profile (its colour space aside).
bool IsUsableProfile(const std::vector<std::uint8_t>& Profile);

// White point and red, green and blue primaries as CIE xy pairs (as PNG's
// cHRM chunk gives them).
using TChromaticities = std::array<double, 8>;
// An RGB profile of those primaries with a plain gamma curve, or the sRGB
// curve for kSRGBCurve; empty when the values describe no usable space.
constexpr double kSRGBCurve = 0.0;
std::vector<std::uint8_t> ProfileFromChromaticities(const TChromaticities& Values, double Gamma);

// The press profile that CMYK pictures without a profile of their own are
// read with (Ghostscript's default CMYK profile, from Debian's
// libgs-common); empty when it is not installed.
const std::vector<std::uint8_t>& DefaultCmykProfile();

}  // namespace corvala
