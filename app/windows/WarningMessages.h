#pragma once

namespace corvala {

// The imaging library's warnings (a JPEG strip that ends early) are shown
// in a modal message box while the windows run.
void ShowWarningsInMessageBoxes();

}  // namespace corvala
