/*
 * Decodes the first GIF frame from a copy of the whole stream held in memory, with giflib pulling
 * bytes through ReadFromMemory. ReadProperties takes the logical screen size from the 13-byte
 * header. ReadFromStream rewinds to StreamBase, skips extensions up to the first image descriptor
 * while keeping the graphic control block's transparent index, and builds a 256-entry BGRA table.
 * It then decodes rows in stored (possibly interlaced) order into a 32-bit bitmap, clipping each
 * row to the screen.
 */
#include "imaging/formats/GIFGraphic.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/StreamBytes.h"

namespace corvala {

namespace {

constexpr std::size_t kHeaderBytes = 13;  // signature, version, screen descriptor

bool HasGIFSignature(const std::uint8_t* Head) {
    return std::memcmp(Head, "GIF87a", 6) == 0 || std::memcmp(Head, "GIF89a", 6) == 0;
}

// giflib pulls its input through a callback: this one hands out the file
// held in memory and never more than is left of it.
struct TMemorySource {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Position = 0;
};

int ReadFromMemory(GifFileType* File, GifByteType* Buffer, int Count) {
    auto* source = static_cast<TMemorySource*>(File->UserData);
    if (Count <= 0) {
        return 0;
    }
    // The copy is clamped to what is left, so Position never passes Size and a read at the end
    // returns 0.
    const std::size_t n = std::min(std::size_t(Count), source->Size - source->Position);
    std::memcpy(Buffer, source->Data + source->Position, n);
    source->Position += n;
    return int(n);
}

struct TGifCloser {
    // Closing from the deleter frees giflib's state on every exit, including when RaiseGifError
    // throws.
    void operator()(GifFileType* File) const { DGifCloseFile(File, nullptr); }
};
using TGifFile = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void RaiseGifError(int Code) {
    const char* text = GifErrorString(Code);
    RaiseLoadError(std::string("Cannot load image. The GIF data is damaged (") +
                   (text != nullptr ? text : "unknown error") + ").");
}

// The rows of a frame in the order the file stores them: interlaced frames
// every eighth row from 0, every eighth from 4, every fourth from 2, then
// every second from 1.
std::vector<std::int32_t> StoredRowOrder(std::int32_t Height, bool Interlaced) {
    std::vector<std::int32_t> rows;
    // Interlaced, Height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: ten rows, each
    // once.
    rows.reserve(std::size_t(Height));
    if (!Interlaced) {
        for (std::int32_t y = 0; y < Height; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    static constexpr std::array<std::int32_t, 4> kStart = {0, 4, 2, 1};
    static constexpr std::array<std::int32_t, 4> kStep = {8, 8, 4, 2};
    for (std::size_t pass = 0; pass < kStart.size(); ++pass) {
        for (std::int32_t y = kStart[pass]; y < Height; y += kStep[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

}  // namespace

const char* TGIFGraphic::FormatName() const {
    return kFormatNameGIF;
}

bool TGIFGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    std::array<std::uint8_t, 6> head{};
    const std::int64_t got = Stream.Read(head.data(), std::int64_t(head.size()));
    // The position is restored whether or not six bytes could be read.
    Stream.SetPosition(start);
    return got == std::int64_t(head.size()) && HasGIFSignature(head.data());
}

bool TGIFGraphic::ReadProperties(TStream& Stream, std::int32_t /*ImageIndex*/) {
    ResetProperties();
    std::array<std::uint8_t, kHeaderBytes> head{};
    if (Stream.Read(head.data(), std::int64_t(head.size())) != std::int64_t(head.size()) ||
        !HasGIFSignature(head.data())) {
        return false;
    }
    TImageProperties& p = Properties;
    // Byte 4 is the '7' or '9' of "87a"/"89a".
    p.FormatVersion = head[4] == '9' ? 89 : 87;
    // Screen sides are 16-bit little-endian at bytes 6–7 and 8–9. Bytes 0x40, 0x01 give 320.
    p.ImageWidth = std::uint32_t(head[6] | (head[7] << 8));
    p.ImageHeight = std::uint32_t(head[8] | (head[9] << 8));
    p.ColorModel = cmIndexed;
    p.SampleBits = 8;
    p.SampleCount = 1;
    p.PixelBits = 8;
    p.CompressionKind = ckLZW;
    return true;
}

void TGIFGraphic::ReadFromStream(TStream& Stream) {
    auto guard = BeginLoad(Stream);
    // Rewinds so that giflib sees the header again, since DGifOpen parses it itself.
    Stream.SetPosition(StreamBase);
    const std::vector<std::uint8_t> data = ReadRestOfStream(Stream);
    TMemorySource source{data.data(), data.size()};
    int error = D_GIF_SUCCEEDED;
    const TGifFile gif(DGifOpen(&source, ReadFromMemory, &error));
    if (!gif) {
        RaiseGifError(error);
    }

    // The records before the first frame: only a graphic control block
    // (its transparent index) matters.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Anything other than an extension or image descriptor before the first frame, such as the
    // trailer, is refused.
    for (bool atFrame = false; !atFrame;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            RaiseGifError(gif->Error);
        }
        switch (record) {
            case IMAGE_DESC_RECORD_TYPE:
                atFrame = true;
                break;
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                    RaiseGifError(gif->Error);
                }
                // block[0] is the sub-block length, and a graphic control block needs 4 bytes.
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                    GraphicsControlBlock control;
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                        transparentIndex = control.TransparentColor;
                    }
                }
                // Remaining sub-blocks must be drained until block is null, or the next record
                // type would be read from inside this extension.
                while (block != nullptr) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                        RaiseGifError(gif->Error);
                    }
                }
                break;
            }
            default:
                RaiseLoadError("Cannot load image. The GIF file holds no picture.");
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        RaiseGifError(gif->Error);
    }
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0) {
        RaiseLoadError("Cannot load image. The first frame of the GIF file is empty.");
    }
    // Browsers take a first frame larger than the screen as the screen.
    std::int32_t left = frame.Left;
    std::int32_t top = frame.Top;
    // Screen 100x100 with a 120x80 frame at (10,10) becomes a 120x80 screen, with the frame placed
    // at (0,0).
    if (std::uint32_t(frame.Width) > Properties.ImageWidth ||
        std::uint32_t(frame.Height) > Properties.ImageHeight) {
        Properties.ImageWidth = std::uint32_t(frame.Width);
        Properties.ImageHeight = std::uint32_t(frame.Height);
        left = top = 0;
    }
    // Checked before the bitmap is sized, using the possibly grown screen.
    CheckSize(pf32bit, Properties.ImageWidth, Properties.ImageHeight);
    Properties.IsInterlaced = frame.Interlace;

    // Indexes outside the color table, and every index of a file without
    // one, show black.
    using TBGRA = std::array<std::uint8_t, 4>;
    std::array<TBGRA, 256> colors{};
    colors.fill(TBGRA{0, 0, 0, 255});
    // A local color table wins over the global one.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map != nullptr && map->Colors != nullptr) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const GifColorType& c = map->Colors[i];
            colors[std::size_t(i)] = TBGRA{c.Blue, c.Green, c.Red, 255};
        }
    }
    if (transparentIndex >= 0 && transparentIndex < 256) {
        colors[std::size_t(transparentIndex)] = TBGRA{0, 0, 0, 0};
    }

    SetPixelFormat(pf32bit);
    SizeBitmapToImage();
    const bool coversScreen =
        left == 0 && top == 0 && frame.Width >= Width() && frame.Height >= Height();
    // Alpha is needed when an index is transparent or when the frame leaves part of the screen
    // uncovered.
    SetHasAlpha(transparentIndex != NO_TRANSPARENT_COLOR || !coversScreen);

    StartTransfer();
    // The part of each frame row that falls on the screen.
    const std::int32_t firstColumn = std::max(0, -left);
    // Width 100, left 90, frame width 20 gives endColumn 10. Frame columns 0–9 land on screen
    // columns 90–99.
    const std::int32_t endColumn = std::min(frame.Width, Width() - left);
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    // Each DGifGetLine returns the next row in stored order, so y places it. Off-screen rows are
    // still read to keep the decoder in step.
    for (const std::int32_t y : StoredRowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            RaiseGifError(gif->Error);
        }
        const std::int32_t screenRow = top + y;
        if (screenRow >= 0 && screenRow < Height()) {
            std::uint8_t* out = ScanLine(screenRow);
            for (std::int32_t x = firstColumn; x < endColumn; ++x) {
                const TBGRA& color = colors[line[std::size_t(x)]];
                std::memcpy(out + std::size_t(left + x) * 4, color.data(), 4);
            }
        }
        AdvanceRow();
    }
    guard.Finish();
}

}  // namespace corvala
