#include "imaging/formats/PSDGraphic.h"
#include "imaging/ColourProfiles.h"

#include <algorithm>
#include <bit>

#include "framework/Stream.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"
#include "imaging/formats/PSDHeader.h"
#include "imaging/formats/PSDLayout.h"

namespace corvala {

namespace {

// A full indexed color table: 256 reds, then 256 greens, then 256 blues.
constexpr std::uint32_t kFullColorTable = 768;

}  // namespace

const char* TPSDGraphic::FormatName() const {
    return kFormatNamePSD;
}

bool TPSDGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    if (Stream.Size() - start <= TPSDHeader::kSize) {
        return false;
    }
    TPSDHeader header;
    try {
        header = ReadPSDHeader(Stream);
    } catch (...) {
        Stream.SetPosition(start);
        throw;
    }
    Stream.SetPosition(start);
    return header.HasSignatureIgnoringCase() && header.Version == 1;
}

bool TPSDGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    const TPSDHeader header = ReadPSDHeader(Stream);
    if (!header.HasSignature()) {
        return false;
    }
    TImageProperties& p = Properties;
    p.Flags = sfMotorola;
    if (header.ColorMode == psdBitmap) {
        p.Flags |= sfMinIsWhite;
    }
    p.SampleBits = std::uint8_t(header.Depth);
    p.FileChannelCount = std::uint8_t(header.ChannelCount);
    p.SampleCount = std::min<std::uint8_t>(p.FileChannelCount, 4);
    p.PixelBits = std::uint8_t(p.SampleCount * p.SampleBits);
    p.ColorModel = PSDColorModel(header.ColorMode, header.ChannelCount);
    p.ImageWidth = header.Width;
    p.ImageHeight = header.Height;
    SkipPSDSection(Stream);  // color mode data
    p.ColourProfile = ReadPSDProfile(Stream);
    SkipPSDSection(Stream);  // layer and mask information
    p.CompressionKind = ReadBigEndian16(Stream) == 1 ? ckPackBits : ckNone;
    return true;
}

void TPSDGraphic::ReadFromStream(TStream& Stream) {
    auto guard = BeginLoad(Stream);
    const std::int64_t dataStart = Stream.Position();
    Stream.SetPosition(StreamBase);
    ReadPSDHeader(Stream);

    SetUpColorManager();
    const TPSDLayout layout = MakePSDLayout(Properties);
    if (!IsReadablePSDLayout(layout)) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePSD});
    }
    // A file too short for the image it declares is refused before the
    // bitmap is made for it.
    if (Stream.Size() - dataStart < layout.MinimumDataBytes()) {
        RaiseStreamReadError(Stream);
    }
    TPixelFormat format = ColorManager.PixelFormatFor(true);
    if (layout.Kind == TPSDLayout::lkNone && format == pfCustom) {
        format = pf24bit;
    }
    SetPixelFormat(format);
    SizeBitmapToImage();

    ReadColorModeData(Stream);
    SkipPSDSection(Stream);     // image resources
    SkipPSDSection(Stream, 2);  // layer and mask information, then the compression word
    std::vector<std::uint16_t> rowByteCounts;
    if (layout.PackBits) {
        Decoder = std::make_unique<TPackbitsRLEDecoder>();
        rowByteCounts = ReadRowByteCounts(Stream, layout);
    }

    switch (layout.Kind) {
        case TPSDLayout::lkSingleChannel:
            ReadSingleChannel(Stream, layout, rowByteCounts);
            break;
        case TPSDLayout::lkPlanar:
            ReadPlanar(Stream, layout, rowByteCounts);
            break;
        case TPSDLayout::lkNone:
            break;
    }
    guard.Finish();
}

void TPSDGraphic::SetUpColorManager() {
    const TImageProperties& p = Properties;
    TColorManager& cm = ColorManager;
    cm.SourceOptions = soSwapBytes;  // 16-bit samples are big-endian
    // Floating-point samples reach the conversion as bytes already.
    const bool floating = IsFloatingPSD(p);
    cm.SetSourceSampleBits(floating ? 8 : p.SampleBits);
    cm.SetTargetSampleBits(p.SampleBits == 16 || floating ? 8 : p.SampleBits);
    // The conversion sees the samples of the color mode only: a gray or
    // indexed document with an alpha channel still makes a one-sample bitmap.
    const std::uint8_t samples = p.SampleCount == 0 || p.ColorModel == cmUnknown
                                     ? p.SampleCount
                                     : PSDModelSampleCount(p.ColorModel);
    cm.SetSourceSampleCount(samples);
    cm.SetTargetSampleCount(p.ColorModel == cmCMYK || p.ColorModel == cmCIELab ? 3 : samples);
    // CMYK through its press profile (the document's own, or the default
    // one); the rows reach the manager as ink amounts, 255 full.
    cm.InkStage = p.ColorModel == cmCMYK && ColourManaged()
                      ? ColourStageFor(p.ColourProfile, TColourLayout::CMYK)
                      : nullptr;
    cm.SetSourceModel(p.ColorModel);
    switch (p.ColorModel) {
        case cmIndexed:
        case cmGray:
            cm.SetTargetModel(p.ColorModel);
            break;
        case cmRGB:
        case cmCMYK:
            cm.SetTargetModel(cmBGR);
            break;
        case cmRGBA:
            cm.SetTargetModel(cmBGRA);
            break;
        case cmCIELab:
            cm.SetTargetModel(cmBGR);
            cm.SourceOptions |= soLabUnsigned | soLabOffsetAB;
            break;
        default:
            break;
    }
}

void TPSDGraphic::ReadColorModeData(TStream& Stream) {
    const std::uint32_t length = ReadBigEndian32(Stream);
    RequireStreamBytes(Stream, length);
    std::int64_t skip = length;
    if (Properties.ColorModel == cmIndexed) {
        // Bytes beyond a full table are no colors: the palette holds 256.
        const std::uint32_t used = std::min(length, kFullColorTable);
        // Never empty: the color manager wants real plane addresses.
        std::vector<std::uint8_t> table(std::max(used, 1u), 0);
        Stream.ReadBuffer(table.data(), used);
        const std::uint32_t n = used / 3;
        const std::uint8_t* t = table.data();
        SetPalette(ColorManager.BuildColorPalette({t, t + n, t + 2 * n}, 2, n, false, n));
        skip -= used;
    } else if (Properties.ColorModel == cmGray) {
        SetPalette(ColorManager.BuildGrayPalette((Properties.Flags & sfMinIsWhite) != 0));
    }
    Stream.Seek(skip, TSeekOrigin::Current);
}

std::vector<std::uint16_t> TPSDGraphic::ReadRowByteCounts(TStream& Stream,
                                                          const TPSDLayout& Layout) {
    const std::int64_t entries = Layout.RowCountEntries();
    RequireStreamBytes(Stream, entries * 2);
    std::vector<std::uint16_t> counts(std::size_t(entries), 0);
    Stream.ReadBuffer(counts.data(), entries * 2);
    if constexpr (std::endian::native == std::endian::little) {
        SwapWordsInPlace(counts.data(), counts.size());
    }
    return counts;
}

}  // namespace corvala
