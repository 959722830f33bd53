#pragma once

#include <QString>

namespace corvala {

// The title an archive gets from its folder: the text after the last path
// separator; empty for the root "/".
QString LastPathComponent(const QString& path);

}  // namespace corvala
