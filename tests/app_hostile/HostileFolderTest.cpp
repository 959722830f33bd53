// A folder of everything that can go wrong: every image extension holding
// random bytes, empty files, truncated and bit-flipped pictures of every
// format, pictures that claim to be huge, odd names (spaces, quotes,
// bytes that are not UTF-8, 250 characters), a symbolic link loop, a
// dangling link, a file and a folder nobody may read, a file deleted between
// the build and the drawing, and ten thousand small pictures in one folder.
// The archive builds, every page draws, the batch print writes a PDF with
// every readable name's caption, and no file of the folder is changed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "app/archive/ArchiveBuilder.h"
#include "app/platform/ProgressControl.h"
#include "app/print/BatchPrint.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/Pagination.h"
#include "tests/support/FakeProgress.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;

const char* const kExtensions[] = {
    ".jpg",  ".JPEG", ".png",  ".tif", ".TIFF", ".psd", ".pdd", ".bmp", ".dib", ".rle", ".heic",
    ".HEIF", ".avif", ".webp", ".jxl", ".gif",  ".dng", ".CR2", ".nef", ".cr3", ".arw", ".raf"};

// Writes the bytes under a name given as raw bytes (not necessarily UTF-8).
void WriteRaw(const std::string& Path, const std::string& Bytes) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << Path;
    ASSERT_EQ(::write(fd, Bytes.data(), Bytes.size()), ssize_t(Bytes.size()));
    ::close(fd);
}

std::string ReadRaw(const fs::path& Path) {
    std::ifstream file(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// What a file's state is: its kind and permissions, size and time of last
// change, and the checksum of its bytes where this process may read them.
struct TFileState {
    mode_t Mode = 0;
    off_t Size = 0;
    std::int64_t ModifiedNs = 0;
    QByteArray Checksum;
    bool operator==(const TFileState&) const = default;
};

void PrintTo(const TFileState& state, std::ostream* out) {
    *out << "mode " << std::oct << state.Mode << std::dec << ", " << state.Size << " bytes, "
         << (state.Checksum.isEmpty() ? "unreadable" : state.Checksum.toHex().toStdString());
}

// The state of every regular file below the root, links not followed;
// folders this process may not enter are passed over.
std::map<std::string, TFileState> FileStates(const std::string& Root) {
    std::map<std::string, TFileState> states;
    for (const auto& entry :
         fs::recursive_directory_iterator(Root, fs::directory_options::skip_permission_denied)) {
        struct stat info {};
        if (entry.is_symlink() || ::lstat(entry.path().c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        TFileState& state = states[entry.path().string()];
        state.Mode = info.st_mode;
        state.Size = info.st_size;
        state.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        if (::access(entry.path().c_str(), R_OK) == 0) {
            state.Checksum = QCryptographicHash::hash(
                QByteArray::fromStdString(ReadRaw(entry.path())), QCryptographicHash::Sha256);
        }
    }
    return states;
}

// A small valid PNG, for the folder of many pictures.
std::string TinyPng() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void MakeHostileFolder(const std::string& Root) {
    fs::create_directories(Root + "/sub dir");
    std::mt19937 random(7);
    auto noise = [&](std::size_t Size) {
        std::string bytes(Size, '\0');
        for (char& c : bytes) {
            c = char(random());
        }
        return bytes;
    };
    for (const char* extension : kExtensions) {
        WriteRaw(Root + "/random" + extension, noise(3000));
        WriteRaw(Root + "/empty" + extension, "");
        WriteRaw(Root + "/sub dir/it's \"quoted\" and spaced" + extension, noise(100));
        WriteRaw(Root + "/latin\xE9\xFF" + extension, noise(500));
    }
    WriteRaw(Root + "/" + std::string(246, 'n') + ".png", noise(64));
    // Truncated and bit-flipped real pictures of each format the shared
    // test images have.
    const std::string testdata = CORVALA_TESTDATA_DIR;
    for (const char* name :
         {"pngsuite/basn2c08.png", "tiff/jello.tif", "psd/gray1.psd", "jpeg/testorig.jpg",
          "tiff/quad-jpeg.tif", "tiff/fax2d.tif",
          "modern/heic/strukturag-libheif/examples/example.heic",
          "modern/avif/pillow/Tests/images/avif/transparency.avif",
          "modern/webp/image-rs-image/tests/images/webp/extended_images/lossy_alpha.webp",
          "modern/jxl/libjxl-conformance/testcases/grayscale/input.jxl",
          "modern/gif/image-rs-image/tests/images/gif/simple/sample_1.gif",
          "modern/raw/tinydng/colorchart.dng"}) {
        const std::string bytes = ReadRaw(testdata + "/" + name);
        if (!bytes.empty()) {
            const std::string base = fs::path(name).filename().string();
            WriteRaw(Root + "/half-" + base, bytes.substr(0, bytes.size() / 2));
            WriteRaw(Root + "/tiny-" + base, bytes.substr(0, 40));
            std::string flipped = bytes;
            for (std::size_t at = flipped.size() / 3; at < flipped.size(); at += 97) {
                flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
            }
            WriteRaw(Root + "/flipped-" + base, flipped);
        }
    }
    // Pictures that claim to be huge: an AVIF whose size box says
    // 17000 x 17000, and a real 200-megapixel HEIC.
    std::string avif = ReadRaw(testdata + "/modern/avif/pillow/Tests/images/avif/rot0mir1.avif");
    if (const std::size_t ispe = avif.find("ispe"); ispe != std::string::npos) {
        const std::string huge("\0\0\x42\x68\0\0\x42\x68", 8);  // 17000 twice
        avif.replace(ispe + 8, 8, huge);
        WriteRaw(Root + "/huge.avif", avif);
    }
    const std::string big = ReadRaw(
        testdata + "/modern/heic/bigcat88-pillow_heif/tests/images/heif_special/200MP.heic");
    if (!big.empty()) {
        WriteRaw(Root + "/200MP.heic", big);
    }
    WriteRaw(Root + "/doomed.png", noise(200));
    fs::create_directory_symlink("..", Root + "/sub dir/loop");
    fs::create_symlink(Root + "/nowhere.jpg", Root + "/dangling.jpg");

    const std::string png = TinyPng();
    WriteRaw(Root + "/locked.png", png);
    fs::create_directories(Root + "/Locked dir");
    WriteRaw(Root + "/Locked dir/hidden.jpg", png);
    fs::create_directories(Root + "/many");
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/many/img%05d.png", i);
        WriteRaw(Root + name, png);
    }
}

QString PdfText(const QString& Pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), Pdf, QStringLiteral("-")});
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The steps a user takes, each failure its own exit status. Runs in a child
// process without root's rights, so that the locked file and folder are
// really unreadable.
[[noreturn]] void BuildDrawAndPrint(const std::string& Root, const QString& Pdf) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(2);
    }
    testing::TFakeProgress progress;
    QStringList files;
    BuildFileList(QString::fromStdString(Root), progress, files);
    if (files.size() < 10040 || !files.contains(QStringLiteral("/locked.png")) ||
        files.contains(QStringLiteral("/Locked dir/hidden.jpg"))) {
        _exit(3);
    }
    fs::remove(Root + "/doomed.png");

    TPageContext context;
    context.PageRect = {0, 0, 1200, 900};
    context.FileList = files;
    context.RootFolder = QString::fromStdString(Root);
    context.Rows = 4;
    context.Columns = 5;
    context.Pagination = Paginate(files, context.Rows, context.Columns);
    context.Title = QStringLiteral("hostile");
    if (context.Pagination.PageCount < files.size() / 20) {
        _exit(4);
    }
    for (std::int64_t page = 1; page <= context.Pagination.PageCount; ++page) {
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawPage(painter, context, page, progress);
    }

    TBatchOptions options;
    options.Folder = QString::fromStdString(Root);
    options.OutputFile = Pdf;
    options.Rows = 30;
    // Columns wide enough for the longest name at the rows' small type.
    options.Columns = 10;
    QString errors;
    QTextStream err(&errors);
    _exit(RunBatchPrint(options, err) == 0 ? 0 : 5);
}

