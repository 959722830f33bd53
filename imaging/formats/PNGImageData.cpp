#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "framework/ByteBlock.h"
#include "framework/Exceptions.h"
#include "imaging/codecs/LZ77Decoder.h"
#include "imaging/formats/PNGFilters.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/PNGInterlace.h"

namespace corvala {

namespace {

// zlib's status for the end of the stream.
constexpr int kStreamEnd = 1;

// Deflate data cannot expand more than this (a run of 258 bytes coded in two
// bits); image data that claims more from its compressed size is damaged,
// and not worth a buffer of that size.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Indexed bitmaps get a palette entry for every index their pixels can hold,
// so that no pixel value points past the palette.
void PadPalette(TPalette& palette, TPixelFormat format) {
    const int bits = TBitmap::BitsPerPixel(format);
    if (bits >= 1 && bits <= 8 && palette.size() < (std::size_t(1) << bits)) {
        palette.resize(std::size_t(1) << bits);
    }
}

// Rows that a pass has in an image of this height.
constexpr std::int64_t Adam7PassRows(const TAdam7Pass& pass, std::int64_t height) {
    return height <= pass.StartRow ? 0 : (height - pass.StartRow + pass.RowStep - 1) / pass.RowStep;
}

}  // namespace

std::int32_t TPNGGraphic::FillRow(std::uint8_t* Buffer, std::int32_t Count) {
    std::uint8_t* output = Buffer;
    for (;;) {
        if (ImageDecoder->PendingInput() == 0 || DataCursor == nullptr) {
            // The next chunk of image data; empty chunks are passed over.
            DataChunkSize = 0;
            while (DataChunkSize == 0) {
                if (!Chunks.MatchesChunk("IDAT")) {
                    return std::int32_t(output - Buffer);
                }
                Chunks.ReadChunkData();
                DataCursor = Chunks.ChunkData().data();
                DataChunkSize = std::int32_t(Chunks.ChunkLength);
                Chunks.ReadChunkHeader();
            }
        }
        const auto consumed = std::int32_t(DataCursor - Chunks.ChunkData().data());
        ImageDecoder->Decode(DataCursor, output, DataChunkSize - consumed,
                             Count - std::int32_t(output - Buffer));
        const int status = ImageDecoder->Status();
        if (status == kStreamEnd) {
            if (ImageDecoder->FreeOutput() != 0 || ImageDecoder->PendingInput() != 0) {
                RaiseLoadErrorFmt(kMsgExtraCompressedData, {kFormatNamePNG});
            }
            return std::int32_t(output - Buffer);
        }
        if (status != 0) {
            RaiseLoadErrorFmt(kMsgCompressionError, {kFormatNamePNG});
        }
        if (output - Buffer == Count) {
            return Count;
        }
    }
}

bool TPNGGraphic::RowsConvert() {
    try {
        if (ColorManager.Changed()) {
            ColorManager.SelectConverter();
        }
    } catch (const EColorConversionError&) {
        return false;
    }
    return ColorManager.Converter() != nullptr;
}

TByteBlock TPNGGraphic::InflateImageWhole(std::uint64_t InflatedSize) {
    // Rows that cannot be converted fail at the first row, with the
    // background showing: that is left to the reading row by row.
    if (!oneCallInflate_ || InflatedSize == 0 || !RowsConvert()) {
        return {};
    }
    // The run of image data chunks, gathered and verified; a fault in it is
    // left to the chunk-by-chunk reading, which meets it where it lies.
    const TPNGChunkStream::TMark runStart = Chunks.Mark();
    TByteBlock packed;
    if (!Chunks.GatherRun("IDAT", packed)) {
        return {};
    }
    // Only the shapes that zlib, inflating row by row, is sure to read the
    // same: a stream window of the full 32 KB (with a smaller one zlib
    // refuses distances that one call accepts), image data that could
    // inflate to the rows at all, and no second run of image data later in
    // the file, which would continue the stream.
    bool whole = packed.size() >= 2 && (packed.data()[0] >> 4) == 7 &&
                 InflatedSize <= packed.size() * kMaxDeflateRatio && !Chunks.ComesBeforeEnd("IDAT");
    TByteBlock image;
    if (whole) {
        try {
            image = TByteBlock(std::size_t(InflatedSize));
        } catch (const std::bad_alloc&) {
            whole = false;
        }
    }
    if (whole) {
        // The stream must end exactly with the last row and the last chunk:
        // then reading row by row meets no fault either.
        const auto result =
            ImageDecoder->InflateWhole(packed.data(), packed.size(), image.data(), image.size());
        whole =
            result.Complete && result.Produced == image.size() && result.Consumed == packed.size();
    }
    if (!whole) {
        Chunks.Rewind(runStart);
        return {};
    }
    return image;
}

void TPNGGraphic::ReadImageData() {
    NotifyStarting(kMsgTransfering);
    if (PixelFormat() == pfDevice) {
        FilterStride = ConfigureColorManager(Header.ColorType, Header.BitDepth);
    }
    const std::int32_t samples = Header.BitDepth == 16 ? FilterStride / 2 : FilterStride;
    if (ImagePalette) {
        TPalette palette = *ImagePalette;
        PadPalette(palette, PixelFormat());
        SetPalette(std::move(palette));
    }
    SizeBitmapToImage();  // the bitmap refuses sizes beyond its limits
    const std::int32_t width = Width();
    const std::int32_t height = Height();

    const std::int64_t rowSize = PNGRowSize(width, Header.BitDepth, samples);
    if (rowSize > std::numeric_limits<std::int32_t>::max()) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePNG});
    }
    const bool interlaced = Header.InterlaceMethod == 1;
    std::uint64_t inflatedSize = std::uint64_t(rowSize) * std::uint64_t(height);
    if (interlaced) {
        inflatedSize = 0;
        for (const TAdam7Pass& pass : kAdam7Passes) {
            const std::int64_t passWidth = Adam7PassWidth(pass, width);
            if (passWidth > 0) {
                inflatedSize += std::uint64_t(Adam7PassRows(pass, height)) *
                                std::uint64_t(PNGRowSize(passWidth, Header.BitDepth, samples));
            }
        }
    }
    // Only the first run of image data may be inflated in one call: a later
    // run meets the stream where the first run left it, which only the
    // chunk-by-chunk reading reproduces.
    TByteBlock image = imageDataRead_ ? TByteBlock{} : InflateImageWhole(inflatedSize);
    imageDataRead_ = true;
    inflatedWhole_ = !image.empty();

    // Background and transparent colour are what the pixels of those stored
    // values show, so that both go through the same conversion as the rows.
    // With the image data inflated whole every pixel is written by its row:
    // the background would not show anywhere.
    backgroundFill_ = ShownColor(BackgroundSamples).value_or(clWhite);
    if (image.empty()) {
        FillRect(TRect{0, 0, width, height}, backgroundFill_);
    }
    transparentKey_ = ShownColor(TransparentSamples).value_or(kNoTransparentKey);
    if (transparentKey_ != kNoTransparentKey) {
        SetTransparentColor(transparentKey_);
        SetTransparent(true);
    }
    SetHasAlpha(ColorManager.TargetModel() == cmBGRA);

    if (!image.empty()) {
        ConvertWholeImage(image.data(), std::int32_t(rowSize), samples);
    } else {
        ReadRowByRow(std::int32_t(rowSize), samples);
    }

    // Image data behind the last row is verified, not inflated. The decoder
    // forgets the chunk it was reading: its buffer is reused by what follows.
    while (Chunks.MatchesChunk("IDAT")) {
        Chunks.ReadChunkData();
        Chunks.ReadChunkHeader();
    }
    DataCursor = nullptr;
    DataChunkSize = 0;
}

