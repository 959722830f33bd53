/*
 * Implements byte streams with a seekable position: TStream::ReadBuffer turns a short read into
 * EReadError, TFileStream reads a descriptor through pread at its own position_, and TMemoryStream
 * serves from an owned byte vector. Seek only moves the position, with no I/O, so reads past the
 * end just return fewer bytes. TFileStream keeps a 64 KiB read window (bufferStart_,
 * bufferLength_) that small reads are served from and that is refilled at the current position on
 * a miss.
 */
#include "framework/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/Exceptions.h"

namespace corvala {

namespace {

constexpr std::int64_t kFileBufferSize = 64 * 1024;

std::int64_t ResolveSeek(std::int64_t offset, TSeekOrigin origin, std::int64_t current,
                         std::int64_t size) {
    std::int64_t base = 0;
    switch (origin) {
        case TSeekOrigin::Beginning:
            base = 0;
            break;
        case TSeekOrigin::Current:
            base = current;
            break;
        case TSeekOrigin::End:
            base = size;
            break;
    }
    std::int64_t result = 0;
    // A seek may go past the end; only overflow or a negative result is an error.
    if (__builtin_add_overflow(base, offset, &result) || result < 0) {
        throw EStreamError("Stream seek error");
    }
    return result;
}

}  // namespace

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) {
        throw EReadError("Stream read error");
    }
}

TFileStream::TFileStream(const std::string& fileName) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
    struct stat info {};
    // Opening a directory read-only can succeed, so fstat rejects it and the message reports
    // EISDIR.
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        // Serve from the window when the position lies inside it.
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) {
            const std::int64_t offset = position_ - bufferStart_;
            const std::int64_t n = std::min(count - done, bufferLength_ - offset);
            std::memcpy(out + done, buffer_.data() + offset, std::size_t(n));
            done += n;
            position_ += n;
            continue;
        }
        const std::int64_t wanted = count - done;
        // Reads of at least a window's size go straight into the caller's buffer and leave the
        // window as it is.
        if (wanted >= kFileBufferSize) {
            const ssize_t got = ::pread(fd_, out + done, std::size_t(wanted), position_);
            // An interrupted pread is retried; end of file or another error stops the loop, and
            // the short count is returned.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += got;
            position_ += got;
            continue;
        }
        buffer_.resize(std::size_t(kFileBufferSize));
        const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), position_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Emptying the window keeps a later read at this position from being served stale
            // bytes.
            bufferLength_ = 0;
            break;
        }
        // After a refill the loop goes round again and copies from the window, e.g. position 100
        // with 10 wanted fills [100, 100 + got) and then takes 10 bytes.
        bufferStart_ = position_;
        bufferLength_ = got;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Only a seek from the end asks for the size, which costs an fstat call.
    const std::int64_t size = origin == TSeekOrigin::End ? Size() : 0;
    position_ = ResolveSeek(offset, origin, position_, size);
    return position_;
}

std::int64_t TFileStream::Size() {
    struct stat info {};
    // The size is read afresh on each call, so it follows changes to the file.
    if (::fstat(fd_, &info) != 0) {
        throw EStreamError(std::string("Cannot determine file size. ") + std::strerror(errno));
    }
    return std::int64_t(info.st_size);
}

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t size = Size();
    // A position at or past the end, which Seek allows, reads nothing.
    if (count <= 0 || position_ >= size) {
        return 0;
    }
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, std::size_t(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = ResolveSeek(offset, origin, position_, Size());
    return position_;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName);
    const std::int64_t size = file.Size();
    // The file is read into a local vector first, so a failed read throws before data_ and
    // position_ change.
    std::vector<std::uint8_t> data(std::size_t(std::max<std::int64_t>(size, 0)));
    file.ReadBuffer(data.data(), std::int64_t(data.size()));
    data_ = std::move(data);
    position_ = 0;
}

}  // namespace corvala
