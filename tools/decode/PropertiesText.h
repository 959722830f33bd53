#pragma once

#include <string>

#include "imaging/ImageGraphic.h"

namespace corvala {

// The fields of the record in their order, one "Name: value" line each.
// Enumerations and flags by name, arrays as "[a, b]"; the JPEG table data
// by its size only.
std::string DescribeProperties(const TImageProperties& properties);

const char* ColorModelName(TColorModel model);
const char* CompressionKindName(TCompressionKind kind);

}  // namespace corvala