TEST(HostileFolderDeathTest, BuildsDrawsAndPrintsWithoutChangingAFile) {
    CORVALA_REQUIRE_TESTDATA();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const std::string root = (work.path() + "/hostile").toStdString();
    const QString out = work.path() + "/out";
    MakeHostileFolder(root);

    // Open to the child without root's rights, apart from the locked pair.
    ASSERT_TRUE(QDir().mkpath(out));
    for (const std::string& path : {work.path().toStdString(), out.toStdString(), root}) {
        ASSERT_EQ(chmod(path.c_str(), 0777), 0) << path;
    }
    ASSERT_EQ(chmod((root + "/locked.png").c_str(), 0), 0);
    ASSERT_EQ(chmod((root + "/Locked dir").c_str(), 0), 0);
    // Taken as the child finds the folder and leaves it: a user who is not
    // root can read neither the locked file nor the locked folder either.
    const auto before = FileStates(root);
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const QString pdf = out + "/archive.pdf";
    EXPECT_EXIT(BuildDrawAndPrint(root, pdf), ::testing::ExitedWithCode(0), "");
    auto after = FileStates(root);
    chmod((root + "/Locked dir").c_str(), 0755);

    EXPECT_EQ(ReadRaw(pdf.toStdString()).substr(0, 5), "%PDF-");
    const QString text = PdfText(pdf);
    for (const char* caption :
         {"locked.png", "random.jpg", "empty.psd", "half-testorig.jpg", "tiny-jello.tif",
          "img00000.png", "img09999.png", "random.heic", "flipped-example.heic", "huge.avif",
          "200MP.heic", "half-colorchart.dng", "flipped-sample_1.gif", "empty.jxl"}) {
        EXPECT_TRUE(text.contains(QLatin1String(caption))) << caption;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("hidden.jpg")));
    EXPECT_FALSE(text.contains(QStringLiteral("doomed.png")));

    auto expected = before;
    expected.erase(root + "/doomed.png");
    EXPECT_EQ(after, expected);
    // QDir cannot name the files whose names are not UTF-8.
    fs::remove_all(root);
}

}  // namespace
}  // namespace corvala
