/*
 * Helpers shared by the color manager tests. Configure copies a TSetup of models, sample widths
 * and options onto a TColorManager, and ConvertRow uses it to convert one interleaved row with a
 * fresh manager each call, so no state carries between rows. ConvertRow pre-fills the target so
 * bytes the conversion leaves alone stay visible. Words packs 16-bit values least significant byte
 * first, and ExpectConversionError checks both the error type and its exact message.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "imaging/ColorManager.h"

namespace corvala::colortest {

using Bytes = std::vector<std::uint8_t>;

// Runs action and checks that it raises EColorConversionError with message.
inline void ExpectConversionError(const std::function<void()>& action, const std::string& message) {
    // Only EColorConversionError is caught; any other exception escapes and fails the test on its
    // own.
    try {
        action();
        ADD_FAILURE() << "expected EColorConversionError: " << message;
    } catch (const EColorConversionError& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// Cases elsewhere brace-initialise this positionally, so the field order is part of its contract;
// the defaults describe an 8-bit RGB to BGR conversion with no options.
struct TSetup {
    TColorModel source = cmRGB;
    TColorModel target = cmBGR;
    std::uint8_t sourceBits = 8;
    std::uint8_t targetBits = 8;
    TSampleOptions sourceOptions = 0;
    TSampleOptions targetOptions = 0;
};

inline void Configure(TColorManager& cm, const TSetup& s) {
    cm.SetSourceModel(s.source);
    cm.SetTargetModel(s.target);
    cm.SetSourceSampleBits(s.sourceBits);
    cm.SetTargetSampleBits(s.targetBits);
    cm.SourceOptions = s.sourceOptions;
    cm.TargetOptions = s.targetOptions;
}

// Converts one interleaved row into a target filled with fill bytes.
inline Bytes ConvertRow(const TSetup& s, const Bytes& source, std::uint32_t pixels,
                        std::size_t targetBytes, std::uint8_t mask = 0xFF,
                        std::uint8_t fill = 0xEE) {
    TColorManager cm;
    Configure(cm, s);
    // Every byte starts as fill, so a byte the converter never writes still reads fill afterwards.
    Bytes target(targetBytes, fill);
    cm.ConvertScanline(source.data(), target.data(), pixels, mask);
    return target;
}

// 16-bit values stored least significant byte first.
inline Bytes Words(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

}  // namespace corvala::colortest
