#pragma once

#include <QByteArray>

namespace corvala::test {

// A JPEG whose header reads but whose decoding fails: the quantisation
// tables the frame refers to are cut out, which libjpeg notices only when
// decoding starts.
inline QByteArray WithoutQuantTables(QByteArray jpeg) {
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0xDA) {
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (uchar(jpeg[i + 1]) == 0xDB) {
            jpeg.remove(i, 2 + length);
        } else {
            i += 2 + length;
        }
    }
    return jpeg;
}

}  // namespace corvala::test
