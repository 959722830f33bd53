#pragma once

#include <array>
#include <cstdint>

#include "imaging/codecs/Decoder.h"

namespace corvala {

// TIFF's LZW (compression 5). Every Decode call decodes one complete stream
// (a strip or a tile) into the output it is given: codes of 9 to 12 bits,
// ClearCode 256, EndOfInformation 257. Streams are read most significant bit
// first with the code width growing one code early, as every TIFF writer
// since 1991 writes them; the older least-significant-bit-first form without
// early growth is recognised by its first two bytes and read as well.
//
// Decode never reads past InputSize or writes past OutputSize and raises
// nothing: a damaged stream stops decoding, the bytes decoded so far stay.
// Input and Output move past what was consumed and produced, so the caller
// learns how much of its output holds decoded data.
class TLZWDecoder final : public TDecoder {
  public:
    // Why the last Decode stopped.
    enum TStatus : std::uint8_t {
        lsEndOfInformation,  // the stream's end code
        lsOutputFull,        // OutputSize bytes produced before the end code
        lsInputEnded,        // the packed bytes ran out before the end code
        lsDamaged,           // a code that the table cannot hold
    };

    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

    TStatus Status() const { return FStatus; }
    // True when the last stream was of the old least-significant-bit-first form.
    bool OldStyle() const { return FOldStyle; }

  private:
    // A code's string lies in the output already decoded: the previous
    // string plus the first byte of the one after it. So the table holds
    // positions, and decoding a code is a copy from earlier output.
    struct TEntry {
        std::uint32_t Offset;
        std::uint32_t Length;
    };

    template <bool OldStyle>
    void DecodeStream(const std::uint8_t*& In, const std::uint8_t* InEnd, std::uint8_t*& Out,
                      std::uint8_t* OutStart, std::uint8_t* OutEnd);

    std::array<TEntry, 4096> FTable{};
    TStatus FStatus = lsEndOfInformation;
    bool FOldStyle = false;
};

}  // namespace corvala
