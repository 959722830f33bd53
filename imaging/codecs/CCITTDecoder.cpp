/*
 * Decodes CCITT fax data into rows of one bit per pixel. The constructor turns the code tables
 * into binary trees. StartBlock resets a bit reader over the packed block and a row writer over
 * the zeroed output, and the Decode methods then loop, reading runs with DecodeRun and painting
 * them with WriteRun. A finished or abandoned row moves on through NextRow, which clamps at the
 * output's end so that OutputFull stops the loop. The modified Huffman decoder realigns the input
 * after each row, while the Group 3 decoder resynchronizes on end-of-line codes or hands
 * two-dimensional data to DecodeTwoDimensional.
 */
#include "imaging/codecs/CCITTDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "imaging/codecs/CCITTCodes.h"

namespace corvala {

namespace {

// Walks the code's bits from the root, appending missing nodes, and stores the value on the last
// one; index 0 can mean "no child" because nodes are only ever appended after the root.
void AddRunCode(std::vector<TRunCodeNode>& Tree, const char* Code, std::int32_t RunValue) {
    std::uint32_t node = 0;
    for (const char* bit = Code; *bit != 0; ++bit) {
        std::uint32_t next = *bit == '1' ? Tree[node].Next1 : Tree[node].Next0;
        if (next == 0) {
            Tree.push_back({});
            next = std::uint32_t(Tree.size() - 1);
            (*bit == '1' ? Tree[node].Next1 : Tree[node].Next0) = next;
        }
        node = next;
    }
    Tree[node].RunValue = RunValue;
}

// Code i gets FirstValue + i * Step: make-up index 2 is 64 + 2 * 64 = 192.
template <std::size_t N>
void AddCodes(std::vector<TRunCodeNode>& Tree, const std::array<const char*, N>& Codes,
              std::int32_t FirstValue, std::int32_t Step) {
    for (std::size_t i = 0; i < N; ++i) {
        AddRunCode(Tree, Codes[i], FirstValue + std::int32_t(i) * Step);
    }
}

std::vector<TRunCodeNode> BuildTree(const std::array<const char*, 64>& Terminating,
                                    const std::array<const char*, 27>& MakeUp) {
    std::vector<TRunCodeNode> tree(1);
    AddCodes(tree, Terminating, 0, 1);
    AddCodes(tree, MakeUp, 64, 64);
    // 64 * 28 = 1792 continues the make-up series past the 27 color codes; the last extended code,
    // index 12, gives 1792 + 12 * 64 = 2560.
    AddCodes(tree, TCCITTCodeTables::ExtendedMakeUp, 64 * 28, 64);
    // Negative leaves let DecodeRun report end-of-line (-1) and invalid patterns (-2) through the
    // same field as run lengths.
    AddRunCode(tree, TCCITTCodeTables::EndOfLine, -1);
    for (const char* code : TCCITTCodeTables::Invalid) {
        AddRunCode(tree, code, -2);
    }
    return tree;
}

std::vector<TRunCodeNode> BuildModeTree() {
    std::vector<TRunCodeNode> tree(1);
    // Leaves hold the TFaxMode value, so inner nodes read as fmNone (0).
    for (const auto& [code, mode] : FaxModeCodes) {
        AddRunCode(tree, code, mode);
    }
    return tree;
}

// Bit k moves to bit 7 - k: 0x01 becomes 0x80 and 0x03 becomes 0xC0.
constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value & (1u << bit)) != 0) {
                reversed |= 0x80u >> bit;
            }
        }
        table[value] = std::uint8_t(reversed);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> ReversedBytes = MakeReversedBytes();

}  // namespace

TCCITTDecoder::TCCITTDecoder(std::uint32_t FaxOptions, bool BitReversal, bool RowsWordAligned,
                             std::uint32_t RowWidth)
    : FBitReversal(BitReversal),
      FRowsWordAligned(RowsWordAligned),
      FRowWidth(RowWidth),
      FFaxOptions(FaxOptions),
      FWhiteCodes(BuildTree(TCCITTCodeTables::WhiteTerminating, TCCITTCodeTables::WhiteMakeUp)),
      FBlackCodes(BuildTree(TCCITTCodeTables::BlackTerminating, TCCITTCodeTables::BlackMakeUp)),
      FModeCodes(BuildModeTree()),
      FRowBytes((std::size_t(RowWidth) + 7) / 8) {}

