// Image data of the TIFF reader: sample plan, color set-up, decoder choice.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/ColourProfiles.h"
#include "imaging/codecs/CCITTDecoder.h"
#include "imaging/codecs/JPEGScanFrame.h"
#include "imaging/codecs/LZ77Decoder.h"
#include "imaging/codecs/LZMADecoder.h"
#include "imaging/codecs/LZWDecoder.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"
#include "imaging/codecs/TIFFJPEGDecoder.h"
#include "imaging/codecs/ThunderDecoder.h"
#include "imaging/codecs/WebPDecoder.h"
#include "imaging/codecs/ZSTDDecoder.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/TIFFTags.h"

namespace corvala {

namespace {

// zlib's Z_PARTIAL_FLUSH.
constexpr int PartialFlush = 1;

// Uncompressed mode of fax data (bit 1 of T4Options and of T6Options),
// which the fax decoders do not decode.
constexpr std::uint32_t FaxUncompressed = 2;

// Sound data in a form the decoders do not read; Feature names it for the
// cell.
[[noreturn]] void RefuseCompression(std::string Feature) {
    RaiseUnsupportedFmt(kMsgNotSupported, {kMsgCompressionScheme, kFormatNameTIFF},
                        std::move(Feature));
}

// The short name of a Compression tag value that has no decoder.
std::string CompressionFeature(std::uint32_t Code) {
    switch (Code) {
        case 32766:
            return "NeXT compression";
        case 32895:
        case 32896:
        case 32897:
        case 32898:
            return "IT8 compression";
        case 32908:
        case 32909:
            return "PixarLog compression";
        case 32947:
            return "Kodak DCS compression";
        case 34661:
            return "JBIG compression";
        case 34676:
        case 34677:
            return "TIFF SGILog";
        case 34712:
            return "JPEG 2000 compression";
        case 34887:
            return "LERC compression";
        case 34892:
            return "lossy JPEG compression";
        case 50002:
            return "JPEG XL compression";
        default:
            return "TIFF compression " + std::to_string(Code);
    }
}

}  // namespace

void TTIFFGraphic::PlanSamples() {
    TTIFFSamplePlan plan;
    const std::uint32_t samples = std::max<std::uint32_t>(Properties.SampleCount, 1);
    const bool jpeg = IsJPEGCompression(Properties.CompressionKind);
    plan.StoredSamples = samples;
    plan.PlaneCount =
        Properties.PlanarLayout == 2 && !(Properties.CompressionKind == ckOldJPEG) ? samples : 1;
    plan.Coding.Bits = jpeg ? 8 : Properties.SampleBits;
    plan.Coding.BigEndian = Motorola();
    if (!jpeg && FSampleFormat == 2) {
        plan.Coding.Format = TSampleFormat::Signed;
    } else if (!jpeg && FSampleFormat == 3) {
        plan.Coding.Format = TSampleFormat::Float;
    }
    // BitsPerSample holds one value per sample; only the first is used, so
    // the bit count comes from the full tag when the first is odd.
    const TCardinalArray extra = TagLongs(tifftag::ExtraSamples);
    TColorModel model = Properties.ColorModel;
    switch (model) {
        case cmGray:
        case cmIndexed:
            plan.ColorSamples = 1;
            break;
        case cmCMYK:
            plan.ColorSamples = 4;
            break;
        case cmRGB:
        case cmRGBA:
            model = cmRGB;
            plan.ColorSamples = 3;
            break;
        default:
            plan.ColorSamples = 3;
            break;
    }
    const bool alphaKind = !extra.empty() && (extra[0] == 1 || extra[0] == 2);
    // Gray with one more sample that ExtraSamples leaves unnamed (0, or no
    // tag at all) is gray and alpha, as ImageMagick shows it: writers store
    // nothing else there. RGB's unnamed fourth sample is often padding.
    const bool grayAndUnnamed = model == cmGray && samples == 2 && (extra.empty() || extra[0] == 0);
    if (samples > plan.ColorSamples &&
        (alphaKind || grayAndUnnamed || (model == cmRGB && Properties.AlphaPresent))) {
        plan.AlphaSample = std::int32_t(plan.ColorSamples);
        plan.AssociatedAlpha = !extra.empty() && extra[0] == 1;
        plan.DrawAlpha = alphaKind || grayAndUnnamed;
    }
    const std::uint32_t bits = plan.Coding.Bits;
    const bool packedWidth = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    const bool colorWidth = bits == 8 || bits == 16;
    bool pass = plan.PlaneCount == 1 && plan.Coding.Format == TSampleFormat::Unsigned &&
                !(Properties.PredictorKind == 3 && !jpeg);
    switch (model) {
        case cmGray:
            pass = pass && (jpeg || (samples == 1 && packedWidth));
            break;
        case cmIndexed:
            // Bitmap palettes hold 256 colors: wider indices are looked up.
            pass = pass && packedWidth && bits <= 8 &&
                   (samples == 1 || (samples == 2 && Properties.AlphaPresent && colorWidth));
            break;
        case cmRGB:
            pass =
                pass && colorWidth &&
                (samples == 3 || (samples == 4 && plan.AlphaSample == 3 && !plan.AssociatedAlpha));
            break;
        case cmCMYK:
            pass = pass && colorWidth && samples == 4;
            break;
        case cmCIELab:
        case cmYCbCr:
            pass = pass && colorWidth && samples == 3;
            break;
        default:
            // No conversion exists: the color manager says so.
            pass = true;
            break;
    }
    if (samples < plan.ColorSamples || bits == 0 || bits > 64) {
        pass = true;
    }
    plan.PassThrough = pass;
    if (!pass) {
        plan.Model = model;
        plan.OutSamples = plan.ColorSamples;
        if (model == cmIndexed && bits > 8 && bits <= 16 && plan.PlaneCount == 1) {
            plan.PaletteToRGB = true;
            plan.Model = cmRGB;
            plan.OutSamples = 3;
            plan.AlphaSample = -1;
        } else if (model == cmGray && plan.AlphaSample >= 0) {
            plan.ExpandGray = true;
            plan.InvertGray = (Properties.Flags & sfMinIsWhite) != 0;
            plan.Model = cmRGBA;
            plan.OutSamples = 4;
        } else if (model == cmRGB && plan.AlphaSample >= 0) {
            plan.Model = cmRGBA;
            plan.OutSamples = 4;
        } else if (model != cmRGB && model != cmGray) {
            // The other color models draw without their alpha.
            plan.AlphaSample = model == cmIndexed ? -1 : plan.AlphaSample;
        }
        if (model == cmCIELab) {
            // a* and b* are signed: their top 8 bits are the signed byte the
            // conversion reads.
            plan.TopBitsMask = plan.PlaneCount == 1 ? 6u : 0u;
        }
        if (plan.Model != cmRGBA) {
            plan.DrawAlpha = false;
        }
    }
    FPlan = plan;
}

void TTIFFGraphic::SetUpColorManager() {
    TColorManager& manager = ColorManager;
    if (!FPlan.PassThrough) {
        manager.SourceOptions = 0;
        manager.SetSourceSampleBits(8);
        manager.SetTargetSampleBits(8);
        const TColorModel source = FPlan.Model;
        const TColorModel target = source == cmIndexed ? cmIndexed
                                   : source == cmGray  ? cmGray
                                   : source == cmRGBA  ? cmBGRA
                                                       : cmBGR;
        manager.SetSourceModel(source);
        manager.SetTargetModel(target);
        manager.SetSourceSampleCount(std::uint8_t(FPlan.OutSamples));
        manager.SetTargetSampleCount(target == cmBGRA ? 4 : target == cmBGR ? 3 : 1);
        if (source == cmCIELab) {
            manager.SourceOptions |= soLabUnsigned;
        }
        return;
    }
    manager.SourceOptions = Motorola() ? soSwapBytes : 0;
    manager.SetSourceSampleBits(Properties.SampleBits);
    // 16-bit samples are reduced to 8; 2-bit ones widened to 4, the
    // narrowest indexed bitmap layout.
    manager.SetTargetSampleBits(Properties.SampleBits == 16  ? 8
                                : Properties.SampleBits == 2 ? 4
                                                             : Properties.SampleBits);
    TColorModel source = Properties.ColorModel;
    if (IsJPEGCompression(Properties.CompressionKind)) {
        // libjpeg delivers gray as it is, CMYK as it is, old-style YCbCr
        // upsampled but unconverted (its reference black and white apply),
        // and everything else as blue, green, red bytes.
        const bool rawYCbCr = Properties.CompressionKind == ckOldJPEG && source == cmYCbCr &&
                              Properties.SampleCount == 3;
        source = source == cmGray || source == cmCMYK || rawYCbCr ? source : cmBGR;
    }
    TColorModel target = source;
    switch (source) {
        case cmIndexed:
            if (Properties.AlphaPresent) {
                source = cmGrayAlpha;
            }
            target = cmIndexed;
            break;
        case cmRGB:
            target = cmBGR;
            break;
        case cmRGBA:
            target = cmBGRA;
            break;
        case cmCMY:
        case cmCMYK:
        case cmCIELab:
        case cmYCbCr:
            target = cmBGR;
            break;
        default:
            break;
    }
    manager.SetSourceModel(source);
    manager.SetTargetModel(target);
    manager.SetSourceSampleCount(Properties.SampleCount);
    manager.SetTargetSampleCount(source == cmCMYK ? 3 : Properties.SampleCount);
    // CMYK through its press profile (the file's own, or the default one).
    manager.InkStage = source == cmCMYK && ColourManaged()
                           ? ColourStageFor(Properties.ColourProfile, TColourLayout::CMYK)
                           : nullptr;
    if (source == cmCIELab) {
        manager.SourceOptions |= soLabUnsigned;
    }
}

std::size_t TTIFFGraphic::ReadColorMap() {
    std::uint32_t count = 0;
    const std::uint32_t offset = TagNumberAndCount(tifftag::ColorMap, 0, count);
    const std::size_t perPlane = count / 3;
    if (perPlane == 0) {
        return 0;
    }
    // Indices are at most 16 bits: a longer map is cut there.
    const std::size_t kept = std::min<std::size_t>(perPlane, 65536);
    FColorMapValues.assign(3 * kept, 0);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const std::uint64_t position = std::uint64_t(offset) + plane * perPlane * 2;
        ReadAt(position, &FColorMapValues[plane * kept], kept * 2);
    }
    return kept;
}

