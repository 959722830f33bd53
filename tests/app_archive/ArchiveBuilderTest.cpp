/*
 * Tests IsArchiveImageName and BuildFileList against real folder trees built in temporary
 * directories. ArchiveFolder creates the empty files, folders and symbolic links that each test
 * needs. Build always starts from a list that holds a stale entry, so every expectation also shows
 * that the stale entry is gone afterwards. TFakeProgress records the status messages and counts
 * the pumps. It can cancel at a chosen pump or run a callback on each pump, which lets a test
 * change the tree in the middle of a scan. Every entry is a path relative to the root that begins
 * with "/".
 */
#include "app/archive/ArchiveBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

using testing::TFakeProgress;

// A folder tree made of empty files; paths use "/" and may name subfolders.
class ArchiveFolder {
  public:
    explicit ArchiveFolder(const QStringList& files) {
        for (const QString& file : files) {
            Add(file);
        }
    }
    // Missing parent folders are made first, so names such as "Trip/Day 2/b.png" work. Opening for
    // writing leaves an empty file. A failed ASSERT here returns from Add only, not from the test.
    void Add(const QString& relative) const {
        const QString full = Path() + u'/' + relative;
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
    }
    void MakeFolder(const QString& relative) const { QDir().mkpath(Path() + u'/' + relative); }
    // The link is created at the relative path. A relative target such as "." is resolved against
    // the link's own folder.
    void Link(const QString& target, const QString& relative) const {
        ASSERT_TRUE(QFile::link(target, Path() + u'/' + relative));
    }
    QString Path() const { return m_dir.path(); }

  private:
    // The directory and everything in it are removed when the ArchiveFolder goes out of scope.
    QTemporaryDir m_dir;
};

QStringList Build(const QString& root, TFakeProgress& progress) {
    QStringList list{QStringLiteral("/left over from the last build.jpg")};
    BuildFileList(root, progress, list);
    return list;
}

TEST(ArchiveExtensions, AcceptsEveryPictureExtensionInAnyLetterCase) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // Only the last extension counts, in any letter case and matched exactly: a trailing space,
    // "~" or ".bak" rejects the name, "jpg" without a dot is rejected, and ".png" with nothing
    // before the dot is accepted.
    const Case cases[] = {
        {"a.bmp", true},
        {"a.jpg", true},
        {"a.jpeg", true},
        {"a.psd", true},
        {"a.pdd", true},
        {"a.png", true},
        {"a.tiff", true},
        {"a.tif", true},
        {"a.rle", true},
        {"a.dib", true},
        {"a.JPG", true},
        {"b.Jpeg", true},
        {"IMAGE.TIF", true},
        {".png", true},
        {"x.y.PnG", true},
        {"c.jpe", false},
        {"photo.jpeg.bak", false},
        {"d.jpg ", false},
        {"noextension", false},
        {"jpg", false},
        {"f.", false},
        {"g.tif~", false},
        {"e.gif", true},
        {"IMG_0001.HEIC", true},
        {"a.heif", true},
        {"a.hif", true},
        {"IMG_0002.avif", true},
        {"a.webp", true},
        {"a.jxl", true},
        {"a.DNG", true},
        {"a.cr2", true},
        {"a.CR3", true},
        {"a.nef", true},
        {"a.arw", true},
        {"a.orf", true},
        {"a.rw2", true},
        {"a.raf", true},
        {"a.pef", true},
        {"a.heic.xmp", false},
        {"a.mov", false},
        {"a.mp4", false},
        {"a.xmp", false},
        {"a.thm", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsArchiveImageName(QString::fromUtf8(c.name)), c.accepted) << c.name;
    }
}

TEST(ArchiveBuilding, FilesComeBeforeSubfoldersAndTheExampleTreeGivesTwoEntries) {
    ArchiveFolder folder({"a.JPG", "b.txt", "Sub/c.png"});
    TFakeProgress progress;
    EXPECT_EQ(Build(folder.Path(), progress), (QStringList{"/a.JPG", "/Sub/c.png"}));
}

TEST(ArchiveBuilding, ListsDepthFirstInNaturalOrderAndSkipsDotFolders) {
    // Natural order ignores case: IMG_1, img_2, IMG_10, "Day 2" before "Day 10", and "album"
    // before "Trip". Dot-files are listed, but dot-folders are not searched. Zeta and Empty hold
    // only ".keep", so they are searched but add no entries.
    ArchiveFolder folder({"IMG_10.jpg", "img_2.JPG", "IMG_1.jpg", "b.txt", ".hidden.png",
                          "Trip/x.tif", "Trip/Day 10/z.psd", "Trip/Day 2/b.png", "Trip/Day 2/a.bmp",
                          "album/y.png", ".thumbs/t.jpg", "Trip/.cache/deep/d.jpg",
                          "Zeta/Empty/.keep"});
    TFakeProgress progress;
    EXPECT_EQ(Build(folder.Path(), progress),
              (QStringList{"/.hidden.png", "/IMG_1.jpg", "/img_2.JPG", "/IMG_10.jpg",
                           "/album/y.png", "/Trip/x.tif", "/Trip/Day 2/a.bmp", "/Trip/Day 2/b.png",
                           "/Trip/Day 10/z.psd"}));
    // There is one message per searched folder, in depth-first order, each with a path that ends
    // in "/".
    EXPECT_EQ(progress.messages,
              (QStringList{"Building File List\n\r/", "Building File List\n\r/album/",
                           "Building File List\n\r/Trip/", "Building File List\n\r/Trip/Day 2/",
                           "Building File List\n\r/Trip/Day 10/", "Building File List\n\r/Zeta/",
                           "Building File List\n\r/Zeta/Empty/"}));
    // One pump per entry, dot-folders not counted as they are not searched:
    // root 8, album 1, Trip 3, Day 2 2, Day 10 1, Zeta 1, Empty 1.
    EXPECT_EQ(progress.pumps, 17);
}

