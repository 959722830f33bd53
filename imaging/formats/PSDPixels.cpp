// Pixel transfer of the Photoshop reader: single-channel rows straight into
// the bitmap, planar images through the color manager.

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "framework/Stream.h"
#include "imaging/codecs/PackbitsRLEDecoder.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/PSDHeader.h"
#include "imaging/formats/PSDLayout.h"
#include "imaging/formats/TIFFSamples.h"

namespace corvala {

namespace {

// The packed rows of the first channels of the row count table, read a band
// of rows at a time (the band's rows of every channel, into one buffer that
// serves every band) and expanded one row per call, each into its own
// place: a damaged row cannot shift the rows after it. Rows are asked for
// from the top down.
class TPackedRows {
  public:
    TPackedRows(TStream& stream, const std::vector<std::uint16_t>& counts, std::int64_t channels,
                std::int64_t height)
        : stream_(stream),
          counts_(counts),
          height_(height),
          start_(stream.Position()),
          offsets_(std::size_t(channels * height) + 1),
          bandStarts_(std::size_t(channels)) {
        for (std::size_t i = 0; i + 1 < offsets_.size(); ++i) {
            offsets_[i + 1] = offsets_[i] + counts[i];
        }
        RequireStreamBytes(stream, offsets_.back());
    }

    // Expands row y of channel k into output, at most outputSize bytes; a
    // row that expands short leaves the rest of output as it was.
    void Expand(TDecoder& decoder, std::int64_t k, std::int64_t y, std::uint8_t* output,
                std::int64_t outputSize) {
        std::uint8_t* in = Row(k, y);
        std::uint8_t* out = output;
        decoder.Decode(in, out, counts_[Index(k, y)], std::int32_t(outputSize));
    }

    // Expands row y of channel k into count samples stride bytes apart;
    // returns the samples written.
    std::int32_t ExpandInterleaved(std::int64_t k, std::int64_t y, std::uint8_t* output,
                                   std::int32_t count, std::size_t stride) {
        return ExpandPackBits(Row(k, y), counts_[Index(k, y)], output, count, stride);
    }

  private:
    static constexpr std::int64_t kBandRows = 64;

    std::size_t Index(std::int64_t k, std::int64_t y) const { return std::size_t(k * height_ + y); }

    std::uint8_t* Row(std::int64_t k, std::int64_t y) {
        if (y < bandFirst_ || y >= bandFirst_ + bandRows_) {
            LoadBand(y - y % kBandRows);
        }
        return band_.data() + bandStarts_[std::size_t(k)] +
               (offsets_[Index(k, y)] - offsets_[Index(k, bandFirst_)]);
    }

    void LoadBand(std::int64_t first) {
        bandFirst_ = first;
        bandRows_ = std::min(kBandRows, height_ - first);
        std::int64_t size = 0;
        for (std::size_t k = 0; k < bandStarts_.size(); ++k) {
            bandStarts_[k] = size;
            size += offsets_[Index(std::int64_t(k), first + bandRows_)] -
                    offsets_[Index(std::int64_t(k), first)];
        }
        band_.resize(std::size_t(size));
        for (std::size_t k = 0; k < bandStarts_.size(); ++k) {
            const std::int64_t from = offsets_[Index(std::int64_t(k), first)];
            stream_.SetPosition(start_ + from);
            stream_.ReadBuffer(band_.data() + bandStarts_[k],
                               offsets_[Index(std::int64_t(k), first + bandRows_)] - from);
        }
        // Where reading every row in one piece would have left the stream.
        stream_.SetPosition(start_ + offsets_.back());
    }

