#include "imaging/formats/CameraRawStream.h"

namespace corvala {

int TCameraRawStream::read(void* Buffer, size_t ItemSize, size_t Count) {
    const INT64 before = tell();
    const int items = LibRaw_buffer_datastream::read(Buffer, ItemSize, Count);
    const std::uint64_t wanted = std::uint64_t(ItemSize) * Count;
    const std::uint64_t got = std::uint64_t(tell() - before);
    if (got < wanted) {
        missing_ += wanted - got;
    }
    return items;
}

int TCameraRawStream::get_char() {
    const int c = LibRaw_buffer_datastream::get_char();
    if (c < 0) {
        ++missing_;
    }
    return c;
}

}  // namespace corvala
