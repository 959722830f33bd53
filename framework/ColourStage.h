#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvala {

// How the samples a colour stage reads are laid out, 8 bits each.
enum class TColourLayout : std::uint8_t {
    BGR,
    BGRA,          // alpha copied unchanged
    Gray,          // one sample in, BGR out
    CMYK,          // ink amounts, 255 = full ink
    InvertedCMYK,  // as Adobe applications store it: 255 = no ink
};

// Turns decoded pixels from the colour space of a picture's profile into
// sRGB. Made by the imaging library (LittleCMS); the framework only runs it.
// Safe to run on several threads at once.
class TColourStage {
  public:
    virtual ~TColourStage() = default;
    // Converts Pixels pixels of the stage's layout into BGR (BGRA for BGRA
    // sources). Source and Target may be the same row when the layouts
    // have the same size.
    virtual void Convert(const std::uint8_t* Source, std::uint8_t* Target,
                         std::size_t Pixels) const noexcept = 0;
};

// Finds the stage for an embedded profile and a layout: nullptr when the
// profile is unusable (damaged, of another colour space) or when there is
// nothing to convert (no profile, unless the layout is CMYK, which has a
// default).
using TColourStageSource = std::function<std::shared_ptr<const TColourStage>(
    const std::vector<std::uint8_t>& Profile, TColourLayout Layout)>;

}  // namespace corvala
