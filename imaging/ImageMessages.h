#pragma once

// Every text the imaging library shows or raises, in one place. Templates
// take their arguments through FormatMessage: each "%s" or "%d" receives the
// next argument, already turned into text.

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvala {

// Replaces each "%s" or "%d" of the template, left to right, by the next
// argument; placeholders without an argument are kept as they are.
std::string FormatMessage(std::string_view Template, std::initializer_list<std::string_view> Args);

// Format names that the readers put into the "%s" of their templates.
extern const char kFormatNameTIFF[];       // "TIF/TIFF"
extern const char kFormatNamePNG[];        // "PNG"
extern const char kFormatNamePSD[];        // "PSD or PDD"
extern const char kFormatNameHEIF[];       // "HEIF"
extern const char kFormatNameJXL[];        // "JPEG XL"
extern const char kFormatNameWebP[];       // "WebP"
extern const char kFormatNameGIF[];        // "GIF"
extern const char kFormatNameCameraRaw[];  // "camera raw"

// Progress captions of a load.
extern const char kMsgPreparing[];    // "Preparing..."
extern const char kMsgTransfering[];  // "Transfering..." (so spelled)
extern const char kMsgLoadingData[];  // "Loading data..."

// Reader load errors (EInvalidGraphic). %s is the format name unless noted.
extern const char
    kMsgInvalidFormat[];  // "Cannot load image. Invalid or unexpected %s image format."
// "Cannot load image. %s not supported for %s files.": the first %s takes
// kMsgCompressionScheme, the second the format name.
extern const char kMsgNotSupported[];
extern const char kMsgCompressionScheme[];    // "The compression scheme is"
extern const char kMsgCRCError[];             // "Cannot load image. CRC error found in %s file."
extern const char kMsgCompressionError[];     // "... Compression error found in %s file."
extern const char kMsgExtraCompressedData[];  // "... Extra compressed data found in %s file."
extern const char kMsgInvalidPalette[];       // "Cannot load image. Palette in %s file is invalid."
extern const char kMsgUnknownCriticalChunk[];  // PNG, no argument
extern const char kMsgInvalidColorFormat[];    // "Invalid color format in %s file."

// Color manager errors (EColorConversionError).
extern const char kMsgInvalidColorDepth[];    // "Color depth is invalid. ..."
extern const char kMsgInvalidSampleCount[];   // "Sample count per pixel does not ..."
extern const char kMsgInvalidSubsampling[];   // "Subsampling value is invalid. ..."
extern const char kMsgVerticalSubsampling[];  // "Vertical subsampling value must be <= ..."
extern const char kMsgIndexedConversion[];    // "Conversion between indexed and ..."
extern const char kMsgNoConversionMethod[];   // "Color conversion failed. ..."
// A row or palette was handed fewer sample planes than its layout reads.
extern const char kMsgMissingPlanes[];

// Decoder errors (EGraphicCompression unless noted).
extern const char kMsgLZ77Error[];               // "LZ77 decompression error."
extern const char kMsgJPEGError[];               // "JPEG error #%d" (EInvalidGraphic)
extern const char kMsgBogusJPEGTables[];         // "Bogus JPEG tables field."
extern const char kMsgImproperJPEGSize[];        // "Improper JPEG strip/tile size."
extern const char kMsgImproperJPEGComponents[];  // "Improper JPEG component count."
extern const char kMsgImproperJPEGPrecision[];   // "Improper JPEG data precision."
extern const char kMsgImproperJPEGSampling[];    // "Improper JPEG sampling factors."
extern const char kMsgFractionalJPEGScanline[];  // "Fractional JPEG scanline unsupported."

// The warning box of a JPEG-in-TIFF strip that ends early.
extern const char kMsgWarningCaption[];     // "Warning"
extern const char kMsgJPEGUnexpectedEnd[];  // "JPEG decompression error. Unexpected end of input."

}  // namespace corvala
