/*
 * Turns a file name and optional picture metadata into caption lines, and converts the chosen
 * fields to and from the comma list the command line takes. TCaptionOptions keeps one bit per
 * TCaptionField, shifted by the enum's value, so LineCount is the number of set bits. CaptionLines
 * walks kCaptionFields in order and adds one line for each chosen field, with empty text where
 * metadata lacks it. ParseCaptionList and CaptionListText share the words from CaptionFieldWord,
 * plus "datetime", which stands for the date with its time.
 */
#include "app/sheet/CaptionLines.h"

#include <QStringList>
#include <bit>

#include "imaging/formats/ExifOrientation.h"
#include "imaging/metadata/MetadataText.h"

namespace corvala {

namespace {

// Not a field of its own: parsing it sets the Date bit and DateWithTime together.
const QString kDateWithTime = QStringLiteral("datetime");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString DateText(const TPictureMetadata& metadata, bool withTime) {
    if (metadata.DateTaken) {
        return FromUtf8(FormatDate(*metadata.DateTaken, withTime));
    }
    // Without a date taken, the modification date is used and marked with kFileDateMark.
    if (metadata.Modified) {
        return FromUtf8(FormatDate(*metadata.Modified, withTime)) + QChar(kFileDateMark);
    }
    return QString();
}

QString DimensionsText(const TPictureMetadata& metadata, bool upright) {
    if (!metadata.PixelWidth || !metadata.PixelHeight) {
        return QString();
    }
    // Width and height are swapped only when upright drawing is asked for and the orientation
    // swaps axes; a 4000 x 3000 picture with such an orientation then reads as 3000 x 4000.
    const bool turned = upright && OrientationSwapsAxes(metadata.Orientation);
    return FromUtf8(turned ? FormatPixelSize(*metadata.PixelHeight, *metadata.PixelWidth)
                           : FormatPixelSize(*metadata.PixelWidth, *metadata.PixelHeight));
}

QString FieldText(TCaptionField field, const QString& fileName, const TPictureMetadata* metadata,
                  const TCaptionOptions& options, bool upright) {
    // The name needs no metadata, so it is answered before the null check; every other field gives
    // empty text when metadata is null.
    if (field == TCaptionField::Name) {
        return fileName;
    }
    if (metadata == nullptr) {
        return QString();
    }
    switch (field) {
        // Name is listed so that the switch names every enumerator; it was answered above and
        // falls through to the empty return.
        case TCaptionField::Name:
            break;
        case TCaptionField::Date:
            return DateText(*metadata, options.DateWithTime);
        case TCaptionField::Size:
            return metadata->FileSize ? FromUtf8(FormatFileSize(*metadata->FileSize)) : QString();
        case TCaptionField::Dimensions:
            return DimensionsText(*metadata, upright);
        case TCaptionField::Camera:
            return FromUtf8(CameraName(metadata->Make, metadata->Model));
        case TCaptionField::Exposure:
            return FromUtf8(FormatExposure(*metadata));
    }
    return QString();
}

}  // namespace

void TCaptionOptions::Set(TCaptionField field, bool on) {
    const std::uint32_t bit = 1u << unsigned(field);
    // Date's bit is 2: switching it on in Fields 1 gives 3, and switching it off gives 1 again.
    Fields = on ? Fields | bit : Fields & ~bit;
}

int TCaptionOptions::LineCount() const {
    return std::popcount(Fields);
}

QString CaptionFieldWord(TCaptionField field) {
    switch (field) {
        case TCaptionField::Name:
            return QStringLiteral("name");
        case TCaptionField::Date:
            return QStringLiteral("date");
        case TCaptionField::Size:
            return QStringLiteral("size");
        case TCaptionField::Dimensions:
            return QStringLiteral("dimensions");
        case TCaptionField::Camera:
            return QStringLiteral("camera");
        case TCaptionField::Exposure:
            return QStringLiteral("exposure");
    }
    return QString();
}

std::optional<TCaptionOptions> ParseCaptionList(const QString& list, QString& unknownWord) {
    unknownWord.clear();
    TCaptionOptions options;
    // The default Name bit is cleared so that only the listed words count. An empty list splits
    // into one empty word, which matches nothing and is reported as unknown with empty text.
    options.Fields = 0;
    for (const QString& part : list.split(u',')) {
        const QString word = part.trimmed().toLower();
        if (word == kDateWithTime) {
            options.Set(TCaptionField::Date, true);
            options.DateWithTime = true;
            continue;
        }
        bool known = false;
        // A word given twice only sets the same bit again, so duplicates are harmless.
        for (const TCaptionField field : kCaptionFields) {
            if (word == CaptionFieldWord(field)) {
                options.Set(field, true);
                known = true;
            }
        }
        if (!known) {
            // The unknown word is returned trimmed, in the case it was typed.
            unknownWord = part.trimmed();
            return std::nullopt;
        }
    }
    return options;
}

QString CaptionListText(const TCaptionOptions& options) {
    QStringList words;
    for (const TCaptionField field : kCaptionFields) {
        if (options.Has(field)) {
            // The date is written as "datetime" when DateWithTime is set, so the text parses back
            // to the same options.
            words.append(field == TCaptionField::Date && options.DateWithTime
                             ? kDateWithTime
                             : CaptionFieldWord(field));
        }
    }
    return words.join(u',');
}

std::vector<TCaptionLine> CaptionLines(const QString& fileName, const TPictureMetadata* metadata,
                                       const TCaptionOptions& options, bool upright) {
    std::vector<TCaptionLine> lines;
    for (const TCaptionField field : kCaptionFields) {
        if (options.Has(field)) {
            lines.push_back({field, FieldText(field, fileName, metadata, options, upright)});
        }
    }
    return lines;
}

}  // namespace corvala