void TTIFFGraphic::LoadPalette(TStream& Stream) {
    switch (ColorManager.TargetModel()) {
        case cmIndexed: {
            (void)Stream;
            const std::size_t kept = ReadColorMap();
            if (kept == 0) {
                return;
            }
            SetPalette(ColorManager.BuildColorPalette(
                {&FColorMapValues[0], &FColorMapValues[kept], &FColorMapValues[2 * kept]}, 6,
                std::uint32_t(kept), false, kept * 2));
            break;
        }
        case cmGray:
        case cmGrayAlpha:
            SetPalette(ColorManager.BuildGrayPalette((Properties.Flags & sfMinIsWhite) != 0));
            break;
        default:
            if (ColorManager.SourceModel() == cmYCbCr) {
                // libjpeg upsamples old-style JPEG's chroma itself.
                const bool upsampled = Properties.CompressionKind == ckOldJPEG;
                ColorManager.SetYCbCrLayout(std::span<const float>(FChromaWeights),
                                            upsampled ? 1 : Properties.ChromaSubsampling[0],
                                            upsampled ? 1 : Properties.ChromaSubsampling[1]);
                ColorManager.SetYCbCrReference(std::span<const float>(FReferenceBlackWhite));
            }
            break;
    }
}

bool TTIFFGraphic::StartsJPEGStream(std::uint64_t Offset) const {
    const std::int64_t size = SourceStream->Size() - StreamBase;
    if (Offset == 0 || size < 2 || Offset > std::uint64_t(size - 2)) {
        return false;
    }
    std::uint8_t marker[2] = {};
    ReadAt(Offset, marker, 2);
    return marker[0] == 0xFF && marker[1] == 0xD8;
}

