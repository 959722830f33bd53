/*
 * Implements corvala-decode: turns the arguments into options, makes a reader for the file, then
 * prints header properties or writes the decoded pixels as a PAM file. RunDecodeTool drives this
 * path; a usage error prints the usage and returns 2 without making a reader. While a reader runs,
 * its warnings go to the error stream through a temporary hook, which is restored on every return.
 * Exceptions from the tool and the library end as one "ClassName: message" line and exit code 1.
 */
#include "tools/decode/DecodeTool.h"

#include <fstream>
#include <memory>
#include <new>

#include "framework/Bitmap.h"
#include "framework/Exceptions.h"
#include "framework/JPEGImage.h"
#include "framework/Stream.h"
#include "imaging/ImageGraphic.h"
#include "imaging/ImageOrientation.h"
#include "imaging/WarningHook.h"
#include "tools/decode/PamWriter.h"
#include "tools/decode/PropertiesText.h"

namespace corvala {

const char kDecodeUsage[] =
    "usage: corvala-decode [--reader KIND] [--no-colour-management] FILE OUT.pam\n"
    "       corvala-decode [--reader KIND] --info FILE\n"
    "       corvala-decode --help | --version\n"
    "KIND: png, tiff, psd, jpeg, bmp, heif, avif, webp, jxl, gif, raw\n";

namespace {

// A failure of the tool itself, reported like the library's exceptions.
class TToolError : public Exception {
  public:
    // className is kept as a pointer, so it must outlive the error; every caller here passes a
    // string literal.
    TToolError(const char* className, std::string message)
        : Exception(std::move(message)), className_(className) {}
    const char* ClassName() const noexcept override { return className_; }

  private:
    const char* className_;
};

// Names a kind for error messages; None, or any value the switch does not list, gives "unknown".
const char* KindName(TReaderKind kind) {
    switch (kind) {
        case TReaderKind::PNG:
            return "PNG";
        case TReaderKind::TIFF:
            return "TIFF";
        case TReaderKind::Photoshop:
            return "Photoshop";
        case TReaderKind::JPEG:
            return "JPEG";
        case TReaderKind::WindowsBitmap:
            return "Windows bitmap";
        case TReaderKind::HEIF:
            return "HEIF/AVIF";
        case TReaderKind::WebP:
            return "WebP";
        case TReaderKind::JPEGXL:
            return "JPEG XL";
        case TReaderKind::GIF:
            return "GIF";
        case TReaderKind::CameraRaw:
            return "camera raw";
        case TReaderKind::None:
            break;
    }
    return "unknown";
}

std::unique_ptr<TGraphic> MakeReader(const TDecodeOptions& options) {
    // A --reader kind takes precedence over the one chosen from the input's name.
    const TReaderKind kind =
        options.forcedKind ? *options.forcedKind : ReaderKindForFile(options.input);
    if (kind == TReaderKind::None) {
        throw TToolError("NoReader",
                         "no reader for the extension of " + options.input + " (use --reader)");
    }
    std::unique_ptr<TGraphic> reader = CreateReader(kind);
    // CreateReader gives an empty pointer for a kind this build lacks.
    if (!reader) {
        throw TToolError("NoReader", std::string("the ") + KindName(kind) +
                                         " reader is not available in this build");
    }
    // Pictures are written in sRGB, converted from their embedded profiles,
    // unless the samples as stored are asked for.
    reader->SetColourManaged(options.colourManaged);
    return reader;
}

void PrintInfo(TGraphic& graphic, const std::string& input, std::ostream& out) {
    // A JPEG answers --info from its own loader instead of ReadProperties.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(&graphic)) {
        // What the header tells; the pixels are not decoded.
        jpeg->LoadFromFile(input);
        out << "ImageWidth: " << jpeg->Width() << '\n'
            << "ImageHeight: " << jpeg->Height() << '\n'
            << "Grayscale: " << (jpeg->Grayscale() ? "true" : "false") << '\n'
            << "Orientation: " << GraphicOrientation(*jpeg) << '\n';
        return;
    }
    auto* reader = dynamic_cast<TImageGraphic*>(&graphic);
    if (!reader) {
        throw TToolError("NoReader",
                         "--info needs a JPEG or one of Corvala's own readers (PNG, TIFF, "
                         "Photoshop)");
    }
    TFileStream stream(input);
    // A false result becomes the library's invalid-format load error, naming the reader's format.
    if (!reader->ReadProperties(stream, 0)) {
        RaiseLoadErrorFmt(kMsgInvalidFormat, {reader->FormatName()});
    }
    out << DescribeProperties(reader->Properties);
    // TIFF readers also print their layout after the common properties.
    if (const auto* tiff = dynamic_cast<const TTIFFGraphic*>(reader)) {
        out << DescribeTIFFLayout(*tiff);
    }
}

void Decode(TGraphic& graphic, const TDecodeOptions& options) {
    graphic.LoadFromFile(options.input);
    const TBitmap& bitmap = graphic.PixelBitmap();
    // A load that yields no pixels is an error, so no empty PAM is ever written.
    if (bitmap.Empty()) {
        throw TToolError("EmptyImage", "the file loaded but holds no pixels");
    }
    std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
    // One check after the write covers both a file that could not be opened and a write that
    // failed; flush pushes buffered data out first so that its failure is seen.
    if (file) {
        WritePam(file, bitmap);
        file.flush();
    }
    if (!file) {
        throw TToolError("EFCreateError", "cannot write " + options.output);
    }
}

}  // namespace

