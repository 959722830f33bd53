#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvala {

class TStream;

// The fixed 26 bytes at the start of a Photoshop document, in host order.
struct TPSDHeader {
    static constexpr std::int64_t kSize = 26;

    std::array<char, 4> Signature{};
    std::uint16_t Version = 0;
    std::uint16_t ChannelCount = 0;
    std::uint32_t Height = 0;
    std::uint32_t Width = 0;
    std::uint16_t Depth = 0;
    std::uint16_t ColorMode = 0;

    // "8BPS" exactly, or in any letter case.
    bool HasSignature() const;
    bool HasSignatureIgnoringCase() const;
};

// Photoshop color modes that the reader distinguishes.
enum TPSDColorMode : std::uint16_t {
    psdBitmap = 0,
    psdGrayscale = 1,
    psdIndexed = 2,
    psdRGB = 3,
    psdCMYK = 4,
    psdMultichannel = 7,
    psdDuotone = 8,
    psdLab = 9,
};

// Reads the header at the stream position; raises EReadError when the
// stream holds fewer than 26 bytes there.
TPSDHeader ReadPSDHeader(TStream& stream);

std::uint16_t ReadBigEndian16(TStream& stream);
std::uint32_t ReadBigEndian32(TStream& stream);

// Raises the stream's own "Stream read error" (EReadError).
[[noreturn]] void RaiseStreamReadError(TStream& stream);

// Raises the stream's own "Stream read error" unless count bytes remain
// from the current position. Used before allocating for, or skipping over,
// data whose length the file gives.
void RequireStreamBytes(TStream& stream, std::int64_t count);

// Reads a section's 32-bit length and moves past the section plus extra
// bytes, refusing to move beyond the end of the stream. Returns the length.
std::uint32_t SkipPSDSection(TStream& stream, std::int64_t extra = 0);

// Reads the image resources section and gives the embedded ICC profile
// (resource 1039), or nothing; the stream is left after the section.
std::vector<std::uint8_t> ReadPSDProfile(TStream& stream);

}  // namespace corvala
