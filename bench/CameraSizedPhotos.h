#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvala::bench {

// Real photographs of the shared test images (camera, phone and scanner
// pictures), each made a 1600 x 1200 JPEG of quality 90 in folder with
// ImageMagick (the first picture of a file that holds several). The ones
// ImageMagick could make.
inline QStringList MakeCameraSizedPhotos(const QString& folder) {
    const QString data = QStringLiteral(CORVALA_TESTDATA_DIR);
    const char* const pictures[] = {
        "/tiff/pc260001.tif",
        "/tiff/dscf0013.tif",
        "/tiff/caspian.tif",
        "/tiff/zackthecat.tif",
        "/jpeg/testorig.jpg",
        "/modern/icc/pillow/Tests/images/xmp_test.jpg",
        "/modern/heic/strukturag-libheif/examples/example.heic",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/pug.heic",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_other/cat.hif",
        "/modern/heic/bigcat88-pillow_heif/tests/images/heif_special/xiaomi.heic",
    };
    QStringList made;
    for (const char* picture : pictures) {
        const QString name =
            folder + QStringLiteral("/source%1.jpg").arg(made.size(), 2, 10, QChar(u'0'));
        if (QProcess::execute(QStringLiteral("convert"),
                              {data + QString::fromUtf8(picture) + QStringLiteral("[0]"),
                               QStringLiteral("-resize"), QStringLiteral("1600x1200^"),
                               QStringLiteral("-gravity"), QStringLiteral("center"),
                               QStringLiteral("-extent"), QStringLiteral("1600x1200"),
                               QStringLiteral("-quality"), QStringLiteral("90"), name}) == 0) {
            made.append(name);
        }
    }
    return made;
}

}  // namespace corvala::bench