bool TTIFFGraphic::LocateWholeJPEGStream() {
    FWholeStreamPieces.clear();
    const std::int64_t streamSize = SourceStream->Size() - StreamBase;
    const std::uint64_t fileSize = std::uint64_t(std::max<std::int64_t>(streamSize, 0));
    // JPEGInterchangeFormatLength is often wrong: zero, or past the end of
    // the file, means up to the end; one that covers only the markers is
    // fine, the strips hold the scan.
    std::size_t index = 0;
    if (LocateTag(tifftag::JPEGInterchangeFormat, index)) {
        const std::uint64_t start = TagNumber(tifftag::JPEGInterchangeFormat, 0);
        if (StartsJPEGStream(start)) {
            const std::uint64_t length = TagNumber(tifftag::JPEGInterchangeFormatLength, 0);
            FWholeStreamPieces.push_back(
                {start, length == 0 || length > fileSize - start ? fileSize - start : length,
                 false});
        }
    }
    // Without the tag, the first strip starts the stream.
    const std::vector<std::uint64_t> offsets = TagLongs64(tifftag::StripOffsets);
    const std::vector<std::uint64_t> counts = TagLongs64(tifftag::StripByteCounts);
    if (FWholeStreamPieces.empty() && (offsets.empty() || !StartsJPEGStream(offsets[0]))) {
        return false;
    }
    // As many strips as the image has rows for; one without a byte count
    // runs to the end of the file.
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(
        Properties.StripRowCounts.empty() ? Properties.ImageHeight : Properties.StripRowCounts[0],
        1);
    const std::uint64_t strips =
        (std::uint64_t(Properties.ImageHeight) + rowsPerStrip - 1) / rowsPerStrip;
    for (std::size_t i = 0; i < offsets.size() && i < strips; ++i) {
        const std::uint64_t offset = offsets[i];
        if (offset == 0 || offset >= fileSize) {
            continue;
        }
        const std::uint64_t rest = fileSize - offset;
        const std::uint64_t count = i < counts.size() ? counts[i] : 0;
        FWholeStreamPieces.push_back({offset, count == 0 || count > rest ? rest : count, true});
    }
    return true;
}

