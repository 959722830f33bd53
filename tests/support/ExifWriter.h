#pragma once

#include <cstdint>
#include <string>

namespace corvala::test {

// A TIFF structure whose first directory holds one Orientation entry (a
// SHORT), in either byte order; the directory starts at offset 8.
inline std::string TiffWithOrientation(int orientation, bool motorola) {
    std::string t;
    const auto word = [&](unsigned v) {
        const char hi = char(v >> 8), lo = char(v & 0xFF);
        t += motorola ? std::string{hi, lo} : std::string{lo, hi};
    };
    const auto dword = [&](std::uint32_t v) {
        if (motorola) {
            word(v >> 16);
            word(v & 0xFFFF);
        } else {
            word(v & 0xFFFF);
            word(v >> 16);
        }
    };
    t += motorola ? "MM" : "II";
    word(42);
    dword(8);
    word(2);  // entries
    // A harmless entry first (ImageDescription, 4 ASCII bytes in place).
    word(270);
    word(2);
    dword(4);
    t += "abc";
    t += '\0';
    word(274);
    word(3);
    dword(1);
    word(unsigned(orientation));
    word(0);
    dword(0);  // no next directory
    return t;
}

// The payload of an Exif APP1 segment.
inline std::string ExifPayload(int orientation, bool motorola) {
    return std::string("Exif\0\0", 6) + TiffWithOrientation(orientation, motorola);
}

// The JPEG with an APP1 segment of the payload right after its SOI marker.
inline std::string WithApp1(const std::string& jpeg, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

inline std::string WithExifOrientation(const std::string& jpeg, int orientation,
                                       bool motorola = true) {
    return WithApp1(jpeg, ExifPayload(orientation, motorola));
}

}  // namespace corvala::test
