#pragma once

#include <cstddef>
#include <cstdint>

namespace corvala {

// Zero-filled bytes for image-sized buffers (bitmap pixels, inflated image
// data). Large blocks come straight from the system: they are zero already,
// so nothing clears them a second time, and they are laid out for huge pages
// where the system offers them, which makes touching them for the first time
// several times cheaper. Small blocks, and every block in sanitizer builds
// (whose checks need the heap), come from the heap. Copies copy the bytes.
class TByteBlock {
  public:
    TByteBlock() = default;
    // Raises std::bad_alloc when the memory is not there.
    explicit TByteBlock(std::size_t size);
    TByteBlock(const TByteBlock& other);
    TByteBlock(TByteBlock&& other) noexcept;
    TByteBlock& operator=(const TByteBlock& other);
    TByteBlock& operator=(TByteBlock&& other) noexcept;
    ~TByteBlock();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Back to no bytes at all, the memory returned.
    void clear();

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped from the system; 0: from the heap
};

}  // namespace corvala
