#pragma once

#include <QString>

namespace corvala {

// File-manager order of names: letters compared without regard to case,
// runs of digits compared by their numeric value, so IMG_2 comes before
// IMG_10. Names equal in that order fall back to a plain comparison, so
// the order is total and a sort gives the same result every time.
bool NaturalLess(const QString& a, const QString& b);

}  // namespace corvala
