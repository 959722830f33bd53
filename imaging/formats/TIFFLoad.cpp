// Image data of the TIFF reader: color set-up, decoder choice, strips.

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/codecs/CCITTDecoder.h"
#include "imaging/codecs/LZ77Decoder.h"
#include "imaging/codecs/LZWDecoder.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"
#include "imaging/codecs/TIFFJPEGDecoder.h"
#include "imaging/codecs/ThunderDecoder.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/TIFFPredictor.h"
#include "imaging/formats/TIFFTags.h"

namespace corvala {

namespace {

// zlib's Z_PARTIAL_FLUSH.
constexpr int PartialFlush = 1;

// Uncompressed mode of fax data (bit 1 of T4Options and of T6Options),
// which the fax decoders do not decode.
constexpr std::uint32_t FaxUncompressed = 2;

// The row converters read and write at most this many bytes per pixel (four
// 16-bit samples); strip buffers keep that much slack after their last row
// so that a directory that understates its samples cannot make them read
// past it.
constexpr std::size_t MaxSourceBytesPerPixel = 8;

// Luma block size of subsampled YCbCr data outside JPEG; 0 when the data
// holds one Y, Cb, Cr triple per pixel.
struct TChromaBlocks {
    std::uint32_t Horizontal = 0;
    std::uint32_t Vertical = 0;
};

TChromaBlocks ChromaBlocksOf(const TImageProperties& Properties, TColorModel SourceModel) {
    const auto& subsampling = Properties.ChromaSubsampling;
    if (SourceModel != cmYCbCr || Properties.SampleBits != 8 || Properties.SampleCount != 3 ||
        subsampling.size() < 2 || (subsampling[0] <= 1 && subsampling[1] <= 1)) {
        return {};
    }
    return {std::max<std::uint32_t>(subsampling[0], 1), std::max<std::uint32_t>(subsampling[1], 1)};
}

void SpreadChromaBlocks(const std::vector<std::uint8_t>& Blocks, std::vector<std::uint8_t>& Rows,
                        std::uint32_t RowCount, std::uint32_t Width, const TChromaBlocks& Chroma) {
    const std::size_t h = Chroma.Horizontal;
    const std::size_t v = Chroma.Vertical;
    const std::size_t unit = h * v + 2;
    const std::size_t blocksPerRow = (std::size_t(Width) + h - 1) / h;
    const std::size_t rowBytes = std::size_t(Width) * 3;
    std::size_t at = 0;
    for (std::size_t top = 0; top < RowCount; top += v) {
        for (std::size_t block = 0; block < blocksPerRow; ++block, at += unit) {
            const std::uint8_t cb = Blocks[at + h * v];
            const std::uint8_t cr = Blocks[at + h * v + 1];
            for (std::size_t j = 0; j < v && top + j < RowCount; ++j) {
                for (std::size_t i = 0; i < h && block * h + i < Width; ++i) {
                    std::uint8_t* pixel = &Rows[(top + j) * rowBytes + (block * h + i) * 3];
                    pixel[0] = Blocks[at + j * h + i];
                    pixel[1] = cb;
                    pixel[2] = cr;
                }
            }
        }
    }
}

// Bytes of a strip's rows that Produced bytes of decoded data supply.
std::uint64_t DecodedStripBytes(std::uint64_t Produced, std::uint32_t Rows, std::uint64_t RowBytes,
                                std::uint32_t Width, const TChromaBlocks& Chroma) {
    if (Chroma.Horizontal == 0) {
        return std::min(Produced, Rows * RowBytes);
    }
    // Subsampled rows count only when their whole row of blocks arrived.
    const std::uint64_t blockRowBytes = (std::uint64_t(Width) + Chroma.Horizontal - 1) /
                                        Chroma.Horizontal *
                                        (std::uint64_t(Chroma.Horizontal) * Chroma.Vertical + 2);
    return std::min<std::uint64_t>(Produced / blockRowBytes * Chroma.Vertical, Rows) * RowBytes;
}

// Paints a row of the bitmap white from a pixel on: the part that damaged
// or missing data did not supply.
void WhitenRow(TBitmap& Bitmap, std::uint32_t Row, std::uint64_t FromPixel) {
    const auto left =
        std::int32_t(std::min<std::uint64_t>(FromPixel, std::uint64_t(Bitmap.Width())));
    Bitmap.FillRect({left, std::int32_t(Row), Bitmap.Width(), std::int32_t(Row) + 1}, clWhite);
}

[[noreturn]] void RefuseCompression() {
    RaiseLoadErrorFmt(kMsgNotSupported, {kMsgCompressionScheme, kFormatNameTIFF});
}

}  // namespace

void TTIFFGraphic::SetUpColorManager() {
    TColorManager& manager = ColorManager;
    manager.SourceOptions = Motorola() ? soSwapBytes : 0;
    manager.SetSourceSampleBits(Properties.SampleBits);
    // 16-bit samples are reduced to 8; 2-bit ones widened to 4, the
    // narrowest indexed bitmap layout.
    manager.SetTargetSampleBits(Properties.SampleBits == 16  ? 8
                                : Properties.SampleBits == 2 ? 4
                                                             : Properties.SampleBits);
    TColorModel source =
        Properties.CompressionKind == ckJPEG || Properties.CompressionKind == ckOldJPEG
            ? cmBGR
            : Properties.ColorModel;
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
    if (source == cmCIELab) {
        manager.SourceOptions |= soLabUnsigned;
    }
}

void TTIFFGraphic::LoadPalette(TStream& Stream) {
    switch (ColorManager.TargetModel()) {
        case cmIndexed: {
            std::uint32_t count = 0;
            const std::uint32_t offset = TagNumberAndCount(tifftag::ColorMap, 0, count);
            const std::size_t perPlane = count / 3;
            if (perPlane == 0) {
                return;
            }
            // Indices are at most 16 bits: a longer map is cut there. The
            // palette builder picks its 256 colors from the whole map, the
            // way the rows scale wide indices down.
            const std::size_t kept = std::min<std::size_t>(perPlane, 65536);
            FColorMapValues.assign(3 * kept, 0);
            for (std::size_t plane = 0; plane < 3; ++plane) {
                const std::uint64_t position = std::uint64_t(offset) + plane * perPlane * 2;
                if (position > std::numeric_limits<std::uint32_t>::max()) {
                    throw EReadError("Stream read error");
                }
                ReadAt(std::uint32_t(position), &FColorMapValues[plane * kept], kept * 2);
            }
            (void)Stream;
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
                ColorManager.SetYCbCrLayout(std::span<const float>(FChromaWeights),
                                            Properties.ChromaSubsampling[0],
                                            Properties.ChromaSubsampling[1]);
            }
            break;
    }
}

void TTIFFGraphic::CreateDecoder() {
    const bool reversed = (Properties.Flags & sfLowBitFirst) != 0;
    const std::uint32_t width = Properties.ImageWidth;
    const auto faxOptions = [this](std::uint32_t Tag) {
        const std::uint32_t options = TagNumber(Tag, 0);
        // Data that may hold uncompressed-mode lines would come out as a
        // wrong picture; refuse it instead.
        if ((options & FaxUncompressed) != 0) {
            RefuseCompression();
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
        case ckJPEG:
            Properties.JpegTableData = TagBytes(tifftag::JPEGTables);
            Decoder = std::make_unique<TTIFFJPEGDecoder>(Properties);
            break;
        case ckThunderScan:
            Decoder = std::make_unique<TThunderDecoder>(width);
            break;
        default:
            RefuseCompression();
    }
}

void TTIFFGraphic::ReadFromStream(TStream& Stream) {
    PrepareLoad(Stream);
    SourceStream = &Stream;
    TLoadGuard guard(*this);
    if ((Properties.Flags & sfTiled) != 0) {
        // Tiles are not read: the bitmap stays empty, without an error.
        guard.Finish();
        return;
    }
    StartPreparing(0);
    ReadDirectory(Stream, Properties.FirstDirectoryOffset);
    const TCardinalArray offsets = TagLongs(tifftag::StripOffsets);
    const TCardinalArray byteCounts = TagLongs(tifftag::StripByteCounts);

    SetUpColorManager();
    SetPixelFormat(ColorManager.SourceModel() == cmGrayAlpha ? pf8bit
                                                             : ColorManager.PixelFormatFor(true));
    SizeBitmapToImage();
    if (Width() == 0 || Height() == 0) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
    }
    ProgressRect.Right = Width();
    LoadPalette(Stream);
    Properties.RowBytes =
        std::uint32_t((std::uint64_t(Properties.PixelBits) * Properties.ImageWidth + 7) / 8);

    CreateDecoder();
    if (Decoder) {
        Decoder->BeginDecoding();
    }
    StartTransfer();
    ReadStrips(Stream, offsets, byteCounts);
    guard.Finish();
}

void TTIFFGraphic::ReadStrips(TStream& Stream, const TCardinalArray& Offsets,
                              const TCardinalArray& ByteCounts) {
    const bool predicted = Properties.CompressionKind != ckNone && Properties.PredictorKind == 2;
    const std::size_t rowBytes = Properties.RowBytes;
    const std::int64_t streamSize = Stream.Size();
    const std::size_t slack = std::size_t(Properties.ImageWidth) * MaxSourceBytesPerPixel;

    Properties.RowCursor = 0;
    Properties.StripCursor = 0;
    Properties.StripTotal = std::uint32_t(Offsets.size());
    std::vector<std::uint8_t> strip;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> blocks;
    const TChromaBlocks chroma = ChromaBlocksOf(Properties, ColorManager.SourceModel());
    const std::size_t rowStride = std::size_t(RowStride());
    std::vector<std::uint8_t> rowBuffer(std::max(rowStride, slack + 16));
    for (; Properties.StripCursor < Properties.StripTotal; ++Properties.StripCursor) {
        const std::uint32_t index = Properties.StripCursor;
        const std::int64_t position = StreamBase + std::int64_t(Offsets[index]);
        Stream.SetPosition(position);

        // A strip holds whole rows and never more than the image has, so its
        // size stays within what the bitmap itself could hold.
        const auto& rowCounts = Properties.StripRowCounts;
        const std::uint32_t rows = std::min(
            index < rowCounts.size() ? rowCounts[index] : rowCounts.back(), Properties.ImageHeight);
        const std::uint64_t stripSize = std::uint64_t(rows) * rowBytes;
        if (stripSize > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
            RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
        }
        strip.assign(std::size_t(stripSize) + slack, 0);

        // Subsampled YCbCr is stored in blocks of h x v luma samples and one
        // Cb and Cr; it is spread to one Y, Cb, Cr triple per pixel first.
        const std::uint64_t storedSize =
            chroma.Horizontal > 0
                ? (std::uint64_t(rows) + chroma.Vertical - 1) / chroma.Vertical *
                      ((std::uint64_t(Properties.ImageWidth) + chroma.Horizontal - 1) /
                       chroma.Horizontal) *
                      (std::uint64_t(chroma.Horizontal) * chroma.Vertical + 2)
                : stripSize;
        if (storedSize > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
            RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
        }
        std::vector<std::uint8_t>& stored = chroma.Horizontal > 0 ? blocks : strip;
        if (chroma.Horizontal > 0) {
            blocks.assign(std::size_t(storedSize), 0);
        }

        // Data beyond the end of the stream is simply not there.
        const std::int64_t available = std::max<std::int64_t>(0, streamSize - position);
        // Bytes of the strip the data supplied; the rest shows white.
        std::uint64_t decoded = stripSize;
        if (Decoder) {
            // A strip without a byte count is empty.
            const std::uint32_t stated = index < ByteCounts.size() ? ByteCounts[index] : 0;
            const std::int64_t size = std::min<std::int64_t>(
                {std::int64_t(stated), available, std::numeric_limits<std::int32_t>::max()});
            packed.assign(std::size_t(size), 0);
            Stream.Read(packed.data(), size);
            std::uint8_t* input = packed.data();
            std::uint8_t* output = stored.data();
            Decoder->Decode(input, output, std::int32_t(size), std::int32_t(storedSize));
            packed = {};
            if (Properties.CompressionKind == ckLZW) {
                decoded = DecodedStripBytes(std::uint64_t(output - stored.data()), rows, rowBytes,
                                            Properties.ImageWidth, chroma);
            }
        } else {
            Stream.Read(stored.data(), std::min<std::int64_t>(std::int64_t(storedSize), available));
        }
        if (chroma.Horizontal > 0) {
            SpreadChromaBlocks(blocks, strip, rows, Properties.ImageWidth, chroma);
            blocks = {};
        }

        for (std::size_t row = 0;
             Properties.RowCursor < Properties.ImageHeight && row * rowBytes < stripSize; ++row) {
            const std::size_t rowStart = row * rowBytes;
            if (rowStart >= decoded) {
                WhitenRow(*this, Properties.RowCursor, 0);
                AdvanceRow();
                continue;
            }
            std::uint8_t* source = strip.data() + rowStart;
            if (predicted) {
                UndoHorizontalDifferencing(source, rowBytes, Properties.SampleCount,
                                           Properties.SampleBits, Motorola());
            }
            // Rows are converted in a buffer wide enough for any pixel the
            // converters write, then copied: a directory whose sample layout
            // does not match the bitmap's format cannot make them write past
            // the bitmap's row.
            std::uint8_t* target = ScanLine(std::int32_t(Properties.RowCursor));
            std::memcpy(rowBuffer.data(), target, rowStride);
            ColorManager.ConvertScanline(static_cast<const void*>(source), rowBuffer.data(),
                                         Properties.ImageWidth, 0xFF);
            std::memcpy(target, rowBuffer.data(), rowStride);
            if (rowStart + rowBytes > decoded) {
                WhitenRow(*this, Properties.RowCursor,
                          (decoded - rowStart) * 8 / Properties.PixelBits);
            }
            AdvanceRow();
        }
        strip = {};
    }
}

}  // namespace corvala