std::vector<std::uint8_t> TTIFFGraphic::ReadWholeJPEGStream(std::uint64_t Limit) const {
    std::vector<std::uint8_t> stream;
    std::uint32_t restartInterval = 0;
    std::uint8_t restart = 0;
    bool afterStrip = false;
    for (std::size_t i = 0; i < FWholeStreamPieces.size() && stream.size() < Limit; ++i) {
        const TStreamPiece& piece = FWholeStreamPieces[i];
        // libtiff takes every strip after the first for a restart interval
        // of its own, stored without its marker.
        if (piece.Strip && afterStrip && restartInterval != 0) {
            stream.insert(stream.end(), {0xFF, std::uint8_t(0xD0 + restart)});
            restart = std::uint8_t((restart + 1) % 8);
        }
        const std::uint64_t room = stream.size() < Limit ? Limit - stream.size() : 0;
        const std::size_t size = std::size_t(std::min(piece.Size, room));
        const std::size_t at = stream.size();
        stream.resize(at + size);
        ReadAt(piece.Offset, stream.data() + at, size);
        if (i == 0) {
            restartInterval = JPEGRestartInterval(stream);
        }
        afterStrip = piece.Strip;
    }
    // libtiff ends the stream itself; libjpeg stops at the first end marker.
    stream.insert(stream.end(), {0xFF, 0xD9});
    return stream;
}