std::optional<TReaderKind> ReaderKindForName(const std::string& name) {
    if (name == "png")
        return TReaderKind::PNG;
    if (name == "tiff")
        return TReaderKind::TIFF;
    if (name == "psd")
        return TReaderKind::Photoshop;
    if (name == "jpeg")
        return TReaderKind::JPEG;
    if (name == "bmp")
        return TReaderKind::WindowsBitmap;
    // heif and avif choose the same reader.
    if (name == "heif" || name == "avif")
        return TReaderKind::HEIF;
    if (name == "webp")
        return TReaderKind::WebP;
    if (name == "jxl")
        return TReaderKind::JPEGXL;
    if (name == "gif")
        return TReaderKind::GIF;
    if (name == "raw")
        return TReaderKind::CameraRaw;
    return std::nullopt;
}

std::optional<TDecodeOptions> ParseDecodeArguments(const std::vector<std::string>& args,
                                                   std::string& error) {
    TDecodeOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Asked for alone or among other arguments, as GNU tools do.
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            TDecodeOptions request;
            (arg == "--version" ? request.version : request.help) = true;
            return request;
        }
        if (arg == "--info") {
            options.info = true;
        } else if (arg == "--no-colour-management") {
            options.colourManaged = false;
        } else if (arg == "--reader") {
            if (i + 1 == args.size()) {
                error = "--reader needs a kind";
                return std::nullopt;
            }
            // Consumes the next argument as the kind.
            options.forcedKind = ReaderKindForName(args[++i]);
            if (!options.forcedKind) {
                error = "unknown reader kind '" + args[i] + "'";
                return std::nullopt;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    // --info takes the input alone; decoding needs both the input and the output.
    const std::size_t wanted = options.info ? 1 : 2;
    if (files.size() != wanted) {
        error = options.info ? "--info takes one FILE" : "FILE and OUT.pam are needed";
        return std::nullopt;
    }
    options.input = files[0];
    if (!options.info) {
        options.output = files[1];
    }
    return options;
}

int RunDecodeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<TDecodeOptions> options = ParseDecodeArguments(args, error);
    if (!options) {
        // Usage errors go to err with the usage text and exit code 2.
        err << "corvala-decode: " << error << '\n' << kDecodeUsage;
        return kExitUsage;
    }
    if (options->help) {
        out << kDecodeUsage;
        return kExitSuccess;
    }
    if (options->version) {
        out << "corvala-decode " << CORVALA_VERSION << '\n';
        return kExitSuccess;
    }
    // A reader's warnings (a JPEG strip that ends early) go to the error
    // stream; the tool never waits for anyone to answer them.
    const TWarningHook previousHook =
        SetWarningHook([&err](const std::string& caption, const std::string& text) {
            err << caption << ": " << text << '\n';
        });
    // Restores the previous hook when the function returns or throws, so the lambda holding a
    // reference to err does not stay installed.
    struct TRestoreHook {
        TWarningHook hook;
        ~TRestoreHook() { SetWarningHook(std::move(hook)); }
    } restoreHook{previousHook};
    try {
        std::unique_ptr<TGraphic> reader = MakeReader(*options);
        if (options->info) {
            PrintInfo(*reader, options->input, out);
        } else {
            Decode(*reader, *options);
        }
    } catch (const Exception& e) {
        err << e.ClassName() << ": " << e.Message() << '\n';
        return kExitLoadFailed;
    } catch (const std::bad_alloc&) {
        err << "std::bad_alloc: out of memory\n";
        return kExitLoadFailed;
    } catch (const std::exception& e) {
        err << "std::exception: " << e.what() << '\n';
        return kExitLoadFailed;
    }
    return kExitSuccess;
}

}  // namespace corvala
