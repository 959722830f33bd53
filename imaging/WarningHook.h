#pragma once

#include <functional>
#include <string>

namespace corvala {

// The imaging library shows no windows. Where the program warns the user
// (a JPEG strip that ends early), it calls this hook; the application
// connects it to a message box, tests and tools record the warning instead.
// With no hook set, warnings are dropped.
using TWarningHook = std::function<void(const std::string& Caption, const std::string& Text)>;

// Installs the hook (an empty one removes it); returns the previous one.
TWarningHook SetWarningHook(TWarningHook Hook);
// Calls the hook, if any. Errors raised by the hook are not passed on: the
// caller may be deep inside a C library that cannot unwind.
void ShowWarning(const std::string& Caption, const std::string& Text) noexcept;

}  // namespace corvala
