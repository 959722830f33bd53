#pragma once

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <memory>
#include <vector>

namespace corvala {

// The folder tree of the main window: one root node standing for the
// desktop (the user's desktop folder, or the home folder where there is
// none), under it the home folder, the file system root "/", the mounted
// volumes and the desktop's own folders. Folders only; names beginning
// with a dot are hidden. Children are read when a node is first expanded.
// A folder may appear under several nodes (home is also below "/"), which
// is why this is a model of its own rather than QFileSystemModel.
class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    // The desktop node.
    QModelIndex DesktopIndex() const;
    // The full path of a node's folder; empty for an invalid index.
    QString FolderPath(const QModelIndex& index) const;
    // The node of an absolute folder path below the "/" node, reading the
    // folders on the way; invalid when the tree does not show it.
    QModelIndex IndexForPath(const QString& path);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    struct TNode;

    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TNode* node) const;
    void AddTopFolders(TNode& desktop);

    std::unique_ptr<TNode> m_root;  // invisible; holds the desktop node
    QFileIconProvider m_icons;
};

}  // namespace corvala
