#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/sheet/ThumbnailCache.h"
#include "app/sheet/ThumbnailLoader.h"

namespace corvala {

// A warning a reader raised while its thumbnail was made ahead, shown when
// the thumbnail is drawn.
struct TDeferredWarning {
    std::string Caption;
    std::string Text;
};

struct TPrefetchedThumbnail {
    TRenderedThumbnail Thumbnail;
    std::vector<TDeferredWarning> Warnings;
};

// Makes thumbnails ahead of need (the pages next to the one on view) on
// worker threads of the lowest priority, so that they never slow down
// drawing the page the user waits for. The thread that made the prefetcher
// is the only one that asks and claims; the workers only run jobs. Each
// thumbnail's state (queued, being made, made) is guarded by one mutex.
class TThumbnailPrefetcher {
  public:
    using TJob = std::function<TRenderedThumbnail()>;
    struct TRequest {
        TThumbnailKey Key;
        TJob Job;
    };

    // workers 0: one per core.
    explicit TThumbnailPrefetcher(int workers = 0);
    ~TThumbnailPrefetcher();
    TThumbnailPrefetcher(const TThumbnailPrefetcher&) = delete;
    TThumbnailPrefetcher& operator=(const TThumbnailPrefetcher&) = delete;

    // Makes these thumbnails, in this order, instead of what was asked
    // before: work not yet started and thumbnails made but not asked for
    // again are dropped (the user went elsewhere). Work already under way
    // runs to its end.
    void Prefetch(std::vector<TRequest> requests);
    void Drop() { Prefetch({}); }

    // The thumbnail made ahead for key, now handed over (and forgotten
    // here). Never waits: nullopt when it was not asked for or is not made
    // yet; it is then dropped here, and the caller makes it itself.
    std::optional<TPrefetchedThumbnail> Claim(const TThumbnailKey& key);

    // Waits until nothing asked for is queued or being made (tests,
    // benchmarks).
    void WaitUntilIdle();

  private:
    enum class TState { Queued, Running, Done };
    struct TEntry {
        TThumbnailKey Key;
        TJob Job;
        TState State = TState::Queued;
        TPrefetchedThumbnail Made;
    };

    void WorkerLoop();
    bool Idle() const;  // with the lock held

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<std::shared_ptr<TEntry>> queue_;
    std::unordered_map<TThumbnailKey, std::shared_ptr<TEntry>, TThumbnailKeyHash> entries_;
    int running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace corvala
