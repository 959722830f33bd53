// Header, directory and tag reading of the TIFF reader.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/TIFFGraphic.h"
#include "imaging/formats/TIFFTags.h"

namespace corvala {

// Values inside ValueField are taken from its low end up.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint16_t Swap16(std::uint16_t Value) {
    return std::uint16_t((Value >> 8) | (Value << 8));
}

// Reads exactly Size bytes or raises the stream's read error; the size is
// checked against the stream before anything is allocated by the caller.
void CheckInStream(TStream& Stream, std::int64_t Position, std::uint64_t Size) {
    const std::int64_t total = Stream.Size();
    if (Position < 0 || Position > total || Size > std::uint64_t(total - Position)) {
        throw EReadError("Stream read error");
    }
}

TCompressionKind CompressionKindFor(std::uint16_t Compression) {
    switch (Compression) {
        case 1:
            return ckNone;
        case 2:
            return ckFaxMH;
        case 3:
            return ckFax3;
        case 4:
            return ckFax4;
        case 5:
            return ckLZW;
        case 6:
            return ckOldJPEG;
        case 7:
            return ckJPEG;
        case 8:
            return ckDeflate;
        case 32946:
            return ckDeflate;
        case 32766:
            return ckNeXT;
        case 32771:
            return ckFaxMHWord;
        case 32773:
            return ckPackBits;
        case 32809:
            return ckThunderScan;
        case 32895:
            return ckIT8CTPad;
        case 32896:
            return ckIT8LW;
        case 32897:
            return ckIT8MP;
        case 32898:
            return ckIT8BL;
        case 32908:
            return ckPixarFilm;
        case 32909:
            return ckPixarLog;
        case 32947:
            return ckKodakDCS;
        case 34661:
            return ckJBIG;
        default:
            return ckUnknown;
    }
}

TColorModel ColorModelFor(std::uint8_t Photometric, std::uint8_t SampleCount) {
    switch (Photometric) {
        case 0:
        case 1:
            return cmGray;
        case 2:
            return SampleCount < 4 ? cmRGB : cmRGBA;
        case 3:
            return cmIndexed;
        case 5:
            return cmCMYK;
        case 6:
            return cmYCbCr;
        case 8:
            return cmCIELab;
        default:
            return cmUnknown;
    }
}

}  // namespace

const char* TTIFFGraphic::FormatName() const {
    return kFormatNameTIFF;
}

std::uint16_t TTIFFGraphic::FileWord(std::uint16_t Value) const {
    return Motorola() ? Swap16(Value) : Value;
}

std::uint32_t TTIFFGraphic::FileLong(std::uint32_t Value) const {
    return Motorola() ? SwapLong(Value) : Value;
}

bool TTIFFGraphic::RecognizesStream(TStream& Stream) {
    const std::int64_t start = Stream.Position();
    const std::int64_t available = Stream.Size() - start;
    if (available <= 8) {
        return false;
    }
    std::uint8_t header[8];
    Stream.ReadBuffer(header, 8);
    Stream.SetPosition(start);
    const bool intel = header[0] == 'I' && header[1] == 'I';
    const bool motorola = header[0] == 'M' && header[1] == 'M';
    if (!intel && !motorola) {
        return false;
    }
    const auto word = [&](int i) {
        return motorola ? std::uint16_t(header[i] << 8 | header[i + 1])
                        : std::uint16_t(header[i + 1] << 8 | header[i]);
    };
    const std::int32_t firstDirectory =
        std::int32_t(std::uint32_t(word(motorola ? 4 : 6)) << 16 | word(motorola ? 6 : 4));
    return word(2) == 42 && firstDirectory < available;
}

void TTIFFGraphic::ReadAt(std::uint32_t Offset, void* Buffer, std::size_t Size) const {
    CheckInStream(*SourceStream, StreamBase + Offset, Size);
    SourceStream->SetPosition(StreamBase + Offset);
    SourceStream->ReadBuffer(Buffer, std::int64_t(Size));
}

void TTIFFGraphic::ReadDirectory(TStream& Stream, std::uint32_t Offset) {
    Stream.SetPosition(StreamBase + Offset);
    std::uint16_t count = 0;
    Stream.ReadBuffer(&count, 2);
    count = FileWord(count);
    CheckInStream(Stream, Stream.Position(), std::uint64_t(count) * 12);
    FDirectoryEntries.assign(count, {});
    Stream.ReadBuffer(FDirectoryEntries.data(), std::int64_t(count) * 12);
    if (Motorola()) {
        ConvertDirectory();
    }
    SortDirectory();
}

