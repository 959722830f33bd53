#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <tuple>
#include <utility>
#include <vector>

namespace corvala::testing {

// The colours of the test photos: photo k (1-based) is a solid picture in
// kPhotoColours[k - 1], so a printed page tells which photo it shows even
// where the spooler's copy of the document has no text left.
inline const QColor kPhotoColours[] = {
    QColor(220, 30, 30), QColor(30, 170, 30),  QColor(30, 30, 220),
    QColor(240, 150, 0), QColor(150, 30, 180), QColor(0, 190, 200),
};

// Writes photo k as a PNG of the given size.
inline bool WritePhoto(const QString& path, int k, QSize size = QSize(120, 90)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPhotoColours[k - 1]);
    return image.save(path, "PNG");
}

inline QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a printed PDF holds, page by page.
struct TPrintedPage {
    QSizeF SizePt;   // as shown, after any page rotation
    int Images = 0;  // pictures placed on the page
    QList<QSize> ImageSizes;
    int Photo = 0;   // the test photo that covers most of it; 0: none
    QRect PhotoBox;  // where that photo lies, at 20 pixels per inch
};

inline QSizeF PageSizeOf(const QString& pdf, int page) {
    const QString info =
        Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), pdf});
    QSizeF size;
    int rotation = 0;
    for (const QString& line : info.split(u'\n')) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.startsWith(QStringLiteral("Page")) && line.contains(QStringLiteral("size:"))) {
            const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
            size = QSizeF(parts.value(0).toDouble(), parts.value(2).toDouble());
        } else if (line.startsWith(QStringLiteral("Page")) &&
                   line.contains(QStringLiteral("rot:"))) {
            rotation = value.toInt();
        }
    }
    return rotation % 180 == 0 ? size : size.transposed();
}

// The test photo that covers most of a page, and where it lies on the page
// rendered at 20 pixels per inch.
inline std::pair<int, QRect> PhotoOnPage(const QString& pdf, int page) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    const std::size_t colours = std::size(kPhotoColours);
    std::vector<int> counts(colours, 0);
    std::vector<QRect> boxes(colours);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            for (std::size_t k = 0; k < colours; ++k) {
                const QColor& c = kPhotoColours[k];
                if (std::abs(pixel.red() - c.red()) + std::abs(pixel.green() - c.green()) +
                        std::abs(pixel.blue() - c.blue()) <
                    60) {
                    ++counts[k];
                    boxes[k] |= QRect(x, y, 1, 1);
                }
            }
        }
    }
    std::size_t best = colours;
    for (std::size_t k = 0; k < colours; ++k) {
        if (counts[k] > 20 && (best == colours || counts[k] > counts[best])) {
            best = k;
        }
    }
    return best == colours ? std::pair(0, QRect()) : std::pair(int(best) + 1, boxes[best]);
}

inline int PageCountOf(const QString& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// Every page of a PDF: size, pictures (pdfimages -list) and the photo on it.
inline QList<TPrintedPage> ReadPrintedPdf(const QString& pdf) {
    QList<TPrintedPage> pages(std::max(PageCountOf(pdf), 0));
    const QStringList images =
        Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    // Two heading lines, then: page num type width height ...
    for (qsizetype i = 2; i < images.size(); ++i) {
        const QStringList fields = images[i].split(u' ', Qt::SkipEmptyParts);
        const int page = fields.value(0).toInt();
        if (fields.size() < 5 || page < 1 || page > pages.size() ||
            fields.value(2) != QStringLiteral("image")) {
            // Text the spooler turned into stencil masks is no picture.
            continue;
        }
        ++pages[page - 1].Images;
        pages[page - 1].ImageSizes.append(QSize(fields[3].toInt(), fields[4].toInt()));
    }
    for (int page = 1; page <= pages.size(); ++page) {
        pages[page - 1].SizePt = PageSizeOf(pdf, page);
        std::tie(pages[page - 1].Photo, pages[page - 1].PhotoBox) = PhotoOnPage(pdf, page);
    }
    return pages;
}

inline QList<int> PhotosOf(const QList<TPrintedPage>& pages) {
    QList<int> photos;
    for (const TPrintedPage& page : pages) {
        photos.append(page.Photo);
    }
    return photos;
}

}  // namespace corvala::testing
