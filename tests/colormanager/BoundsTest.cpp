// Every set-up the color manager accepts converts rows in buffers of exactly
// the size their layout needs; under AddressSanitizer any stray read or
// write fails the test.

#include "ColorTestSupport.h"

namespace corvala {
namespace {

// Samples per pixel in the source buffer; the models not listed, such as RGB, BGR, CMY, CIELab,
// YCbCr, PhotoYCC and cmUnknown, fall to the default of 3.
unsigned SamplesPerSourcePixel(TColorModel model) {
    switch (model) {
        case cmIndexed:
        case cmGray:
            return 1;
        case cmGrayAlpha:
            return 2;
        case cmRGBA:
        case cmBGRA:
        case cmCMYK:
            return 4;
        default:
            return 3;
    }
}

// Samples per target pixel, used to size the destination; every model in the targets list is
// handled explicitly except RGB and BGR, which take the default of 3.
unsigned SamplesPerTargetPixel(TColorModel model) {
    switch (model) {
        case cmIndexed:
        case cmGray:
            return 1;
        case cmRGBA:
        case cmBGRA:
            return 4;
        default:
            return 3;
    }
}

// Counts the set mask bits over count pixels, with pixel i using bit 7 - i % 8, so the mask
// repeats every 8 pixels. Example: count 9, mask 0x81: pixels 0 and 7 are set, and pixel 8 reuses
// bit 7, giving 3.
std::uint32_t SelectedPixels(std::uint32_t count, std::uint8_t mask) {
    std::uint32_t selected = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        selected += (mask >> (7 - i % 8)) & 1;
    }
    return selected;
}

// Rounds bits up to whole bytes, in 64 bits so the product cannot overflow. Example: 12-bit
// samples times 3 samples over 3 pixels is 108 bits, and (108 + 7) / 8 gives 14 bytes.
std::size_t BytesFor(std::uint64_t bitsPerPixel, std::uint32_t pixels) {
    return static_cast<std::size_t>((bitsPerPixel * pixels + 7) / 8);
}

// Tries every combination of models, widths and options; set-ups that SelectConverter refuses, or
// leaves without a converter, are skipped rather than failed.
TEST(ColorManagerBounds, RowsStayInsideExactBuffers) {
    const TColorModel sources[] = {cmUnknown, cmIndexed, cmGray,    cmGrayAlpha, cmRGB,
                                   cmRGBA,    cmBGR,     cmBGRA,    cmCMY,       cmCMYK,
                                   cmCIELab,  cmYCbCr,   cmPhotoYCC};
    const TColorModel targets[] = {cmIndexed, cmGray, cmRGB, cmRGBA, cmBGR, cmBGRA};
    const std::uint8_t widths[] = {1, 2, 3, 4, 8, 12, 16};
    // Either no source options or the swap and both Lab flags together.
    const TSampleOptions sourceOptions[] = {0, soSwapBytes | soLabUnsigned | soLabOffsetAB};
    const std::uint8_t masks[] = {0xFF, 0x55, 0x81};
    const std::uint32_t counts[] = {1, 9, 17};
    int converted = 0;
    for (TColorModel source : sources) {
        for (TColorModel target : targets) {
            for (std::uint8_t sb : widths) {
                for (std::uint8_t tb : widths) {
                    for (TSampleOptions so : sourceOptions) {
                        TColorManager cm;
                        cm.SetSourceModel(source);
                        cm.SetTargetModel(target);
                        cm.SetSourceSampleBits(sb);
                        cm.SetTargetSampleBits(tb);
                        cm.SourceOptions = so;
                        cm.TargetOptions = soGamma;
                        try {
                            cm.SelectConverter();
                        } catch (const EColorConversionError&) {
                            continue;
                        }
                        if (cm.Converter() == nullptr) {
                            continue;
                        }
                        for (std::uint8_t mask : masks) {
                            for (std::uint32_t count : counts) {
                                const std::uint32_t selected = SelectedPixels(count, mask);
                                // The source holds only the pixels the mask selects, while the
                                // destination below covers all count pixels, so the converter must
                                // read one source pixel per set bit.
                                std::vector<std::uint8_t> src(
                                    BytesFor(sb * SamplesPerSourcePixel(source), selected));
                                for (std::size_t i = 0; i < src.size(); ++i) {
                                    src[i] = static_cast<std::uint8_t>(i * 37 + 11);
                                }
                                std::vector<std::uint8_t> dst(
                                    BytesFor(tb * SamplesPerTargetPixel(target), count));
                                // Empty vectors have no storage to point at.
                                src.reserve(1);
                                dst.reserve(1);
                                cm.ConvertScanline(src.data(), dst.data(), count, mask);
                                ++converted;
                            }
                        }
                    }
                }
            }
        }
    }
    // Guards against the skips hiding everything: more than 1000 conversions must actually have
    // run.
    EXPECT_GT(converted, 1000);
}

// For planar input there is one plane per source sample, each sized for the selected pixels only.
// Mask 0x6D over 13 pixels selects 5 of the first 8 and 3 of the next 5, so 8 pixels, which gives
// 8 or 16 bytes per plane.
TEST(ColorManagerBounds, PlanarRowsStayInsideExactPlanes) {
    const TColorModel sources[] = {cmRGB, cmRGBA, cmBGRA, cmCMYK, cmCIELab, cmYCbCr};
    for (TColorModel source : sources) {
        for (std::uint8_t bits : {8, 16}) {
            for (TColorModel target : {cmBGR, cmBGRA}) {
                TColorManager cm;
                cm.SetSourceModel(source);
                cm.SetTargetModel(target);
                cm.SetSourceSampleBits(bits);
                const std::uint32_t count = 13;
                const std::uint8_t mask = 0x6D;
                const std::size_t planeBytes = SelectedPixels(count, mask) * (bits / 8);
                std::vector<std::vector<std::uint8_t>> planes(
                    SamplesPerSourcePixel(source), std::vector<std::uint8_t>(planeBytes, 0x5A));
                std::vector<const void*> addresses;
                for (const auto& p : planes) {
                    addresses.push_back(p.data());
                }
                // The destination is sized at one byte per target sample for all 13 pixels.
                std::vector<std::uint8_t> dst(count * SamplesPerTargetPixel(target));
                cm.ConvertScanline(addresses, dst.data(), count, mask);
            }
        }
    }
}

}  // namespace
}  // namespace corvala
