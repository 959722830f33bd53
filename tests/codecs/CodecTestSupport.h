#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvala::testing {

// Packs a string of '0' and '1' (spaces ignored) into bytes, first bit in the
// most significant position, the last byte padded with zeros.
inline std::vector<std::uint8_t> Bits(const std::string& Text) {
    std::vector<std::uint8_t> bytes;
    int used = 8;
    for (char c : Text) {
        if (c != '0' && c != '1') {
            continue;
        }
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (c == '1') {
            bytes.back() |= std::uint8_t(0x80u >> used);
        }
        ++used;
    }
    return bytes;
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> A,
                                        const std::vector<std::uint8_t>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

}  // namespace corvala::testing
