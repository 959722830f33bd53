// The chroma tables of YCbCr and PhotoYCC conversion.

#include <cmath>

#include "imaging/ColorManager.h"

namespace corvala {

namespace {

// Rounded to nearest, ties to even. Absurd luma weights (a zero green
// weight from a damaged file) are held to a range whose sums with a sample
// cannot overflow; any such entry clamps the result to 0 or 255 anyway.
std::int32_t RoundChroma(long double v) {
    constexpr long double limit = 1 << 24;
    if (std::isnan(v)) {
        return 0;
    }
    const long double r = std::nearbyint(v);
    return static_cast<std::int32_t>(r < -limit ? -limit : r > limit ? limit : r);
}

}  // namespace

void TColorManager::BuildYCbCrTables() {
    const float lr = lumaCoefficients_[0];
    const float lg = lumaCoefficients_[1];
    const float lb = lumaCoefficients_[2];
    const float k0 = 2 - 2 * lr;
    const float k1 = lr * k0 / lg;
    const float k2 = 2 - 2 * lb;
    const float k3 = lb * k2 / lg;
    // Codes from reference black to reference white span the full range;
    // with the default references every step below is exact.
    const auto& reference = ycbcrReference_;
    const auto scaled = [](int Code, float Black, float White, long double Range) {
        const long double span = (long double)White - Black;
        return (Code - (long double)Black) * Range / (span != 0 ? span : 1);
    };
    lumaLevels_.resize(256);
    crToRed_.resize(256);
    cbToBlue_.resize(256);
    crToGreen_.resize(256);
    cbToGreen_.resize(256);
    const bool photoYCC = sourceModel_ != cmYCbCr;
    for (int i = 0; i < 256; ++i) {
        const long double dr = photoYCC ? i - 137 : scaled(i, reference[4], reference[5], 127);
        const long double db = photoYCC ? i - 156 : scaled(i, reference[2], reference[3], 127);
        lumaLevels_[i] = photoYCC ? i : RoundChroma(scaled(i, reference[0], reference[1], 255));
        crToRed_[i] = RoundChroma(dr * k0);
        cbToBlue_[i] = RoundChroma(db * k2);
        crToGreen_[i] = -RoundChroma(dr * k1);
        cbToGreen_[i] = -RoundChroma(db * k3);
    }
}

}  // namespace corvala
