// The preview and the desktop's shared thumbnail cache: what it leaves
// there, and what it takes from there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include "TestProgress.h"
#include "app/platform/DesktopThumbnails.h"
#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/ThumbnailCache.h"

namespace corvala {
namespace {

// The page size fixes the cell width through the layout, and that width picks the cache folder a
// thumbnail goes to.
constexpr int kPageW = 1558;
constexpr int kPageH = 1195;
// The picture on disk is red and planted thumbnails are green, so the colour at a cell's centre
// shows which of the two was drawn.
const QColor kRed(220, 0, 0);
const QColor kGreen(0, 200, 0);

// A tolerance of 24 per channel absorbs JPEG and scaling error.
bool Near(QRgb pixel, QColor color, int tolerance = 24) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Returns only the permission bits (the 07777 mask drops the file type) and -1 when stat fails, so
// a missing path never matches 0600 or 0700.
int Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The name the standard gives a file's thumbnails, worked out here apart
// from the code under test: the MD5 of file:// and the path in UTF-8 with
// every byte but letters, digits, "-._~/" percent-encoded.
QString StandardName(const QString& path) {
    // "/" is passed as a character not to encode, so the path's slashes stay as they are, while
    // the accented letters and the space are encoded.
    const QByteArray uri = "file://" + QUrl::toPercentEncoding(path, "/");
    // Hex MD5 digest plus ".png", the file name used in every size folder.
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           ".png";
}

// Each test points XDG_CACHE_HOME at its own temporary folder, so thumbnails are written and read
// under cacheHome_/thumbnails and never in the user's real cache; TearDown restores the previous
// value.
class DesktopThumbnailsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlatformReaders(); }

    void SetUp() override {
        ASSERT_TRUE(cacheHome_.isValid() && pictures_.isValid());
        previousCacheHome_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cacheHome_.path().toLocal8Bit());
        root_ = cacheHome_.path() + "/thumbnails";
        // 3000 x 2000 red, under a name that needs encoding in its URI.
        wide_ = pictures_.path() + QStringLiteral("/\u00c9t\u00e9 1.jpg");
        QImage wide(3000, 2000, QImage::Format_RGB32);
        wide.fill(kRed);
        ASSERT_TRUE(wide.save(wide_, "JPG", 90));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", previousCacheHome_); }

    // A preview page (a thumbnail cache given) of one row of the files.
    TPageContext Context(const QStringList& files, int columns) {
        // File list entries are "/name" relative to RootFolder, which is taken from the first
        // file, so every file given must sit in the same folder.
        TPageContext c;
        c.PageRect = {0, 0, kPageW, kPageH};
        for (const QString& file : files) {
            c.FileList << "/" + QFileInfo(file).fileName();
        }
        c.RootFolder = QFileInfo(files.front()).path();
        c.Rows = 1;
        c.Columns = columns;
        c.Pagination = Paginate(c.FileList, 1, columns);
        // Setting a thumbnail cache marks this as a preview; the tests set it to null to stand for
        // printing.
        c.Cache = &memory_;
        return c;
    }