TEST(ArchiveBuilding, RootWithATrailingSeparatorGivesTheSameEntries) {
    ArchiveFolder folder({"a.jpg", "Sub/b.png"});
    TFakeProgress progress;
    EXPECT_EQ(Build(folder.Path() + u'/', progress), (QStringList{"/a.jpg", "/Sub/b.png"}));
}

TEST(ArchiveBuilding, CancelAtAnyPumpLeavesAnEmptyListAndStopsScanning) {
    ArchiveFolder folder({"a.jpg", "b.png", "One/c.jpg", "One/Two/d.jpg", "One/Two/e.txt",
                          "Three/f.tif", "Three/g.bmp"});
    TFakeProgress complete;
    // The complete run sets how many pumps there are, and each of those positions is then tried as
    // the cancel point.
    ASSERT_EQ(Build(folder.Path(), complete).size(), 6);
    ASSERT_GT(complete.pumps, 0);
    for (int cancelAt = 1; cancelAt <= complete.pumps; ++cancelAt) {
        TFakeProgress progress;
        progress.cancelAtPump = cancelAt;
        EXPECT_TRUE(Build(folder.Path(), progress).isEmpty()) << "cancelled at " << cancelAt;
        // A pump count equal to cancelAt shows that no further pump followed the cancel.
        EXPECT_EQ(progress.pumps, cancelAt) << "went on after the cancel at " << cancelAt;
    }
}

TEST(ArchiveBuilding, SymbolicLinkLoopsEndAndEachFolderIsScannedOnce) {
    ArchiveFolder folder({"A/p.jpg", "A/Inner/q.png"});
    folder.Link(folder.Path(), QStringLiteral("A/Inner/up"));  // back to the root
    folder.Link(QStringLiteral("."), QStringLiteral("A/self"));
    folder.Link(folder.Path() + QStringLiteral("/A"), QStringLiteral("B"));  // A again
    folder.Link(folder.Path() + QStringLiteral("/A/p.jpg"), QStringLiteral("linked.jpg"));
    TFakeProgress progress;
    // linked.jpg points to a regular file, so it is listed as a file. A is searched once, through
    // its real path. B, self and up lead back to folders already searched and add nothing.
    EXPECT_EQ(Build(folder.Path(), progress),
              (QStringList{"/linked.jpg", "/A/p.jpg", "/A/Inner/q.png"}));
}

TEST(ArchiveBuilding, AFolderThatVanishesBeforeItsScanIsPassedOver) {
    ArchiveFolder folder({"a.jpg", "Gone/g.jpg", "Keep/k.jpg"});
    TFakeProgress progress;
    progress.onPump = [&](int pump) {
        // Gone is removed on the first pump, while the root is still being read. Its entry then
        // names a folder that no longer exists, and the scan skips it and goes on to Keep.
        if (pump == 1) {
            QDir(folder.Path() + QStringLiteral("/Gone")).removeRecursively();
        }
    };
    EXPECT_EQ(Build(folder.Path(), progress), (QStringList{"/a.jpg", "/Keep/k.jpg"}));
}

// Root reads every folder, so the scan runs in a child process that has
// given up root's rights where the test runs as root.
TEST(ArchiveBuildingDeathTest, AnUnreadableFolderIsPassedOverSilently) {
    ArchiveFolder folder({"a.jpg", "Locked/l.jpg", "Locked/Inner/i.jpg", "Open/o.jpg"});
    const QByteArray root = QFile::encodeName(folder.Path());
    const QByteArray locked = QFile::encodeName(folder.Path() + QStringLiteral("/Locked"));
    // The root must stay enterable by others, because the child that dropped root's rights must
    // still be able to read it. Locked gets no rights at all.
    ASSERT_EQ(chmod(root.constData(), 0755), 0);
    ASSERT_EQ(chmod(locked.constData(), 0), 0);
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(2);
            }
            TFakeProgress progress;
            const QStringList list = Build(folder.Path(), progress);
            _exit(list == QStringList{"/a.jpg", "/Open/o.jpg"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Rights are given back so that the temporary directory can remove Locked.
    chmod(locked.constData(), 0755);
}

TEST(ArchiveBuilding, AMissingRootOrAnEmptyPathGivesAnEmptyArchive) {
    TFakeProgress progress;
    // A missing folder, an empty path and a path to a regular file each give an empty list. The
    // same progress object is reused for all three.
    EXPECT_TRUE(Build(QStringLiteral("/nonexistent/corvala/folder"), progress).isEmpty());
    EXPECT_TRUE(Build(QString(), progress).isEmpty());
    ArchiveFolder folder({"not a folder.jpg"});
    EXPECT_TRUE(Build(folder.Path() + QStringLiteral("/not a folder.jpg"), progress).isEmpty());
}

TEST(ArchiveBuilding, OnlyRegularFilesAreTakenNotPipesNamedLikePictures) {
    ArchiveFolder folder({"a.jpg"});
    const QByteArray pipe = QFile::encodeName(folder.Path() + QStringLiteral("/pipe.jpg"));
    // A named pipe called pipe.jpg and a link to a missing file both carry picture names, but
    // neither is taken; only a.jpg is listed.
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    folder.Link(folder.Path() + QStringLiteral("/missing.png"), QStringLiteral("dangling.png"));
    TFakeProgress progress;
    EXPECT_EQ(Build(folder.Path(), progress), (QStringList{"/a.jpg"}));
}

}  // namespace
}  // namespace corvala
