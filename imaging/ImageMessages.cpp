/*
 * Holds every user-facing text of the imaging library as a named constant, plus FormatMessage,
 * which fills a template's placeholders in one left-to-right scan. Templates carry "%s" or "%d"
 * slots, and callers pass every argument as text, numbers included. A message's wording is also
 * read back: LoadFailureReason searches exception text for "not supported", so rewording a
 * template can change how a failed load is reported.
 */
#include "imaging/ImageMessages.h"

namespace corvala {

// Walks the template once and copies it into the result, splicing in arguments as it meets
// placeholders. For example, "JPEG error #%d" with {"42"} gives "JPEG error #42". Arguments beyond
// the placeholder count are ignored. "%%s" is not an escape: the first '%' is copied, then "%s"
// takes an argument.
std::string FormatMessage(std::string_view Template, std::initializer_list<std::string_view> Args) {
    std::string text;
    // Reserving 32 extra bytes only sets starting capacity; longer results still grow normally.
    text.reserve(Template.size() + 32);
    auto next = Args.begin();
    for (std::size_t i = 0; i < Template.size(); ++i) {
        // The bounds test on i + 1 stops a lone '%' at the very end from reading past the
        // template; that '%' is copied unchanged.
        const bool placeholder = Template[i] == '%' && i + 1 < Template.size() &&
                                 (Template[i + 1] == 's' || Template[i + 1] == 'd');
        if (placeholder && next != Args.end()) {
            text += *next++;
            // Skips the 's' or 'd' so the letter after '%' is not copied as well.
            ++i;
        } else {
            text += Template[i];
        }
    }
    return text;
}

const char kFormatNameTIFF[] = "TIF/TIFF";
const char kFormatNamePNG[] = "PNG";
const char kFormatNamePSD[] = "PSD or PDD";
const char kFormatNameHEIF[] = "HEIF";
const char kFormatNameJXL[] = "JPEG XL";
const char kFormatNameWebP[] = "WebP";
const char kFormatNameGIF[] = "GIF";
const char kFormatNameCameraRaw[] = "camera raw";

const char kMsgPreparing[] = "Preparing...";
const char kMsgTransfering[] = "Transfering...";
const char kMsgLoadingData[] = "Loading data...";

const char kMsgInvalidFormat[] = "Cannot load image. Invalid or unexpected %s image format.";
// Combined with kMsgCompressionScheme and kFormatNameTIFF, this reads "Cannot load image. The
// compression scheme is not supported for TIF/TIFF files." Its "not supported" is the wording
// LoadFailureReason looks for when classifying a failure as unsupported.
const char kMsgNotSupported[] = "Cannot load image. %s not supported for %s files.";
const char kMsgCompressionScheme[] = "The compression scheme is";
const char kMsgCRCError[] = "Cannot load image. CRC error found in %s file.";
const char kMsgCompressionError[] = "Cannot load image. Compression error found in %s file.";
const char kMsgExtraCompressedData[] = "Cannot load image. Extra compressed data found in %s file.";
const char kMsgInvalidPalette[] = "Cannot load image. Palette in %s file is invalid.";
const char kMsgUnknownCriticalChunk[] =
    "Cannot load PNG image. Unexpected but critical chunk detected.";
const char kMsgInvalidColorFormat[] = "Invalid color format in %s file.";

const char kMsgInvalidColorDepth[] =
    "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
const char kMsgInvalidSampleCount[] =
    "Sample count per pixel does not correspond to the given color scheme.";
const char kMsgInvalidSubsampling[] = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
const char kMsgVerticalSubsampling[] =
    "Vertical subsampling value must be <= horizontal subsampling value.";
// Also contains "not supported", so a load failure carrying this text is reported as "Unsupported
// file".
const char kMsgIndexedConversion[] =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
const char kMsgNoConversionMethod[] = "Color conversion failed. Could not find a proper method.";
const char kMsgMissingPlanes[] =
    "Color conversion failed. Too few sample planes for the source layout.";

const char kMsgLZ77Error[] = "LZ77 decompression error.";
const char kMsgJPEGError[] = "JPEG error #%d";
const char kMsgBogusJPEGTables[] = "Bogus JPEG tables field.";
const char kMsgImproperJPEGSize[] = "Improper JPEG strip/tile size.";
const char kMsgImproperJPEGComponents[] = "Improper JPEG component count.";
const char kMsgImproperJPEGPrecision[] = "Improper JPEG data precision.";
const char kMsgImproperJPEGSampling[] = "Improper JPEG sampling factors.";
const char kMsgFractionalJPEGScanline[] = "Fractional JPEG scanline unsupported.";

const char kMsgWarningCaption[] = "Warning";
const char kMsgJPEGUnexpectedEnd[] = "JPEG decompression error. Unexpected end of input.";

}  // namespace corvala
