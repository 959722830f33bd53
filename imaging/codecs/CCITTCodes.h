#pragma once

#include <array>
#include <cstdint>

namespace corvala {

// The modified Huffman code words of ITU-T T.4, written as bit strings with
// the first transmitted bit on the left.
struct TCCITTCodeTables {
    // Terminating codes for runs 0 to 63.
    static const std::array<const char*, 64> WhiteTerminating;
    static const std::array<const char*, 64> BlackTerminating;
    // Make-up codes for runs 64, 128, ... 1728.
    static const std::array<const char*, 27> WhiteMakeUp;
    static const std::array<const char*, 27> BlackMakeUp;
    // Make-up codes for runs 1792, 1856, ... 2560, shared by both colors.
    static const std::array<const char*, 13> ExtendedMakeUp;
    static constexpr const char* EndOfLine = "000000000001";
    // Patterns that no valid code starts with.
    static const std::array<const char*, 4> Invalid;
};

// What a mode code of two-dimensional coding (T.4 Table 4, T.6) asks for.
enum TFaxMode : std::int32_t {
    fmNone,  // no complete code: the data ran out
    fmPass,
    fmHorizontal,
    fmVertical0,
    fmVerticalRight1,
    fmVerticalRight2,
    fmVerticalRight3,
    fmVerticalLeft1,
    fmVerticalLeft2,
    fmVerticalLeft3,
    fmExtension,  // uncompressed mode and other extensions
    fmEndOfLine,
    fmInvalid,
};

struct TFaxModeCode {
    const char* Code;
    TFaxMode Mode;
};

// The mode codes, first transmitted bit on the left, with the end-of-line
// code and the patterns of seven or more zeros that are not one.
extern const std::array<TFaxModeCode, 16> FaxModeCodes;

}  // namespace corvala
