#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvala {

enum class TSeekOrigin { Beginning, Current, End };

// A readable, seekable byte source. Positions are 64-bit; seeking past the
// end is allowed (reads there return nothing), seeking before 0 is an error.
class TStream {
  public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Moves the position; returns the new position. Raises EStreamError
    // when the result would be negative.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    // Reads exactly count bytes or raises EReadError ("Stream read error").
    void ReadBuffer(void* buffer, std::int64_t count);
};

// A file opened for reading only.
class TFileStream final : public TStream {
  public:
    // Raises EFOpenError when the file cannot be opened.
    explicit TFileStream(const std::string& fileName);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;

  private:
    int fd_ = -1;
    std::int64_t position_ = 0;
    // Small reads (headers, directory entries) come from this window.
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int64_t bufferLength_ = 0;
};

// Bytes held in memory, owned by the stream.
class TMemoryStream final : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    TMemoryStream(const void* data, std::size_t size);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return std::int64_t(data_.size()); }

    // Replaces the contents with the whole of a file; the position goes to 0.
    void LoadFromFile(const std::string& fileName);
    const std::vector<std::uint8_t>& Data() const { return data_; }

  private:
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
};

}  // namespace corvala
