#pragma once

#include <QString>

namespace corvala {

// Where the typeface is not installed, which one the pages are drawn in
// instead ("not installed here, DejaVu Sans is used instead"); empty when it
// is installed. Needs a QGuiApplication.
QString FontFallbackNote(const QString& family);

}  // namespace corvala
