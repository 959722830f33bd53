/*
 * Reads every byte from the stream's position to its end into a vector. It raises the
 * invalid-format error with the format's name when nothing is left or the remainder exceeds
 * kMaxWholeFileBytes.
 */
#include "imaging/formats/StreamBytes.h"

#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageMessages.h"

namespace corvala {

std::vector<std::uint8_t> ReadStreamRemainder(TStream& Stream, const char* FormatName) {
    const std::int64_t size = Stream.Size() - Stream.Position();
    if (size <= 0 || size > kMaxWholeFileBytes) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {FormatName});
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    Stream.ReadBuffer(bytes.data(), size);
    return bytes;
}

}  // namespace corvala
