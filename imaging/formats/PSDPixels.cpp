// Pixel transfer of the Photoshop reader: single-channel rows straight into
// the bitmap, planar images through the color manager.

#include <array>
#include <memory>
#include <span>

#include "framework/Stream.h"
#include "imaging/formats/PSDGraphic.h"
#include "imaging/formats/PSDHeader.h"
#include "imaging/formats/PSDLayout.h"

namespace corvala {

namespace {

// The packed rows first .. first + count - 1 of the row count table, read in
// one piece and expanded one row per Decode call, each into its own place:
// a damaged row cannot shift the rows after it.
class TPackedRows {
  public:
    TPackedRows(TStream& stream, const std::vector<std::uint16_t>& counts, std::size_t count)
        : counts_(counts) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            total += counts[i];
        }
        RequireStreamBytes(stream, total);
        data_.resize(std::size_t(total));
        stream.ReadBuffer(data_.data(), total);
    }

    // Expands row index into output, at most outputSize bytes; a row that
    // expands short leaves the rest of output as it was.
    void Expand(TDecoder& decoder, std::size_t index, std::uint8_t* output,
                std::int64_t outputSize) {
        std::uint8_t* in = data_.data() + offset_;
        std::uint8_t* out = output;
        decoder.Decode(in, out, counts_[index], std::int32_t(outputSize));
        offset_ += counts_[index];
    }

  private:
    const std::vector<std::uint16_t>& counts_;
    std::vector<std::uint8_t> data_;
    std::size_t offset_ = 0;
};

std::int64_t SumOfCounts(const std::vector<std::uint16_t>& counts) {
    std::int64_t total = 0;
    for (const std::uint16_t count : counts) {
        total += count;
    }
    return total;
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
    // Only the planes that the conversion reads are kept; the data of further
    // channels must be present all the same.
    const std::int64_t planeSize = Layout.PlaneSize();
    const std::int64_t shownRows = Layout.Height * Layout.ShownChannels;
    std::vector<std::uint8_t> planes(std::size_t(Layout.ShownChannels * planeSize), 0);
    if (Layout.PackBits) {
        RequireStreamBytes(Stream, SumOfCounts(RowByteCounts));
        TPackedRows packed(Stream, RowByteCounts, std::size_t(shownRows));
        for (std::int64_t r = 0; r < shownRows; ++r) {
            packed.Expand(*Decoder, std::size_t(r), planes.data() + r * Layout.RowBytes,
                          Layout.RowBytes);
        }
    } else {
        RequireStreamBytes(Stream, Layout.FileChannels * planeSize);
        Stream.ReadBuffer(planes.data(), std::int64_t(planes.size()));
    }
    if (Properties.ColorModel == cmCMYK) {
        // Photoshop stores CMYK inverted: 0 is full ink.
        for (std::uint8_t& b : planes) {
            b = std::uint8_t(255 - b);
        }
    }

    StartTransfer(kMsgTransfering);
    std::array<const void*, 4> sources{};
    const std::span<const void* const> source(sources.data(), std::size_t(Layout.ShownChannels));
    for (std::int32_t y = 0; y < Height(); ++y) {
        for (std::int64_t k = 0; k < Layout.ShownChannels; ++k) {
            sources[std::size_t(k)] = planes.data() + k * planeSize + y * Layout.RowBytes;
        }
        ColorManager.ConvertScanline(source, ScanLine(y), std::uint32_t(Layout.Width));
        NotifyRowDone(y + 1);
    }
}

}  // namespace corvala
