/*
 * Checks the folder tree model. Its single top node leads to home and then to the file-system
 * root. Inside any folder it lists only subfolders that are not hidden, in an order where runs of
 * digits compare by number. It also maps paths to indexes and back. ChildNames fetches a node's
 * children before reading them. The second test builds its folders in a temporary directory.
 */
#include "app/windows/FolderTreeModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace corvala {
namespace {

// canFetchMore and fetchMore are the Qt protocol for nodes filled on demand; rowCount is read only
// after the fetch, so any pending children are counted.
QStringList ChildNames(TFolderTreeModel& model, const QModelIndex& parent) {
    if (model.canFetchMore(parent)) {
        model.fetchMore(parent);
    }
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        names.append(model.data(model.index(row, 0, parent)).toString());
    }
    return names;
}

TEST(FolderTree, TheDesktopHoldsHomeAndTheFileSystemRoot) {
    TFolderTreeModel model;
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex desktop = model.DesktopIndex();
    EXPECT_TRUE(QDir(model.FolderPath(desktop)).exists());
    ASSERT_GE(model.rowCount(desktop), 2);
    EXPECT_EQ(model.FolderPath(model.index(0, 0, desktop)), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(model.FolderPath(model.index(1, 0, desktop)), QStringLiteral("/"));
    EXPECT_TRUE(model.FolderPath({}).isEmpty());
}

TEST(FolderTree, ShowsFoldersOnlyInNaturalOrderWithoutHiddenOnes) {
    QTemporaryDir dir;
    // "A/.inner" leaves A with a hidden child only, so A must report no children. Listing b9
    // before b10 checks the numeric ordering.
    for (const char* name : {"b10", "b9", "A", ".hidden", "A/.inner"}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
    }
    QFile file(dir.path() + QStringLiteral("/picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TFolderTreeModel model;
    const QModelIndex folder = model.IndexForPath(dir.path());
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(model.FolderPath(folder), dir.path());
    EXPECT_EQ(ChildNames(model, folder), (QStringList{"A", "b9", "b10"}));
    const QModelIndex a = model.IndexForPath(dir.path() + QStringLiteral("/A"));
    ASSERT_TRUE(a.isValid());
    EXPECT_EQ(model.parent(a), folder);
    EXPECT_FALSE(model.hasChildren(a));  // only a hidden folder inside
    EXPECT_FALSE(model.IndexForPath(dir.path() + QStringLiteral("/.hidden")).isValid());
    EXPECT_FALSE(model.IndexForPath(dir.path() + QStringLiteral("/missing")).isValid());
    // A relative path gives an invalid index, the same as a hidden or a missing folder.
    EXPECT_FALSE(model.IndexForPath(QStringLiteral("relative/path")).isValid());
}

}  // namespace
}  // namespace corvala
