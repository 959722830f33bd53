// The worker pipeline, the thumbnail cache and Cancel while workers decode.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/platform/PlatformReaders.h"
#include "app/sheet/PageLayout.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/ThumbnailCache.h"
#include "app/sheet/ThumbnailPipeline.h"
#include "imaging/WarningHook.h"
#include "tests/support/FakeProgress.h"
#include "tests/support/TestData.h"

namespace corvala {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TRenderedThumbnail Marked(int mark) {
    TRenderedThumbnail result;
    result.Readable = true;
    result.Fit = {0, 0, mark, 1};
    return result;
}

TEST(ThumbnailPipeline, ResultsComeInOrderWhateverFinishesFirst) {
    TThumbnailPipeline pipeline(2);
    EXPECT_EQ(pipeline.MaxInFlight(), 4);
    // The first job is the slowest; a cached result sits between the jobs.
    pipeline.Submit([] {
        std::this_thread::sleep_for(milliseconds(60));
        return Marked(1);
    });
    pipeline.SubmitReady(Marked(2));
    pipeline.Submit([] { return Marked(3); });
    pipeline.Submit([]() -> TRenderedThumbnail { throw std::runtime_error("reader failed"); });
    EXPECT_EQ(pipeline.InFlight(), 4);
    EXPECT_EQ(pipeline.TakeNext().Fit.Right, 1);
    EXPECT_EQ(pipeline.TakeNext().Fit.Right, 2);
    EXPECT_EQ(pipeline.TakeNext().Fit.Right, 3);
    // A job that raises leaves its cell blank.
    EXPECT_FALSE(pipeline.TakeNext());
    EXPECT_FALSE(pipeline.TakeNext());
    EXPECT_EQ(pipeline.InFlight(), 0);
}

// A reader's warning on a worker is shown by the drawing thread, through
// the program's hook, while the worker waits for it.
TEST(ThumbnailPipeline, WarningsAreShownByTheDrawingThread) {
    std::vector<std::thread::id> shownOn;
    std::vector<std::string> texts;
    const TWarningHook previous =
        SetWarningHook([&](const std::string& caption, const std::string& text) {
            shownOn.push_back(std::this_thread::get_id());
            texts.push_back(caption + ": " + text);
        });
    {
        TThumbnailPipeline pipeline(2);
        std::atomic<bool> workerWentOn{false};
        pipeline.Submit([&] {
            ShowWarning("Warning", "strip ends early");
            workerWentOn = true;
            return Marked(7);
        });
        EXPECT_EQ(pipeline.TakeNext().Fit.Right, 7);
        EXPECT_TRUE(workerWentOn);
    }
    SetWarningHook(previous);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Warning: strip ends early");
    EXPECT_EQ(shownOn[0], std::this_thread::get_id());
}

// A page given up while a worker waits to show a warning: the warning is
// dropped and the pipeline still ends.
TEST(ThumbnailPipeline, GivingUpReleasesAWaitingWorker) {
    int shown = 0;
    const TWarningHook previous =
        SetWarningHook([&](const std::string&, const std::string&) { ++shown; });
    std::atomic<bool> waiting{false};
    {
        TThumbnailPipeline pipeline(1);
        pipeline.Submit([&] {
            waiting = true;
            ShowWarning("Warning", "never shown");
            return Marked(1);
        });
        pipeline.Submit([] { return Marked(2); });
        while (!waiting) {
            std::this_thread::yield();
        }
    }
    SetWarningHook(previous);
    EXPECT_EQ(shown, 0);
}

TEST(ThumbnailCache, LeastRecentlyUsedGoFirst) {
    const auto thumb = [](int width) {
        TRenderedThumbnail t;
        t.Readable = true;
        t.Pixels = QImage(width, 100, QImage::Format_RGB32);  // width * 400 bytes
        return t;
    };
    const auto key = [](const char* path) {
        TThumbnailKey k;
        k.Path = QString::fromLatin1(path);
        k.BitmapWidth = 100;
        k.BitmapHeight = 100;
        return k;
    };
    TThumbnailCache cache(100 * 400 * 3 + 3 * 256);
    cache.Insert(key("a"), thumb(100));
    cache.Insert(key("b"), thumb(100));
    cache.Insert(key("c"), thumb(100));
    EXPECT_EQ(cache.Count(), 3u);
    ASSERT_TRUE(cache.Find(key("a")));  // a is now the most recent
    cache.Insert(key("d"), thumb(100));
    EXPECT_FALSE(cache.Find(key("b")));
    EXPECT_TRUE(cache.Find(key("a")));
    EXPECT_TRUE(cache.Find(key("c")));
    EXPECT_TRUE(cache.Find(key("d")));
    EXPECT_LE(cache.Bytes(), 100 * 400 * 3 + 3 * 256);

    // Another target size or orientation choice is another entry.
    TThumbnailKey other = key("a");
    other.BitmapWidth = 101;
    EXPECT_FALSE(cache.Find(other));
    other = key("a");
    other.Upright = false;
    EXPECT_FALSE(cache.Find(other));

    // Larger than the whole cache: not kept; unreadable files neither.
    cache.Insert(key("huge"), thumb(400));
    EXPECT_FALSE(cache.Find(key("huge")));
    cache.Insert(key("blank"), TRenderedThumbnail{});
    EXPECT_FALSE(cache.Find(key("blank")));
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0);
}

class PageWorkTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlatformReaders(); }

    static void WritePhoto(const QString& path, const QColor& color, int width, int height) {
        QImage photo(width, height, QImage::Format_RGB32);
        photo.fill(color);
        // Some detail, so that decoding has work to do.
        QPainter painter(&photo);
        for (int x = 0; x < width; x += 40) {
            painter.fillRect(x, 0, 20, height, color.darker(130));
        }
        painter.end();
        ASSERT_TRUE(photo.save(path, "JPG", 92));
    }

    TPageContext Context(const QStringList& files, int rows, int columns) const {
        TPageContext c;
        c.PageRect = {0, 0, width, height};
        c.FileList = files;
        c.RootFolder = dir.path();
        c.Rows = rows;
        c.Columns = columns;
        c.Pagination = Paginate(files, rows, columns);
        c.Title = QStringLiteral("Work");
        return c;
    }

    // The page below the title band: text drawn twice may differ in its
    // anti-aliasing, the thumbnails may not.
    QImage Cells(const QImage& page) const {
        return page.copy(0, height / 4, width, height * 3 / 4);
    }

    QImage Draw(TPageContext context, TProgressControl& progress) const {
        QImage page(width, height, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        DrawPage(painter, context, 1, progress);
        return page;
    }

    QTemporaryDir dir;
    int width = 1200;
    int height = 900;
};

TEST_F(PageWorkTest, APageSeenBeforeIsDrawnFromTheCache) {
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("/p%1.jpg").arg(i);
        WritePhoto(dir.path() + name, QColor::fromHsv(i * 50, 200, 200), 640, 480);
        files << name;
    }
    files << QStringLiteral("/missing.jpg");
    TThumbnailCache cache;
    TPageContext context = Context(files, 3, 3);
    context.Cache = &cache;
    testing::TFakeProgress progress;
    const QImage first = Draw(context, progress);
    EXPECT_EQ(cache.Count(), 6u);
    EXPECT_EQ(cache.Hits(), 0);
    const QImage again = Draw(context, progress);
    EXPECT_EQ(cache.Hits(), 6);
    EXPECT_EQ(Cells(first), Cells(again));

    // A file changed on disk is decoded again.
    WritePhoto(dir.path() + files[2], Qt::black, 640, 480);
    QFile changed(dir.path() + files[2]);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.setFileTime(QDateTime::currentDateTime().addSecs(60),
                        QFileDevice::FileModificationTime);
    changed.close();
    const QImage third = Draw(context, progress);
    EXPECT_EQ(cache.Hits(), 6 + 5);
    EXPECT_NE(Cells(third), Cells(first));

    // Without orientation the thumbnails are other entries.
    context.TurnUpright = false;
    Draw(context, progress);
    EXPECT_EQ(cache.Hits(), 6 + 5);
}

