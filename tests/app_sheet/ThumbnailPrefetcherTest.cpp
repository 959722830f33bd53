// Thumbnails made ahead: what is asked for is made on low-priority
// workers, what the user no longer needs is dropped, the page drawn takes
// what was made instead of decoding again, and a thumbnail not made yet is
// never waited for.
#include "app/sheet/ThumbnailPrefetcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>

#include "TestProgress.h"
#include "app/sheet/CaptionLines.h"
#include "app/sheet/PageRenderer.h"
#include "app/sheet/Pagination.h"
#include "imaging/WarningHook.h"

namespace corvala {
namespace {

TThumbnailKey Key(const QString& name) {
    TThumbnailKey key;
    key.Path = name;
    return key;
}

// A job that says which file it made, after the gate opens.
struct TGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> started{0};
    std::atomic<int> ran{0};

    void Open() {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            open = true;
        }
        opened.notify_all();
    }
    TThumbnailPrefetcher::TJob Job(const QString& name) {
        return [this, name] {
            ++started;
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [this] { return open; });
            ++ran;
            TRenderedThumbnail made;
            made.Readable = true;
            made.Failure = name;  // tells the thumbnails apart
            return made;
        };
    }
};

TEST(ThumbnailPrefetcher, MakesWhatIsAskedAndHandsItOverOnce) {
    TGate gate;
    gate.Open();
    TThumbnailPrefetcher prefetcher(2);
    prefetcher.Prefetch({{Key("a"), gate.Job("a")}, {Key("b"), gate.Job("b")}});
    prefetcher.WaitUntilIdle();
    EXPECT_EQ(gate.ran, 2);
    const auto a = prefetcher.Claim(Key("a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Thumbnail.Failure, "a");
    EXPECT_FALSE(prefetcher.Claim(Key("a")));  // handed over
    EXPECT_FALSE(prefetcher.Claim(Key("never asked")));
}

TEST(ThumbnailPrefetcher, WorkNoLongerAskedForIsDroppedAndQueuedWorkIsNotWaitedFor) {
    TGate gate;
    TThumbnailPrefetcher prefetcher(1);
    prefetcher.Prefetch(
        {{Key("1"), gate.Job("1")}, {Key("2"), gate.Job("2")}, {Key("3"), gate.Job("3")}});
    while (gate.started == 0) {
        std::this_thread::yield();
    }
    // The user went elsewhere: only 3 (and the one under way) still count.
    prefetcher.Prefetch({{Key("3"), gate.Job("3")}, {Key("4"), gate.Job("4")}});
    // 4 is queued behind the running job: claimed, it is the caller's now
    // and will not be made here.
    EXPECT_FALSE(prefetcher.Claim(Key("4")));
    gate.Open();
    prefetcher.WaitUntilIdle();
    EXPECT_EQ(gate.ran, 2);  // 1 (under way when dropped) and 3
    EXPECT_FALSE(prefetcher.Claim(Key("1")));
    EXPECT_FALSE(prefetcher.Claim(Key("2")));
    ASSERT_TRUE(prefetcher.Claim(Key("3")));
}

TEST(ThumbnailPrefetcher, AThumbnailBeingMadeIsNotWaitedFor) {
    TGate gate;
    TThumbnailPrefetcher prefetcher(1);
    prefetcher.Prefetch({{Key("slow"), gate.Job("slow")}});
    while (gate.started == 0) {
        std::this_thread::yield();
    }
    // Returns at once although the gate is shut; the work is the caller's.
    EXPECT_FALSE(prefetcher.Claim(Key("slow")));
    gate.Open();
    prefetcher.WaitUntilIdle();
    EXPECT_FALSE(prefetcher.Claim(Key("slow")));
}

TEST(ThumbnailPrefetcher, WarningsOfAThumbnailMadeAheadComeWithIt) {
    TThumbnailPrefetcher prefetcher(1);
    prefetcher.Prefetch({{Key("w"), [] {
                              ShowWarning("JPEG", "The strip ends early");
                              TRenderedThumbnail made;
                              made.Readable = true;
                              return made;
                          }}});
    prefetcher.WaitUntilIdle();
    const auto made = prefetcher.Claim(Key("w"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->Thumbnail);
    ASSERT_EQ(made->Warnings.size(), 1u);
    EXPECT_EQ(made->Warnings[0].Text, "The strip ends early");
}

// The page drawn after its thumbnails were made ahead takes them: the
// files' contents are spoilt afterwards (same size and time, so the same
// key), and the page still shows the pictures instead of placeholders.
TEST(ThumbnailPrefetcher, TheNextPageIsDrawnFromWhatWasMadeAhead) {
    QTemporaryDir folder;
    const QString root = folder.path();
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(0, 40 * i, 200));
        const QString name = QStringLiteral("/p%1.jpg").arg(i);
        ASSERT_TRUE(picture.save(root + name, "JPG", 90));
        files << name;
    }
    TThumbnailCache cache;
    TThumbnailPrefetcher prefetcher;
    TPageContext context;
    context.PageRect = {0, 0, 1558, 1195};
    context.FileList = files;
    context.RootFolder = root;
    context.Rows = 1;
    context.Columns = 2;
    context.Pagination = Paginate(files, context.Rows, context.Columns);
    ASSERT_EQ(context.Pagination.PageCount, 2);
    context.Cache = &cache;
    context.Prefetcher = &prefetcher;
    // Extra caption lines make the thumbnails smaller: made ahead and drawn
    // must agree on it.
    context.Captions.Set(TCaptionField::Size, true);

    QImage page(1558, 1195, QImage::Format_RGB32);
    PrefetchPages(context, {2}, page);
    prefetcher.WaitUntilIdle();
    for (const QString& name : files.mid(2)) {
        const QString path = root + name;
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(int(file.size()), 'x'));
        file.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    page.fill(Qt::white);
    {
        QPainter canvas(&page);
        test::TTestProgress progress;
        TPageContext drawn = context;
        DrawPage(canvas, drawn, 2, progress);
    }
    // The second cell's thumbnail is the picture's blue, not a grey frame.
    int blue = 0;
    for (int y = 0; y < page.height(); y += 4) {
        for (int x = 0; x < page.width(); x += 4) {
            const QRgb p = page.pixel(x, y);
            blue += qBlue(p) > 150 && qRed(p) < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 2000);
    EXPECT_EQ(cache.Count(), 2u);  // and they are kept for paging back
}

}  // namespace
}  // namespace corvala