void TPNGGraphic::ReadRowByRow(std::int32_t RowSize, std::int32_t Samples) {
    const std::int32_t width = Width();
    const std::int32_t height = Height();
    std::vector<std::uint8_t> previous(std::size_t(RowSize), 0);
    std::vector<std::uint8_t> current(std::size_t(RowSize), 0);

    // One row: inflate, unfilter in place, convert into the bitmap. False
    // when the image data ran out: a row cut short keeps zero residuals for
    // its missing bytes, and the rows after it keep the background.
    const auto processRow = [&](std::int32_t size, std::int32_t y, std::uint8_t mask) {
        const std::int32_t filled = FillRow(current.data(), size);
        if (filled == 0) {
            return false;
        }
        std::fill(current.begin() + filled, current.begin() + size, std::uint8_t(0));
        UnfilterRow(current[0], current.data() + 1, previous.data() + 1, current.data() + 1,
                    FilterStride, size - 1);
        ColorManager.ConvertScanline(current.data() + 1, ScanLine(y), std::uint32_t(width), mask);
        std::swap(current, previous);
        return filled == size;
    };

    if (Header.InterlaceMethod == 1) {
        bool more = true;
        for (std::size_t p = 0; p < kAdam7Passes.size() && more; ++p) {
            const TAdam7Pass& pass = kAdam7Passes[p];
            const std::int64_t passWidth = Adam7PassWidth(pass, width);
            if (passWidth == 0) {
                continue;
            }
            const auto size = std::int32_t(PNGRowSize(passWidth, Header.BitDepth, Samples));
            std::fill(previous.begin(), previous.end(), std::uint8_t(0));
            const bool last = p + 1 == kAdam7Passes.size();
            for (std::int32_t y = pass.StartRow; y < height && more; y += pass.RowStep) {
                more = processRow(size, y, pass.Mask);
                if (last && more) {
                    // Rows of the last pass are every other row: y + 2 rows
                    // are complete after it (capped at the height).
                    NotifyRowDone(std::int64_t(y) + 2);
                }
            }
        }
    } else {
        for (std::int32_t y = 0; y < height; ++y) {
            if (!processRow(RowSize, y, 0xFF)) {
                break;
            }
            NotifyRowDone(y);
        }
    }
}