    QImage Draw(TPageContext context) {
        // Clearing the in-memory cache forces each draw to go back to disk, so one draw's
        // thumbnails cannot hide what the next draw does with the desktop cache.
        memory_.Clear();
        QImage image(kPageW, kPageH, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawPage(painter, context, 1, progress_);
        return image;
    }

    // The middle of a cell's thumbnail area.
    static QPoint CellCentre(const TPageContext& context, int column) {
        // The same layout the renderer computes. ThumbRect is relative to the area inside the
        // margins, so it is moved by the margin to get page coordinates.
        const TPageLayout g = ComputePageLayout(context.PageRect, 1, context.Columns);
        TRect area = g.ThumbRect(1.0, column);
        area.Offset(g.Margin, g.Margin);
        return {(area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2};
    }

    // A thumbnail of one colour placed in the cache as another program
    // would leave it.
    void PlaceThumbnail(const QString& folder, QSize size, QColor colour, std::int64_t mtime) {
        ASSERT_TRUE(QDir().mkpath(root_ + "/" + folder));
        QImage thumbnail(size, QImage::Format_RGB32);
        thumbnail.fill(colour);
        // These are the tags the loader compares with the file; the mtime argument lets a test
        // plant a stale thumbnail.
        thumbnail.setText("Thumb::URI", QUrl::fromLocalFile(wide_).toEncoded());
        thumbnail.setText("Thumb::MTime", QString::number(mtime));
        ASSERT_TRUE(thumbnail.save(root_ + "/" + folder + "/" + StandardName(wide_), "PNG"));
    }

    // Whole seconds, matching the resolution of the Thumb::MTime tag.
    std::int64_t WideMTime() const { return QFileInfo(wide_).lastModified().toSecsSinceEpoch(); }

    // Every thumbnail the cache holds, as paths below its root.
    QStringList CachedFiles() const {
        QStringList found;
        const QDir root(root_);
        // Only the size folders are listed, so failure records under "fail" never count here.
        for (const char* folder : {"normal", "large", "x-large", "xx-large"}) {
            for (const QString& name : QDir(root_ + "/" + folder).entryList(QDir::Files)) {
                found << QString(folder) + "/" + name;
            }
        }
        return found;
    }

    QTemporaryDir cacheHome_;
    QTemporaryDir pictures_;
    QByteArray previousCacheHome_;
    QString root_;
    QString wide_;
    TThumbnailCache memory_;
    test::TTestProgress progress_;
};

TEST_F(DesktopThumbnailsTest, DrawingAPageLeavesStandardThumbnails) {
    // Two columns draw the picture 270 pixels wide (x-large); six, under
    // 256 (large).
    struct Case {
        int columns;
        const char* folder;
        QSize size;
    };
    // 3000 × 2000 fitted into a 512 box gives 512 × 341 (2000·512/3000 = 341.3); into 256 it gives
    // 256 × 171 (170.7 rounded up to the nearest pixel).
    for (const Case& c : {Case{2, "x-large", {512, 341}}, Case{6, "large", {256, 171}}}) {
        SCOPED_TRACE(c.folder);
        // Each case starts with no cache, so the mode checks see folders this draw created.
        QDir(root_).removeRecursively();
        Draw(Context({wide_}, c.columns));
        const QString path = root_ + "/" + c.folder + "/" + StandardName(wide_);
        EXPECT_EQ(CachedFiles(), QStringList(QString(c.folder) + "/" + StandardName(wide_)));
        EXPECT_EQ(Mode(root_), 0700);
        EXPECT_EQ(Mode(root_ + "/" + c.folder), 0700);
        EXPECT_EQ(Mode(path), 0600);
        // QImageReader::text splits keys at their first colon: the tags
        // are read from the image.
        const QImage reader(path, "png");
        EXPECT_EQ(reader.size(), c.size);
        // The URI tag is encoded the same way as StandardName's input.
        EXPECT_EQ(reader.text("Thumb::URI"), "file://" + QUrl::toPercentEncoding(wide_, "/"));
        EXPECT_EQ(reader.text("Thumb::MTime").toLongLong(), WideMTime());
        // The tags record the source file's size in bytes and its full pixel dimensions, not those
        // of the thumbnail.
        EXPECT_EQ(reader.text("Thumb::Size").toLongLong(), QFileInfo(wide_).size());
        EXPECT_EQ(reader.text("Thumb::Image::Width"), "3000");
        EXPECT_EQ(reader.text("Thumb::Image::Height"), "2000");
        EXPECT_EQ(reader.text("Software"), "Corvala " CORVALA_VERSION);
        EXPECT_TRUE(Near(reader.pixel(c.size.width() / 2, c.size.height() / 2), kRed));
    }
}

TEST_F(DesktopThumbnailsTest, ACurrentThumbnailIsDrawnInPlaceOfThePicture) {
    PlaceThumbnail("x-large", {512, 341}, kGreen, WideMTime());
    const TPageContext context = Context({wide_}, 2);
    const QImage page = Draw(context);
    // Green at the centre means the planted thumbnail was drawn instead of the decoded red
    // picture.
    EXPECT_TRUE(Near(page.pixel(CellCentre(context, 0)), kGreen));
    // Nothing of its own written: the one there serves.
    EXPECT_EQ(CachedFiles(), QStringList("x-large/" + StandardName(wide_)));
}

TEST_F(DesktopThumbnailsTest, ThumbnailsThatCannotServeAreNotUsed) {
    struct Case {
        const char* what;
        const char* folder;
        QSize size;
        std::int64_t mtimeOffset;
        bool upright;
        bool colourManaged;
    };
    // In turn: an mtime one second off; a 128-pixel thumbnail for a cell about 270 wide; a 512
    // image in the 256 folder; and pictures not turned upright or not colour managed. None of
    // these may use the planted thumbnail.
    const Case cases[] = {
        {"another modification time", "x-large", {512, 341}, 1, true, true},
        {"too small for the cell", "normal", {128, 85}, 0, true, true},
        {"too large for its folder", "large", {512, 341}, 0, true, true},
        {"pictures kept as stored", "x-large", {512, 341}, 0, false, true},
        {"colour management off", "x-large", {512, 341}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root_).removeRecursively();
        PlaceThumbnail(c.folder, c.size, kGreen, WideMTime() + c.mtimeOffset);
        TPageContext context = Context({wide_}, 2);
        context.TurnUpright = c.upright;
        context.ColourManaged = c.colourManaged;
        const QImage page = Draw(context);
        // Red: each time the picture was decoded instead.
        EXPECT_TRUE(Near(page.pixel(CellCentre(context, 0)), kRed));
    }
    // The stale one was replaced by a current thumbnail of the picture.
    QDir(root_).removeRecursively();
    // An mtime 100 seconds off marks this thumbnail as stale.
    PlaceThumbnail("x-large", {512, 341}, kGreen, WideMTime() - 100);
    Draw(Context({wide_}, 2));
    const QImage replaced(root_ + "/x-large/" + StandardName(wide_), "png");
    EXPECT_EQ(replaced.text("Thumb::MTime").toLongLong(), WideMTime());
    // (256, 170) is the centre of the 512 × 341 thumbnail, now red from the picture.
    EXPECT_TRUE(Near(replaced.pixel(256, 170), kRed));
}

TEST_F(DesktopThumbnailsTest, AFileThatFailsIsRecordedOnceAndStillShowsWhy) {
    const QString broken = pictures_.path() + "/broken.jpg";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not a JPEG at all");
    file.close();
    // The failure record uses the same standard name, under a folder for this program and its
    // version.
    const QString failure = root_ + "/fail/corvala-" CORVALA_VERSION "/" + StandardName(broken);
    // Two runs: the second must still report the reason and must not add a second record.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        TPageContext context = Context({broken}, 2);
        QStringList reasons;
        context.OnUnreadable = [&reasons](const QString&, const QString& reason) {
            reasons << reason;
        };
        Draw(context);
        // The reason is reported on every run, so an existing failure record does not silence the
        // callback.
        EXPECT_EQ(reasons, QStringList("Damaged file"));
        EXPECT_TRUE(CachedFiles().isEmpty());
        ASSERT_TRUE(QFileInfo::exists(failure));
        EXPECT_EQ(Mode(failure), 0600);
        EXPECT_EQ(Mode(root_ + "/fail"), 0700);
        EXPECT_EQ(Mode(root_ + "/fail/corvala-" CORVALA_VERSION), 0700);
        const QImage reader(failure, "png");
        EXPECT_EQ(reader.text("Thumb::URI"), QUrl::fromLocalFile(broken).toEncoded());
        EXPECT_EQ(reader.text("Thumb::MTime").toLongLong(),
                  QFileInfo(broken).lastModified().toSecsSinceEpoch());
        // Exactly one record after both runs.
        EXPECT_EQ(QDir(root_ + "/fail/corvala-" CORVALA_VERSION).entryList(QDir::Files).size(), 1);
    }
}

TEST_F(DesktopThumbnailsTest, NothingIsLeftWhereNoThumbnailIsWanted) {
    // A picture inside the cache itself.
    ASSERT_TRUE(QDir().mkpath(root_ + "/elsewhere"));
    // A picture inside the cache root itself must never get a thumbnail.
    const QString inside = root_ + "/elsewhere/inside.jpg";
    ASSERT_TRUE(QFile::copy(wide_, inside));
    Draw(Context({inside}, 2));
    EXPECT_TRUE(CachedFiles().isEmpty());
    // Printing (no thumbnail cache), and the option turned off.
    TPageContext print = Context({wide_}, 2);
    print.Cache = nullptr;
    Draw(print);
    TPageContext off = Context({wide_}, 2);
    off.ShareThumbnails = false;
    Draw(off);
    // One check covers both draws: printing with no cache, and sharing turned off.
    EXPECT_TRUE(CachedFiles().isEmpty());
}

// Printing always decodes, even when a current, large-enough thumbnail is in xx-large, so the page
// shows red.
TEST_F(DesktopThumbnailsTest, PrintingDecodesEvenWithAThumbnailThere) {
    PlaceThumbnail("xx-large", {1024, 683}, kGreen, WideMTime());
    TPageContext print = Context({wide_}, 2);
    print.Cache = nullptr;
    const QImage page = Draw(print);
    EXPECT_TRUE(Near(page.pixel(CellCentre(print, 0)), kRed));
}

}  // namespace
}  // namespace corvala