void TTIFFGraphic::ConvertDirectory() {
    for (TDirectoryEntry& entry : FDirectoryEntries) {
        entry.TagId = Swap16(entry.TagId);
        entry.FieldType = Swap16(entry.FieldType);
        entry.ValueCount = SwapLong(entry.ValueCount);
        const std::uint32_t typeSize = tifftype::Size(entry.FieldType);
        const std::uint64_t size = std::uint64_t(typeSize) * entry.ValueCount;
        if (typeSize == 0 || size > 4) {
            entry.ValueField = SwapLong(entry.ValueField);
        } else if (typeSize == 2) {
            const std::uint32_t v = entry.ValueField;
            entry.ValueField = std::uint32_t(Swap16(std::uint16_t(v))) |
                               std::uint32_t(Swap16(std::uint16_t(v >> 16))) << 16;
            if (entry.ValueCount < 2) {
                entry.ValueField &= 0xFFFF;
            }
        } else if (typeSize == 4) {
            entry.ValueField = SwapLong(entry.ValueField);
        }
    }
}

void TTIFFGraphic::SortDirectory() {
    std::stable_sort(
        FDirectoryEntries.begin(), FDirectoryEntries.end(),
        [](const TDirectoryEntry& a, const TDirectoryEntry& b) { return a.TagId < b.TagId; });
}

bool TTIFFGraphic::LocateTag(std::uint32_t Tag, std::size_t& Index) const {
    const auto found = std::lower_bound(
        FDirectoryEntries.begin(), FDirectoryEntries.end(), Tag,
        [](const TDirectoryEntry& entry, std::uint32_t tag) { return entry.TagId < tag; });
    Index = std::size_t(found - FDirectoryEntries.begin());
    return found != FDirectoryEntries.end() && found->TagId == Tag;
}

std::uint32_t TTIFFGraphic::TagNumber(std::uint32_t Tag, std::uint32_t Default) const {
    std::uint32_t count = 0;
    return TagNumberAndCount(Tag, Default, count);
}

std::uint32_t TTIFFGraphic::TagNumberAndCount(std::uint32_t Tag, std::uint32_t Default,
                                              std::uint32_t& Count) const {
    std::size_t index = 0;
    Count = 0;
    if (!LocateTag(Tag, index)) {
        return Default;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    Count = entry.ValueCount;
    if (entry.ValueCount != 1) {
        return entry.ValueField;
    }
    switch (entry.FieldType) {
        case tifftype::Byte:
            return entry.ValueField & 0xFF;
        case tifftype::Short:
        case tifftype::SShort:
            return entry.ValueField & 0xFFFF;
        case tifftype::Long:
        case tifftype::SLong:
            return entry.ValueField;
        default:
            return Default;
    }
}

bool TTIFFGraphic::EntryValues(const TDirectoryEntry& Entry, std::vector<std::uint32_t>* Numbers,
                               std::vector<double>* Quotients) const {
    const std::uint32_t typeSize = tifftype::Size(Entry.FieldType);
    const bool rational =
        Entry.FieldType == tifftype::Rational || Entry.FieldType == tifftype::SRational;
    if (typeSize == 0 || Entry.ValueCount == 0 || (rational && Quotients == nullptr)) {
        return false;
    }
    const std::uint64_t size = std::uint64_t(typeSize) * Entry.ValueCount;
    if (size <= 4) {
        for (std::uint32_t i = 0; i < Entry.ValueCount; ++i) {
            const std::uint32_t shift = i * typeSize * 8;
            const std::uint32_t mask = typeSize == 4 ? 0xFFFFFFFFu : (1u << (typeSize * 8)) - 1;
            const std::uint32_t value = (Entry.ValueField >> shift) & mask;
            if (Numbers != nullptr) {
                Numbers->push_back(value);
            }
            if (Quotients != nullptr) {
                Quotients->push_back(value);
            }
        }
        return true;
    }
    std::vector<std::uint8_t> raw(0);
    CheckInStream(*SourceStream, StreamBase + Entry.ValueField, size);
    raw.resize(std::size_t(size));
    ReadAt(Entry.ValueField, raw.data(), raw.size());
    const auto at = [&raw](std::size_t i, std::uint32_t bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, &raw[i], bytes);
        return value;
    };
    for (std::uint32_t i = 0; i < Entry.ValueCount; ++i) {
        const std::size_t position = std::size_t(i) * typeSize;
        if (rational) {
            const double numerator = FileLong(at(position, 4));
            const double denominator = FileLong(at(position + 4, 4));
            Quotients->push_back(denominator == 0 ? std::nan("") : numerator / denominator);
            continue;
        }
        std::uint32_t value = at(position, typeSize);
        if (typeSize == 2) {
            value = FileWord(std::uint16_t(value));
        } else if (typeSize == 4) {
            value = FileLong(value);
        }
        if (Numbers != nullptr) {
            Numbers->push_back(value);
        }
        if (Quotients != nullptr) {
            Quotients->push_back(value);
        }
    }
    return true;
}

