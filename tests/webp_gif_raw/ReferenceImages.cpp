/*
 * Helpers for tests that check the library's decoders against pictures from outside tools: they
 * run shell commands, read the Netpbm files those tools write, and score a decoded bitmap against
 * such a picture. Every command logs into one scratch folder per process, which is made on first
 * use and removed when the program ends. Compare takes its reference from ReadNetpbm and reduces
 * both sides to RGBA integers, so it works for any supported bitmap format and any channel count
 * from 1 to 4. TestFiles and the byte readers and writers supply the inputs and temporary files
 * around these calls.
 */
#include "tests/webp_gif_raw/ReferenceImages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/Bitmap.h"
#include "imaging/ReaderFactory.h"

namespace corvala::testing {

namespace fs = std::filesystem;

namespace {

// Owns the scratch folder; the process id in its name keeps test programs running at the same time
// from sharing a folder.
struct TScratch {
    fs::path Folder;
    TScratch() {
        Folder = fs::temp_directory_path() / ("corvala-webp-gif-raw-" + std::to_string(getpid()));
        fs::create_directories(Folder);
    }
    ~TScratch() {
        // The error_code overload of remove_all reports failures in the code instead of throwing,
        // so the destructor never throws during static destruction.
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
};

}  // namespace

const fs::path& ScratchFolder() {
    // A function-local static: the folder is made on the first call and removed at program exit.
    static TScratch scratch;
    return scratch.Folder;
}

// Wraps Text in single quotes for a POSIX shell; each embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& Text) {
    std::string quoted = "'";
    for (const char c : Text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool RunCommand(const std::string& Command, std::string* Output) {
    const fs::path log = ScratchFolder() / "command.log";
    // Standard output and standard error both go to one log file that each call overwrites, so
    // Output holds only this command's text.
    const int status = std::system((Command + " >" + Quoted(log.string()) + " 2>&1").c_str());
    if (Output != nullptr) {
        std::ifstream in(log);
        *Output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return status == 0;
}

// Returns nullopt on an unreadable file, an unknown magic, a maxval other than 255, a width or
// height of zero or less, a depth outside 1 to 4, or samples that end early.
std::optional<TReferencePicture> ReadNetpbm(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::string magic;
    if (!(in >> magic)) {
        return std::nullopt;
    }
    TReferencePicture picture;
    int maxValue = 0;
    if (magic == "P6") {
        in >> picture.Width >> picture.Height >> maxValue;
        picture.Channels = 3;
        // Consumes the single whitespace byte after the maxval that separates the header from the
        // samples.
        in.get();
    } else if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH") {
                in >> picture.Width;
            } else if (key == "HEIGHT") {
                in >> picture.Height;
            } else if (key == "DEPTH") {
                in >> picture.Channels;
            } else if (key == "MAXVAL") {
                in >> maxValue;
            } else {
                // Keys this reader does not use, such as TUPLTYPE, are skipped together with the
                // rest of their line.
                std::string ignored;
                std::getline(in, ignored);
            }
        }
        // Consumes the newline after ENDHDR so that reading starts at the first sample.
        in.get();
    } else {
        return std::nullopt;
    }
    if (!in || maxValue != 255 || picture.Width <= 0 || picture.Height <= 0 ||
        picture.Channels < 1 || picture.Channels > 4) {
        return std::nullopt;
    }
    // Samples are packed row by row with no padding; for example, 2 x 3 RGB needs 2 * 3 * 3 = 18
    // bytes.
    picture.Samples.resize(std::size_t(picture.Width) * std::size_t(picture.Height) *
                           std::size_t(picture.Channels));
    in.read(reinterpret_cast<char*>(picture.Samples.data()),
            std::streamsize(picture.Samples.size()));
    if (!in) {
        return std::nullopt;
    }
    return picture;
}

namespace {

// Red, green, blue and alpha of a pixel of each side.
void BitmapPixel(const TBitmap& Bitmap, std::int32_t X, std::int32_t Y, int* RGBA) {
    // 24 and 32-bit scan lines store blue first, so red is read from the third byte of each pixel.
    const std::uint8_t* row = Bitmap.ScanLine(Y);
    switch (Bitmap.PixelFormat()) {
        case pf24bit:
            RGBA[0] = row[3 * X + 2];
            RGBA[1] = row[3 * X + 1];
            RGBA[2] = row[3 * X];
            RGBA[3] = 255;
            return;
        case pf32bit:
            RGBA[0] = row[4 * X + 2];
            RGBA[1] = row[4 * X + 1];
            RGBA[2] = row[4 * X];
            RGBA[3] = Bitmap.HasAlpha() ? row[4 * X + 3] : 255;
            return;
        case pf8bit: {
            // at() throws when the index lies beyond the palette.
            const TPaletteEntry entry = Bitmap.Palette().at(row[X]);
            RGBA[0] = entry.peRed;
            RGBA[1] = entry.peGreen;
            RGBA[2] = entry.peBlue;
            RGBA[3] = 255;
            return;
        }
        default:
            // A -1 alpha tells Compare the format is not handled here.
            RGBA[0] = RGBA[1] = RGBA[2] = RGBA[3] = -1;
    }
}

void ReferencePixel(const TReferencePicture& Picture, std::int32_t X, std::int32_t Y, int* RGBA) {
    const std::uint8_t* p =
        Picture.Samples.data() + (std::size_t(Y) * std::size_t(Picture.Width) + std::size_t(X)) *
                                     std::size_t(Picture.Channels);
    // One channel is gray, two are gray and alpha, three are RGB and four are RGBA.
    const bool gray = Picture.Channels <= 2;
    RGBA[0] = p[0];
    RGBA[1] = gray ? p[0] : p[1];
    RGBA[2] = gray ? p[0] : p[2];
    RGBA[3] = Picture.Channels == 2 ? p[1] : Picture.Channels == 4 ? p[3] : 255;
}

// Composites one channel over white with rounding: alpha 255 keeps Color, alpha 0 gives 255, and
// Color 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
int OverWhite(int Color, int Alpha) {
    return (Color * Alpha + 255 * (255 - Alpha) + 127) / 255;
}

}  // namespace

std::optional<TDifference> Compare(const TBitmap& Bitmap, const TReferencePicture& Reference) {
    if (Bitmap.Width() != Reference.Width || Bitmap.Height() != Reference.Height) {
        return std::nullopt;
    }
    double color = 0.0;
    double alpha = 0.0;
    for (std::int32_t y = 0; y < Reference.Height; ++y) {
        for (std::int32_t x = 0; x < Reference.Width; ++x) {
            int ours[4];
            int theirs[4];
            BitmapPixel(Bitmap, x, y, ours);
            ReferencePixel(Reference, x, y, theirs);
            // Stops at the first pixel of a format BitmapPixel cannot read.
            if (ours[3] < 0) {
                return std::nullopt;
            }
            for (int c = 0; c < 3; ++c) {
                // Because colors are compared over white, the color under a fully transparent
                // pixel does not count; opaque red against transparent red adds 0 + 255 + 255.
                color += std::abs(OverWhite(ours[c], ours[3]) - OverWhite(theirs[c], theirs[3]));
            }
            alpha += std::abs(ours[3] - theirs[3]);
        }
    }
    const double pixels = double(Reference.Width) * double(Reference.Height);
    // Color is averaged over three channels per pixel; for that one pixel it gives 510 / 3 = 170,
    // and alpha gives 255.
    return TDifference{color / (3.0 * pixels), alpha / pixels};
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const fs::path& File, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream out(File, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

std::vector<fs::path> TestFiles(const std::string& Folder,
                                const std::vector<std::string>& Extensions) {
    std::vector<fs::path> files;
    const fs::path root = fs::path(CORVALA_TESTDATA_DIR) / Folder;
    if (!fs::is_directory(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The extension is lowered first, so a file ending in .WEBP matches ".webp".
        const std::string extension = LowerAsciiLetters(entry.path().extension().string());
        if (entry.is_regular_file() &&
            std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end()) {
            files.push_back(entry.path());
        }
    }
    // Sorting gives the same order on every run, whatever order the directory listing returns.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace corvala::testing
