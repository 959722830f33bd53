#pragma once

#include <functional>
#include <string>

namespace corvala {

// The imaging library shows no windows. Where the program warns the user
// (a JPEG strip that ends early), it calls this hook; the application
// connects it to a message box, tests and tools record the warning instead.
// With no hook set, warnings are dropped.
using TWarningHook = std::function<void(const std::string& Caption, const std::string& Text)>;

// Installs the program's hook (an empty one removes it); returns the
// previous one. Safe to call while readers run on other threads.
TWarningHook SetWarningHook(TWarningHook Hook);
// Calls the calling thread's own hook if one is installed (see
// TThreadWarningHook), else the program's hook, if any. Errors raised by
// the hook are not passed on: the caller may be deep inside a C library
// that cannot unwind.
void ShowWarning(const std::string& Caption, const std::string& Text) noexcept;

// While it lives, the warnings of the thread that made it go to Hook
// instead of the program's hook. A reader running on a worker thread uses
// it to hand its warnings to the thread that may show them.
class TThreadWarningHook {
  public:
    explicit TThreadWarningHook(TWarningHook Hook);
    ~TThreadWarningHook();
    TThreadWarningHook(const TThreadWarningHook&) = delete;
    TThreadWarningHook& operator=(const TThreadWarningHook&) = delete;

  private:
    TWarningHook FPrevious;
};

}  // namespace corvala
