/*
 * Checks NaturalLess, the comparator given to std::sort, in three ways. Digit runs compare by
 * value and letters compare without regard to case. The relation is irreflexive and, for two
 * different strings, holds in exactly one direction. Digit runs longer than a machine integer
 * still compare correctly.
 */
#include "app/archive/NaturalOrder.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace corvala {
namespace {

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    QStringList names{"img_10.jpg", "IMG_2.jpg", "Img_1.jpg", "img_002b.jpg", "a.jpg",
                      "A.jpg",      "b",         "B10",       "b9",           "photo 100",
                      "photo 20",   "photo",     "0",         "00",           "9"};
    std::sort(names.begin(), names.end(), NaturalLess);
    // "photo 20" comes before "photo 100" because 20 < 100, not because of their first digits.
    // "A.jpg" before "a.jpg" and "0" before "00" show that case-only and zero-padding differences
    // still get a fixed place.
    EXPECT_EQ(names, (QStringList{"0", "00", "9", "A.jpg", "a.jpg", "b", "b9", "B10", "Img_1.jpg",
                                  "IMG_2.jpg", "img_002b.jpg", "img_10.jpg", "photo", "photo 20",
                                  "photo 100"}));
}

TEST(NaturalOrder, IsAStrictOrder) {
    const QStringList names{"a", "A", "a1", "a01", "a001", "b", "10", "010", ""};
    for (const QString& x : names) {
        EXPECT_FALSE(NaturalLess(x, x)) << x.toStdString();
        for (const QString& y : names) {
            if (x != y) {
                // Exactly one direction must hold for distinct strings, so pairs like "a1"/"a01"
                // or "a"/"A" may not tie. A tie would let std::sort put them in either order.
                EXPECT_NE(NaturalLess(x, y), NaturalLess(y, x))
                    << x.toStdString() << " " << y.toStdString();
            }
        }
    }
}

TEST(NaturalOrder, VeryLongDigitRunsCompareWithoutOverflow) {
    // These runs of 20 and 21 digits lie past the 64-bit range, about 1.8e19. The 99…9 run must
    // still sort before the 100…0 run, and not the other way round.
    EXPECT_TRUE(NaturalLess(QStringLiteral("x99999999999999999999"),
                            QStringLiteral("x100000000000000000000")));
    EXPECT_FALSE(NaturalLess(QStringLiteral("x100000000000000000000"),
                             QStringLiteral("x99999999999999999999")));
}

}  // namespace
}  // namespace corvala
