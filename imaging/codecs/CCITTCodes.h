#pragma once

#include <array>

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

}  // namespace corvala
