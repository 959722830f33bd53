#include "imaging/codecs/LZWDecoder.h"

#include <algorithm>
#include <cstring>

namespace corvala {

namespace {

constexpr std::uint32_t ClearCode = 256;
constexpr std::uint32_t EndOfInformation = 257;
constexpr std::uint32_t FirstFreeCode = 258;
constexpr std::uint32_t TableSize = 4096;
constexpr unsigned MinCodeBits = 9;
constexpr unsigned MaxCodeBits = 12;

// Copies are done in blocks of this size where the output has room for the
// overshoot: most strings are a few bytes long, and one fixed-size copy beats
// a call to memcpy with a variable length.
constexpr std::size_t CopyBlock = 16;

std::uint64_t LoadBigEndian64(const std::uint8_t* P) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = value << 8 | P[i];
    }
    return value;
}

std::uint64_t LoadLittleEndian64(const std::uint8_t* P) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | P[i];
    }
    return value;
}

// Codes of a stream, most significant bit first (OldStyle false) or least
// significant bit first (true). The buffer holds Count valid bits: at the
// top for the first order, at the bottom for the second.
template <bool OldStyle>
class TCodeReader {
  public:
    TCodeReader(const std::uint8_t* Input, const std::uint8_t* InputEnd)
        : FStart(Input), FIn(Input), FEnd(InputEnd) {}

    // False when fewer than Width bits are left.
    bool Next(unsigned Width, std::uint32_t& Code) {
        if (FCount < Width) {
            Refill();
            if (FCount < Width) {
                return false;
            }
        }
        if constexpr (OldStyle) {
            Code = std::uint32_t(FBits & ((std::uint64_t(1) << Width) - 1));
            FBits >>= Width;
        } else {
            Code = std::uint32_t(FBits >> (64 - Width));
            FBits <<= Width;
        }
        FCount -= Width;
        return true;
    }

    // The first byte not wholly consumed by the codes read so far.
    const std::uint8_t* Position() const {
        const std::size_t usedBits = std::size_t(FIn - FStart) * 8 - FCount;
        return FStart + (usedBits + 7) / 8;
    }

  private:
    void Refill() {
        if (FEnd - FIn >= 8) {
            // Whole bytes up to 56 or more valid bits. Bits of the byte that
            // did not fit may sit below the valid ones; the next refill puts
            // the same byte in the same place, so they do no harm.
            if constexpr (OldStyle) {
                FBits |= LoadLittleEndian64(FIn) << FCount;
            } else {
                FBits |= LoadBigEndian64(FIn) >> FCount;
            }
            FIn += (63 - FCount) >> 3;
            FCount |= 56;
            return;
        }
        while (FCount <= 56 && FIn < FEnd) {
            if constexpr (OldStyle) {
                FBits |= std::uint64_t(*FIn++) << FCount;
            } else {
                FBits |= std::uint64_t(*FIn++) << (56 - FCount);
            }
            FCount += 8;
        }
    }

    const std::uint8_t* FStart;
    const std::uint8_t* FIn;
    const std::uint8_t* FEnd;
    std::uint64_t FBits = 0;
    unsigned FCount = 0;
};

// Copies Length bytes that lie wholly before Out (Source + Length <= Out).
// The caller has checked that they fit before OutEnd.
inline void CopyString(std::uint8_t* Out, const std::uint8_t* Source, std::size_t Length,
                       const std::uint8_t* OutEnd) {
    const std::size_t room = std::size_t(OutEnd - Out);
    if (Length <= CopyBlock && room >= CopyBlock) {
        // The block may reach past Out: read all of it before writing.
        std::uint8_t block[CopyBlock];
        std::memcpy(block, Source, CopyBlock);
        std::memcpy(Out, block, CopyBlock);
    } else if (room >= Length + CopyBlock) {
        // Longer strings lie more than a block before Out, so no block
        // reads what another writes.
        for (std::size_t done = 0; done < Length; done += CopyBlock) {
            std::memcpy(Out + done, Source + done, CopyBlock);
        }
    } else {
        std::memcpy(Out, Source, Length);
    }
}

}  // namespace

void TLZWDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                         std::int32_t OutputSize) {
    const std::size_t inputSize = InputSize > 0 ? std::size_t(InputSize) : 0;
    const std::size_t outputSize = OutputSize > 0 ? std::size_t(OutputSize) : 0;
    const std::uint8_t* in = Input;
    std::uint8_t* out = Output;
    // An old-style stream starts with ClearCode least significant bit first:
    // a zero byte, then a byte with its lowest bit set. Written most
    // significant bit first the code gives 0x80 as the first byte.
    FOldStyle = inputSize >= 2 && Input[0] == 0 && (Input[1] & 1) != 0;
    if (FOldStyle) {
        DecodeStream<true>(in, Input + inputSize, out, Output, Output + outputSize);
    } else {
        DecodeStream<false>(in, Input + inputSize, out, Output, Output + outputSize);
    }
    Input = const_cast<std::uint8_t*>(in);
    Output = out;
}

template <bool OldStyle>
void TLZWDecoder::DecodeStream(const std::uint8_t*& In, const std::uint8_t* InEnd,
                               std::uint8_t*& Out, std::uint8_t* OutStart, std::uint8_t* OutEnd) {
    // New-style writers widen the codes one code before the table needs it.
    constexpr std::uint32_t early = OldStyle ? 0 : 1;
    TCodeReader<OldStyle> reader(In, InEnd);
    std::uint8_t* out = Out;
    unsigned width = MinCodeBits;
    std::uint32_t next = FirstFreeCode;
    std::uint32_t growAt = (1u << width) - early;
    // The previous code's string; none right after a ClearCode.
    bool havePrevious = false;
    std::uint32_t previousOffset = 0;
    std::uint32_t previousLength = 0;
    FStatus = lsOutputFull;
    while (out < OutEnd) {
        std::uint32_t code = 0;
        if (!reader.Next(width, code)) {
            FStatus = lsInputEnded;
            break;
        }
        if (code == ClearCode) {
            width = MinCodeBits;
            next = FirstFreeCode;
            growAt = (1u << width) - early;
            havePrevious = false;
            continue;
        }
        if (code == EndOfInformation) {
            FStatus = lsEndOfInformation;
            break;
        }
        const std::uint32_t offset = std::uint32_t(out - OutStart);
        const std::size_t room = std::size_t(OutEnd - out);
        std::uint32_t length = 1;
        if (code < ClearCode) {
            *out = std::uint8_t(code);
        } else if (code < next) {
            const TEntry entry = FTable[code];
            length = entry.Length;
            if (length > room) {
                std::memcpy(out, OutStart + entry.Offset, room);
                out = OutEnd;
                break;
            }
            CopyString(out, OutStart + entry.Offset, length, OutEnd);
        } else if (code == next && havePrevious) {
            // The code being defined: the previous string and its own first byte.
            length = previousLength + 1;
            const std::uint8_t* source = OutStart + previousOffset;
            if (length > room) {
                std::memcpy(out, source, room);
                out = OutEnd;
                break;
            }
            CopyString(out, source, previousLength, OutEnd);
            out[previousLength] = *source;
        } else {
            FStatus = lsDamaged;
            break;
        }
        out += length;
        if (havePrevious && next < TableSize) {
            // A full table stays as it is until the next ClearCode.
            FTable[next] = {previousOffset, previousLength + 1};
            ++next;
            if (next == growAt && width < MaxCodeBits) {
                ++width;
                growAt = (1u << width) - early;
            }
        }
        havePrevious = true;
        previousOffset = offset;
        previousLength = length;
    }
    In = reader.Position();
    Out = out;
}

}  // namespace corvala
