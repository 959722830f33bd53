#pragma once

#include <string>

#include "imaging/ImageGraphic.h"
#include "imaging/formats/TIFFGraphic.h"

namespace corvala {

// The fields of the record in their order, one "Name: value" line each.
// Enumerations and flags by name, arrays as "[a, b]"; the JPEG table data
// by its size only.
std::string DescribeProperties(const TImageProperties& properties);

// What a TIFF file adds: "BigTIFF: true", "Layout: tiles 256 x 256" (or
// "strips"), "Planar: true", "SampleFormat: unsigned" (signed, float).
std::string DescribeTIFFLayout(const TTIFFGraphic& tiff);

const char* ColorModelName(TColorModel model);
const char* CompressionKindName(TCompressionKind kind);

}  // namespace corvala
