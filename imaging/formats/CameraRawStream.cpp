/*
 * Wraps LibRaw's in-memory datastream and counts every read, seek and get_char. It tallies the
 * bytes handed over and the bytes asked for beyond the end, and raises LibRaw's end-of-file
 * exception once more than kMissingLimit bytes are missing. While identifying, it also raises that
 * exception for seeks past the end and for too many operations.
 */
#include "imaging/formats/CameraRawStream.h"

#include <libraw/libraw_const.h>

#include <cstdio>

namespace corvala {

int TCameraRawStream::read(void* Buffer, size_t ItemSize, size_t Count) {
    CountOperation();
    const INT64 before = tell();
    const int items = LibRaw_buffer_datastream::read(Buffer, ItemSize, Count);
    const std::uint64_t wanted = std::uint64_t(ItemSize) * Count;
    // Bytes are measured by how far the position moved. For example, 12 bytes wanted with 10 left
    // gives got 10 and 2 missing.
    const std::uint64_t got = std::uint64_t(tell() - before);
    delivered_ += got;
    if (got < wanted) {
        if (got == 0) {
            ++readsBeyondEnd_;
        }
        CountMissing(wanted - got);
    }
    return items;
}

int TCameraRawStream::seek(INT64 Offset, int Whence) {
    CountOperation();
    if (identifying_) {
        // A seek may land exactly on the end but not beyond it. SEEK_END with Offset 0 passes,
        // while Offset 1 throws.
        const INT64 base = Whence == SEEK_CUR ? tell() : Whence == SEEK_END ? size() : 0;
        if (Offset > size() - base) {
            throw LIBRAW_EXCEPTION_IO_EOF;
        }
    }
    return LibRaw_buffer_datastream::seek(Offset, Whence);
}

int TCameraRawStream::get_char() {
    CountOperation();
    const int c = LibRaw_buffer_datastream::get_char();
    if (c < 0) {
        CountMissing(1);
    } else {
        ++delivered_;
    }
    return c;
}

int TCameraRawStream::jpeg_src(void* JpegDecompressor) {
    const INT64 position = tell();
    if (position < size()) {
        // libjpeg takes the rest of the buffer directly, so all of it counts as delivered at once.
        delivered_ += std::uint64_t(size() - position);
    }
    return LibRaw_buffer_datastream::jpeg_src(JpegDecompressor);
}

void TCameraRawStream::CountOperation() {
    // For a 1,048,576-byte file the limit is 1,000,000 + 2,097,152 = 3,097,152 operations.
    // SetIdentifying restarts the count.
    if (identifying_ && ++operations_ > 1'000'000 + 2 * std::uint64_t(size())) {
        throw LIBRAW_EXCEPTION_IO_EOF;
    }
}

void TCameraRawStream::CountMissing(std::uint64_t Bytes) {
    missing_ += Bytes;
    if (missing_ > kMissingLimit) {
        throw LIBRAW_EXCEPTION_IO_EOF;
    }
}

}  // namespace corvala
