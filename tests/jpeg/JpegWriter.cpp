/*
 * Compresses an interleaved 8-bit sample buffer into an in-memory JPEG with libjpeg. The
 * compressor gets its size and colour space, then defaults, quality and optional progressive
 * scans, and is fed one scanline at a time. The library-allocated output is copied into a vector
 * before it is freed.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace corvala::test {

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& samples, int width,
                                     int height, int components, int quality, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // Any component count other than 1 or 3 is taken as CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults picks its settings from in_color_space, so it must come after it, and
    // quality and progression must come after the defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = std::size_t(width) * std::size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row y starts y * stride bytes in, so samples must hold at least height * width *
        // components bytes.
        JSAMPROW row[1] = {const_cast<JSAMPLE*>(samples.data() + cinfo.next_scanline * stride)};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

}  // namespace corvala::test