// Cancel pressed while the workers decode a page of large photographs:
// drawing stops and the page is left within a second.
TEST_F(PageWorkTest, CancelStopsAPageOfLargePhotographsWithinASecond) {
    WritePhoto(dir.path() + QStringLiteral("/big0.jpg"), QColor(40, 90, 160), 6000, 4000);
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("/big%1.jpg").arg(i);
        if (i > 0) {
            ASSERT_TRUE(QFile::copy(dir.path() + "/big0.jpg", dir.path() + name));
        }
        files << name;
    }
    // A printer-sized page: 4960 x 7016 pixels (A4 at 600 dpi).
    width = 4960;
    height = 7016;
    testing::TFakeProgress progress;
    steady_clock::time_point cancelled;
    progress.cancelAtPump = 3;
    progress.onPump = [&](int pump) {
        if (pump == 3) {
            cancelled = steady_clock::now();
        }
    };
    Draw(Context(files, 4, 3), progress);
    const auto stopped = steady_clock::now();
    EXPECT_FALSE(progress.running);
    // The pump that cancelled, then the one at the end of the page.
    EXPECT_EQ(progress.pumps, 4);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(stopped - cancelled).count(), 1000);
}

// Every reader side by side: the same files rendered on several threads at
// once give exactly what one thread gives. (Run under ThreadSanitizer too.)
TEST(ReadersSideBySide, ThreadsGiveWhatOneThreadGives) {
    CORVALA_REQUIRE_TESTDATA();
    RegisterPlatformReaders();
    const QString data = QStringLiteral(CORVALA_TESTDATA_DIR);
    const QStringList files = {
        data + "/jpeg/testorig.jpg",
        data + "/jpeg/testimgint.jpg",
        data + "/tiff/quad-jpeg.tif",
        data + "/tiff/dscf0013.tif",
        data + "/tiff/g3test.tif",
        data + "/tiff/jim___cg.tif",
        data + "/tiff/jello.tif",
        data + "/tiff/zackthecat.tif",
        data + "/tiff/smallliz.tif",
        data + "/pngsuite/basn2c16.png",
        data + "/pngsuite/basi3p08.png",
        data + "/pngsuite/basn6a08.png",
        data + "/psd/2layers.psd",
        data + "/psd/16bit5x5.psd",
        data + "/bmp/g/pal8rle.bmp",
        data + "/bmp/g/rgb24.bmp",
        // The readers over outside libraries, and pictures with a profile
        // (whose colour stages are built once and shared).
        data + "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/L_exif_xmp_iptc.heic",
        data + "/modern/avif/libavif/tests/data/seine_sdr_gainmap_srgb_icc.avif",
        data + "/modern/webp/sharp/test/fixtures/5_webp_a.webp",
        data + "/modern/jxl/libjxl-conformance/testcases/bench_oriented_brg/input.jxl",
        data + "/modern/gif/pillow/Tests/images/chi.gif",
        data + "/modern/raw/tinydng/colorchart.dng",
        data + "/modern/icc/libavif/tests/data/paris_icc_exif_xmp_at_end.png",
        data + "/modern/icc/pillow/Tests/images/pport_g4.tif",
    };
    TPageLayout layout;
    layout.ThumbWidth = 160;
    layout.ThumbHeight = 120;
    layout.ThumbDivisor = 1;
    const TThumbnailOptions options;
    std::vector<QImage> expected;
    for (const QString& file : files) {
        const TRenderedThumbnail t = RenderThumbnail(file, layout, options);
        ASSERT_TRUE(t) << file.toStdString();
        expected.push_back(t.Pixels);
    }
    constexpr int kThreads = 4;
    std::vector<std::vector<QImage>> results(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            // Each thread in another order, so that different readers overlap.
            for (int round = 0; round < 2; ++round) {
                results[std::size_t(k)].assign(std::size_t(files.size()), QImage());
                for (int i = 0; i < files.size(); ++i) {
                    const int n = int(files.size());
                    const int f = ((k % 2 ? n - 1 - i : i) + 3 * k) % n;
                    results[std::size_t(k)][std::size_t(f)] =
                        RenderThumbnail(files[f], layout, options).Pixels;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int k = 0; k < kThreads; ++k) {
        for (int f = 0; f < files.size(); ++f) {
            EXPECT_EQ(results[std::size_t(k)][std::size_t(f)], expected[std::size_t(f)])
                << "thread " << k << ": " << files[f].toStdString();
        }
    }
}

}  // namespace
}  // namespace corvala
