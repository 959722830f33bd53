// The chunks that say what colour space a PNG's samples are in: iCCP (an
// embedded ICC profile), sRGB, and cHRM with gAMA. Under colour management
// a profile (or sRGB) takes the place of the gamma correction, as PNG
// decoders are asked to do; the load then converts to sRGB.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/ColourProfiles.h"
#include "imaging/formats/PNGGraphic.h"

namespace corvala {

namespace {

// Profiles are a few kilobytes; a chunk that inflates beyond this is not one.
constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;

// The zlib stream of an iCCP chunk, inflated; empty when it is damaged,
// truncated or too large.
std::vector<std::uint8_t> InflateProfile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> profile;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return profile;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(std::min<std::size_t>(size, 0xFFFFFFFFu));
    std::uint8_t buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        if ((status != Z_OK && status != Z_STREAM_END) ||
            profile.size() + produced > kMaxProfileBytes) {
            status = Z_DATA_ERROR;
            break;
        }
        profile.insert(profile.end(), buffer, buffer + produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            status = Z_BUF_ERROR;  // the stream ends before its end
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        profile.clear();
    }
    return profile;
}

}  // namespace

void TPNGGraphic::TakeColourSpace() {
    colourSpaceSet_ = true;
    ColorManager.TargetOptions &= ~soGamma;
    Properties.Flags &= ~sfGammaSet;
}

void TPNGGraphic::ReadProfileChunk() {
    Chunks.ReadChunkData();
    if (!ColourManaged() || colourSpaceSet_) {
        return;
    }
    // A profile name of 1 to 79 bytes, a zero, the compression method (0),
    // then the compressed profile.
    const auto& data = Chunks.ChunkData();
    const auto zero = std::find(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 80),
                                std::uint8_t(0));
    const std::size_t nameLength = std::size_t(zero - data.begin());
    if (nameLength == 0 || nameLength >= 80 || data.size() < nameLength + 2 ||
        data[nameLength + 1] != 0) {
        return;
    }
    std::vector<std::uint8_t> profile =
        InflateProfile(data.data() + nameLength + 2, data.size() - nameLength - 2);
    if (!IsUsableProfile(profile)) {
        return;  // a damaged profile is passed over; gAMA still applies
    }
    Properties.ColourProfile = std::move(profile);
    TakeColourSpace();
}

void TPNGGraphic::ReadStandardRgbChunk() {
    Chunks.ReadChunkData();
    if (ColourManaged() && !colourSpaceSet_ && !Chunks.ChunkData().empty()) {
        TakeColourSpace();
    }
}

void TPNGGraphic::ReadChromaticitiesChunk() {
    Chunks.ReadChunkData();
    const auto& data = Chunks.ChunkData();
    if (data.size() < 32) {
        return;
    }
    TChromaticities values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = double(ReadBigEndian32(data.data() + 4 * i)) / 100000.0;
    }
    chromaticities_ = values;
}

void TPNGGraphic::FinishColourSpace() {
    // Primaries and a gamma without a profile: the samples, once the gamma
    // correction made them ready for a 2.2 screen, are in the RGB space of
    // those primaries with that gamma.
    const bool colour = Header.ColorType == ctTruecolor || Header.ColorType == ctTruecolorAlpha ||
                        Header.ColorType == ctPalette;
    if (ColourManaged() && !colourSpaceSet_ && chromaticities_ && colour &&
        (Properties.Flags & sfGammaSet) != 0) {
        Properties.ColourProfile = ProfileFromChromaticities(*chromaticities_, 2.2);
    }
}

}  // namespace corvala
