#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace corvala::testing {

// A plain LZW encoder for the tests: TIFF's form (most significant bit
// first, the width growing one code early, a ClearCode when the table holds
// 4094 codes) or the old form (least significant bit first, no early
// growth). Without ClearWhenFull the table stays full instead.
struct TLZWTestOptions {
    bool OldStyle = false;
    bool ClearWhenFull = true;
    bool StartWithClear = true;
    bool EndWithEndOfInformation = true;
};

class TLZWTestEncoder {
  public:
    explicit TLZWTestEncoder(TLZWTestOptions Options = {}) : options_(Options) {}

    std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& Data) {
        bytes_.clear();
        bitBuffer_ = 0;
        bitCount_ = 0;
        Reset();
        if (options_.StartWithClear) {
            Put(256);
        }
        std::int32_t current = -1;
        for (std::uint8_t byte : Data) {
            if (current < 0) {
                current = byte;
                continue;
            }
            const auto found = table_.find({std::uint32_t(current), byte});
            if (found != table_.end()) {
                current = std::int32_t(found->second);
                continue;
            }
            Emit(std::uint32_t(current));
            if (free_ < 4096) {
                table_[{std::uint32_t(current), byte}] = free_++;
            }
            if (options_.ClearWhenFull && free_ == 4094) {
                Put(256);
                Reset();
            }
            current = byte;
        }
        if (current >= 0) {
            Emit(std::uint32_t(current));
        }
        if (options_.EndWithEndOfInformation) {
            Put(257);
        }
        Flush();
        return bytes_;
    }

  private:
    void Reset() {
        table_.clear();
        free_ = 258;
        width_ = 9;
        decoderNext_ = 258;
        afterClear_ = true;
    }

    // A data code, then the width the decoder reads the next code with: it
    // defines a code for every code after the first, one step behind us.
    void Emit(std::uint32_t Code) {
        Put(Code);
        if (!afterClear_ && decoderNext_ < 4096) {
            ++decoderNext_;
            const std::uint32_t growAt = (1u << width_) - (options_.OldStyle ? 0 : 1);
            if (decoderNext_ == growAt && width_ < 12) {
                ++width_;
            }
        }
        afterClear_ = false;
    }

    void Put(std::uint32_t Code) {
        if (options_.OldStyle) {
            bitBuffer_ |= std::uint64_t(Code) << bitCount_;
            bitCount_ += width_;
            while (bitCount_ >= 8) {
                bytes_.push_back(std::uint8_t(bitBuffer_));
                bitBuffer_ >>= 8;
                bitCount_ -= 8;
            }
        } else {
            bitBuffer_ = bitBuffer_ << width_ | Code;
            bitCount_ += width_;
            while (bitCount_ >= 8) {
                bytes_.push_back(std::uint8_t(bitBuffer_ >> (bitCount_ - 8)));
                bitCount_ -= 8;
            }
        }
    }

    void Flush() {
        if (bitCount_ > 0) {
            bytes_.push_back(options_.OldStyle ? std::uint8_t(bitBuffer_)
                                               : std::uint8_t(bitBuffer_ << (8 - bitCount_)));
        }
    }

    TLZWTestOptions options_;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> table_;
    std::uint32_t free_ = 258;
    unsigned width_ = 9;
    std::uint32_t decoderNext_ = 258;
    bool afterClear_ = true;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
};

}  // namespace corvala::testing
