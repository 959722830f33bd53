#pragma once

#include <libraw/libraw_datastream.h>

#include <cstdint>

namespace corvala {

// The file in memory as LibRaw reads it, counting what it asked for beyond
// the end. LibRaw fills the samples of a raw file whose image data was cut
// off or stripped with whatever its buffers held; the count tells such a
// file from a whole one.
class TCameraRawStream : public LibRaw_buffer_datastream {
  public:
    TCameraRawStream(std::uint8_t* Data, std::size_t Size) : LibRaw_buffer_datastream(Data, Size) {}

    int read(void* Buffer, size_t ItemSize, size_t Count) override;
    int get_char() override;

    std::uint64_t MissingBytes() const { return missing_; }
    void ResetMissingBytes() { missing_ = 0; }

  private:
    std::uint64_t missing_ = 0;
};

}  // namespace corvala
