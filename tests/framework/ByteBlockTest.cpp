#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "framework/ByteBlock.h"

namespace corvala {
namespace {

// Heap-sized and system-mapped sizes alike: zero from the start, writable
// to the last byte, copied by value and handed over by moves.
TEST(ByteBlockTest, BlocksOfAnySizeStartZeroAndCopyTheirBytes) {
    for (std::size_t size : {std::size_t(2), std::size_t(4096), std::size_t(3) << 20}) {
        TByteBlock block(size);
        ASSERT_EQ(block.size(), size);
        EXPECT_TRUE(std::all_of(block.data(), block.data() + size, [](auto b) { return b == 0; }))
            << size;
        block.data()[0] = 1;
        block.data()[size - 1] = 2;

        TByteBlock copy = block;
        copy.data()[0] = 3;
        EXPECT_EQ(block.data()[0], 1);
        EXPECT_EQ(copy.data()[size - 1], 2);

        TByteBlock moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.data()[0], 3);
        moved.clear();
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(moved.data(), nullptr);
    }
    EXPECT_EQ(TByteBlock(0).data(), nullptr);
}

}  // namespace
}  // namespace corvala
