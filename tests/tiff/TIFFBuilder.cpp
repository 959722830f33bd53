/*
 * Builds TIFF byte images in memory from entries that Add, Raw, Basic and Strips append to the
 * current directory, which is the last one in dirs_; the constructor creates it and NextDirectory
 * adds another. Values are converted to the chosen byte order as they are added, so each entry
 * already holds file bytes. Build works in two passes. The first computes the offsets of the
 * directories, of values too long to fit inline, and of the strips. The second writes the header,
 * the directories, those values and the strips in that order.
 */
#include "tests/tiff/TIFFBuilder.h"

#include <cstring>

namespace corvala::testing {

namespace {

// Bytes per value of a field type: types 3 and 8 take two; 4, 9 and 11 take four; 5, 10 and 12
// take eight. Every other type, including unknown ones, counts as one byte.
std::uint32_t TypeSize(std::uint16_t Type) {
    switch (Type) {
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 1;
    }
}

}  // namespace

// Writes only the low 16 bits of Value, high byte first in Motorola order and low byte first
// otherwise.
void TTIFFBuilder::Put16(std::vector<std::uint8_t>& Out, std::uint32_t Value) const {
    if (motorola_) {
        Out.insert(Out.end(), {std::uint8_t(Value >> 8), std::uint8_t(Value)});
    } else {
        Out.insert(Out.end(), {std::uint8_t(Value), std::uint8_t(Value >> 8)});
    }
}

// Orders the two 16-bit halves the same way Put16 orders bytes, so 0x00010002 becomes 00 01 00 02
// in Motorola order and 02 00 01 00 in Intel order.
void TTIFFBuilder::Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value) const {
    if (motorola_) {
        Put16(Out, Value >> 16);
        Put16(Out, Value & 0xFFFF);
    } else {
        Put16(Out, Value & 0xFFFF);
        Put16(Out, Value >> 16);
    }
}

TTIFFBuilder& TTIFFBuilder::Add(std::uint16_t Tag, std::uint16_t Type,
                                std::vector<std::uint32_t> Values) {
    TEntry entry{Tag, Type, std::uint32_t(Values.size()), {}, false, 0, false};
    const std::uint32_t size = TypeSize(Type);
    // These types take two numbers per value, so {300, 2} gives Count 1 with 8 data bytes, which
    // Build moves out of line. An odd-length list rounds the count down.
    if (Type == 5 || Type == 10) {
        entry.Count /= 2;
    }
    // Each number is narrowed to the type's size, so a BYTE keeps only its low 8 bits.
    for (std::uint32_t value : Values) {
        if (size == 1) {
            entry.Data.push_back(std::uint8_t(value));
        } else if (size == 2) {
            Put16(entry.Data, value);
        } else {
            Put32(entry.Data, value);
        }
    }
    dirs_.back().push_back(std::move(entry));
    return *this;
}

TTIFFBuilder& TTIFFBuilder::Raw(std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
                                std::uint32_t ValueField) {
    // A Raw entry carries no data bytes, so Build reserves no value space for it and writes Count
    // and the field unchecked, even when they point past the file.
    dirs_.back().push_back({Tag, Type, Count, {}, true, ValueField, false});
    return *this;
}

TTIFFBuilder& TTIFFBuilder::Basic(std::uint32_t Width, std::uint32_t Height, std::uint32_t Bits,
                                  std::uint32_t Samples, std::uint32_t Photometric,
                                  std::uint32_t Compression) {
    Long(256, Width);
    Long(257, Height);
    // BitsPerSample gets one Bits value per sample, e.g. Samples 3 and Bits 8 give {8, 8, 8}.
    Add(258, 3, std::vector<std::uint32_t>(Samples, Bits));
    Short(259, Compression);
    Short(262, Photometric);
    Short(277, Samples);
    return *this;
}

