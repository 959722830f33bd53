#include "app/print/FontFallback.h"

#include <QFont>
#include <QFontInfo>

namespace corvala {

QString FontFallbackNote(const QString& family) {
    // The font matching the pages' own: the family the toolkit resolves
    // the name to, substitutes and aliases included.
    const QString used = QFontInfo(QFont(family)).family();
    if (used.compare(family, Qt::CaseInsensitive) == 0) {
        return QString();
    }
    return QStringLiteral("not installed here, %1 is used instead").arg(used);
}

}  // namespace corvala
