/*
 * Keeps rendered thumbnails in a least-recently-used cache bounded by bytes. The keys hold the
 * file's path, size, modification time and render settings. entries_ is a list ordered most recent
 * first, and index_ maps each key to its list node. Find moves a hit to the front. Insert evicts
 * from the back until the new entry fits. Remove keeps bytes_, index_ and entries_ in step.
 * ThumbnailKeyFor reads size and modification time from disk, so a file where either has changed
 * gets a different key.
 */
#include "app/sheet/ThumbnailCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace corvala {

std::optional<TThumbnailKey> ThumbnailKeyFor(const QString& path, std::int32_t bitmapWidth,
                                             std::int32_t bitmapHeight, bool upright,
                                             bool colourManaged) {
    const QFileInfo info(path);
    // A missing path or a directory gets no key.
    if (!info.exists() || !info.isFile()) {
        return std::nullopt;
    }
    TThumbnailKey key;
    key.Path = path;
    key.FileSize = info.size();
    key.ModifiedMs = info.lastModified().toMSecsSinceEpoch();
    key.BitmapWidth = bitmapWidth;
    key.BitmapHeight = bitmapHeight;
    key.Upright = upright;
    key.ColourManaged = colourManaged;
    return key;
}

std::size_t TThumbnailKeyHash::operator()(const TThumbnailKey& key) const {
    // The leading 0 is the seed. Every field that operator== compares is hashed, so equal keys
    // hash equally.
    return qHashMulti(0, key.Path, key.FileSize, key.ModifiedMs, key.BitmapWidth, key.BitmapHeight,
                      key.Upright, key.ColourManaged);
}

std::optional<TRenderedThumbnail> TThumbnailCache::Find(const TThumbnailKey& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) {
        return std::nullopt;
    }
    // splice relinks the node without invalidating the iterator stored in index_.
    entries_.splice(entries_.begin(), entries_, found->second);
    ++hits_;
    return found->second->Thumbnail;
}

void TThumbnailCache::Insert(const TThumbnailKey& key, const TRenderedThumbnail& thumbnail) {
    if (!thumbnail) {
        return;
    }
    // Each entry is charged its pixel bytes plus 256. For example, a 100 x 100 32-bit image counts
    // as 40000 + 256 = 40256.
    const std::int64_t bytes = std::int64_t(thumbnail.Pixels.sizeInBytes()) + 256;
    // An old entry under the same key is removed first so its bytes are not counted twice. This
    // happens even when the new thumbnail is then too large to keep.
    if (const auto found = index_.find(key); found != index_.end()) {
        Remove(found->second);
    }
    if (bytes > limit_) {
        return;
    }
    while (!entries_.empty() && bytes_ + bytes > limit_) {
        Remove(std::prev(entries_.end()));
    }
    entries_.push_front({key, thumbnail, bytes});
    index_.emplace(key, entries_.begin());
    bytes_ += bytes;
}

void TThumbnailCache::Clear() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

void TThumbnailCache::Remove(std::list<TEntry>::iterator entry) {
    bytes_ -= entry->Bytes;
    // Erasing from the map must come before erasing the node, which destroys entry->Key.
    index_.erase(entry->Key);
    entries_.erase(entry);
}

}  // namespace corvala
