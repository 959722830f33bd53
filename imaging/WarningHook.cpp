#include "imaging/WarningHook.h"

#include <utility>

namespace corvala {

namespace {

TWarningHook& CurrentHook() {
    static TWarningHook hook;
    return hook;
}

}  // namespace

TWarningHook SetWarningHook(TWarningHook Hook) {
    return std::exchange(CurrentHook(), std::move(Hook));
}

void ShowWarning(const std::string& Caption, const std::string& Text) noexcept {
    try {
        if (CurrentHook()) {
            CurrentHook()(Caption, Text);
        }
    } catch (...) {
        // A warning that cannot be shown is not worth failing the load for.
    }
}

}  // namespace corvala
