#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/sheet/ThumbnailLoader.h"

namespace corvala {

// Renders the thumbnails of one page on worker threads and hands them back
// in the order they were asked for. The thread that made the pipeline (the
// drawing thread) is the only one that submits, takes results and shows
// warnings; workers only run jobs. Memory stays bounded because the caller
// keeps at most MaxInFlight() jobs submitted and not yet taken.
//
// Warnings a reader raises on a worker (a JPEG strip that ends early) are
// passed to the drawing thread, which shows them through the program's
// warning hook while it waits for a result; the worker waits until then.
//
// A result's Afterwards work runs on its worker once the result is handed
// over, before the worker takes its next job.
//
// Destroying the pipeline drops the jobs not yet started, releases waiting
// workers (their warnings unshown) and waits for the jobs still running:
// at most one image's work per worker.
class TThumbnailPipeline {
  public:
    using TJob = std::function<TRenderedThumbnail()>;

    // workers 0: one per core.
    explicit TThumbnailPipeline(int workers = 0);
    ~TThumbnailPipeline();
    TThumbnailPipeline(const TThumbnailPipeline&) = delete;
    TThumbnailPipeline& operator=(const TThumbnailPipeline&) = delete;

    int Workers() const { return int(threads_.size()); }
    // Cores + 2: every worker busy and two results ready ahead.
    int MaxInFlight() const { return Workers() + 2; }
    int InFlight() const { return int(slots_.size()); }

    // Queues a job behind the others.
    void Submit(TJob job);
    // Queues a result that needs no work (a cached thumbnail).
    void SubmitReady(TRenderedThumbnail result);
    // Waits for the oldest result still to be taken, showing the workers'
    // warnings meanwhile. Nothing in flight gives an unreadable result.
    TRenderedThumbnail TakeNext();

  private:
    struct TSlot {
        bool Ready = false;
        TRenderedThumbnail Result;
    };
    struct TTask {
        std::shared_ptr<TSlot> Slot;
        TJob Job;
    };
    struct TWarning {
        std::string Caption;
        std::string Text;
        bool Done = false;
    };

    void WorkerLoop();
    // On a worker: hands a warning to the drawing thread and waits.
    void RelayWarning(const std::string& caption, const std::string& text);
    // On the drawing thread, with the lock held (released while showing).
    void ShowRelayedWarnings(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<TTask> tasks_;
    std::deque<std::shared_ptr<TSlot>> slots_;  // drawing thread only
    std::deque<TWarning*> warnings_;
    std::vector<std::thread> threads_;
};

}  // namespace corvala
