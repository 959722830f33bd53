/*
 * Helpers shared by the reader tests: they find files among the shared test images, run the
 * external decoders heif-convert, avifdec and djxl through the shell into a temporary folder, read
 * their output back as bitmaps, and measure how far two bitmaps differ. Each reference function
 * returns nullopt when its tool exits nonzero or leaves no file where one is looked for, and a
 * null bitmap when a file is there but cannot be read. Every path put on a command line goes
 * through Quoted. Compare reads both bitmaps through PixelAt, so bitmaps of different pixel
 * formats can be compared.
 */
#include "tests/heif_jxl/ModernTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "framework/Exceptions.h"
#include "framework/Stream.h"
#include "imaging/formats/PNGGraphic.h"

namespace corvala::modern {

std::vector<fs::path> TestFiles(const std::string& Format,
                                const std::vector<std::string>& Extensions) {
    std::vector<fs::path> files;
    const fs::path root = fs::path(CORVALA_TESTDATA_DIR) / "modern" / Format;
    // A missing folder gives an empty list rather than an error, which FilesMatchDjxl turns into
    // its own failure.
    if (!fs::is_directory(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The extension must match one of Extensions exactly, dot and letter case included: ".JXL"
        // is not found by ".jxl".
        if (entry.is_regular_file() &&
            std::find(Extensions.begin(), Extensions.end(), entry.path().extension().string()) !=
                Extensions.end()) {
            files.push_back(entry.path());
        }
    }
    // The directory iterator's order is unspecified; sorting makes runs and their printed counts
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path TestFile(const std::string& RelativePath) {
    return fs::path(CORVALA_TESTDATA_DIR) / "modern" / RelativePath;
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& Path) {
    std::ifstream file(Path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& Path, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream file(Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

TTempFolder::TTempFolder() {
    std::random_device random;
    // Process id plus a random number keeps folders of parallel test processes, and several
    // folders in one process, apart.
    path_ = fs::temp_directory_path() /
            ("corvala-modern-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
}

TTempFolder::~TTempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool RunQuietly(const std::string& Command) {
    // Only an exit status of 0 counts as success; a killed or failing command returns false.
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string CommandOutput(const std::string& Command) {
    // pclose is the deleter, so the pipe is closed on every return; standard error is discarded
    // and the exit status is not looked at.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((Command + " 2>/dev/null").c_str(), "r"),
                                               ::pclose);
    std::string output;
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    // Reads in 4096-byte chunks until fread returns 0 at end of output or on an error.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), got);
    }
    return output;
}

std::string Quoted(const fs::path& Path) {
    std::string quoted = "'";
    for (const char c : Path.string()) {
        // POSIX single quoting: each embedded quote closes the quoting, adds an escaped quote and
        // reopens it, so a'b becomes 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

namespace {

std::optional<std::unique_ptr<TBitmap>> LoadPNG(const fs::path& Path) {
    // No file at all is nullopt, while a file the PNG reader rejects is a null bitmap inside the
    // optional.
    if (!fs::is_regular_file(Path)) {
        return std::nullopt;
    }
    auto png = std::make_unique<TPNGGraphic>();
    TMemoryStream stream(ReadFileBytes(Path));
    try {
        png->LoadFromStream(stream);
    } catch (const Exception&) {
        // heif-convert reports success even where libpng refused to write
        // the file's colour profile and left the PNG unfinished.
        return std::unique_ptr<TBitmap>();
    }
    // The reader object is itself the bitmap handed back.
    return std::unique_ptr<TBitmap>(std::move(png));
}

// Which of the top-level images heif-convert writes (as name-1, name-2, ...
// when there are several) is the primary one: the order of heif-info.
int PrimaryPosition(const fs::path& File, int& Count) {
    std::istringstream lines(CommandOutput("heif-info " + Quoted(File)));
    std::string line;
    int primary = 0;
    Count = 0;
    while (std::getline(lines, line)) {
        // rfind at position 0 is a prefix test.
        if (line.rfind("image: ", 0) == 0) {
            ++Count;
            if (line.find(", primary") != std::string::npos) {
                // The 1-based position of the last image line marked primary; with three images
                // and the second marked, Count is 3 and the result 2, and 0 when none is marked.
                primary = Count;
            }
        }
    }
    return primary;
}

}  // namespace

std::optional<std::unique_ptr<TBitmap>> HeifConvertReference(const fs::path& File,
                                                             const TTempFolder& Folder) {
    const fs::path out = Folder.Path() / "heif-reference.png";
    if (!RunQuietly("heif-convert " + Quoted(File) + " " + Quoted(out))) {
        return std::nullopt;
    }
    int count = 0;
    const int primary = PrimaryPosition(File, count);
    // With one image heif-convert uses the name given; with several, primary picks the numbered
    // file, and 0 there asks for heif-reference-0.png.
    if (count <= 1) {
        return LoadPNG(out);
    }
    return LoadPNG(Folder.Path() / ("heif-reference-" + std::to_string(primary) + ".png"));
}

bool HeifInfoNamesPrimary(const fs::path& File) {
    int count = 0;
    // True only when some "image: " line of heif-info carries ", primary".
    return PrimaryPosition(File, count) > 0;
}

std::optional<std::unique_ptr<TBitmap>> AvifdecReference(const fs::path& File,
                                                         const TTempFolder& Folder) {
    const fs::path out = Folder.Path() / "avif-reference.png";
    if (!RunQuietly("avifdec --ignore-icc --depth 8 " + Quoted(File) + " " + Quoted(out))) {
        return std::nullopt;
    }
    return LoadPNG(out);
}

namespace {

// A PNM or PAM file as djxl writes it, as a 32-bit bitmap with samples
// scaled to 8 bits; null when it is none. djxl 0.7 writes every picture
// deeper than 8 bits with full 16-bit samples, whatever MAXVAL says.
std::unique_ptr<TBitmap> LoadNetpbm(const fs::path& Path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(Path);
    // The header must lie within the first 256 bytes, or the markers below are not found and the
    // result is null.
    const std::string text(
        bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min<std::size_t>(bytes.size(), 256)));
    std::int64_t width = 0, height = 0, depth = 0, maxval = 0;
    std::size_t start = 0;
    if (text.rfind("P7\n", 0) == 0) {
        const auto end = text.find("ENDHDR\n");
        if (end == std::string::npos) {
            return nullptr;
        }
        std::istringstream header(text.substr(3, end - 3));
        std::string key;
        while (header >> key) {
            if (key == "WIDTH") {
                header >> width;
            } else if (key == "HEIGHT") {
                header >> height;
            } else if (key == "DEPTH") {
                header >> depth;
            } else if (key == "MAXVAL") {
                header >> maxval;
            } else {
                // Any other key, such as TUPLTYPE, has its single value read into key and dropped.
                header >> key;
            }
        }
        // Pixel data starts right after "ENDHDR\n", seven bytes.
        start = end + 7;
    } else if (text.rfind("P5\n", 0) == 0 || text.rfind("P6\n", 0) == 0) {
        depth = text[1] == '5' ? 1 : 3;
        std::istringstream header(text.substr(3));
        header >> width >> height >> maxval;
        // tellg points just past the maxval digits; the 3 covers the "P5\n" or "P6\n" prefix and
        // the 1 skips the single whitespace byte that ends the header.
        start = 3 + std::size_t(header.tellg()) + 1;
    } else {
        return nullptr;
    }
    const int sampleBytes = maxval > 255 ? 2 : 1;
    // For two-byte samples the divisor is 65535 whatever MAXVAL says; for one-byte samples it is
    // MAXVAL, so with MAXVAL 15 a sample of 8 becomes (8*255+7)/15 = 136.
    const std::uint32_t scale =
        maxval > 255 ? 65535 : std::uint32_t(std::max<std::int64_t>(maxval, 1));
    // The pixel data after the header must hold width*height*depth*sampleBytes bytes, computed in
    // 64 bits, before anything is read.
    if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535 ||
        bytes.size() < start ||
        bytes.size() - start < std::size_t(width * height * depth * sampleBytes)) {
        return nullptr;
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(std::int32_t(width), std::int32_t(height));
    // Depth 2 is gray plus alpha and depth 4 RGBA; for those, alpha is the last sample.
    const bool alpha = depth == 2 || depth == 4;
    bitmap->SetHasAlpha(alpha);
    const std::uint8_t* in = bytes.data() + start;
    const auto sample = [&]() {
        std::uint32_t v = *in++;
        if (sampleBytes == 2) {
            // Two-byte samples are big-endian.
            v = (v << 8) | *in++;
        }
        // Adding half the divisor rounds to nearest, and the min keeps the result within a byte.
        return std::uint8_t(std::min<std::uint32_t>(255, (v * 255 + scale / 2) / scale));
    };
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap->ScanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t c[4] = {0, 0, 0, 255};
            for (int k = 0; k < depth; ++k) {
                c[k] = sample();
            }
            const bool gray = depth <= 2;
            // Memory order is blue, green, red, alpha; gray depths copy their one sample into all
            // three colour bytes.
            row[4 * x + 2] = c[0];
            row[4 * x + 1] = gray ? c[0] : c[1];
            row[4 * x] = gray ? c[0] : c[2];
            row[4 * x + 3] = alpha ? c[depth - 1] : 255;
        }
    }
    return bitmap;
}

}  // namespace

std::optional<std::unique_ptr<TBitmap>> DjxlReference(const fs::path& File,
                                                      const TTempFolder& Folder) {
    // djxl 0.7 writes PAM only for pictures with alpha, PPM only for those
    // without, and float pictures only when asked for 16 bits (its PNG
    // writer garbles 16-bit pictures, and asking for 8 bits garbles others).
    for (const char* options :
         {".pam", ".ppm", ".ppm --bits_per_sample=16", ".pam --bits_per_sample=16"}) {
        const std::string option(options);
        // Each option string is the four-character extension followed by any flags, which are
        // appended to the command.
        const std::string extension = option.substr(0, 4);
        // The folder is emptied before each attempt so a file from an earlier attempt or an
        // earlier call is not taken for this one's output.
        for (const auto& entry : fs::directory_iterator(Folder.Path())) {
            fs::remove(entry.path());
        }
        const fs::path out = Folder.Path() / ("jxl-reference" + extension);
        if (!RunQuietly("djxl " + Quoted(File) + " " + Quoted(out) + option.substr(4))) {
            // A nonzero exit moves on to the next option; if all four fail the result is nullopt.
            continue;
        }
        // Animations come out one file per frame, and pictures with extra
        // channels beside them: the first file is the picture itself.
        for (const char* suffix : {"", "-00", "-0", "-ec0"}) {
            const fs::path candidate =
                Folder.Path() / ("jxl-reference" + std::string(suffix) + extension);
            if (fs::exists(candidate)) {
                // The plain name is tried first, then the per-frame and extra-channel names in
                // this order.
                return LoadNetpbm(candidate);
            }
        }
        // djxl exited 0 but none of the expected names exists: a null bitmap, which FilesMatchDjxl
        // rejects.
        return std::unique_ptr<TBitmap>();
    }
    return std::nullopt;
}

TRGBA PixelAt(const TBitmap& Bitmap, std::int32_t X, std::int32_t Y) {
    const std::uint8_t* row = Bitmap.ScanLine(Y);
    switch (Bitmap.PixelFormat()) {
        case pf8bit: {
            const TPalette& palette = Bitmap.Palette();
            // An index past the end of the palette reads as a value-initialized entry instead of
            // running off the palette; alpha is always opaque.
            const TPaletteEntry e = row[X] < palette.size() ? palette[row[X]] : TPaletteEntry{};
            return {e.peRed, e.peGreen, e.peBlue, 255};
        }
        case pf24bit:
            // 24-bit rows hold blue, green, red.
            return {row[3 * X + 2], row[3 * X + 1], row[3 * X], 255};
        case pf32bit:
        case pfDevice:
            // The fourth byte counts as alpha only when the bitmap says it has alpha; otherwise
            // the pixel is opaque.
            return {row[4 * X + 2], row[4 * X + 1], row[4 * X],
                    Bitmap.HasAlpha() ? row[4 * X + 3] : std::uint8_t(255)};
        default:
            throw Exception("no pixel access for this bitmap format");
    }
}

TDifference Compare(const TBitmap& Ours, const TBitmap& Reference) {
    TDifference d;
    d.SameSize = Ours.Width() == Reference.Width() && Ours.Height() == Reference.Height();
    // Sizes that differ leave Color and Alpha at 0 with SameSize false, which WithinTolerance
    // rejects; equal empty bitmaps return before the per-pixel division below, which would divide
    // by zero.
    if (!d.SameSize || Ours.Empty()) {
        return d;
    }
    const auto onWhite = [](std::uint8_t c, std::uint8_t a) {
        // Lays the colour over white: alpha 0 gives 255 whatever the colour, so fully transparent
        // pixels always match, and colour 0 at alpha 128 gives (0 + 255*127)/255 = 127.
        return (double(c) * a + 255.0 * (255 - a)) / 255.0;
    };
    double color = 0;
    double alpha = 0;
    for (std::int32_t y = 0; y < Ours.Height(); ++y) {
        for (std::int32_t x = 0; x < Ours.Width(); ++x) {
            const TRGBA a = PixelAt(Ours, x, y);
            const TRGBA b = PixelAt(Reference, x, y);
            color += std::abs(onWhite(a.R, a.A) - onWhite(b.R, b.A)) +
                     std::abs(onWhite(a.G, a.A) - onWhite(b.G, b.A)) +
                     std::abs(onWhite(a.B, a.A) - onWhite(b.B, b.A));
            alpha += std::abs(int(a.A) - int(b.A));
        }
    }
    const double pixels = double(Ours.Width()) * Ours.Height();
    // Averaged over all pixels and three channels: a 1x1 pair differing by 6 in red only gives
    // 2.0.
    d.Color = color / (3 * pixels);
    d.Alpha = alpha / pixels;
    return d;
}

std::string Describe(const TDifference& Difference) {
    // Without equal sizes the differences are not computed, so only the size is reported.
    if (!Difference.SameSize) {
        return "sizes differ";
    }
    std::ostringstream text;
    text << "mean difference per channel " << Difference.Color << ", alpha " << Difference.Alpha;
    return text.str();
}

}  // namespace corvala::modern
