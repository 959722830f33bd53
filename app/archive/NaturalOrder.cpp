/*
 * Compares names naturally: digit runs by numeric value after leading zeros are dropped, other
 * characters after case folding. NaturalLess breaks ties by plain string comparison.
 */
#include "app/archive/NaturalOrder.h"

namespace corvala {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Compares the digit runs starting at ia and ib and moves both past them.
int CompareNumbers(const QString& a, qsizetype& ia, const QString& b, qsizetype& ib) {
    // Skips leading zeros but keeps the final digit, so "007" compares as "7" and "0" stays "0".
    while (ia < a.size() && a[ia] == u'0' && ia + 1 < a.size() && IsDigit(a[ia + 1])) {
        ++ia;
    }
    while (ib < b.size() && b[ib] == u'0' && ib + 1 < b.size() && IsDigit(b[ib + 1])) {
        ++ib;
    }
    qsizetype ea = ia;
    while (ea < a.size() && IsDigit(a[ea])) {
        ++ea;
    }
    qsizetype eb = ib;
    while (eb < b.size() && IsDigit(b[eb])) {
        ++eb;
    }
    int result = 0;
    // Once zeros are stripped, a longer digit run is the larger number, and runs of equal length
    // compare digit by digit. For example, "IMG_2" against "IMG_10" compares lengths 1 and 2,
    // giving -1.
    if (ea - ia != eb - ib) {
        result = ea - ia < eb - ib ? -1 : 1;
    } else {
        result = QStringView(a).mid(ia, ea - ia).compare(QStringView(b).mid(ib, eb - ib));
    }
    ia = ea;
    ib = eb;
    return result;
}

int NaturalCompare(const QString& a, const QString& b) {
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (ia < a.size() && ib < b.size()) {
        if (IsDigit(a[ia]) && IsDigit(b[ib])) {
            if (const int c = CompareNumbers(a, ia, b, ib); c != 0) {
                return c;
            }
            continue;
        }
        const QChar ca = a[ia].toCaseFolded();
        const QChar cb = b[ib].toCaseFolded();
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++ia;
        ++ib;
    }
    // After a shared prefix, the shorter name sorts first.
    if (ia < a.size()) {
        return 1;
    }
    if (ib < b.size()) {
        return -1;
    }
    return 0;
}

}  // namespace

bool NaturalLess(const QString& a, const QString& b) {
    const int c = NaturalCompare(a, b);
    // Names such as "a01" and "a1" compare as equal naturally and are then ordered by plain
    // comparison.
    return c != 0 ? c < 0 : a < b;
}

}  // namespace corvala
