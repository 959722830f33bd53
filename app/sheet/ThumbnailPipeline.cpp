/*
 * Runs thumbnail jobs on a fixed set of worker threads and returns their results in submission
 * order. Each Submit pairs a shared TSlot with its job in tasks_ and also keeps the slot in
 * slots_. A worker fills the slot under mutex_. TakeNext pops the oldest slot and waits on
 * changed_ until that slot is ready. The one condition variable signals tasks, ready slots,
 * relayed and shown warnings, and stopping, so each waiter rechecks its own predicate. A worker's
 * warning is queued as a pointer to an object on the worker's stack and is shown by TakeNext while
 * the worker blocks.
 */
#include "app/sheet/ThumbnailPipeline.h"

#include <algorithm>
#include <utility>

#include "imaging/WarningHook.h"

namespace corvala {

TThumbnailPipeline::TThumbnailPipeline(int workers) {
    if (workers <= 0) {
        // hardware_concurrency may return 0. The max keeps at least one worker.
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    }
    threads_.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { WorkerLoop(); });
    }
}

TThumbnailPipeline::~TThumbnailPipeline() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        // Dropped tasks' slots never become ready.
        tasks_.clear();
    }
    // Wakes idle workers and workers blocked in RelayWarning, which then give up.
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TThumbnailPipeline::Submit(TJob job) {
    auto slot = std::make_shared<TSlot>();
    slots_.push_back(slot);
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        tasks_.push_back({std::move(slot), std::move(job)});
    }
    // notify_all, because a single notify could wake a thread waiting for something else.
    changed_.notify_all();
}

void TThumbnailPipeline::SubmitReady(TRenderedThumbnail result) {
    auto slot = std::make_shared<TSlot>();
    slot->Ready = true;
    slot->Result = std::move(result);
    // No lock is needed: this slot never enters tasks_, so no worker sees it.
    slots_.push_back(std::move(slot));
}

TRenderedThumbnail TThumbnailPipeline::TakeNext() {
    if (slots_.empty()) {
        return {};
    }
    // Holding the shared_ptr keeps the slot alive after it leaves slots_.
    const std::shared_ptr<TSlot> slot = std::move(slots_.front());
    slots_.pop_front();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ShowRelayedWarnings(lock);
        if (slot->Ready) {
            return std::move(slot->Result);
        }
        // Either condition wakes the loop. Warnings are then shown before readiness is checked
        // again.
        changed_.wait(lock, [&] { return slot->Ready || !warnings_.empty(); });
    }
}

void TThumbnailPipeline::ShowRelayedWarnings(std::unique_lock<std::mutex>& lock) {
    while (!warnings_.empty()) {
        TWarning* warning = warnings_.front();
        warnings_.pop_front();
        // The lock is released while the warning is shown, so other workers can still post
        // results.
        lock.unlock();
        ShowWarning(warning->Caption, warning->Text);
        lock.lock();
        warning->Done = true;
        changed_.notify_all();
    }
}

void TThumbnailPipeline::RelayWarning(const std::string& caption, const std::string& text) {
    TWarning warning{caption, text};
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {
        return;
    }
    warnings_.push_back(&warning);
    changed_.notify_all();
    // Blocks so the stack object stays valid while the drawing thread points at it.
    changed_.wait(lock, [&] { return warning.Done || stopping_; });
    if (!warning.Done) {
        // Not shown: the page was given up. Nobody may point at it any more.
        warnings_.erase(std::remove(warnings_.begin(), warnings_.end(), &warning), warnings_.end());
    }
}

void TThumbnailPipeline::WorkerLoop() {
    const TThreadWarningHook relay([this](const std::string& caption, const std::string& text) {
        RelayWarning(caption, text);
    });
    for (;;) {
        TTask task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        TRenderedThumbnail result;
        try {
            // A throwing job leaves a default result, which is unreadable.
            result = task.Job();
        } catch (...) {
            // A job that fails leaves its cell blank, like an unreadable file.
        }
        // What the result leaves to do is done once it is handed over, so
        // the drawing does not wait for it.
        const std::function<void()> afterwards = std::exchange(result.Afterwards, {});
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            task.Slot->Result = std::move(result);
            task.Slot->Ready = true;
        }
        // Notifies after the lock is released. Afterwards runs only then, so TakeNext is not held
        // up by it.
        changed_.notify_all();
        if (afterwards) {
            try {
                afterwards();
            } catch (...) {
                // Left undone; the cell is drawn.
            }
        }
    }
}

}  // namespace corvala
