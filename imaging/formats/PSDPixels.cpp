// Pixel transfer of the Photoshop reader: single-channel rows straight into
// the bitmap, planar images through the color manager.

#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "framework/Stream.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/PSDHeader.h"
#include "imaging/formats/PSDLayout.h"

namespace corvala {

namespace {

// The packed rows 0 .. count - 1 of the row count table, read in one piece
// and expanded one row per Decode call, each into its own place: a damaged
// row cannot shift the rows after it.
class TPackedRows {
  public:
    TPackedRows(TStream& stream, const std::vector<std::uint16_t>& counts, std::size_t count)
        : counts_(counts), offsets_(count) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            offsets_[i] = std::size_t(total);
            total += counts[i];
        }
        RequireStreamBytes(stream, total);
        data_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(total));
        stream.ReadBuffer(data_.get(), total);
    }

    // Expands row index into output, at most outputSize bytes; a row that
    // expands short leaves the rest of output as it was.
    void Expand(TDecoder& decoder, std::size_t index, std::uint8_t* output,
                std::int64_t outputSize) {
        std::uint8_t* in = data_.get() + offsets_[index];
        std::uint8_t* out = output;
        decoder.Decode(in, out, counts_[index], std::int32_t(outputSize));
    }

  private:
    const std::vector<std::uint16_t>& counts_;
    std::vector<std::size_t> offsets_;
    std::unique_ptr<std::uint8_t[]> data_;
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

}  // namespace

void TPSDGraphic::ReadSingleChannel(TStream& Stream, const TPSDLayout& Layout,
                                    const std::vector<std::uint16_t>& RowByteCounts) {
    StartTransfer(kMsgTransfering);
    // 1- and 8-bit rows are stored as the bitmap stores them; 16-bit rows
    // are narrowed by the color manager. Only the first channel is read.
    const bool direct = Layout.SampleBits != 16;
    std::vector<std::uint8_t> row(direct ? 0 : std::size_t(Layout.RowBytes));
    std::unique_ptr<TPackedRows> packed;
    if (Layout.PackBits) {
        packed = std::make_unique<TPackedRows>(Stream, RowByteCounts, std::size_t(Layout.Height));
    }
    for (std::int32_t y = 0; y < Height(); ++y) {
        std::uint8_t* target = direct ? ScanLine(y) : row.data();
        if (packed && !direct) {
            // The row buffer is reused: a short row must not show the last.
            std::memset(target, 0, row.size());
        }
        if (packed) {
            packed->Expand(*Decoder, std::size_t(y), target, Layout.RowBytes);
        } else {
            Stream.ReadBuffer(target, Layout.RowBytes);
        }
        if (!direct) {
            ColorManager.ConvertScanline(row.data(), ScanLine(y), std::uint32_t(Layout.Width));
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
        packed = std::make_unique<TPackedRows>(Stream, RowByteCounts,
                                               std::size_t(Layout.Height * shown));
        rows.resize(std::size_t(shown * rowBytes));
    } else {
        RequireStreamBytes(Stream, Layout.FileChannels * planeSize);
        planes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(shown * planeSize));
        Stream.ReadBuffer(planes.get(), shown * planeSize);
    }

    StartTransfer(kMsgTransfering);
    const bool inverted = Properties.ColorModel == cmCMYK;
    std::array<const void*, 4> sources{};
    const std::span<const void* const> source(sources.data(), std::size_t(shown));
    for (std::int32_t y = 0; y < Height(); ++y) {
        for (std::int64_t k = 0; k < shown; ++k) {
            std::uint8_t* row = nullptr;
            if (packed) {
                // Pixels that a short row does not reach show no sample.
                row = rows.data() + k * rowBytes;
                std::memset(row, 0, std::size_t(rowBytes));
                packed->Expand(*Decoder, std::size_t(k * Layout.Height + y), row, rowBytes);
            } else {
                row = planes.get() + k * planeSize + y * rowBytes;
            }
            if (inverted) {
                InvertRow(row, rowBytes);
            }
            sources[std::size_t(k)] = row;
        }
        ColorManager.ConvertScanline(source, ScanLine(y), std::uint32_t(Layout.Width));
        NotifyRowDone(y + 1);
    }
}

}  // namespace corvala
