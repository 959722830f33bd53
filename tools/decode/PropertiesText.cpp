/*
 * Turns an image's decoded header record and a TIFF file's layout into plain text with one "Name:
 * value" line each. Lookup tables map enumeration values to names by their position, and flag bits
 * and vectors become bracketed lists. Each function builds its text in an ostringstream and
 * returns a string.
 */
#include "tools/decode/PropertiesText.h"

#include <sstream>

#include "imaging/formats/ExifOrientation.h"

namespace corvala {

namespace {

// Each element is cast to unsigned so byte-sized values print as numbers, not characters. For
// example, {2, 1} gives "[2, 1]" and an empty vector gives "[]".
template <typename T>
std::string List(const std::vector<T>& values) {
    std::ostringstream text;
    text << '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before every element except the first, so no trailing comma is left.
        text << (i ? ", " : "") << unsigned(values[i]);
    }
    text << ']';
    return text.str();
}

// Only the five flags in the table get names. Any other set bits are dropped, and flags with none
// of them set give "[]".
std::string FlagNames(TStorageFlags flags) {
    static const struct {
        TStorageFlags flag;
        const char* name;
    } kNames[] = {{sfTiled, "sfTiled"},
                  {sfMotorola, "sfMotorola"},
                  {sfMinIsWhite, "sfMinIsWhite"},
                  {sfLowBitFirst, "sfLowBitFirst"},
                  {sfGammaSet, "sfGammaSet"}};
    std::string text = "[";
    for (const auto& n : kNames) {
        if (flags & n.flag) {
            // A size above 1 means a name already follows the opening bracket, so a separator is
            // needed first.
            text += text.size() > 1 ? ", " : "";
            text += n.name;
        }
    }
    return text + "]";
}

}  // namespace

// The names are indexed by the enumeration's numeric value, so the table must keep the
// enumeration's order. For example, model 4 gives "cmRGB".
const char* ColorModelName(TColorModel model) {
    static const char* const kNames[] = {
        "cmUnknown", "cmIndexed", "cmGray", "cmGrayAlpha", "cmRGB",   "cmRGBA",    "cmBGR",
        "cmBGRA",    "cmCMY",     "cmCMYK", "cmCIELab",    "cmYCbCr", "cmPhotoYCC"};
    // Values at or past the table's 13 entries give "?" instead of reading past the array.
    return model < std::size(kNames) ? kNames[model] : "?";
}

// Same scheme as ColorModelName: 26 names in enumeration order, so ckWebP is index 25, and
// anything higher gives "?".
const char* CompressionKindName(TCompressionKind kind) {
    static const char* const kNames[] = {
        "ckUnknown",  "ckNone",    "ckRunLength",      "ckPackBits",  "ckLZW",
        "ckFax3",     "ckFaxMH",   "ckFax4",           "ckFaxMHWord", "ckDeflate",
        "ckJPEG",     "ckOldJPEG", "ckThunderScan",    "ckNeXT",      "ckIT8CTPad",
        "ckIT8LW",    "ckIT8MP",   "ckIT8BL",          "ckPixarFilm", "ckPixarLog",
        "ckKodakDCS", "ckJBIG",    "ckPhotoCDHuffman", "ckZSTD",      "ckLZMA",
        "ckWebP"};
    return kind < std::size(kNames) ? kNames[kind] : "?";
}

std::string DescribeProperties(const TImageProperties& p) {
    std::ostringstream text;
    // boolalpha makes the bool fields print as "true" or "false" rather than 1 or 0.
    text << std::boolalpha;
    text << "FormatVersion: " << p.FormatVersion << '\n'
         << "Flags: " << FlagNames(p.Flags) << '\n'
         << "ImageWidth: " << p.ImageWidth << '\n'
         << "ImageHeight: " << p.ImageHeight << '\n'
         << "ColorModel: " << ColorModelName(p.ColorModel) << '\n'
         << "SampleBits: " << unsigned(p.SampleBits) << '\n'
         << "SampleCount: " << unsigned(p.SampleCount) << '\n'
         << "PixelBits: " << unsigned(p.PixelBits) << '\n'
         << "CompressionKind: " << CompressionKindName(p.CompressionKind) << '\n'
         << "StoredGamma: " << p.StoredGamma << '\n'
         << "ResolutionX: " << p.ResolutionX << '\n'
         << "ResolutionY: " << p.ResolutionY << '\n'
         << "IsInterlaced: " << p.IsInterlaced << '\n'
         << "AlphaPresent: " << p.AlphaPresent << '\n'
         << "FirstDirectoryOffset: " << p.FirstDirectoryOffset << '\n'
         << "PlanarLayout: " << p.PlanarLayout << '\n'
         << "RowCursor: " << p.RowCursor << '\n'
         << "TileSizeX: " << p.TileSizeX << '\n'
         << "TileSizeY: " << p.TileSizeY << '\n'
         << "RowBytes: " << p.RowBytes << '\n'
         << "StripRowCounts: " << List(p.StripRowCounts) << '\n'
         << "ChromaSubsampling: " << List(p.ChromaSubsampling) << '\n'
         << "JpegTableData: " << p.JpegTableData.size() << " bytes\n"
         << "JpegColorHandling: " << p.JpegColorHandling << '\n'
         << "JpegTableHandling: " << p.JpegTableHandling << '\n'
         << "StripCursor: " << p.StripCursor << '\n'
         << "StripTotal: " << p.StripTotal << '\n'
         << "PredictorKind: " << p.PredictorKind << '\n'
         << "FileChannelCount: " << unsigned(p.FileChannelCount) << '\n'
         << "RowFilterMethod: " << unsigned(p.RowFilterMethod)
         << '\n'
         // 1 (as stored) when the file gives none.
         << "Orientation: " << (ValidOrientation(p.Orientation) ? unsigned(p.Orientation) : 1u)
         << '\n';
    return text.str();
}

std::string DescribeTIFFLayout(const TTIFFGraphic& tiff) {
    const TImageProperties& p = tiff.Properties;
    std::ostringstream text;
    text << "BigTIFF: " << (tiff.IsBigTIFF() ? "true" : "false") << '\n' << "Layout: ";
    // Tile sizes are printed only when the tiled flag is set. Strip layouts print no sizes.
    if (p.Flags & sfTiled) {
        text << "tiles " << p.TileSizeX << " x " << p.TileSizeY << '\n';
    } else {
        text << "strips\n";
    }
    // Only a PlanarLayout of exactly 2 prints "true". Any other value, including 0, prints
    // "false".
    text << "Planar: " << (p.PlanarLayout == 2 ? "true" : "false") << '\n' << "SampleFormat: ";
    // The values follow TIFF's SampleFormat codes: 2 is signed and 3 is float. Every other value,
    // including 1 or an unexpected code, is reported as unsigned.
    switch (tiff.SampleFormat()) {
        case 2:
            text << "signed\n";
            break;
        case 3:
            text << "float\n";
            break;
        default:
            text << "unsigned\n";
            break;
    }
    return text.str();
}

}  // namespace corvala
