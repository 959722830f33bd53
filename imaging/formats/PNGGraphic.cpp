#include "imaging/formats/PNGGraphic.h"

#include <algorithm>
#include <array>

#include "framework/Stream.h"
#include "imaging/codecs/LZ77Decoder.h"

namespace corvala {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool ReadSignature(TStream& stream) {
    std::array<std::uint8_t, 8> bytes{};
    return stream.Read(bytes.data(), std::int64_t(bytes.size())) == std::int64_t(bytes.size()) &&
           bytes == kSignature;
}

// zlib's partial flush: inflate hands out what it has as soon as it can.
constexpr int kPartialFlush = 1;

}  // namespace

const TPNGGraphic::TChunkHandler TPNGGraphic::kHandledChunks[] = {
    {"PLTE", &TPNGGraphic::ReadPaletteChunk},        {"gAMA", &TPNGGraphic::ReadGammaChunk},
    {"bKGD", &TPNGGraphic::ReadBackgroundChunk},     {"tRNS", &TPNGGraphic::ReadTransparencyChunk},
    {"iCCP", &TPNGGraphic::ReadProfileChunk},        {"sRGB", &TPNGGraphic::ReadStandardRgbChunk},
    {"cHRM", &TPNGGraphic::ReadChromaticitiesChunk},
};

bool TPNGGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    bool recognized = false;
    try {
        recognized =
            Stream.Size() - start > std::int64_t(kSignature.size()) && ReadSignature(Stream);
    } catch (...) {
        Stream.SetPosition(start);
        throw;
    }
    Stream.SetPosition(start);
    return recognized;
}

bool TPNGGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    SourceStream = &Stream;
    Chunks.Attach(Stream);
    if (!ReadSignature(Stream)) {
        return false;
    }
    Chunks.ReadChunkHeader();
    if (!Chunks.MatchesChunk("IHDR")) {
        return false;
    }
    Properties.Flags |= sfMotorola;
    Chunks.ReadChunkData();
    // A header too short for its fields is as unusable as a missing one.
    if (Chunks.ChunkLength < kPNGHeaderSize) {
        return false;
    }
    const TPNGHeader header = ParsePNGHeader(Chunks.ChunkData().data());
    if (header.Width == 0 || header.Height == 0) {
        return false;
    }
    FillPNGProperties(header, Properties);

    // The first gAMA chunk, if any comes before IEND, tells the stored gamma.
    for (;;) {
        Chunks.ReadChunkHeader();
        if (Chunks.MatchesChunk("gAMA")) {
            Chunks.ReadChunkData();
            if (Chunks.ChunkLength >= 4) {
                Properties.StoredGamma =
                    float(ReadBigEndian32(Chunks.ChunkData().data())) / 100000.0f;
            }
            break;
        }
        const bool last = Chunks.MatchesChunk("IEND");
        Chunks.SkipChunk();
        if (last) {
            break;
        }
    }
    return true;
}

void TPNGGraphic::ResetLoadState() {
    ImagePalette.reset();
    PaletteEntries = 0;
    BackgroundSamples = {};
    TransparentSamples = {};
    backgroundFill_ = clWhite;
    transparentKey_ = kNoTransparentKey;
    FilterStride = 1;
    inflatedWhole_ = false;
    imageDataRead_ = false;
    colourSpaceSet_ = false;
    chromaticities_.reset();
    DataChunkSize = 0;
    DataCursor = nullptr;
    // Every load starts the color manager from the same set-up, so that a
    // reader used for several files converts each one alike: 16-bit samples
    // are big-endian, and no gamma until a gAMA chunk asks for it (its table
    // is then built for 8-bit samples).
    ColorManager.SetSourceSampleBits(8);
    ColorManager.SetTargetSampleBits(8);
    ColorManager.SetGammaValues(1.0f, 2.2f);
    ColorManager.SourceOptions = soSwapBytes;
    ColorManager.TargetOptions = 0;
}

void TPNGGraphic::ReadFromStream(TStream& Stream) {
    Decoder.reset();
    ImageDecoder = nullptr;
    SourceStream = &Stream;
    PrepareLoad(Stream);
    Stream.SetPosition(StreamBase + std::int64_t(kSignature.size()));
    StartPreparing(Properties.ImageWidth);
    TLoadGuard guard(*this);
    // Released before the guard ends the load, on success and on failure.
    struct TChunkRelease {
        TPNGGraphic& Reader;
        ~TChunkRelease() {
            Reader.Chunks.ReleaseData();
            Reader.DataCursor = nullptr;
            Reader.DataChunkSize = 0;
            Reader.ImageDecoder = nullptr;
        }
    } release{*this};

    ResetLoadState();
    Chunks.ReadChunkHeader();
    Chunks.ReadChunkData();
    if (Chunks.ChunkLength < kPNGHeaderSize) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePNG});
    }
    Header = ParsePNGHeader(Chunks.ChunkData().data());
    if (Properties.CompressionKind != ckDeflate) {
        RaiseLoadErrorFmt(kMsgNotSupported, {kMsgCompressionScheme, kFormatNamePNG});
    }
    auto decoder = std::make_unique<TLZ77Decoder>(kPartialFlush, false);
    ImageDecoder = decoder.get();
    Decoder = std::move(decoder);
    ImageDecoder->BeginDecoding();

    RunChunkLoop();
    FinishColourSpace();
    guard.Finish();
}

void TPNGGraphic::RunChunkLoop() {
    bool imageDataSeen = false;
    for (;;) {
        Chunks.ReadChunkHeader();
        if (Chunks.MatchesChunk("IDAT")) {
            imageDataSeen = true;
            NotifyEnding();
            ReadImageData();
            // The chunk after the run of image data is passed over below,
            // whatever it is.
        } else {
            const auto handler = std::find_if(
                std::begin(kHandledChunks), std::end(kHandledChunks),
                [this](const TChunkHandler& h) { return Chunks.MatchesChunk(h.Code); });
            if (handler != std::end(kHandledChunks)) {
                (this->*handler->Handle)();
                continue;
            }
        }
        const bool last = Chunks.MatchesChunk("IEND");
        Chunks.SkipChunk();
        if (last) {
            // A file without image data has no image to show.
            if (!imageDataSeen) {
                RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePNG});
            }
            return;
        }
        if (Chunks.IsCritical()) {
            RaiseLoadError(kMsgUnknownCriticalChunk);
        }
    }
}

}  // namespace corvala
