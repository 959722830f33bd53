#include "app/sheet/ThumbnailPrefetcher.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "imaging/WarningHook.h"

namespace corvala {

namespace {

// The calling thread runs only when no other thread wants the core, so
// that work made ahead never delays the page being drawn.
void LowerThisThreadsPriority() {
    sched_param parameters{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) != 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    }
}

}  // namespace

TThumbnailPrefetcher::TThumbnailPrefetcher(int workers) {
    if (workers <= 0) {
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    }
    threads_.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { WorkerLoop(); });
    }
}

TThumbnailPrefetcher::~TThumbnailPrefetcher() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        queue_.clear();
        entries_.clear();
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TThumbnailPrefetcher::Prefetch(std::vector<TRequest> requests) {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        decltype(entries_) kept;
        std::deque<std::shared_ptr<TEntry>> queue;
        for (TRequest& request : requests) {
            if (kept.count(request.Key) != 0) {
                continue;
            }
            std::shared_ptr<TEntry> entry;
            if (const auto found = entries_.find(request.Key); found != entries_.end()) {
                entry = found->second;
            } else {
                entry = std::make_shared<TEntry>();
                entry->Key = request.Key;
                entry->Job = std::move(request.Job);
            }
            if (entry->State == TState::Queued) {
                queue.push_back(entry);
            }
            kept.emplace(entry->Key, std::move(entry));
        }
        // What is left in entries_ is dropped; a worker busy with one of
        // them finds it gone when it is done.
        entries_ = std::move(kept);
        queue_ = std::move(queue);
    }
    changed_.notify_all();
}

std::optional<TPrefetchedThumbnail> TThumbnailPrefetcher::Claim(const TThumbnailKey& key) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    const std::shared_ptr<TEntry> entry = found->second;
    entries_.erase(found);
    if (entry->State == TState::Queued) {
        queue_.erase(std::remove(queue_.begin(), queue_.end(), entry), queue_.end());
        return std::nullopt;
    }
    // One being made is not waited for: its worker runs at the lowest
    // priority, which other programs, or the page's own workers, may hold
    // off for long. Making it again costs at most one picture per worker.
    const TRenderedThumbnail& made = entry->Made.Thumbnail;
    // A job that raised made nothing: the caller makes it and says why.
    if (entry->State != TState::Done || (!made && made.Failure.isEmpty())) {
        return std::nullopt;
    }
    return std::move(entry->Made);
}

bool TThumbnailPrefetcher::Idle() const {
    return queue_.empty() && running_ == 0;
}

void TThumbnailPrefetcher::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return Idle() || stopping_; });
}

void TThumbnailPrefetcher::WorkerLoop() {
    LowerThisThreadsPriority();
    std::vector<TDeferredWarning> warnings;
    const TThreadWarningHook keep([&warnings](const std::string& caption, const std::string& text) {
        warnings.push_back({caption, text});
    });
    for (;;) {
        std::shared_ptr<TEntry> entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            entry = std::move(queue_.front());
            queue_.pop_front();
            entry->State = TState::Running;
            ++running_;
        }
        warnings.clear();
        TRenderedThumbnail result;
        try {
            result = entry->Job();
        } catch (...) {
            // Made again when its page is drawn, which reports the failure.
        }
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            entry->Made.Thumbnail = std::move(result);
            entry->Made.Warnings = std::move(warnings);
            entry->Job = nullptr;
            entry->State = TState::Done;
            --running_;
        }
        warnings = {};
        changed_.notify_all();
    }
}

}  // namespace corvala
