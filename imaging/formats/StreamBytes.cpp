#include "imaging/formats/StreamBytes.h"

#include <algorithm>
#include <string>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {

std::vector<std::uint8_t> ReadRestOfStream(TStream& Stream) {
    const std::int64_t size = std::max<std::int64_t>(0, Stream.Size() - Stream.Position());
    if (size > kMaxInMemoryFileBytes) {
        throw ETooLargeGraphic("File of " + std::to_string(size) + " bytes is too large");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    Stream.ReadBuffer(bytes.data(), size);
    return bytes;
}

std::vector<std::uint8_t> PeekStream(TStream& Stream, std::size_t Count) {
    const std::int64_t start = Stream.Position();
    std::vector<std::uint8_t> bytes(Count);
    std::int64_t got = 0;
    try {
        got = Stream.Read(bytes.data(), std::int64_t(Count));
    } catch (...) {
        Stream.SetPosition(start);
        throw;
    }
    Stream.SetPosition(start);
    bytes.resize(std::size_t(std::max<std::int64_t>(got, 0)));
    return bytes;
}

}  // namespace corvala
