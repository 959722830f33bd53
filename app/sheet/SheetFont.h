#pragma once

#include <QFont>
#include <QString>

namespace corvala {

// The font of a sheet's text. Its letters are never joined into ligatures:
// file names and reasons must come out of a PDF letter for letter, or a
// search for "office_fifty.jpg" finds nothing. (A letter spacing other than
// none is what makes Qt's shaping leave ligatures out; a sixty-fourth of a
// pixel changes no width anyone can see.)
inline QFont SheetFont(const QString& family) {
    QFont font(family);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

}  // namespace corvala