    TStream& stream_;
    const std::vector<std::uint16_t>& counts_;
    std::int64_t height_;
    std::int64_t start_;
    std::vector<std::int64_t> offsets_;     // of every row from the first
    std::vector<std::int64_t> bandStarts_;  // of each channel's rows in band_
    std::vector<std::uint8_t> band_;
    std::int64_t bandFirst_ = 0;
    std::int64_t bandRows_ = 0;
};

std::int64_t SumOfCounts(const std::vector<std::uint16_t>& counts) {
    std::int64_t total = 0;
    for (const std::uint16_t count : counts) {
        total += count;
    }
    return total;
}

// Photoshop stores CMYK inverted: 0 is full ink.
void InvertRow(std::uint8_t* row, std::int64_t size) {
    for (std::int64_t i = 0; i < size; ++i) {
        row[i] = std::uint8_t(255 - row[i]);
    }
}

// A row of Width big-endian 32-bit floats brought to bytes into Out, as the
// TIFF reader brings floating-point samples.
std::uint8_t* NarrowFloatRow(const std::uint8_t* row, std::int64_t rowBytes, std::int64_t width,
                             std::uint8_t* out) {
    const TSampleCoding coding{32, TSampleFormat::Float, true};
    SamplesTo8(row, std::size_t(rowBytes), std::size_t(width), coding, 1, 0, out);
    return out;
}

}  // namespace

void TPSDGraphic::ReadSingleChannel(TStream& Stream, const TPSDLayout& Layout,
                                    const std::vector<std::uint16_t>& RowByteCounts) {
    StartTransfer(kMsgTransfering);
    // 1- and 8-bit rows are stored as the bitmap stores them; 16-bit rows
    // are narrowed by the color manager, floating-point ones before it.
    // Only the first channel is read.
    const bool direct = Layout.SampleBits != 16 && !Layout.Floating;
    std::vector<std::uint8_t> row(direct ? 0 : std::size_t(Layout.RowBytes));
    std::vector<std::uint8_t> narrow(Layout.Floating ? std::size_t(Layout.Width) : 0);
    std::unique_ptr<TPackedRows> packed;
    if (Layout.PackBits) {
        packed = std::make_unique<TPackedRows>(Stream, RowByteCounts, 1, Layout.Height);
    }
    for (std::int32_t y = 0; y < Height(); ++y) {
        std::uint8_t* target = direct ? ScanLine(y) : row.data();
        if (packed && !direct) {
            // The row buffer is reused: a short row must not show the last.
            std::memset(target, 0, row.size());
        }
        if (packed) {
            packed->Expand(*Decoder, 0, y, target, Layout.RowBytes);
        } else {
            Stream.ReadBuffer(target, Layout.RowBytes);
        }
        if (!direct) {
            const std::uint8_t* source =
                Layout.Floating
                    ? NarrowFloatRow(row.data(), Layout.RowBytes, Layout.Width, narrow.data())
                    : row.data();
            ColorManager.ConvertScanline(source, ScanLine(y), std::uint32_t(Layout.Width));
        }
        NotifyRowDone(y + 1);
    }
}

void TPSDGraphic::ReadPlanar(TStream& Stream, const TPSDLayout& Layout,
                             const std::vector<std::uint16_t>& RowByteCounts) {
    StartTransfer(kMsgLoadingData);
    // Only the channels that the conversion reads are kept; the data of
    // further channels must be present all the same. Raw planes are read in
    // one piece; packed rows are expanded as they are converted, one row of
    // each plane at a time.
    const std::int64_t shown = Layout.ShownChannels;
    const std::int64_t rowBytes = Layout.RowBytes;
    const std::int64_t planeSize = Layout.PlaneSize();
    std::unique_ptr<TPackedRows> packed;
    std::vector<std::uint8_t> rows;
    std::unique_ptr<std::uint8_t[]> planes;
    if (Layout.PackBits) {
        RequireStreamBytes(Stream, SumOfCounts(RowByteCounts));
        packed = std::make_unique<TPackedRows>(Stream, RowByteCounts, shown, Layout.Height);
        rows.resize(std::size_t(shown * rowBytes));
    } else {
        RequireStreamBytes(Stream, Layout.FileChannels * planeSize);
        planes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(shown * planeSize));
        Stream.ReadBuffer(planes.get(), shown * planeSize);
    }

    StartTransfer(kMsgTransfering);
    const bool inverted = Properties.ColorModel == cmCMYK;
    if (packed && !inverted && Layout.SampleBits == 8) {
        // Where the conversion only places the samples of 8-bit channels,
        // each packed row is expanded straight to its places in the bitmap
        // row, one channel after the other.
        const std::optional<TPlainPlacement> placement = ColorManager.PlainPlacement();
        if (placement && placement->Gamma == nullptr && placement->SourceStep == shown &&
            placement->TargetStep >= 3) {
            const auto width = std::int32_t(Layout.Width);
            const std::size_t step = placement->TargetStep;
            for (std::int32_t y = 0; y < Height(); ++y) {
                std::uint8_t* pixels = ScanLine(y);
                for (std::int64_t k = 0; k < shown; ++k) {
                    // A fourth channel with no place in the target is not shown.
                    if (k == 3 && !placement->CopyAlpha) {
                        continue;
                    }
                    std::uint8_t* first = pixels + (placement->Reverse && k < 3 ? 2 - k : k);
                    const std::int32_t written =
                        packed->ExpandInterleaved(k, y, first, width, step);
                    // Pixels that a short row does not reach show no sample.
                    for (std::int32_t x = written; x < width; ++x) {
                        first[std::size_t(x) * step] = 0;
                    }
                }
                NotifyRowDone(y + 1);
            }
            return;
        }
    }
    std::vector<std::uint8_t> narrow(Layout.Floating ? std::size_t(shown * Layout.Width) : 0);
    std::array<const void*, 4> sources{};
    const std::span<const void* const> source(sources.data(), std::size_t(shown));
    for (std::int32_t y = 0; y < Height(); ++y) {
        for (std::int64_t k = 0; k < shown; ++k) {
            std::uint8_t* row = nullptr;
            if (packed) {
                // Pixels that a short row does not reach show no sample.
                row = rows.data() + k * rowBytes;
                std::memset(row, 0, std::size_t(rowBytes));
                packed->Expand(*Decoder, k, y, row, rowBytes);
            } else {
                row = planes.get() + k * planeSize + y * rowBytes;
            }
            if (Layout.Floating) {
                row = NarrowFloatRow(row, rowBytes, Layout.Width, narrow.data() + k * Layout.Width);
            }
            if (inverted) {
                InvertRow(row, Layout.Floating ? Layout.Width : rowBytes);
            }
            sources[std::size_t(k)] = row;
        }
        ColorManager.ConvertScanline(source, ScanLine(y), std::uint32_t(Layout.Width));
        NotifyRowDone(y + 1);
    }
}

}  // namespace corvala
