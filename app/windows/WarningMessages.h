#pragma once

#include <QTextStream>

namespace corvala {

// Where the imaging library's warnings (a JPEG strip that ends early) go:
// a modal message box in the windows, or a line on the error stream in
// batch runs, where nobody could answer a box.
void ShowWarningsInMessageBoxes();
void WriteWarningsTo(QTextStream& err);

}  // namespace corvala