void TCCITTDecoder::StartBlock(std::uint8_t* Input, std::uint8_t* Output, std::int32_t InputSize,
                               std::int32_t OutputSize) {
    // Negative sizes count as empty blocks.
    const std::size_t inputSize = InputSize > 0 ? std::size_t(InputSize) : 0;
    const std::size_t outputSize = OutputSize > 0 ? std::size_t(OutputSize) : 0;
    if (outputSize > 0) {
        // Zeroing makes every pixel white, so WriteRun only has to set bits for black runs.
        std::memset(Output, 0, outputSize);
    }
    if (FBitReversal) {
        // The reversal happens in place, so the caller's buffer is changed.
        for (std::size_t i = 0; i < inputSize; ++i) {
            Input[i] = ReversedBytes[Input[i]];
        }
    }
    FWhite = true;
    FInputStart = Input;
    FInput = Input;
    FInputLeft = std::uint32_t(inputSize);
    FBitsLeft = 0;
    FBitMask = 0;
    FCurrentByte = 0;
    FZeroRun = 0;
    FOutput = Output;
    FOutputSize = outputSize;
    FRowOffset = 0;
    FPixelsLeft = FRowWidth;
}

void TCCITTDecoder::LoadByte() {
    FCurrentByte = *FInput++;
    --FInputLeft;
    FBitMask = 0x80;
    FBitsLeft = 8;
}

void TCCITTDecoder::ConsumeBit(bool Bit) {
    FBitMask >>= 1;
    --FBitsLeft;
    // Counts consecutive zero bits across bytes; SkipToLineStart uses it to find the eleven zeros
    // of an end-of-line code.
    FZeroRun = Bit ? 0 : FZeroRun + 1;
}

bool TCCITTDecoder::ReadBit() {
    if (FBitsLeft == 0) {
        if (FInputLeft == 0) {
            return false;
        }
        LoadByte();
    }
    const bool bit = (FCurrentByte & FBitMask) != 0;
    ConsumeBit(bit);
    return bit;
}