bool TTIFFGraphic::ReadOldJPEGTables(TJPEGScanLayout& Layout) {
    std::size_t index = 0;
    const std::uint32_t components = Properties.SampleCount;
    // Lossless old-style JPEG (process 14) is not libjpeg's; planes stored
    // one after the other would need a scan per plane.
    if (TagNumber(tifftag::JPEGProc, 1) != 1 || Properties.PlanarLayout == 2 ||
        !LocateTag(tifftag::JPEGQTables, index) || components == 0 ||
        components > MaxJPEGScanComponents) {
        return false;
    }
    // The tables of each kind, one per component at most; a component without
    // a table of its own takes the last one.
    const auto readTables = [&](std::uint32_t Tag, bool Huffman,
                                std::vector<TJPEGTableBytes>& Tables,
                                std::array<std::uint8_t, MaxJPEGScanComponents>& Numbers) {
        std::vector<std::uint64_t> offsets = TagLongs64(Tag);
        if (offsets.empty()) {
            return false;
        }
        offsets.resize(std::min<std::size_t>(offsets.size(), components));
        for (const std::uint64_t offset : offsets) {
            TJPEGTableBytes table(Huffman ? JPEGHuffmanCounts : JPEGQuantValues);
            ReadAt(offset, table.data(), table.size());
            if (Huffman) {
                const std::size_t values =
                    JPEGHuffmanValueCount(std::span<const std::uint8_t, JPEGHuffmanCounts>(
                        table.data(), JPEGHuffmanCounts));
                table.resize(JPEGHuffmanCounts + values);
                ReadAt(offset + JPEGHuffmanCounts, table.data() + JPEGHuffmanCounts, values);
            }
            Tables.push_back(std::move(table));
        }
        for (std::uint32_t i = 0; i < components; ++i) {
            Numbers[i] = std::uint8_t(std::min<std::size_t>(i, Tables.size() - 1));
        }
        return true;
    };
    std::vector<TJPEGTableBytes> quant;
    std::vector<TJPEGTableBytes> dc;
    std::vector<TJPEGTableBytes> ac;
    Layout = {};
    Layout.Components = components;
    Layout.RestartInterval = TagNumber(tifftag::JPEGRestartInterval, 0);
    return readTables(tifftag::JPEGQTables, false, quant, Layout.QuantTable) &&
           readTables(tifftag::JPEGDCTables, true, dc, Layout.DCTable) &&
           readTables(tifftag::JPEGACTables, true, ac, Layout.ACTable) &&
           BuildJPEGTablesStream(quant, dc, ac, Properties.JpegTableData);
}

