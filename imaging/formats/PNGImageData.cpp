#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "imaging/codecs/LZ77Decoder.h"
#include "imaging/formats/PNGFilters.h"
#include "imaging/formats/PNGGraphic.h"
#include "imaging/formats/PNGInterlace.h"

namespace corvala {

namespace {

// zlib's status for the end of the stream.
constexpr int kStreamEnd = 1;

// Indexed bitmaps get a palette entry for every index their pixels can hold,
// so that no pixel value points past the palette.
void PadPalette(TPalette& palette, TPixelFormat format) {
    const int bits = TBitmap::BitsPerPixel(format);
    if (bits >= 1 && bits <= 8 && palette.size() < (std::size_t(1) << bits)) {
        palette.resize(std::size_t(1) << bits);
    }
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

    // Background and transparent colour are what the pixels of those stored
    // values show, so that both go through the same conversion as the rows.
    backgroundFill_ = ShownColor(BackgroundSamples).value_or(clWhite);
    FillRect(TRect{0, 0, width, height}, backgroundFill_);
    transparentKey_ = ShownColor(TransparentSamples).value_or(kNoTransparentKey);
    if (transparentKey_ != kNoTransparentKey) {
        SetTransparentColor(transparentKey_);
        SetTransparent(true);
    }
    SetHasAlpha(ColorManager.TargetModel() == cmBGRA);

    const std::int64_t rowSize = PNGRowSize(width, Header.BitDepth, samples);
    if (rowSize > std::numeric_limits<std::int32_t>::max()) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {kFormatNamePNG});
    }
    std::vector<std::uint8_t> previous(std::size_t(rowSize), 0);
    std::vector<std::uint8_t> current(std::size_t(rowSize), 0);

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
            const auto size = std::int32_t(PNGRowSize(passWidth, Header.BitDepth, samples));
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
            if (!processRow(std::int32_t(rowSize), y, 0xFF)) {
                break;
            }
            NotifyRowDone(y);
        }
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

}  // namespace corvala