std::int32_t TCCITTDecoder::DecodeRun() {
    const std::vector<TRunCodeNode>& tree = FWhite ? FWhiteCodes : FBlackCodes;
    // Long chains of make-up codes could overflow 32 bits; the row writer
    // clips every run to the row anyway.
    std::int64_t sum = 0;
    const auto result = [&sum] {
        return std::int32_t(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
    };
    std::uint32_t node = 0;
    // A bit is consumed only once a child exists for it, so a finished code leaves the next bit
    // unread; after a look-ahead load, FBitsLeft can stay at 8.
    for (;;) {
        if (FBitsLeft == 0) {
            if (FInputLeft == 0) {
                // A code that ends with the data still counts; inner nodes
                // add nothing.
                sum += tree[node].RunValue;
                return result();
            }
            LoadByte();
        }
        const bool bit = (FCurrentByte & FBitMask) != 0;
        std::uint32_t next = bit ? tree[node].Next1 : tree[node].Next0;
        if (next == 0) {
            // The code ended at this node; the bit looked at is not part of it.
            const std::int32_t value = tree[node].RunValue;
            sum += value;
            // Values under 64 end the run: terminating codes, plus the negative end-of-line and
            // invalid values.
            if (value < 64) {
                return result();
            }
            // After a make-up code, the looked-at bit starts the next code of the same color, so
            // the walk resumes at the root's child for it. For example, a white make-up of 192
            // followed by a terminating 8 sums to 200.
            next = bit ? tree[0].Next1 : tree[0].Next0;
        }
        ConsumeBit(bit);
        node = next;
    }
}

bool TCCITTDecoder::WriteRun(std::int64_t Count) {
    const std::uint32_t pixels = std::uint32_t(std::min<std::int64_t>(Count, FPixelsLeft));
    if (!FWhite && pixels > 0 && FRowOffset < FOutputSize) {
        // Black sets bits; white leaves the zeroed output alone.
        std::uint8_t* row = FOutput + FRowOffset;
        // rowBytes is smaller than FRowBytes only for a last row cut short by the output's end;
        // pixels beyond it are dropped.
        const std::size_t rowBytes = std::min(FRowBytes, FOutputSize - FRowOffset);
        std::size_t first = FRowWidth - FPixelsLeft;
        const std::size_t last = first + pixels;  // one past the last pixel
        // Pixel 0 is the most significant bit. For example, with first 5 and 20 pixels, last is
        // 25: pixels 5 to 7 are set bit by bit, memset fills bytes 1 and 2 (pixels 8 to 23), and
        // the final loop sets pixel 24.
        while (first < last && (first & 7) != 0) {
            if (first / 8 < rowBytes) {
                row[first / 8] |= std::uint8_t(0x80u >> (first & 7));
            }
            ++first;
        }
        const std::size_t wholeEnd = std::min(last / 8, rowBytes);
        if (first / 8 < wholeEnd) {
            std::memset(row + first / 8, 0xFF, wholeEnd - first / 8);
        }
        // When the run stays inside one byte, last & ~7 is below first, so the final loop simply
        // continues from first.
        first = std::max(first, last & ~std::size_t(7));
        for (; first < last; ++first) {
            if (first / 8 < rowBytes) {
                row[first / 8] |= std::uint8_t(0x80u >> (first & 7));
            }
        }
    }
    FPixelsLeft -= pixels;
    return FPixelsLeft == 0;
}

void TCCITTDecoder::NextRow() {
    // A row that ended early keeps its remaining pixels white; the next row
    // always starts at its own place in the output.
    FRowOffset = std::min(FRowOffset + FRowBytes, FOutputSize);
    FPixelsLeft = FRowWidth;
}

void TCCITTDecoder::AlignInput() {
    // The rest of a partly read byte is dropped; a whole byte loaded only for look-ahead
    // (FBitsLeft 8) is kept as the next row's first byte.
    if (FBitsLeft < 8) {
        FBitsLeft = 0;
    }
    if (!FRowsWordAligned) {
        return;
    }
    if (FBitsLeft == 8) {
        // The byte loaded for looking ahead would start the row.
        if (((FInput - FInputStart - 1) & 1) != 0) {
            FBitsLeft = 0;
        }
    } else if (((FInput - FInputStart) & 1) != 0 && FInputLeft > 0) {
        ++FInput;
        --FInputLeft;
    }
}

void TCCITTMHDecoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                             std::int32_t OutputSize) {
    StartBlock(Input, Output, InputSize, OutputSize);
    if (FRowWidth == 0) {
        return;
    }
    while (HasInput() && !OutputFull()) {
        const std::int32_t run = DecodeRun();
        // A run of zero or less writes nothing but still toggles the color, which lets a row open
        // with black after a white run of 0.
        if (run > 0 && WriteRun(run)) {
            // The toggle below makes the next row start white.
            FWhite = false;
            NextRow();
            // Modified Huffman rows are not separated by end-of-line codes; each starts on a byte
            // boundary instead.
            AlignInput();
        }
        FWhite = !FWhite;
    }
}

void TCCITTFax3Decoder::SkipToLineStart(std::uint32_t EndOfLineCount) {
    if (EndOfLineCount > 0) {
        // The row that ended early already consumed its end-of-line code.
        return;
    }
    // Eleven zeros, any number of fill zeros, then the 1 that ends the code.
    while (ZeroRun() < 11 && HasInput()) {
        // ZeroRun carries over from earlier bits, so zeros already read count toward the eleven.
        ReadBit();
    }
    while (HasInput()) {
        if (ReadBit()) {
            break;
        }
    }
}

void TCCITTFax3Decoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                               std::int32_t OutputSize) {
    StartBlock(Input, Output, InputSize, OutputSize);
    if (FRowWidth == 0) {
        return;
    }
    // Bit 0 of the fax options selects two-dimensional coding, which has its own row loop.
    if ((FaxOptions() & 1) != 0) {
        DecodeTwoDimensional();
        return;
    }
    std::uint32_t endOfLineCount = 0;
    do {
        // The first row, too, is looked for after an end-of-line code.
        SkipToLineStart(endOfLineCount);
        endOfLineCount = 0;
        FWhite = true;
        while (HasInput()) {
            const std::int32_t run = DecodeRun();
            // Either an end-of-line code (-1) or an invalid pattern ends the row, but only the
            // former is counted, so the next row skips the search for one.
            if (run < 0) {
                if (run == -1) {
                    ++endOfLineCount;
                }
                break;
            }
            if (WriteRun(run)) {
                break;
            }
            FWhite = !FWhite;
        }
        // Every row takes its place in the output whether or not it completed; pixels it did not
        // reach stay white.
        NextRow();
    } while (HasInput() && !OutputFull());
}

}  // namespace corvala
