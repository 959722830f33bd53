#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvala {

class TStream;

// Readers over outside libraries hand them the whole file in memory.

// Largest file such a reader keeps in memory: a file claiming more fails
// before anything is allocated for it.
constexpr std::int64_t kMaxInMemoryFileBytes = std::int64_t(1) << 30;

// The bytes from the stream's position to its end; the position ends at the
// end. Raises ETooLargeGraphic above kMaxInMemoryFileBytes, EReadError when
// the stream delivers less than it claims.
std::vector<std::uint8_t> ReadRestOfStream(TStream& Stream);

// Up to Count bytes from the stream's position, which is left unchanged;
// fewer when the stream ends first.
std::vector<std::uint8_t> PeekStream(TStream& Stream, std::size_t Count);

}  // namespace corvala
