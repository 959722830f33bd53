#pragma once

// Texts of the color manager's errors.

namespace corvala {

inline constexpr const char* SInvalidSampleBits =
    "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
inline constexpr const char* SInvalidSampleCount =
    "Sample count per pixel does not correspond to the given color scheme.";
inline constexpr const char* SInvalidSubsampling =
    "Subsampling value is invalid. Allowed are 1, 2 and 4.";
inline constexpr const char* SVerticalSubsampling =
    "Vertical subsampling value must be <= horizontal subsampling value.";
inline constexpr const char* SIndexedNotSupported =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
inline constexpr const char* SNoConverter =
    "Color conversion failed. Could not find a proper method.";
// A row or palette was handed fewer sample planes than its layout reads.
inline constexpr const char* SMissingPlanes =
    "Color conversion failed. Too few sample planes for the source layout.";

}  // namespace corvala
