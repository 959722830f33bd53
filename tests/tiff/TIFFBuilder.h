#pragma once

#include <cstdint>
#include <vector>

namespace corvala::testing {

// Writes small TIFF files for tests, in either byte order: a header, one or
// more directories (entries sorted as given), their out-of-line values and
// the strips of the first directory.
class TTIFFBuilder {
  public:
    explicit TTIFFBuilder(bool Motorola = false) : motorola_(Motorola) { dirs_.emplace_back(); }

    // Values of the given field type; RATIONAL and SRATIONAL take numerator
    // and denominator pairs.
    TTIFFBuilder& Add(std::uint16_t Tag, std::uint16_t Type, std::vector<std::uint32_t> Values);
    TTIFFBuilder& Short(std::uint16_t Tag, std::uint32_t Value) { return Add(Tag, 3, {Value}); }
    TTIFFBuilder& Long(std::uint16_t Tag, std::uint32_t Value) { return Add(Tag, 4, {Value}); }
    // An entry written exactly as given (ValueField in file byte order).
    TTIFFBuilder& Raw(std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
                      std::uint32_t ValueField);
    // Width, height, bits, samples, photometric and compression in one go.
    TTIFFBuilder& Basic(std::uint32_t Width, std::uint32_t Height, std::uint32_t Bits,
                        std::uint32_t Samples, std::uint32_t Photometric,
                        std::uint32_t Compression = 1);
    // Strip data of the first directory; adds StripOffsets and
    // StripByteCounts (LONG) unless WithTags is false.
    TTIFFBuilder& Strips(std::vector<std::vector<std::uint8_t>> Strips, bool WithTags = true);
    // Starts the next directory of the chain.
    TTIFFBuilder& NextDirectory();
    // The last directory points back to the first.
    TTIFFBuilder& LoopChain() {
        loop_ = true;
        return *this;
    }

    std::vector<std::uint8_t> Build() const;

  private:
    struct TEntry {
        std::uint16_t Tag;
        std::uint16_t Type;
        std::uint32_t Count;
        std::vector<std::uint8_t> Data;  // file byte order
        bool Raw;
        std::uint32_t RawField;
        bool StripOffsets;
    };
    void Put16(std::vector<std::uint8_t>& Out, std::uint32_t Value) const;
    void Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value) const;

    bool motorola_;
    bool loop_ = false;
    std::vector<std::vector<TEntry>> dirs_;
    std::vector<std::vector<std::uint8_t>> strips_;
};

}  // namespace corvala::testing
