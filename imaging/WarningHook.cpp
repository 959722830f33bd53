#include "imaging/WarningHook.h"

#include <mutex>
#include <utility>

namespace corvala {

namespace {

// The program's hook, set on one thread and called from any.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

TWarningHook& ProgramHook() {
    static TWarningHook hook;
    return hook;
}

TWarningHook& ThreadHook() {
    thread_local TWarningHook hook;
    return hook;
}

}  // namespace

TWarningHook SetWarningHook(TWarningHook Hook) {
    const std::lock_guard<std::mutex> guard(HookLock());
    return std::exchange(ProgramHook(), std::move(Hook));
}

void ShowWarning(const std::string& Caption, const std::string& Text) noexcept {
    try {
        TWarningHook hook = ThreadHook();
        if (!hook) {
            // A copy, called outside the lock: the hook may wait for a user.
            const std::lock_guard<std::mutex> guard(HookLock());
            hook = ProgramHook();
        }
        if (hook) {
            hook(Caption, Text);
        }
    } catch (...) {
        // A warning that cannot be shown is not worth failing the load for.
    }
}

TThreadWarningHook::TThreadWarningHook(TWarningHook Hook)
    : FPrevious(std::exchange(ThreadHook(), std::move(Hook))) {}

TThreadWarningHook::~TThreadWarningHook() {
    ThreadHook() = std::move(FPrevious);
}

}  // namespace corvala
