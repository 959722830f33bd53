/*
 * Takes an archive's title from the text after the last slash of its path.
 */
#include "app/archive/ArchiveTitle.h"

namespace corvala {

QString LastPathComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace corvala