TTIFFBuilder& TTIFFBuilder::Strips(std::vector<std::vector<std::uint8_t>> Strips, bool WithTags) {
    // Replaces any earlier strips. Strip bytes go after all directories and values, whichever
    // directory is current.
    strips_ = std::move(Strips);
    if (WithTags) {
        std::vector<std::uint32_t> counts;
        for (const auto& strip : strips_) {
            counts.push_back(std::uint32_t(strip.size()));
        }
        // Offsets are filled in by Build.
        Add(273, 4, std::vector<std::uint32_t>(strips_.size(), 0));
        // Zero placeholders give this entry the real size (4 bytes per strip), so the layout pass
        // reserves the room the true offsets need. The flag tells Build to swap them in.
        dirs_.back().back().StripOffsets = true;
        Add(279, 4, counts);
    }
    return *this;
}

TTIFFBuilder& TTIFFBuilder::NextDirectory() {
    dirs_.emplace_back();
    return *this;
}

std::vector<std::uint8_t> TTIFFBuilder::Build() const {
    // Layout: header, every directory, out-of-line values, strips.
    std::uint32_t position = 8;
    // Each directory takes 2 count bytes, 12 per entry and 4 for the next offset, so one Basic
    // directory of 6 entries spans bytes 8 to 86.
    std::vector<std::uint32_t> dirOffsets;
    for (const auto& dir : dirs_) {
        dirOffsets.push_back(position);
        position += 2 + 12 * std::uint32_t(dir.size()) + 4;
    }
    std::vector<std::vector<std::uint32_t>> valueOffsets(dirs_.size());
    for (std::size_t d = 0; d < dirs_.size(); ++d) {
        for (const auto& entry : dirs_[d]) {
            valueOffsets[d].push_back(position);
            // Every entry gets a slot so index e matches it, but only data longer than 4 bytes
            // moves position forward.
            if (!entry.Raw && entry.Data.size() > 4) {
                position += std::uint32_t(entry.Data.size());
            }
        }
    }
    std::vector<std::uint32_t> stripOffsets;
    for (const auto& strip : strips_) {
        stripOffsets.push_back(position);
        position += std::uint32_t(strip.size());
    }

    std::vector<std::uint8_t> out;
    out.insert(out.end(), motorola_ ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                    : std::initializer_list<std::uint8_t>{'I', 'I'});
    Put16(out, 42);
    // The constructor guarantees at least one directory, so the first offset (always 8) exists.
    Put32(out, dirOffsets[0]);
    std::vector<std::uint8_t> values;
    for (std::size_t d = 0; d < dirs_.size(); ++d) {
        Put16(out, std::uint32_t(dirs_[d].size()));
        for (std::size_t e = 0; e < dirs_[d].size(); ++e) {
            // Copied so that Build stays const and can run more than once.
            TEntry entry = dirs_[d][e];
            if (entry.StripOffsets) {
                entry.Data.clear();
                for (std::uint32_t offset : stripOffsets) {
                    Put32(entry.Data, offset);
                }
            }
            Put16(out, entry.Tag);
            Put16(out, entry.Type);
            Put32(out, entry.Count);
            if (entry.Raw) {
                Put32(out, entry.RawField);
            } else if (entry.Data.size() > 4) {
                // Values are appended in the same order the first pass assigned offsets, so this
                // offset matches where the bytes land.
                Put32(out, valueOffsets[d][e]);
                values.insert(values.end(), entry.Data.begin(), entry.Data.end());
            } else {
                std::vector<std::uint8_t> field = entry.Data;
                // Inline data is zero-padded to four bytes, e.g. BYTE {1, 2, 3} becomes 01 02 03
                // 00.
                field.resize(4, 0);
                out.insert(out.end(), field.begin(), field.end());
            }
        }
        const bool last = d + 1 == dirs_.size();
        // With LoopChain the last directory points back to offset 8; otherwise 0 ends the chain.
        Put32(out, last ? (loop_ ? dirOffsets[0] : 0) : dirOffsets[d + 1]);
    }
    out.insert(out.end(), values.begin(), values.end());
    for (const auto& strip : strips_) {
        out.insert(out.end(), strip.begin(), strip.end());
    }
    return out;
}

}  // namespace corvala::testing