void TTIFFGraphic::CreateDecoder() {
    const bool reversed = (Properties.Flags & sfLowBitFirst) != 0;
    // Row-based codecs work on the rows of a block: a tile's are narrower.
    const std::uint32_t width =
        (Properties.Flags & sfTiled) != 0 && Properties.CompressionKind != ckOldJPEG
            ? Properties.TileSizeX
            : Properties.ImageWidth;
    const auto faxOptions = [this](std::uint32_t Tag) {
        const std::uint32_t options = std::uint32_t(TagNumber(Tag, 0));
        // Data that may hold uncompressed-mode lines would come out as a
        // wrong picture; refuse it instead.
        if ((options & FaxUncompressed) != 0) {
            RefuseCompression("fax uncompressed mode");
        }
        return options;
    };
    switch (Properties.CompressionKind) {
        case ckNone:
            break;
        case ckPackBits:
            Decoder = std::make_unique<TPackbitsRLEDecoder>();
            break;
        case ckFax3:
            Decoder = std::make_unique<TCCITTFax3Decoder>(faxOptions(tifftag::T4Options), reversed,
                                                          false, width);
            break;
        case ckFax4:
            Decoder = std::make_unique<TCCITTFax4Decoder>(faxOptions(tifftag::T6Options), reversed,
                                                          false, width);
            break;
        case ckFaxMH:
            Decoder = std::make_unique<TCCITTMHDecoder>(faxOptions(tifftag::T4Options), reversed,
                                                        false, width);
            break;
        case ckFaxMHWord:
            Decoder = std::make_unique<TCCITTMHDecoder>(faxOptions(tifftag::T4Options), reversed,
                                                        true, width);
            break;
        case ckDeflate:
            Decoder = std::make_unique<TLZ77Decoder>(PartialFlush, true);
            break;
        case ckLZW:
            Decoder = std::make_unique<TLZWDecoder>();
            break;
        case ckZSTD:
            Decoder = std::make_unique<TZSTDDecoder>();
            break;
        case ckLZMA:
            Decoder = std::make_unique<TLZMADecoder>();
            break;
        case ckWebP:
            // A WebP bitstream holds 8-bit red, green, blue and maybe alpha.
            if (Properties.SampleBits != 8 || Properties.PlanarLayout == 2 ||
                (Properties.SampleCount != 3 && Properties.SampleCount != 4)) {
                RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
            }
            Decoder = std::make_unique<TWebPDecoder>(Properties.SampleCount, width);
            break;
        case ckJPEG: {
            Properties.JpegTableData = TagBytes(tifftag::JPEGTables);
            auto jpeg = std::make_unique<TTIFFJPEGDecoder>(Properties);
            FJPEG = jpeg.get();
            Decoder = std::move(jpeg);
            break;
        }
        case ckOldJPEG: {
            // Most files hold one complete JPEG stream; older ones keep the
            // tables in tags of their own and bare scan data in the blocks.
            auto jpeg = std::make_unique<TTIFFJPEGDecoder>(Properties);
            if (LocateWholeJPEGStream()) {
                Properties.JpegTableData.clear();
                jpeg->SetWholeStream(true);
            } else {
                TJPEGScanLayout layout;
                if (!ReadOldJPEGTables(layout)) {
                    RefuseCompression("old-style JPEG layout");
                }
                jpeg->SetBareScans(layout);
                FBareJPEGScans = true;
            }
            FJPEG = jpeg.get();
            Decoder = std::move(jpeg);
            break;
        }
        case ckThunderScan:
            Decoder = std::make_unique<TThunderDecoder>(width);
            break;
        default:
            RefuseCompression(CompressionFeature(TagNumber(tifftag::Compression, 0)));
    }
}

void TTIFFGraphic::ReadFromStream(TStream& Stream) {
    PrepareLoad(Stream);
    SourceStream = &Stream;
    FJPEG = nullptr;
    FBareJPEGScans = false;
    TLoadGuard guard(*this);
    StartPreparing(0);
    ReadDirectory(Stream, FFirstDirectory);
    // A directory without Compression holds uncompressed data, the TIFF
    // default.
    std::size_t compression = 0;
    if (!LocateTag(tifftag::Compression, compression)) {
        Properties.CompressionKind = ckNone;
    }

    PlanSamples();
    SetUpColorManager();
    SetPixelFormat(ColorManager.SourceModel() == cmGrayAlpha ? pf8bit
                                                             : ColorManager.PixelFormatFor(true));
    SizeBitmapToImage();
    if (Width() == 0 || Height() == 0) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
    }
    SetHasAlpha(FPlan.DrawAlpha && ColorManager.TargetModel() == cmBGRA);
    ProgressRect.Right = Width();
    LoadPalette(Stream);
    if (FPlan.PaletteToRGB) {
        ReadColorMap();
    }
    Properties.RowBytes =
        std::uint32_t((std::uint64_t(Properties.PixelBits) * Properties.ImageWidth + 7) / 8);

    CreateDecoder();
    if (Decoder) {
        Decoder->BeginDecoding();
    }
    StartTransfer();
    ReadBlocks(Stream);
    guard.Finish();
}

}  // namespace corvala
