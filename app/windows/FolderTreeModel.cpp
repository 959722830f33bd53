/*
 * Builds a folder tree for a Qt view, filled from disk only when needed. Each TNode owns its
 * children through unique_ptr and keeps a pointer to its parent and its own row. index() and
 * parent() store a node pointer in each QModelIndex and read it back. The invisible root holds the
 * desktop node, whose children are added at construction. Every other node is read the first time
 * the view calls fetchMore, guarded by its fetched flag, and until then hasChildren asks the disk.
 * IndexForPath walks down from the "/" node and fetches each folder on the way.
 */
#include "app/windows/FolderTreeModel.h"

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>

#include "app/archive/NaturalOrder.h"

namespace corvala {

// row must equal the node's position in its parent's children, because IndexOf and createIndex
// build indexes from it; Add keeps this by appending only. fetched means the children have been
// read, so a folder is listed at most once.
struct TFolderTreeModel::TNode {
    QString name;
    QString path;
    QIcon icon;
    TNode* parent = nullptr;
    int row = 0;
    bool fetched = false;
    std::vector<std::unique_ptr<TNode>> children;

    // The returned reference stays valid after later Adds, because the vector moves the
    // unique_ptrs and not the nodes they own.
    TNode& Add(QString childName, QString childPath, QIcon childIcon) {
        auto child = std::make_unique<TNode>();
        child->name = std::move(childName);
        child->path = std::move(childPath);
        child->icon = std::move(childIcon);
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return *children.back();
    }
};

namespace {

// Qt is asked for no order, and NaturalLess does the sorting. Without QDir::Hidden, Qt leaves out
// hidden entries, and an unreadable folder gives an empty list.
QStringList SubfolderNames(const QString& path) {
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

// Stops at the first entry, so a large folder is not listed in full just to decide whether the
// view draws an expand mark.
bool HasSubfolder(const QString& path) {
    return QDirIterator(path, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

// Keeps the root from doubling its slash: "/" and "home" give "/home", and "/home" and "docs" give
// "/home/docs".
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Removable and network volumes the user mounted, not the system's own.
bool IsUserVolume(const QStorageInfo& volume) {
    const QString root = volume.rootPath();
    // The root volume is excluded here because AddTopFolders always adds "/" as a node of its own.
    if (!volume.isValid() || !volume.isReady() || root == QStringLiteral("/")) {
        return false;
    }
    // Only mounts under these three prefixes count as the user's; any other mount point is left
    // out of the tree.
    return root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/mnt/")) ||
           root.startsWith(QStringLiteral("/run/media/"));
}

}  // namespace

TFolderTreeModel::TFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<TNode>()) {
    // The root is never read from disk: its only child is added below, and fetched stops fetchMore
    // from treating the root's empty path as a folder.
    m_root->fetched = true;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to home when the desktop location is empty or does not exist, so the desktop node
    // always names a real folder.
    const QString desktopPath = QDir(desktop).exists() ? desktop : QDir::homePath();
    TNode& node = m_root->Add(QStringLiteral("Desktop"), QDir::cleanPath(desktopPath),
                              m_icons.icon(QFileIconProvider::Desktop));
    AddTopFolders(node);
}

TFolderTreeModel::~TFolderTreeModel() = default;

// Children are added in this order: home, "/", each user volume in mountedVolumes order, then the
// desktop folder's own subfolders. Setting fetched at the end stops fetchMore from adding those
// subfolders a second time.
void TFolderTreeModel::AddTopFolders(TNode& desktop) {
    const QString home = QDir::cleanPath(QDir::homePath());
    desktop.Add(QDir(home).dirName(), home, m_icons.icon(QFileIconProvider::Folder));
    desktop.Add(QStringLiteral("/"), QStringLiteral("/"), m_icons.icon(QFileIconProvider::Drive));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (IsUserVolume(volume)) {
            // The volume's label, or else the last name of where it is mounted.
            const QString name =
                volume.name().isEmpty() ? QDir(volume.rootPath()).dirName() : volume.name();
            desktop.Add(name, volume.rootPath(), m_icons.icon(QFileIconProvider::Drive));
        }
    }
    // When the desktop node fell back to home, its subfolders are not added, because home is
    // already its first child and shows them there.
    if (desktop.path != home) {
        for (const QString& name : SubfolderNames(desktop.path)) {
            desktop.Add(name, JoinPath(desktop.path, name),
                        m_icons.icon(QFileIconProvider::Folder));
        }
    }
    desktop.fetched = true;
}

// The invalid index stands for the invisible root; every valid index carries the pointer that
// index() or IndexOf gave createIndex.
TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : m_root.get();
}

// The inverse of NodeOf: the root maps back to the invalid index, and any other node to its stored
// row in column 0.
QModelIndex TFolderTreeModel::IndexOf(TNode* node) const {
    return node == m_root.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

// The desktop is always row 0 of the root, the root's only child.
QModelIndex TFolderTreeModel::DesktopIndex() const {
    return index(0, 0);
}

QString TFolderTreeModel::FolderPath(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->path : QString();
}

// Not const, because fetchMore may insert rows while the path is walked. Relative paths give an
// invalid index.
QModelIndex TFolderTreeModel::IndexForPath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(u'/')) {
        return {};
    }
    TNode* node = nullptr;
    // The search starts from the "/" child of the desktop, not from home, so "/home/docs" resolves
    // as "/", then "home", then "docs". If no "/" node exists, node stays null and the first name
    // returns invalid.
    for (const auto& top : m_root->children.front()->children) {
        if (top->path == QStringLiteral("/")) {
            node = top.get();
        }
    }
    // "/" itself splits to no names, so the loop is skipped and the "/" node is returned.
    const QStringList names = clean.split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (node == nullptr) {
            return {};
        }
        fetchMore(IndexOf(node));
        TNode* next = nullptr;
        for (const auto& child : node->children) {
            // Names match exactly and case by case. A hidden folder is not among the children, so
            // next stays null and the walk ends with an invalid index.
            if (child->name == name) {
                next = child.get();
            }
        }
        node = next;
    }
    return node == nullptr ? QModelIndex() : IndexOf(node);
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size())) {
        return {};
    }
    return createIndex(row, 0, node->children[std::size_t(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    // The desktop's parent is the root, so it gets an invalid parent index, as a top-level row
    // must.
    return IndexOf(NodeOf(child)->parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    return int(NodeOf(parent)->children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const TNode* node = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return node->name;
        case Qt::DecorationRole:
            return node->icon;
        case Qt::ToolTipRole:
            return node->path;
        default:
            return {};
    }
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    // Before a read, the disk decides whether the view shows an expand arrow; after it, the node's
    // own children decide.
    return node->fetched ? !node->children.empty() : HasSubfolder(node->path);
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    return !NodeOf(parent)->fetched;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) {
    TNode* node = NodeOf(parent);
    if (node->fetched) {
        return;
    }
    // Set before reading, so a folder that turns out empty or unreadable is not read again on each
    // expand.
    node->fetched = true;
    const QStringList names = SubfolderNames(node->path);
    if (names.isEmpty()) {
        return;
    }
    // The node had no rows before, so the new rows are 0 to n-1; three names give rows 0 to 2. The
    // empty case returned above, since it would give a last row of -1, below the first.
    beginInsertRows(parent, 0, int(names.size()) - 1);
    const QIcon folderIcon = m_icons.icon(QFileIconProvider::Folder);
    for (const QString& name : names) {
        node->Add(name, JoinPath(node->path, name), folderIcon);
    }
    endInsertRows();
}

}  // namespace corvala
