#pragma once

#include <libraw/libraw_datastream.h>

#include <cstdint>

namespace corvala {

// The file in memory as LibRaw reads it, counting what it asked for beyond
// the end. LibRaw fills the samples of a raw file whose image data was cut
// off or stripped with whatever its buffers held, and some of its parsers
// loop over counts read from a cut file for minutes: past kMissingLimit
// bytes the stream raises LibRaw's own end-of-file error, which ends the
// call under way with LIBRAW_IO_ERROR. Whole files never read that far
// beyond their end, and never begin a read there: their bit readers may
// look a few bytes ahead, but byte by byte.
class TCameraRawStream : public LibRaw_buffer_datastream {
  public:
    static constexpr std::uint64_t kMissingLimit = 65536;

    TCameraRawStream(std::uint8_t* Data, std::size_t Size) : LibRaw_buffer_datastream(Data, Size) {}

    int read(void* Buffer, size_t ItemSize, size_t Count) override;
    // While the file is identified, a seek beyond its end raises the
    // end-of-file error too: headers never point there in a whole file, and
    // LibRaw 0.20 overruns its camera names on some files that do. So does
    // reading or seeking more than a million times and twice per byte of the
    // file: identifying a file looks at its headers, while some of LibRaw's
    // parsers loop without end over boxes that contain themselves.
    int seek(INT64 Offset, int Whence) override;
    void SetIdentifying(bool On) {
        identifying_ = On;
        operations_ = 0;
    }
    int get_char() override;
    // libjpeg reads the rest of the buffer straight from memory.
    int jpeg_src(void* JpegDecompressor) override;

    std::uint64_t MissingBytes() const { return missing_; }
    // Reads that began at or beyond the end: data the file points to but
    // does not hold.
    int ReadsBeyondEnd() const { return readsBeyondEnd_; }
    // The bytes handed to LibRaw since the last reset.
    std::uint64_t DeliveredBytes() const { return delivered_; }
    void ResetMissingBytes() {
        missing_ = 0;
        readsBeyondEnd_ = 0;
        delivered_ = 0;
    }

  private:
    void CountMissing(std::uint64_t Bytes);
    void CountOperation();

    std::uint64_t missing_ = 0;
    int readsBeyondEnd_ = 0;
    std::uint64_t delivered_ = 0;
    bool identifying_ = false;
    std::uint64_t operations_ = 0;
};

}  // namespace corvala
