/*
 * Runs one set of expectations against both the memory stream and the file stream over the same
 * 200,000-byte ramp: size, position, full and partial reads, seeking from the end, reading past
 * the end and negative seeks. TempFile writes the bytes to disk for the file stream and deletes
 * them when it goes out of scope. Further tests cover opening failures and loading a whole file
 * into memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "framework/Exceptions.h"
#include "framework/Stream.h"

namespace corvala {
namespace {

std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> data(n);
    // The uint8_t counter wraps, so byte i holds i mod 256 and any offset can be checked against
    // its low byte.
    std::iota(data.begin(), data.end(), std::uint8_t(0));
    return data;
}

class TempFile {
  public:
    // The process id keeps concurrent runs apart, and counter_ keeps the files of one process
    // apart.
    explicit TempFile(const std::vector<std::uint8_t>& bytes)
        : path_(
              std::filesystem::temp_directory_path() /
              ("corvala-stream-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

  private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// The same behaviour is expected of both stream kinds.
template <typename Make>
void CheckStreamBehaviour(Make make) {
    const auto data = Ramp(200000);
    auto holder = make(data);
    TStream& s = *holder;
    EXPECT_EQ(s.Size(), 200000);
    EXPECT_EQ(s.Position(), 0);

    std::uint8_t small[4];
    s.ReadBuffer(small, 4);
    EXPECT_EQ(small[3], 3);
    s.SetPosition(70000);
    s.ReadBuffer(small, 4);
    // 70000 & 0xFF = 112, the ramp's value at that offset.
    EXPECT_EQ(small[0], std::uint8_t(70000 & 0xFF));

    std::vector<std::uint8_t> big(100000);
    s.SetPosition(1000);
    // A 100,000-byte read crosses whatever buffering a stream uses; its last byte must be the
    // ramp's byte at 100,999.
    s.ReadBuffer(big.data(), std::int64_t(big.size()));
    EXPECT_EQ(big[99999], data[100999]);

    EXPECT_EQ(s.Seek(-10, TSeekOrigin::End), 199990);
    // Read returns what is left, 10 of the 100 asked for, and then 0; ReadBuffer, below, raises
    // instead when it cannot fill the buffer.
    EXPECT_EQ(s.Read(big.data(), 100), 10);
    EXPECT_EQ(s.Read(big.data(), 100), 0);
    try {
        s.SetPosition(199999);
        s.ReadBuffer(small, 2);
        FAIL() << "reading past the end must raise";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    s.SetPosition(500000);  // past the end is allowed; reads give nothing
    EXPECT_EQ(s.Read(small, 1), 0);
    // A position before the start is refused with EStreamError.
    EXPECT_THROW(s.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST(StreamTest, MemoryStreamReadsSeeksAndRefusesShortReads) {
    CheckStreamBehaviour(
        [](const std::vector<std::uint8_t>& d) { return std::make_unique<TMemoryStream>(d); });
}

TEST(StreamTest, FileStreamReadsSeeksAndRefusesShortReads) {
    const auto data = Ramp(200000);
    TempFile file(data);
    // The lambda ignores its argument because the file already holds the same ramp.
    CheckStreamBehaviour([&](const std::vector<std::uint8_t>&) {
        return std::make_unique<TFileStream>(file.Path());
    });
}

TEST(StreamTest, OpeningAMissingFileOrAFolderRaises) {
    EXPECT_THROW(TFileStream("/nonexistent/corvala/file.png"), EFOpenError);
    EXPECT_THROW(TFileStream(std::filesystem::temp_directory_path().string()), EFOpenError);
}

TEST(StreamTest, MemoryStreamLoadsAWholeFile) {
    const auto data = Ramp(1234);
    TempFile file(data);
    TMemoryStream m;
    m.LoadFromFile(file.Path());
    EXPECT_EQ(m.Data(), data);
}

}  // namespace
}  // namespace corvala
