/*
 * Owns one zero-filled byte buffer and records where it came from, so that clear releases it the
 * matching way: munmap when mapped_ is nonzero, free otherwise. On Linux without a sanitizer,
 * blocks of at least 1 MiB are mapped through MapBlock, and all others come from calloc. Copies
 * allocate through the sized constructor and then copy the bytes. Moves hand the pointer over and
 * leave the source empty.
 */
#include "framework/ByteBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CORVALA_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALA_HEAP_BLOCKS 1
#endif
#endif

namespace corvala {

namespace {

#if defined(__linux__) && !defined(CORVALA_HEAP_BLOCKS)
// Blocks from this size on are mapped; the heap would map them anyway, but
// then clear them again and leave them in small pages.
constexpr std::size_t kMapFrom = std::size_t(1) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Maps size bytes (rounded up to whole huge pages) at a huge-page boundary;
// nullptr when the system refuses.
std::uint8_t* MapBlock(std::size_t size, std::size_t& mapped) {
    // Guards the rounding and the extra huge page below against size_t overflow.
    if (size > SIZE_MAX - 2 * kHugePage) {
        return nullptr;
    }
    // For example, 3 MiB rounds up to mapped = 4 MiB, and 6 MiB are reserved.
    mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t reserve = mapped + kHugePage;
    void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // The extra reserved huge page ensures that an aligned start has mapped bytes after it. If raw
    // lies 0.5 MiB past a boundary, the head is 1.5 MiB and the tail 0.5 MiB, and both are
    // unmapped.
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = aligned - start;
    if (head > 0) {
        munmap(raw, head);
    }
    const std::size_t tail = reserve - head - mapped;
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    }
    auto* block = reinterpret_cast<std::uint8_t*>(aligned);
    madvise(block, mapped, MADV_HUGEPAGE);  // a hint; refused is fine
    return block;
}
#endif

}  // namespace

TByteBlock::TByteBlock(std::size_t size) {
    if (size == 0) {
        return;
    }
#if defined(__linux__) && !defined(CORVALA_HEAP_BLOCKS)
    // Anonymous mappings arrive zero-filled, so large blocks need no clearing.
    if (size >= kMapFrom) {
        data_ = MapBlock(size, mapped_);
        if (data_ == nullptr) {
            throw std::bad_alloc();
        }
        size_ = size;
        return;
    }
#endif
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
    size_ = size;
}

TByteBlock::TByteBlock(const TByteBlock& other) : TByteBlock(other.size_) {
    if (size_ > 0) {
        std::memcpy(data_, other.data_, size_);
    }
}

TByteBlock::TByteBlock(TByteBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

TByteBlock& TByteBlock::operator=(const TByteBlock& other) {
    if (this != &other) {
        *this = TByteBlock(other);
    }
    return *this;
}

TByteBlock& TByteBlock::operator=(TByteBlock&& other) noexcept {
    if (this != &other) {
        // Releases this block's own memory before taking over the other's.
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

TByteBlock::~TByteBlock() {
    clear();
}

void TByteBlock::clear() {
#if defined(__linux__) && !defined(CORVALA_HEAP_BLOCKS)
    // munmap needs mapped_ rather than size_ as the length, because the mapping was rounded up to
    // whole huge pages.
    if (mapped_ > 0) {
        munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
#else
    std::free(data_);
#endif
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

}  // namespace corvala
