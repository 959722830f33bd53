// The order of the files within each folder: by name, by the date taken
// (files without one by their modification time) and by modification
// time, on JPEGs whose Exif dates are written here against name order.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/archive/ArchiveBuilder.h"
#include "app/archive/ArchiveMetadata.h"
#include "tests/support/DatedPictures.h"
#include "tests/support/FakeProgress.h"

namespace corvala {
namespace {

using testing::TFakeProgress;

QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
}

struct TPicture {
    const char* entry;
    const char* dateTaken;  // Exif form; "" for none
    const char* modified;   // ISO form
};

// Taken dates run against the names; the undated file's modification time
// falls between the others' dates; a subfolder has its own order.
const TPicture kPictures[] = {
    {"/a_first.jpg", "2021:05:03 09:00:00", "2024-01-01T10:00:00"},
    {"/b_second.jpg", "2021:05:01 09:00:00", "2024-01-03T10:00:00"},
    {"/c_undated.jpg", "", "2021-05-02T12:00:00"},
    {"/d_fourth.jpg", "2021:05:01 08:00:00", "2024-01-02T10:00:00"},
    {"/Later/x_one.jpg", "2022:07:02 10:00:00", "2024-02-02T10:00:00"},
    {"/Later/y_two.jpg", "2022:07:01 10:00:00", "2024-02-01T10:00:00"},
    {"/Later/z_same.jpg", "2022:07:01 10:00:00", "2024-02-03T10:00:00"},
};

class ArchiveOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const TPicture& p : kPictures) {
            ASSERT_TRUE(testing::WriteDatedJpeg(dir.path() + QString::fromUtf8(p.entry),
                                                QString::fromUtf8(p.dateTaken), At(p.modified)))
                << p.entry << " (is the exiv2 tool installed?)";
        }
        BuildFileList(dir.path(), progress, files);
        ASSERT_EQ(files.size(), 7);
    }

    QTemporaryDir dir;
    TFakeProgress progress;
    QStringList files;
    TArchiveMetadata table;
};

TEST_F(ArchiveOrderTest, EachOrderWithinEachFolder) {
    const struct {
        TFileOrder order;
        QStringList expected;
    } cases[] = {
        {TFileOrder::Name,
         {"/a_first.jpg", "/b_second.jpg", "/c_undated.jpg", "/d_fourth.jpg", "/Later/x_one.jpg",
          "/Later/y_two.jpg", "/Later/z_same.jpg"}},
        // The undated file goes by its modification time, 2021-05-02;
        // y and z were taken at the same second: name order.
        {TFileOrder::DateTaken,
         {"/d_fourth.jpg", "/b_second.jpg", "/c_undated.jpg", "/a_first.jpg", "/Later/y_two.jpg",
          "/Later/z_same.jpg", "/Later/x_one.jpg"}},
        {TFileOrder::Modified,
         {"/c_undated.jpg", "/a_first.jpg", "/d_fourth.jpg", "/b_second.jpg", "/Later/y_two.jpg",
          "/Later/x_one.jpg", "/Later/z_same.jpg"}},
    };
    ASSERT_TRUE(ReadArchiveMetadata(dir.path(), files, table, progress));
    // Every order from every other: the result does not depend on the last.
    for (const auto& from : cases) {
        for (const auto& c : cases) {
            QStringList sorted = from.expected;
            SortArchive(sorted, c.order, table);
            EXPECT_EQ(sorted, c.expected) << FileOrderWord(from.order).toStdString() << " to "
                                          << FileOrderWord(c.order).toStdString();
        }
    }
}

TEST_F(ArchiveOrderTest, MetadataIsReadOncePerFile) {
    ASSERT_TRUE(ArrangeArchive(dir.path(), files, table, TFileOrder::DateTaken, false, progress));
    ASSERT_EQ(table.size(), 7);
    EXPECT_EQ(table.value(QStringLiteral("/b_second.jpg")).DateTaken,
              (TLocalDateTime{2021, 5, 1, 9, 0, 0}));
    EXPECT_EQ(table.value(QStringLiteral("/b_second.jpg")).Model, "Canon EOS 5D");
    EXPECT_FALSE(table.value(QStringLiteral("/c_undated.jpg")).DateTaken.has_value());
    // A file changed after the read keeps the table's entry: nothing is read again.
    ASSERT_TRUE(testing::WriteDatedJpeg(dir.path() + QStringLiteral("/c_undated.jpg"),
                                        QStringLiteral("1999:01:01 00:00:00")));
    ASSERT_TRUE(ArrangeArchive(dir.path(), files, table, TFileOrder::DateTaken, true, progress));
    EXPECT_FALSE(table.value(QStringLiteral("/c_undated.jpg")).DateTaken.has_value());
}

TEST_F(ArchiveOrderTest, NameOrderNeedsNoReading) {
    ASSERT_TRUE(ArrangeArchive(dir.path(), files, table, TFileOrder::Name, false, progress));
    EXPECT_TRUE(table.isEmpty());
    ASSERT_TRUE(ArrangeArchive(dir.path(), files, table, TFileOrder::Name, true, progress));
    EXPECT_EQ(table.size(), 7);
}

TEST_F(ArchiveOrderTest, ACancelledReadKeepsWhatWasRead) {
    progress.cancelAtPump = 1;
    // The readers may have finished before the Cancel is seen.
    const bool whole = ReadArchiveMetadata(dir.path(), files, table, progress);
    EXPECT_EQ(whole, table.size() == 7);
    for (auto at = table.cbegin(); at != table.cend(); ++at) {
        EXPECT_TRUE(at.value().FileSize.has_value()) << at.key().toStdString();
    }
}

TEST(FileOrderWordsTest, ParseAndWrite) {
    const struct {
        const char* word;
        std::optional<TFileOrder> order;
    } cases[] = {{"name", TFileOrder::Name},      {"date", TFileOrder::DateTaken},
                 {"mtime", TFileOrder::Modified}, {"DATE", TFileOrder::DateTaken},
                 {"taken", std::nullopt},         {"", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFileOrder(QString::fromUtf8(c.word)), c.order) << c.word;
        if (c.order) {
            EXPECT_EQ(ParseFileOrder(FileOrderWord(*c.order)), c.order);
        }
    }
}

}  // namespace
}  // namespace corvala
