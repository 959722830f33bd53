// Image data of the TIFF reader: strips and tiles, read as blocks that make
// up bands of whole rows, and the rows of a band handed to the color manager.

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/codecs/TIFFJPEGDecoder.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/TIFFSamples.h"
#include "imaging/formats/TIFFTags.h"

namespace corvala {

namespace {

// The row converters read and write at most this many bytes per pixel (four
// 16-bit samples); band buffers keep that much slack after their last row
// so that a directory that understates its samples cannot make them read
// past it.
constexpr std::size_t MaxSourceBytesPerPixel = 8;

// A tile may be larger than the image, but not absurdly: its buffer is at
// most this many times the image's own stored size (and a few MiB always).
constexpr std::uint64_t TileSizeFactor = 4;
constexpr std::uint64_t TileSizeFloor = std::uint64_t(8) << 20;

// Luma block size of subsampled YCbCr data outside JPEG; 0 when the data
// holds one Y, Cb, Cr triple per pixel.
struct TChromaBlocks {
    std::uint32_t Horizontal = 0;
    std::uint32_t Vertical = 0;
};

TChromaBlocks ChromaBlocksOf(const TImageProperties& Properties, TColorModel SourceModel) {
    const auto& subsampling = Properties.ChromaSubsampling;
    // JPEG data comes upsampled by libjpeg.
    if (IsJPEGCompression(Properties.CompressionKind) || SourceModel != cmYCbCr ||
        Properties.SampleBits != 8 || Properties.SampleCount != 3 || subsampling.size() < 2 ||
        (subsampling[0] <= 1 && subsampling[1] <= 1)) {
        return {};
    }
    return {std::max<std::uint32_t>(subsampling[0], 1), std::max<std::uint32_t>(subsampling[1], 1)};
}

// Spreads blocks of h x v luma samples and one Cb and Cr to one Y, Cb, Cr
// triple per pixel, for a block RowCount rows high and Width pixels wide.
void SpreadChromaBlocks(const std::vector<std::uint8_t>& Blocks, std::uint8_t* Rows,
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

// Codecs that read the fill order themselves (fax) or whose data is a byte
// stream of its own (JPEG); all others get their bytes reversed first.
bool ReadsOwnBitOrder(TCompressionKind Kind) {
    switch (Kind) {
        case ckFax3:
        case ckFax4:
        case ckFaxMH:
        case ckFaxMHWord:
        case ckJPEG:
        case ckOldJPEG:
        case ckWebP:
            return true;
        default:
            return false;
    }
}

// The predictors are undone on every compressed block; uncompressed data is
// taken as stored, and WebP's pixels come as they are.
bool TakesPredictor(TCompressionKind Kind) {
    return Kind != ckNone && Kind != ckWebP;
}

// Codecs that stop at damaged data and tell how much they produced: the
// rest of their block is painted white.
bool ReportsShortBlocks(TCompressionKind Kind) {
    switch (Kind) {
        case ckLZW:
        case ckZSTD:
        case ckLZMA:
        case ckWebP:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void RaiseInvalid() {
    RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNameTIFF});
}

std::uint32_t CeilDiv(std::uint32_t A, std::uint32_t B) {
    return std::uint32_t((std::uint64_t(A) + B - 1) / B);
}

// Notes the part of a block of Rows rows of Pixels pixels, at Left and Top
// in the image, that Supplied bytes of decoded data leave out.
void MarkMissing(std::vector<TRect>& Missing, std::uint64_t Supplied, std::uint64_t RowBytes,
                 std::uint64_t PixelBits, std::uint32_t Left, std::uint32_t Top,
                 std::uint32_t Pixels, std::uint32_t Rows) {
    if (RowBytes == 0 || PixelBits == 0 || Supplied >= RowBytes * Rows) {
        return;
    }
    const auto at = [](std::uint64_t Value) {
        return std::int32_t(
            std::min<std::uint64_t>(Value, std::numeric_limits<std::int32_t>::max()));
    };
    const std::uint64_t whole = Supplied / RowBytes;
    const std::uint64_t partial = Supplied % RowBytes * 8 / PixelBits;
    const std::uint64_t top = std::uint64_t(Top) + whole;
    const std::uint64_t right = std::uint64_t(Left) + Pixels;
    Missing.push_back({at(Left + partial), at(top), at(right), at(top + 1)});
    Missing.push_back({at(Left), at(top + 1), at(right), at(std::uint64_t(Top) + Rows)});
}

}  // namespace

void TTIFFGraphic::ReadBlocks(TStream& Stream) {
    const std::uint32_t width = Properties.ImageWidth;
    const std::uint32_t height = Properties.ImageHeight;
    const bool wholeStream = Properties.CompressionKind == ckOldJPEG && !FBareJPEGScans;
    const bool tiled = (Properties.Flags & sfTiled) != 0 && !wholeStream;

    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> counts;
    if (wholeStream) {
        // One block: the pieces of the stream put together.
        offsets = {FWholeStreamPieces.empty() ? 0 : FWholeStreamPieces[0].Offset};
        counts = {0};
    } else {
        std::size_t index = 0;
        const bool tileTags = LocateTag(tifftag::TileOffsets, index);
        offsets = TagLongs64(tiled && tileTags ? tifftag::TileOffsets : tifftag::StripOffsets);
        counts = TagLongs64(tiled && tileTags ? tifftag::TileByteCounts : tifftag::StripByteCounts);
    }
    if (offsets.empty()) {
        RaiseInvalid();
    }

    // The bands of rows: one row of tiles, or one strip.
    const std::uint32_t blockWidth = tiled ? Properties.TileSizeX : width;
    const std::uint32_t across = tiled ? CeilDiv(width, blockWidth) : 1;
    // Rows of band B, which starts at row Top; 0 when no band is left.
    const auto& rowCounts = Properties.StripRowCounts;
    const auto bandRows = [&](std::uint64_t B, std::uint32_t Top) -> std::uint32_t {
        if (Top >= height) {
            return 0;
        }
        if (tiled) {
            return std::min(Properties.TileSizeY, height - Top);
        }
        if (wholeStream || rowCounts.empty()) {
            return height - Top;
        }
        const std::uint32_t rows = B < rowCounts.size() ? rowCounts[B] : rowCounts.back();
        // A strip of no rows would never end the image: take the rest.
        return rows == 0 ? height - Top : std::min(rows, height - Top);
    };
    // Planar data holds the blocks of one plane after the other.
    const std::uint32_t uniformRows =
        tiled ? Properties.TileSizeY
              : (wholeStream || rowCounts.empty() || rowCounts[0] == 0 ? height : rowCounts[0]);
    const std::uint64_t bandCount = CeilDiv(height, std::min(uniformRows, height));

    const TTIFFSamplePlan& plan = FPlan;
    const std::uint32_t planes = plan.PlaneCount;
    const std::uint32_t planeSamples = planes > 1 ? 1 : plan.StoredSamples;
    TSampleCoding coding = plan.Coding;
    const std::uint64_t planeRowBytes = StoredRowBytes(width, planeSamples, coding.Bits);
    const std::uint64_t blockRowBytes = StoredRowBytes(blockWidth, planeSamples, coding.Bits);
    const std::uint64_t blockRowsMax = tiled ? Properties.TileSizeY : 0;
    const std::uint64_t imageBytes = planeRowBytes * planes * height;
    const std::uint64_t tileBytes = blockRowBytes * blockRowsMax;
    if (planeRowBytes > std::uint64_t(std::numeric_limits<std::int32_t>::max()) ||
        tileBytes > std::max(imageBytes * TileSizeFactor, TileSizeFloor)) {
        RaiseInvalid();
    }

    // Predictors work on the rows of a block as stored.
    const bool predicted = TakesPredictor(Properties.CompressionKind);
    const bool horizontal = predicted && Properties.PredictorKind == 2;
    const bool floating =
        predicted && Properties.PredictorKind == 3 && coding.Format == TSampleFormat::Float;
    if (floating) {
        coding.BigEndian = true;
    }
    const bool reverseBits =
        (Properties.Flags & sfLowBitFirst) != 0 && !ReadsOwnBitOrder(Properties.CompressionKind);
    const TChromaBlocks chroma = planes == 1 && plan.PassThrough
                                     ? ChromaBlocksOf(Properties, ColorManager.SourceModel())
                                     : TChromaBlocks{};

    // Estimated size of a compressed block that has no byte count: up to the
    // next block, or to the end of the stream.
    const std::int64_t streamSize = Stream.Size();
    std::vector<std::uint64_t> sortedOffsets;
    const auto packedSize = [&](std::size_t index) -> std::uint64_t {
        if (index < counts.size() && counts[index] != 0) {
            return counts[index];
        }
        if (sortedOffsets.empty()) {
            sortedOffsets = offsets;
            std::sort(sortedOffsets.begin(), sortedOffsets.end());
        }
        const auto next =
            std::upper_bound(sortedOffsets.begin(), sortedOffsets.end(), offsets[index]);
        const std::uint64_t end = next != sortedOffsets.end()
                                      ? *next
                                      : std::uint64_t(std::max<std::int64_t>(streamSize, 0));
        return end > offsets[index] ? end - offsets[index] : 0;
    };

    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> stored;
    // Parts of the current band that damaged data did not supply: they
    // are painted white once the band's rows are drawn.
    std::vector<TRect> missing;
    // Reads block Index, Rows rows of Pixels pixels, into Target; Left and
    // Top place it in the image.
    const auto readBlock = [&](std::size_t Index, std::uint8_t* Target, std::uint32_t Pixels,
                               std::uint32_t Rows, std::uint32_t Left, std::uint32_t Top) {
        const std::uint64_t rowBytes = StoredRowBytes(Pixels, planeSamples, coding.Bits);
        const std::uint64_t targetSize = rowBytes * Rows;
        const std::uint64_t storedSize =
            chroma.Horizontal > 0
                ? (std::uint64_t(Rows) + chroma.Vertical - 1) / chroma.Vertical *
                      ((std::uint64_t(Pixels) + chroma.Horizontal - 1) / chroma.Horizontal) *
                      (std::uint64_t(chroma.Horizontal) * chroma.Vertical + 2)
                : targetSize;
        if (storedSize > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
            RaiseInvalid();
        }
        std::uint8_t* output = Target;
        if (chroma.Horizontal > 0) {
            stored.assign(std::size_t(storedSize), 0);
            output = stored.data();
        }
        const std::uint64_t offset = offsets[Index];
        const std::int64_t position =
            offset > std::uint64_t(std::max<std::int64_t>(streamSize - StreamBase, 0))
                ? streamSize
                : StreamBase + std::int64_t(offset);
        // Data beyond the end of the stream is simply not there.
        const std::int64_t available = std::max<std::int64_t>(0, streamSize - position);
        Stream.SetPosition(position);
        if (Decoder) {
            std::int64_t size = 0;
            if (wholeStream) {
                packed = ReadWholeJPEGStream(std::numeric_limits<std::int32_t>::max());
                size = std::int64_t(packed.size());
            } else {
                size = std::int64_t(
                    std::min<std::uint64_t>({packedSize(Index), std::uint64_t(available),
                                             std::numeric_limits<std::int32_t>::max()}));
                packed.assign(std::size_t(size), 0);
                Stream.Read(packed.data(), size);
            }
            if (reverseBits) {
                ReverseBits(packed.data(), packed.size());
            }
            if (FJPEG != nullptr) {
                FJPEG->SetBlockSize(Pixels, Rows, std::size_t(rowBytes));
            }
            std::uint8_t* input = packed.data();
            std::uint8_t* const outputStart = output;
            Decoder->Decode(input, output, std::int32_t(size), std::int32_t(storedSize));
            packed = {};
            if (ReportsShortBlocks(Properties.CompressionKind)) {
                const std::uint64_t produced = std::uint64_t(output - outputStart);
                // Subsampled rows count only when their whole row of blocks
                // arrived.
                const std::uint64_t chromaRowBytes =
                    (std::uint64_t(Pixels) + chroma.Horizontal - 1) /
                    std::max(chroma.Horizontal, 1u) *
                    (std::uint64_t(chroma.Horizontal) * chroma.Vertical + 2);
                const std::uint64_t supplied =
                    chroma.Horizontal > 0 ? std::min<std::uint64_t>(
                                                produced / chromaRowBytes * chroma.Vertical, Rows) *
                                                rowBytes
                                          : produced;
                MarkMissing(missing, supplied, rowBytes, planeSamples * coding.Bits, Left, Top,
                            Pixels, Rows);
            }
        } else {
            const std::int64_t size = std::min<std::int64_t>(std::int64_t(storedSize), available);
            Stream.Read(output, size);
            if (reverseBits) {
                ReverseBits(output, std::size_t(size));
            }
        }
        if (chroma.Horizontal > 0) {
            SpreadChromaBlocks(stored, Target, Rows, Pixels, chroma);
            stored = {};
        }
        for (std::uint32_t row = 0; row < Rows && (horizontal || floating); ++row) {
            std::uint8_t* at = Target + row * rowBytes;
            if (floating) {
                TSampleCoding rowCoding = coding;
                UndoFloatPredictor(at, std::size_t(rowBytes), Pixels, planeSamples, rowCoding);
            } else {
                UndoHorizontalPredictor(at, std::size_t(rowBytes), Pixels, planeSamples, coding);
            }
        }
    };

    const std::size_t slack = plan.PassThrough ? std::size_t(width) * MaxSourceBytesPerPixel : 0;
    const std::size_t rowStride = std::size_t(RowStride());
    std::vector<std::uint8_t> rowBuffer(std::max(rowStride, slack + 16));
    std::vector<std::vector<std::uint8_t>> band(planes);
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> unpacked;
    std::vector<std::uint16_t> wide;
    std::vector<std::uint8_t> canonical;
    if (!plan.PassThrough) {
        unpacked.resize(std::size_t(width) * plan.StoredSamples);
        wide.resize(plan.AssociatedAlpha ? std::size_t(width) * plan.StoredSamples : 0);
        canonical.resize(std::size_t(width) * plan.OutSamples + 16);
    }

    const std::uint64_t blocksPerPlane = bandCount * across;
    Properties.RowCursor = 0;
    Properties.StripCursor = 0;
    Properties.StripTotal = std::uint32_t(std::min<std::size_t>(offsets.size(), 0xFFFFFFFFu));
    // Reads every block of band b, its rows starting at image row bandTop,
    // into the planes of band.
    const auto readBand = [&](std::uint64_t b, std::uint32_t rows, std::uint32_t bandTop) {
        const std::uint64_t bandSize = planeRowBytes * rows;
        if (bandSize > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
            RaiseInvalid();
        }
        for (std::uint32_t p = 0; p < planes; ++p) {
            band[p].assign(std::size_t(bandSize) + slack, 0);
            for (std::uint32_t a = 0; a < across; ++a) {
                const std::uint64_t index = p * blocksPerPlane + b * across + a;
                if (index >= offsets.size()) {
                    continue;
                }
                Properties.StripCursor = std::uint32_t(index);
                if (!tiled) {
                    readBlock(std::size_t(index), band[p].data(), width, rows, 0, bandTop);
                    continue;
                }
                block.assign(std::size_t(tileBytes), 0);
                readBlock(std::size_t(index), block.data(), blockWidth, Properties.TileSizeY,
                          a * blockWidth, bandTop);
                // Tiles at the right and bottom edges are cropped.
                const std::uint64_t left = a * blockRowBytes;
                const std::size_t bytes =
                    left >= planeRowBytes
                        ? 0
                        : std::size_t(std::min(blockRowBytes, planeRowBytes - left));
                for (std::uint32_t j = 0; j < rows && bytes > 0; ++j) {
                    std::memcpy(&band[p][j * planeRowBytes + left], &block[j * blockRowBytes],
                                bytes);
                }
            }
        }
        block = {};
    };

    // Floating-point samples are shown 0 to 1 (highlights above 1 clipped).
    // Data on another scale, most of it outside 0 to 1 (measurements, such
    // as a satellite's), is shown from its least to its greatest value,
    // found by reading the blocks once before.
    if (coding.Format == TSampleFormat::Float && !plan.PassThrough) {
        TFloatRange range;
        std::uint32_t top = 0;
        for (std::uint64_t b = 0; top < height; ++b) {
            const std::uint32_t rows = bandRows(b, top);
            if (b * across >= offsets.size() && planes == 1) {
                break;
            }
            readBand(b, rows, top);
            for (std::uint32_t j = 0; j < rows; ++j) {
                for (std::uint32_t p = 0; p < planes; ++p) {
                    WidenFloatRange(band[p].data() + j * planeRowBytes, std::size_t(planeRowBytes),
                                    std::size_t(width) * planeSamples, coding, range);
                }
            }
            top += rows;
        }
        missing.clear();
        if (range.Low < range.High && range.InUnit * 2 < range.Finite) {
            coding.FloatLow = range.Low;
            coding.FloatHigh = range.High;
        }
    }

    for (std::uint64_t b = 0; Properties.RowCursor < height; ++b) {
        const std::uint32_t rows = bandRows(b, Properties.RowCursor);
        if (b * across >= offsets.size() && planes == 1) {
            break;  // rows that no block supplies stay as they are
        }
        readBand(b, rows, Properties.RowCursor);

        for (std::uint32_t j = 0; j < rows && Properties.RowCursor < height; ++j) {
            const std::uint8_t* source = band[0].data() + j * planeRowBytes;
            if (!plan.PassThrough) {
                ComposeRow(band, std::size_t(j * planeRowBytes), std::size_t(planeRowBytes), coding,
                           unpacked, wide, canonical);
                source = canonical.data();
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
            AdvanceRow();
        }
        for (const TRect& area : missing) {
            FillRect(area, clWhite);
        }
        missing.clear();
    }
}

void TTIFFGraphic::ComposeRow(const std::vector<std::vector<std::uint8_t>>& Band,
                              std::size_t RowStart, std::size_t RowBytes,
                              const TSampleCoding& Coding, std::vector<std::uint8_t>& Unpacked,
                              std::vector<std::uint16_t>& Wide,
                              std::vector<std::uint8_t>& Out) const {
    const TTIFFSamplePlan& plan = FPlan;
    const std::size_t width = Properties.ImageWidth;
    const std::size_t planes = plan.PlaneCount;
    const std::size_t samples = plan.StoredSamples;
    const std::size_t planeSamples = planes > 1 ? 1 : samples;
    if (plan.PaletteToRGB) {
        const std::size_t colors = FColorMapValues.size() / 3;
        const bool swap = (Properties.Flags & sfMotorola) != 0;
        const auto level = [&](std::size_t at) {
            const std::uint16_t v = FColorMapValues[at];
            return std::uint8_t((swap ? std::uint16_t(v >> 8 | v << 8) : v) * 255u / 65535u);
        };
        const std::uint8_t* row = Band[0].data() + RowStart;
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t index = SampleIndex(row, RowBytes, x * samples, Coding);
            std::uint8_t* out = Out.data() + x * 3;
            if (index < colors) {
                out[0] = level(index);
                out[1] = level(colors + index);
                out[2] = level(2 * colors + index);
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }
        return;
    }
    const bool hasAlpha = plan.AlphaSample >= 0 && std::size_t(plan.AlphaSample) < samples;
    // Premultiplied samples wider than a byte are divided at their own
    // precision: divided after the reduction, small alphas would magnify its
    // rounding.
    const bool divideWide = plan.AssociatedAlpha && hasAlpha && Coding.Bits > 8 &&
                            plan.Model != cmIndexed && plan.Model != cmCIELab;
    for (std::size_t p = 0; p < planes; ++p) {
        const std::uint8_t* row = Band[p].data() + RowStart;
        if (divideWide) {
            SamplesTo16(row, RowBytes, width * planeSamples, Coding,
                        Wide.data() + p * width * planeSamples);
            continue;
        }
        std::uint8_t* out = Unpacked.data() + p * width * planeSamples;
        if (plan.Model == cmIndexed) {
            for (std::size_t x = 0; x < width * planeSamples; ++x) {
                out[x] = std::uint8_t(SampleIndex(row, RowBytes, x, Coding));
            }
            continue;
        }
        // Planar CIE L*a*b*: the a* and b* planes are signed.
        const std::uint32_t mask =
            planes > 1 ? (plan.Model == cmCIELab && (p == 1 || p == 2) ? 0xFFFFFFFFu : 0u)
                       : plan.TopBitsMask;
        SamplesTo8(row, RowBytes, width * planeSamples, Coding, std::uint32_t(planeSamples), mask,
                   out);
    }
    const auto at = [&](std::size_t x, std::size_t k) {
        return planes > 1 ? k * width + x : x * samples + k;
    };
    const std::size_t colors = plan.ColorSamples;
    // Only RGBA output carries alpha; other models draw without it (and a
    // premultiplied one is still divided out).
    const bool alpha = plan.Model == cmRGBA;
    const std::size_t alphaIndex = hasAlpha ? std::size_t(plan.AlphaSample) : 0;
    std::uint8_t* out = Out.data();
    for (std::size_t x = 0; x < width; ++x) {
        std::uint8_t a = 255;
        if (hasAlpha) {
            a = divideWide ? Level16To8(Wide[at(x, alphaIndex)], Coding)
                           : Unpacked[at(x, alphaIndex)];
        }
        const auto color = [&](std::size_t k) -> std::uint8_t {
            if (divideWide) {
                const std::uint32_t wideAlpha = Wide[at(x, alphaIndex)];
                const std::uint32_t c = Wide[at(x, k)];
                if (wideAlpha == 0) {
                    return 0;
                }
                return Level16To8(std::uint16_t(std::min<std::uint32_t>(
                                      65535, (c * 65535 + wideAlpha / 2) / wideAlpha)),
                                  Coding);
            }
            const std::uint8_t c = Unpacked[at(x, k)];
            if (!plan.AssociatedAlpha || a == 255) {
                return c;
            }
            // Premultiplied colors are divided out again.
            return a == 0 ? 0 : std::uint8_t(std::min<unsigned>(255, (c * 255u + a / 2) / a));
        };
        if (plan.ExpandGray) {
            std::uint8_t g = color(0);
            if (plan.InvertGray) {
                g = std::uint8_t(255 - g);
            }
            out[0] = out[1] = out[2] = g;
            out[3] = a;
            out += 4;
            continue;
        }
        for (std::size_t k = 0; k < colors; ++k) {
            *out++ = color(k);
        }
        if (alpha) {
            *out++ = a;
        }
    }
}

}  // namespace corvala