float TTIFFGraphic::TagFloat(std::uint32_t Tag, float Default) const {
    std::size_t index = 0;
    if (!LocateTag(Tag, index) || FDirectoryEntries[index].ValueCount != 1) {
        return Default;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    switch (entry.FieldType) {
        case tifftype::Byte:
        case tifftype::Short:
        case tifftype::SShort:
        case tifftype::Long:
        case tifftype::SLong:
            return float(TagNumber(Tag, 0));
        case tifftype::Rational:
        case tifftype::SRational: {
            // A value that is not in the stream, or divides by zero, is no
            // reason to refuse the picture: it reads as absent.
            std::vector<double> quotients;
            try {
                EntryValues(entry, nullptr, &quotients);
            } catch (const EReadError&) {
                return Default;
            }
            return quotients.empty() || std::isnan(quotients[0]) ? Default : float(quotients[0]);
        }
        default:
            return Default;
    }
}

TCardinalArray TTIFFGraphic::TagLongs(std::uint32_t Tag) const {
    TCardinalArray values;
    std::size_t index = 0;
    if (LocateTag(Tag, index)) {
        EntryValues(FDirectoryEntries[index], &values, nullptr);
    }
    return values;
}

TByteArray TTIFFGraphic::TagBytes(std::uint32_t Tag) const {
    TByteArray bytes;
    std::size_t index = 0;
    if (!LocateTag(Tag, index)) {
        return bytes;
    }
    const TDirectoryEntry& entry = FDirectoryEntries[index];
    if (tifftype::Size(entry.FieldType) == 1 && entry.ValueCount > 4) {
        // Byte-sized values at an offset: one block.
        CheckInStream(*SourceStream, StreamBase + entry.ValueField, entry.ValueCount);
        bytes.resize(entry.ValueCount);
        ReadAt(entry.ValueField, bytes.data(), bytes.size());
        return bytes;
    }
    TCardinalArray values;
    EntryValues(entry, &values, nullptr);
    bytes.reserve(values.size());
    for (std::uint32_t value : values) {
        bytes.push_back(std::uint8_t(value));
    }
    return bytes;
}

TFloatArray TTIFFGraphic::TagFloats(std::uint32_t Tag) const {
    TFloatArray floats;
    std::size_t index = 0;
    if (!LocateTag(Tag, index)) {
        return floats;
    }
    std::vector<double> quotients;
    try {
        EntryValues(FDirectoryEntries[index], nullptr, &quotients);
    } catch (const EReadError&) {
        return floats;
    }
    for (double value : quotients) {
        floats.push_back(std::isnan(value) ? 0.0f : float(value));
    }
    return floats;
}

bool TTIFFGraphic::ReadProperties(TStream& Stream, std::int32_t ImageIndex) {
    TImageGraphic::ReadProperties(Stream, ImageIndex);
    SourceStream = &Stream;
    FDirectoryEntries.clear();
    FChromaPositioning = 1;
    FChromaWeights.clear();

    std::uint8_t header[8];
    Stream.SetPosition(StreamBase);
    Stream.ReadBuffer(header, 8);
    if (header[0] == 'M' && header[1] == 'M') {
        Properties.Flags |= sfMotorola;
    }
    std::uint16_t version = 0;
    std::uint32_t offset = 0;
    std::memcpy(&version, header + 2, 2);
    std::memcpy(&offset, header + 4, 4);
    Properties.FormatVersion = FileWord(version);
    Properties.FirstDirectoryOffset = FileLong(offset);
    if (Properties.FormatVersion != 42) {
        return false;
    }

    // Walk the chain to the wanted directory; a chain that comes back to a
    // directory already seen has no further images.
    offset = Properties.FirstDirectoryOffset;
    std::set<std::uint32_t> visited;
    for (; ImageIndex > 0; --ImageIndex) {
        if (!visited.insert(offset).second) {
            return false;
        }
        Stream.SetPosition(StreamBase + offset);
        std::uint16_t count = 0;
        Stream.ReadBuffer(&count, 2);
        Stream.Seek(std::int64_t(FileWord(count)) * 12, TSeekOrigin::Current);
        std::uint32_t next = 0;
        Stream.ReadBuffer(&next, 4);
        offset = FileLong(next);
        if (offset == 0 || visited.count(offset) != 0) {
            return false;
        }
    }
    ReadDirectory(Stream, offset);

    Properties.ImageWidth = TagNumber(tifftag::ImageWidth, 0);
    Properties.ImageHeight = TagNumber(tifftag::ImageLength, 0);
    if (Properties.ImageWidth == 0 || Properties.ImageHeight == 0) {
        return false;
    }
    Properties.StripRowCounts = TagLongs(tifftag::RowsPerStrip);
    if (Properties.StripRowCounts.empty() || Properties.StripRowCounts[0] == 0xFFFFFFFFu) {
        Properties.StripRowCounts = {Properties.ImageHeight};
    }
    Properties.SampleCount = std::uint8_t(TagNumber(tifftag::SamplesPerPixel, 1));
    const TCardinalArray bits = TagLongs(tifftag::BitsPerSample);
    Properties.SampleBits = bits.empty() ? 1 : std::uint8_t(bits[0]);
    Properties.TileSizeX = TagNumber(tifftag::TileWidth, 0);
    Properties.TileSizeY = TagNumber(tifftag::TileLength, 0);
    if (Properties.TileSizeX > 0 && Properties.TileSizeY > 0) {
        Properties.Flags |= sfTiled;
    }
    const std::uint8_t photometric = std::uint8_t(TagNumber(tifftag::Photometric, 0));
    const TCardinalArray extraSamples = TagLongs(tifftag::ExtraSamples);
    Properties.AlphaPresent =
        !extraSamples.empty() && std::all_of(extraSamples.begin(), extraSamples.end(),
                                             [](std::uint32_t v) { return v <= 2; });
    Properties.PixelBits = std::uint8_t(Properties.SampleBits * Properties.SampleCount);
    Properties.CompressionKind =
        CompressionKindFor(std::uint16_t(TagNumber(tifftag::Compression, 0)));

    Properties.ColorModel = ColorModelFor(photometric, Properties.SampleCount);
    if (photometric == 0) {
        Properties.Flags |= sfMinIsWhite;
    }
    if (photometric == 6) {
        std::size_t index = 0;
        Properties.ChromaSubsampling = {2, 2};
        if (LocateTag(tifftag::YCbCrSubSampling, index)) {
            TByteArray subsampling = TagBytes(tifftag::YCbCrSubSampling);
            // Both values are needed; a shorter entry keeps the default.
            if (subsampling.size() >= 2) {
                Properties.ChromaSubsampling = std::move(subsampling);
            }
        }
        FChromaPositioning = LocateTag(tifftag::YCbCrPositioning, index)
                                 ? TagNumber(tifftag::YCbCrPositioning, 0)
                                 : 1;
        FChromaWeights = TagFloats(tifftag::YCbCrCoefficients);
        if (FChromaWeights.empty()) {
            FChromaWeights = {0.299f, 0.587f, 0.114f};
        }
    }
    Properties.JpegColorHandling = 0;
    Properties.JpegTableHandling = 3;
    Properties.PlanarLayout = TagNumber(tifftag::PlanarConfiguration, 0);
    Properties.ResolutionX = TagFloat(tifftag::XResolution, 0);
    Properties.ResolutionY = TagFloat(tifftag::YResolution, 0);
    if (TagNumber(tifftag::ResolutionUnit, 2) == 3) {
        Properties.ResolutionX *= 2.54f;
        Properties.ResolutionY *= 2.54f;
    }
    Properties.PredictorKind = TagNumber(tifftag::Predictor, 0);
    if (TagNumber(tifftag::FillOrder, 1) == 2) {
        Properties.Flags |= sfLowBitFirst;
    }
    const std::uint32_t orientation = TagNumber(tifftag::Orientation, 0);
    Properties.Orientation = ValidOrientation(int(orientation)) ? std::uint8_t(orientation) : 0;
    return true;
}

}  // namespace corvala
