// A folder of everything that can go wrong: every image extension holding
// random bytes, empty files, truncated pictures, odd names (spaces, quotes,
// bytes that are not UTF-8, 250 characters), a symbolic link loop, a
// dangling link and a file deleted between the build and the drawing. The
// archive builds, every page draws, the batch print writes a PDF, and no
// file of the folder is changed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "app/ArchiveBuilder.h"
#include "app/BatchPrint.h"
#include "app/PageRenderer.h"
#include "app/Pagination.h"
#include "app/ProgressControl.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

namespace fs = std::filesystem;

const char* const kExtensions[] = {".jpg", ".JPEG", ".png", ".tif", ".TIFF",
                                   ".psd", ".pdd",  ".bmp", ".dib", ".rle"};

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

// Checksums of every regular file below the root, links not followed.
std::map<std::string, QByteArray> Checksums(const std::string& Root) {
    std::map<std::string, QByteArray> sums;
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            const std::string bytes = ReadRaw(entry.path());
            sums[entry.path().string()] = QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                                                   QCryptographicHash::Sha256);
        }
    }
    return sums;
}

TEST(HostileFolder, BuildsDrawsAndPrintsWithoutChangingAFile) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const std::string root = (work.path() + "/hostile").toStdString();
    fs::create_directories(root + "/sub dir");
    std::mt19937 random(7);
    auto noise = [&](std::size_t Size) {
        std::string bytes(Size, '\0');
        for (char& c : bytes) {
            c = char(random());
        }
        return bytes;
    };
    for (const char* extension : kExtensions) {
        WriteRaw(root + "/random" + extension, noise(3000));
        WriteRaw(root + "/empty" + extension, "");
        WriteRaw(root + "/sub dir/it's \"quoted\" and spaced" + extension, noise(100));
        WriteRaw(root + "/latin\xE9\xFF" + extension, noise(500));
    }
    WriteRaw(root + "/" + std::string(246, 'n') + ".png", noise(64));
    // Truncated real pictures of each format the shared test images have.
    const std::string testdata = CORVALA_TESTDATA_DIR;
    for (const char* name : {"pngsuite/basn2c08.png", "tiff/jello.tif", "psd/gray1.psd",
                             "jpeg/testorig.jpg", "tiff/quad-jpeg.tif", "tiff/fax2d.tif"}) {
        const std::string bytes = ReadRaw(testdata + "/" + name);
        if (!bytes.empty()) {
            const std::string base = fs::path(name).filename().string();
            WriteRaw(root + "/half-" + base, bytes.substr(0, bytes.size() / 2));
            WriteRaw(root + "/tiny-" + base, bytes.substr(0, 40));
        }
    }
    WriteRaw(root + "/doomed.png", noise(200));
    fs::create_directory_symlink("..", root + "/sub dir/loop");
    fs::create_symlink(root + "/nowhere.jpg", root + "/dangling.jpg");
    const auto before = Checksums(root);

    testing::TFakeProgress progress;
    QStringList files;
    BuildFileList(QString::fromStdString(root), progress, files);
    EXPECT_GE(files.size(), 40);
    fs::remove(root + "/doomed.png");

    TPageContext context;
    context.PageRect = {0, 0, 1200, 900};
    context.FileList = files;
    context.RootFolder = QString::fromStdString(root);
    context.Rows = 4;
    context.Columns = 5;
    context.Pagination = Paginate(files, context.Rows, context.Columns);
    context.Title = QStringLiteral("hostile");
    for (std::int64_t page = 1; page <= context.Pagination.PageCount; ++page) {
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawPage(painter, context, page, progress);
    }

    TBatchOptions options;
    options.Folder = QString::fromStdString(root);
    options.OutputFile = work.path() + "/out.pdf";
    QString errors;
    QTextStream err(&errors);
    EXPECT_EQ(RunBatchPrint(options, err), 0) << errors.toStdString();
    EXPECT_EQ(ReadRaw(options.OutputFile.toStdString()).substr(0, 5), "%PDF-");

    auto after = Checksums(root);
    auto expected = before;
    expected.erase(root + "/doomed.png");
    EXPECT_EQ(after, expected);
    // QDir cannot name the files whose names are not UTF-8.
    fs::remove_all(root);
}

}  // namespace
}  // namespace corvala
