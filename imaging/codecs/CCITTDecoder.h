#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/codecs/Decoder.h"

namespace corvala {

// One node of a run-length code tree; node 0 is the root and nobody's child,
// so 0 doubles as "no child".
struct TRunCodeNode {
    std::uint32_t Next0 = 0;
    std::uint32_t Next1 = 0;
    std::int32_t RunValue = 0;
};

// Shared state of the one-dimensional (modified Huffman) fax decoders: code
// trees for both colors, a bit reader over the packed block and a row writer
// that produces one bit per pixel, black = 1, rows padded to whole bytes.
class TCCITTDecoder : public TDecoder {
  public:
    TCCITTDecoder(std::uint32_t FaxOptions, bool BitReversal, bool RowsWordAligned,
                  std::uint32_t RowWidth);

    std::uint32_t FaxOptions() const { return FFaxOptions; }

  protected:
    // Reverses the bits of the packed bytes when asked to, zeroes the output
    // and resets the reader and writer to the start of both blocks.
    void StartBlock(std::uint8_t* Input, std::uint8_t* Output, std::int32_t InputSize,
                    std::int32_t OutputSize);
    // Bits not yet consumed, counting those of bytes not yet loaded.
    bool HasInput() const { return FInputLeft > 0 || FBitsLeft > 0; }
    bool ReadBit();
    // A run of the current color: make-up values plus one terminating value;
    // -1 for an end-of-line code, other negatives for invalid patterns.
    std::int32_t DecodeRun();
    // Writes Count pixels of the current color, never past the row; true
    // when the row is complete.
    bool WriteRun(std::int64_t Count);
    // Moves the writer to the start of the next row.
    void NextRow();
    bool OutputFull() const { return FRowOffset >= FOutputSize; }
    // Zero bits read in a row since the last 1 bit.
    std::uint32_t ZeroRun() const { return FZeroRun; }

    // Drops the rest of a partly consumed byte so that the next code starts
    // on a byte boundary (and on an even offset for word-aligned rows).
    void AlignInput();

    bool FWhite = true;
    bool FBitReversal;
    bool FRowsWordAligned;
    std::uint32_t FRowWidth;

  private:
    void LoadByte();
    void ConsumeBit(bool Bit);

    std::uint32_t FFaxOptions;
    std::vector<TRunCodeNode> FWhiteCodes;
    std::vector<TRunCodeNode> FBlackCodes;

    const std::uint8_t* FInputStart = nullptr;
    const std::uint8_t* FInput = nullptr;
    std::uint32_t FInputLeft = 0;
    std::uint8_t FBitsLeft = 0;
    std::uint8_t FBitMask = 0;
    std::uint8_t FCurrentByte = 0;
    std::uint32_t FZeroRun = 0;

    std::uint8_t* FOutput = nullptr;
    std::size_t FOutputSize = 0;
    std::size_t FRowOffset = 0;
    std::uint32_t FPixelsLeft = 0;
    std::size_t FRowBytes = 0;
};

// Modified Huffman rows (TIFF compression 2, or 32771 with word-aligned rows).
class TCCITTMHDecoder final : public TCCITTDecoder {
  public:
    using TCCITTDecoder::TCCITTDecoder;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
};

// Group 3 one-dimensional data: rows found through their end-of-line codes.
class TCCITTFax3Decoder final : public TCCITTDecoder {
  public:
    using TCCITTDecoder::TCCITTDecoder;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

  private:
    void SkipToLineStart(std::uint32_t EndOfLineCount);
};

}  // namespace corvala
