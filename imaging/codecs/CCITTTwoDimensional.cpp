// Two-dimensional fax coding: T.4 lines after a one-or-two-dimensional tag
// bit (Group 3) and T.6 (Group 4).

#include <algorithm>
#include <limits>

#include "imaging/codecs/CCITTCodes.h"
#include "imaging/codecs/CCITTDecoder.h"

namespace corvala {

namespace {

constexpr std::int32_t InvalidRun = -2;
// Runs longer than any row are cut to this before they are cut to the row.
constexpr std::int64_t MaxRun = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool TCCITTDecoder::ReadCode(const std::vector<TRunCodeNode>& Tree, std::int32_t Invalid,
                             std::int32_t& Value) {
    std::uint32_t node = 0;
    while (Tree[node].Next0 != 0 || Tree[node].Next1 != 0) {
        if (!HasInput()) {
            return false;
        }
        const std::uint32_t next = ReadBit() ? Tree[node].Next1 : Tree[node].Next0;
        if (next == 0) {
            Value = Invalid;
            return true;
        }
        node = next;
    }
    Value = Tree[node].RunValue;
    return true;
}

std::int64_t TCCITTDecoder::ReadRunLength(bool White) {
    const std::vector<TRunCodeNode>& tree = White ? FWhiteCodes : FBlackCodes;
    std::int64_t length = 0;
    for (;;) {
        std::int32_t value = 0;
        if (!ReadCode(tree, InvalidRun, value)) {
            return -std::int64_t(leInputEnded);
        }
        if (value < 0) {
            return -std::int64_t(value == -1 ? leEndOfLine : leDamaged);
        }
        length = std::min(length + value, MaxRun);
        if (value < 64) {
            return length;
        }
    }
}

void TCCITTDecoder::AddChange(TChanges& Coding, std::int64_t Position) const {
    if (Position >= std::int64_t(FRowWidth)) {
        return;
    }
    // Two changes at one place are no change at all; the reference line
    // must not hold runs of length 0.
    if (!Coding.empty() && Coding.back() == Position) {
        Coding.pop_back();
    } else {
        Coding.push_back(std::uint32_t(Position));
    }
}

void TCCITTDecoder::EndLineEarly(TChanges& Coding, std::int64_t A0, bool Black) const {
    if (Black) {
        AddChange(Coding, std::max<std::int64_t>(A0, 0));
    }
}

TCCITTDecoder::TLineEnd TCCITTDecoder::DecodeOneDimensionalLine(TChanges& Coding, bool& Started) {
    Coding.clear();
    Started = false;
    const std::int64_t width = FRowWidth;
    std::int64_t a0 = 0;
    bool black = false;
    while (a0 < width) {
        const std::int64_t run = ReadRunLength(!black);
        if (run < 0) {
            EndLineEarly(Coding, a0, black);
            return TLineEnd(-run);
        }
        Started = true;
        a0 = std::min(a0 + run, width);
        AddChange(Coding, a0);
        black = !black;
    }
    return leComplete;
}

TCCITTDecoder::TLineEnd TCCITTDecoder::DecodeTwoDimensionalLine(const TChanges& Reference,
                                                                TChanges& Coding, bool& Started) {
    Coding.clear();
    Started = false;
    const std::int64_t width = FRowWidth;
    const std::size_t count = Reference.size();
    // Past its last change the reference line changes at the row's end.
    const auto reference = [&](std::size_t Index) -> std::int64_t {
        return Index < count ? std::int64_t(Reference[Index]) : width;
    };
    // a0 starts on an imaginary white element just before the line.
    std::int64_t a0 = -1;
    bool black = false;
    std::size_t right = 0;  // the first reference change right of a0
    const auto endEarly = [&](TLineEnd End) {
        EndLineEarly(Coding, a0, black);
        return End;
    };
    while (a0 < width) {
        std::int32_t mode = fmNone;
        if (!ReadCode(FModeCodes, fmInvalid, mode)) {
            return endEarly(leInputEnded);
        }
        if (mode == fmEndOfLine) {
            return endEarly(leEndOfLine);
        }
        Started = true;
        while (right < count && std::int64_t(Reference[right]) <= a0) {
            ++right;
        }
        // b1 is the first change right of a0 to the color opposite a0's:
        // changes to black sit at even places, changes to white at odd ones.
        const std::size_t b1Index = right + (((right & 1) != 0) != black ? 1 : 0);
        const std::int64_t b1 = reference(b1Index);
        const std::int64_t b2 = reference(b1Index + 1);
        switch (mode) {
            case fmPass:
                a0 = b2;
                break;
            case fmHorizontal: {
                const std::int64_t start = std::max<std::int64_t>(a0, 0);
                const std::int64_t first = ReadRunLength(!black);
                if (first < 0) {
                    return endEarly(TLineEnd(-first));
                }
                const std::int64_t a1 = std::min(start + first, width);
                AddChange(Coding, a1);
                a0 = a1;
                black = !black;
                const std::int64_t second = ReadRunLength(!black);
                if (second < 0) {
                    return endEarly(TLineEnd(-second));
                }
                a0 = std::min(a1 + second, width);
                AddChange(Coding, a0);
                black = !black;
                break;
            }
            case fmVertical0:
            case fmVerticalRight1:
            case fmVerticalRight2:
            case fmVerticalRight3:
            case fmVerticalLeft1:
            case fmVerticalLeft2:
            case fmVerticalLeft3: {
                const std::int64_t offset = mode <= fmVerticalRight3
                                                ? std::int64_t(mode - fmVertical0)
                                                : -std::int64_t(mode - fmVerticalRight3);
                const std::int64_t a1 = b1 + offset;
                if (a1 <= a0 || a1 > width) {
                    return endEarly(leDamaged);
                }
                AddChange(Coding, a1);
                a0 = a1;
                black = !black;
                break;
            }
            default:
                // Extensions (uncompressed mode) and invalid patterns.
                return endEarly(leDamaged);
        }
    }
    return leComplete;
}

void TCCITTDecoder::WriteLine(const TChanges& Changes) {
    std::uint32_t position = 0;
    FWhite = true;
    for (const std::uint32_t change : Changes) {
        WriteRun(change - position);
        position = change;
        FWhite = !FWhite;
    }
    WriteRun(std::int64_t(FRowWidth) - position);
    NextRow();
}

void TCCITTFax3Decoder::DecodeTwoDimensional() {
    // The reference line of a two-dimensional line that comes first is white.
    FReference.clear();
    bool endOfLineRead = false;
    while (HasInput() && !OutputFull()) {
        if (!endOfLineRead) {
            SkipToLineStart(0);
        }
        if (!HasInput()) {
            break;
        }
        const bool oneDimensional = ReadBit();
        bool started = false;
        const TLineEnd end = oneDimensional
                                 ? DecodeOneDimensionalLine(FCoding, started)
                                 : DecodeTwoDimensionalLine(FReference, FCoding, started);
        // Every line takes a row, an empty or damaged one too, so that the
        // lines after it stay in place.
        WriteLine(FCoding);
        std::swap(FReference, FCoding);
        endOfLineRead = end == leEndOfLine;
    }
}

void TCCITTFax4Decoder::Decode(std::uint8_t*& Input, std::uint8_t*& Output, std::int32_t InputSize,
                               std::int32_t OutputSize) {
    StartBlock(Input, Output, InputSize, OutputSize);
    if (FRowWidth == 0) {
        return;
    }
    FReference.clear();
    while (!OutputFull()) {
        bool started = false;
        const TLineEnd end = DecodeTwoDimensionalLine(FReference, FCoding, started);
        if (!started) {
            // The end of the data, or a line that could not even begin.
            break;
        }
        WriteLine(FCoding);
        if (end != leComplete) {
            break;
        }
        std::swap(FReference, FCoding);
    }
}

}  // namespace corvala
