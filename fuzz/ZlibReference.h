#pragma once

// zlib alone, as the reference for the one-call inflate: what it makes of a
// block, and whether it refuses data for a code that deflate reserves.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvala::fuzz {

// Codes that deflate reserves (literal/length 286 and 287, distances 30 and
// 31, and more than 286 or 30 of them declared): zlib refuses them, while
// libdeflate reads them as their neighbours. Only crafted data has them; the
// one call then inflates what zlib refuses.
inline bool IsReservedCodeRefusal(int status, const char* message) {
    if (status != Z_DATA_ERROR || message == nullptr) {
        return false;
    }
    for (const char* text : {"invalid distance code", "invalid literal/length code",
                             "too many length or distance symbols"}) {
        if (std::strcmp(message, text) == 0) {
            return true;
        }
    }
    return false;
}

// Inflates a whole zlib stream with zlib, output discarded; true when zlib
// stops at a reserved code.
inline bool ZlibRefusesReservedCode(const std::vector<std::uint8_t>& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> window(1 << 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = window.data();
        z.avail_out = uInt(window.size());
        status = inflate(&z, Z_NO_FLUSH);
    }
    const bool refused = IsReservedCodeRefusal(status, z.msg);
    inflateEnd(&z);
    return refused;
}

}  // namespace corvala::fuzz
