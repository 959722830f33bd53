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

// Shared state of the fax decoders: code trees for both colors and for the
// modes of two-dimensional coding, a bit reader over the packed block and a
// row writer that produces one bit per pixel, black = 1, rows padded to whole
// bytes.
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

    // Two-dimensional coding (CCITTTwoDimensional.cpp). A line is held as
    // its changing elements: the ascending positions where the color changes,
    // white first; none at or beyond the row width.
    using TChanges = std::vector<std::uint32_t>;
    enum TLineEnd : std::uint8_t {
        leComplete,    // the line reached the row width
        leEndOfLine,   // an end-of-line code came first, and was consumed
        leDamaged,     // a code that cannot stand there
        leInputEnded,  // the data ran out
    };
    // One line of modes against the reference line (T.4 two-dimensional
    // lines, T.6), or of modified Huffman runs (T.4 one-dimensional lines).
    // Started tells whether any code of the line was read. A line that ends
    // early keeps what was decoded and is white from there on.
    TLineEnd DecodeTwoDimensionalLine(const TChanges& Reference, TChanges& Coding, bool& Started);
    TLineEnd DecodeOneDimensionalLine(TChanges& Coding, bool& Started);
    // Writes the line into the current row and moves to the next row.
    void WriteLine(const TChanges& Changes);

    TChanges FReference;
    TChanges FCoding;

    bool FWhite = true;
    bool FBitReversal;
    bool FRowsWordAligned;
    std::uint32_t FRowWidth;

  private:
    void LoadByte();
    void ConsumeBit(bool Bit);
    // Reads one code of a prefix-free tree; false when the data ends inside
    // it. A bit pattern the tree does not hold gives Invalid.
    bool ReadCode(const std::vector<TRunCodeNode>& Tree, std::int32_t Invalid, std::int32_t& Value);
    // A run of make-up codes and one terminating code of the color: its
    // length, or a TLineEnd other than leComplete as a negative number.
    std::int64_t ReadRunLength(bool White);
    void AddChange(TChanges& Coding, std::int64_t Position) const;
    // Ends a line that stopped at A0: white from there on.
    void EndLineEarly(TChanges& Coding, std::int64_t A0, bool Black) const;

    std::uint32_t FFaxOptions;
    std::vector<TRunCodeNode> FWhiteCodes;
    std::vector<TRunCodeNode> FBlackCodes;
    std::vector<TRunCodeNode> FModeCodes;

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

// Group 3 data (TIFF compression 3): rows found through their end-of-line
// codes. With bit 0 of FaxOptions (two-dimensional coding) every end-of-line
// code is followed by a bit that tells whether the line is coded in one or
// in two dimensions; a damaged line is ended white and decoding picks up at
// the next end-of-line code.
class TCCITTFax3Decoder final : public TCCITTDecoder {
  public:
    using TCCITTDecoder::TCCITTDecoder;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;

  private:
    void SkipToLineStart(std::uint32_t EndOfLineCount);
    void DecodeTwoDimensional();
};

// Group 4 data (T.6, TIFF compression 4): every line coded in two
// dimensions against the one before, the first against a white line; no
// end-of-line codes. The end of the data (two end-of-line codes) or a damaged
// line ends the block; the rest of the output stays white.
class TCCITTFax4Decoder final : public TCCITTDecoder {
  public:
    using TCCITTDecoder::TCCITTDecoder;
    void Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                std::int32_t OutputSize) override;
};

}  // namespace corvala