void TPNGGraphic::ConvertWholeImage(std::uint8_t* Image, std::int32_t RowSize,
                                    std::int32_t Samples) {
    const std::int32_t width = Width();
    const std::int32_t height = Height();
    // The row above the first row of the image and of every pass.
    const std::vector<std::uint8_t> zeros(std::size_t(RowSize), 0);
    // A load stopped from its progress handler leaves the background in the
    // rows not yet written, as the reading row by row does.
    const auto rowDone = [&](std::int64_t Done, std::int32_t NextRow, std::int32_t RowStep) {
        try {
            NotifyRowDone(Done);
        } catch (...) {
            for (std::int32_t r = NextRow; r < height; r += RowStep) {
                FillRect(TRect{0, r, width, r + 1}, backgroundFill_);
            }
            throw;
        }
    };

    if (Header.InterlaceMethod == 1) {
        std::uint8_t* row = Image;
        for (std::size_t p = 0; p < kAdam7Passes.size(); ++p) {
            const TAdam7Pass& pass = kAdam7Passes[p];
            const std::int64_t passWidth = Adam7PassWidth(pass, width);
            if (passWidth == 0) {
                continue;
            }
            const auto size = std::int32_t(PNGRowSize(passWidth, Header.BitDepth, Samples));
            const std::uint8_t* previous = zeros.data();
            const bool last = p + 1 == kAdam7Passes.size();
            for (std::int32_t y = pass.StartRow; y < height; y += pass.RowStep) {
                UnfilterRow(row[0], row + 1, previous + 1, row + 1, FilterStride, size - 1);
                ColorManager.ConvertScanline(row + 1, ScanLine(y), std::uint32_t(width), pass.Mask);
                previous = row;
                row += size;
                if (last) {
                    // Only the last pass fills whole rows, every other one.
                    rowDone(std::int64_t(y) + 2, y + 2, 2);
                }
            }
        }
        return;
    }

    // 8-bit layouts that the color manager only places are unfiltered and
    // placed in one pass over each row: gray and palette rows straight into
    // the bitmap (which then holds the row above, too), the others through
    // a pair of row buffers.
    const std::optional<TPlainPlacement> placement =
        Header.BitDepth == 8 ? ColorManager.PlainPlacement() : std::nullopt;
    const bool inBitmap = placement && placement->SourceStep == 1 && placement->TargetStep == 1;
    std::vector<std::uint8_t> rows(placement && !inBitmap ? 2 * std::size_t(RowSize) : 0);
    const std::uint8_t* previous = zeros.data() + 1;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* line = Image + std::size_t(y) * std::size_t(RowSize);
        std::uint8_t* target = ScanLine(y);
        if (inBitmap) {
            UnfilterRow(line[0], line + 1, previous, target, 1, RowSize - 1);
            previous = target;
        } else if (placement) {
            std::uint8_t* row = rows.data() + std::size_t(y % 2) * std::size_t(RowSize);
            UnfilterAndPlaceRow(line[0], line + 1, previous, row, RowSize - 1, *placement, target);
            previous = row;
        } else {
            UnfilterRow(line[0], line + 1, previous, line + 1, FilterStride, RowSize - 1);
            ColorManager.ConvertScanline(line + 1, target, std::uint32_t(width), 0xFF);
            previous = line + 1;
        }
        rowDone(y, y + 1, 1);
    }
}

}  // namespace corvala
