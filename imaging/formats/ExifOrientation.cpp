#include "imaging/formats/ExifOrientation.h"

#include <cstring>

#include "imaging/formats/TIFFTags.h"

namespace corvala {

namespace {

// Reads multi-byte values of the block in its own byte order; every read is
// checked against the block's end by the caller.
class TExifBytes {
  public:
    TExifBytes(const std::uint8_t* Data, std::size_t Size, bool Motorola)
        : FData(Data), FSize(Size), FMotorola(Motorola) {}

    bool Holds(std::uint64_t Offset, std::uint64_t Count) const {
        return Offset <= FSize && Count <= FSize - Offset;
    }
    std::uint16_t Word(std::size_t Offset) const {
        const std::uint8_t* p = FData + Offset;
        return FMotorola ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t Long(std::size_t Offset) const {
        const std::uint32_t high = Word(Offset + (FMotorola ? 0 : 2));
        const std::uint32_t low = Word(Offset + (FMotorola ? 2 : 0));
        return high << 16 | low;
    }

  private:
    const std::uint8_t* FData;
    std::size_t FSize;
    bool FMotorola;
};

constexpr std::size_t kEntrySize = 12;

}  // namespace

int ReadTIFFOrientation(const std::uint8_t* Data, std::size_t Size) {
    if (Data == nullptr || Size < 8) {
        return kOrientationAsStored;
    }
    const bool intel = Data[0] == 'I' && Data[1] == 'I';
    const bool motorola = Data[0] == 'M' && Data[1] == 'M';
    if (!intel && !motorola) {
        return kOrientationAsStored;
    }
    const TExifBytes bytes(Data, Size, motorola);
    if (bytes.Word(2) != 42) {
        return kOrientationAsStored;
    }
    const std::uint64_t directory = bytes.Long(4);
    if (!bytes.Holds(directory, 2)) {
        return kOrientationAsStored;
    }
    const std::uint32_t count = bytes.Word(std::size_t(directory));
    const std::uint64_t first = directory + 2;
    if (!bytes.Holds(first, std::uint64_t(count) * kEntrySize)) {
        return kOrientationAsStored;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t(first + std::uint64_t(i) * kEntrySize);
        if (bytes.Word(entry) != tifftag::Orientation) {
            continue;
        }
        // One SHORT held in the entry itself; some writers use a LONG.
        const std::uint16_t type = bytes.Word(entry + 2);
        if (bytes.Long(entry + 4) != 1) {
            return kOrientationAsStored;
        }
        std::uint32_t value = 0;
        if (type == tifftype::Short) {
            value = bytes.Word(entry + 8);
        } else if (type == tifftype::Long) {
            value = bytes.Long(entry + 8);
        }
        return ValidOrientation(int(value)) ? int(value) : kOrientationAsStored;
    }
    return kOrientationAsStored;
}

int ReadExifOrientation(const std::uint8_t* Data, std::size_t Size) {
    static constexpr std::uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (Data == nullptr || Size < sizeof kSignature ||
        std::memcmp(Data, kSignature, sizeof kSignature) != 0) {
        return kOrientationAsStored;
    }
    return ReadTIFFOrientation(Data + sizeof kSignature, Size - sizeof kSignature);
}

}  // namespace corvala
