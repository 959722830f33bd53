/*
 * Unpacks ThunderScan 4-bit rows from one packed buffer. Decode walks the output row by row, and a
 * TThunderRow takes the pixels produced by successive code bytes until the row is full; the next
 * code byte then starts the next row. The row object keeps two things: the last pixel value, which
 * the delta codes build on, and the count of pixels written, which bounds every store.
 */
#include "imaging/codecs/ThunderDecoder.h"

#include <algorithm>
#include <cstddef>

namespace corvala {

namespace {

// Marks a delta slot that writes no pixel; it lies outside every real delta.
constexpr int NoPixel = 100;
constexpr int TwoBitDeltas[4] = {0, 1, NoPixel, -1};
constexpr int ThreeBitDeltas[8] = {0, 1, 2, 3, NoPixel, -3, -2, -1};

// Writes the pixels of one row. Every row starts from the last pixel value 0
// on a byte boundary of its own, and nothing is written past the row.
class TThunderRow {
  public:
    TThunderRow(std::uint8_t* Row, std::size_t Pixels) : FRow(Row), FPixels(Pixels) {}

    bool Full() const { return FCount >= FPixels; }
    int Last() const { return FLast; }

    void PutPixel(int Value) {
        FLast = Value & 0x0F;
        Store(FLast);
    }

    // Writes Count copies of the last value, clamped to the room left in the row. E.g. with 3
    // pixels written, last value 7 and Count 5: one store fills the low nibble of byte 1, then
    // bytes 2 and 3 become 0x77, and the count reaches 8.
    void Repeat(std::size_t Count) {
        // Complete a half-filled byte first, then whole bytes.
        if (Count > 0 && (FCount & 1) != 0 && !Full()) {
            Store(FLast);
            --Count;
        }
        Count = std::min(Count, FPixels - std::min(FCount, FPixels));
        const std::uint8_t both = std::uint8_t(FLast << 4 | FLast);
        const std::size_t bytes = Count / 2;
        std::fill_n(FRow + FCount / 2, bytes, both);
        FCount += bytes * 2;
        if ((Count & 1) != 0) {
            Store(FLast);
        }
    }

  private:
    void Store(int Value) {
        if (Full()) {
            return;
        }
        std::uint8_t& target = FRow[FCount / 2];
        if ((FCount & 1) != 0) {
            target = std::uint8_t((target & 0xF0) | Value);
        } else {
            target = std::uint8_t(Value << 4);
        }
        ++FCount;
    }

    std::uint8_t* FRow;
    std::size_t FPixels;
    std::size_t FCount = 0;
    int FLast = 0;
};

}  // namespace

void TThunderDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                             std::int32_t OutputSize) {
    // Two pixels per byte, rounded up: a width of 5 takes 3 bytes.
    const std::size_t rowBytes = (std::size_t(FRowWidth) + 1) / 2;
    if (rowBytes == 0 || InputSize <= 0 || OutputSize <= 0) {
        return;
    }
    const std::uint8_t* packed = Input;
    const std::uint8_t* packedEnd = Input + InputSize;
    const std::size_t outputSize = std::size_t(OutputSize);
    for (std::size_t offset = 0; offset < outputSize && packed < packedEnd; offset += rowBytes) {
        // The last row may be cut short by the end of the output.
        const std::size_t bytes = std::min(rowBytes, outputSize - offset);
        TThunderRow row(Output + offset, std::min<std::size_t>(FRowWidth, bytes * 2));
        // A row ends when it is full. Deltas left in the code byte that filled it are dropped, and
        // the next byte starts the next row.
        while (packed < packedEnd && !row.Full()) {
            const std::uint8_t code = *packed++;
            switch (code >> 6) {
                case 0:
                    row.Repeat(code & 0x3F);
                    break;
                case 1:
                    for (int shift : {4, 2, 0}) {
                        const int delta = TwoBitDeltas[(code >> shift) & 3];
                        if (delta != NoPixel) {
                            // PutPixel masks the sum to four bits, so 0 plus -1 gives 15.
                            row.PutPixel(row.Last() + delta);
                        }
                    }
                    break;
                case 2:
                    for (int shift : {3, 0}) {
                        const int delta = ThreeBitDeltas[(code >> shift) & 7];
                        if (delta != NoPixel) {
                            row.PutPixel(row.Last() + delta);
                        }
                    }
                    break;
                default:
                    row.PutPixel(code & 0x0F);
                    break;
            }
        }
    }
}

}  // namespace corvala
