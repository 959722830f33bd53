#pragma once

#include <cstdint>
#include <vector>

namespace corvala {

class TStream;

// Files that outside libraries decode from memory are read whole, up to
// this size.
inline constexpr std::int64_t kMaxWholeFileBytes = std::int64_t(1) << 30;

// The bytes from the stream's position to its end; the position moves to
// the end. Raises EInvalidGraphic, naming the format, for an empty stream
// or one larger than kMaxWholeFileBytes.
std::vector<std::uint8_t> ReadStreamRemainder(TStream& Stream, const char* FormatName);

}  // namespace corvala
