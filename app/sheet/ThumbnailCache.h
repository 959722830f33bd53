#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include <QString>

#include "app/sheet/ThumbnailLoader.h"

namespace corvala {

// Which drawing of which file a thumbnail is: the file as it was on disk
// (path, size, modification time) and the thumbnail bitmap it was fitted
// into, turned upright or not, colour-managed or not. A file changed on
// disk gets a new key.
struct TThumbnailKey {
    QString Path;
    std::int64_t FileSize = 0;
    std::int64_t ModifiedMs = 0;
    std::int32_t BitmapWidth = 0;
    std::int32_t BitmapHeight = 0;
    bool Upright = true;
    bool ColourManaged = true;

    friend bool operator==(const TThumbnailKey&, const TThumbnailKey&) = default;
};

struct TThumbnailKeyHash {
    std::size_t operator()(const TThumbnailKey& key) const;
};

// The key of a file as it is now on disk; nullopt when it cannot be looked
// at (missing): such a file is never cached.
std::optional<TThumbnailKey> ThumbnailKeyFor(const QString& path, std::int32_t bitmapWidth,
                                             std::int32_t bitmapHeight, bool upright,
                                             bool colourManaged = true);

// Thumbnails already drawn, kept so that a page seen before is drawn again
// without decoding. Bounded by the bytes of its pixels; the least recently
// used go first. Used by the drawing thread only.
class TThumbnailCache {
  public:
    static constexpr std::int64_t kDefaultLimit = std::int64_t(256) << 20;

    explicit TThumbnailCache(std::int64_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}

    // A copy of the entry (QImage shares its pixels), now the most recent.
    std::optional<TRenderedThumbnail> Find(const TThumbnailKey& key);
    // Whether the entry is kept, without making it the most recent.
    bool Contains(const TThumbnailKey& key) const { return index_.count(key) != 0; }
    // Keeps a readable thumbnail, dropping the oldest entries beyond the
    // limit; one larger than the whole limit is not kept.
    void Insert(const TThumbnailKey& key, const TRenderedThumbnail& thumbnail);
    void Clear();

    std::int64_t Bytes() const { return bytes_; }
    std::size_t Count() const { return entries_.size(); }
    std::int64_t Hits() const { return hits_; }

  private:
    struct TEntry {
        TThumbnailKey Key;
        TRenderedThumbnail Thumbnail;
        std::int64_t Bytes;
    };
    void Remove(std::list<TEntry>::iterator entry);

    std::int64_t limit_;
    std::int64_t bytes_ = 0;
    std::int64_t hits_ = 0;
    std::list<TEntry> entries_;  // most recent first
    std::unordered_map<TThumbnailKey, std::list<TEntry>::iterator, TThumbnailKeyHash> index_;
};

}  // namespace corvala
