#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "imaging/metadata/PictureMetadata.h"

namespace corvala {

// The lines a caption can have, top to bottom in this order.
enum class TCaptionField { Name, Date, Size, Dimensions, Camera, Exposure };
inline constexpr TCaptionField kCaptionFields[] = {TCaptionField::Name,   TCaptionField::Date,
                                                   TCaptionField::Size,   TCaptionField::Dimensions,
                                                   TCaptionField::Camera, TCaptionField::Exposure};

// Which lines the captions show; the file name alone unless chosen otherwise.
struct TCaptionOptions {
    std::uint32_t Fields = 1u << unsigned(TCaptionField::Name);
    // Dates with the time of day ("2023-02-21 14:33").
    bool DateWithTime = false;

    bool Has(TCaptionField field) const { return (Fields >> unsigned(field) & 1u) != 0; }
    void Set(TCaptionField field, bool on);
    int LineCount() const;
    // Any line beside the name needs the files' metadata.
    bool NeedsMetadata() const { return (Fields & ~(1u << unsigned(TCaptionField::Name))) != 0; }

    friend bool operator==(const TCaptionOptions&, const TCaptionOptions&) = default;
};

// The command line's word for a line: "name", "date", "size", "dimensions",
// "camera", "exposure".
QString CaptionFieldWord(TCaptionField field);

// "name,date,size" as --caption takes it; "datetime" is the date with its
// time. nullopt for an empty list or an unknown word, which is put in
// unknownWord ("" for an empty list).
std::optional<TCaptionOptions> ParseCaptionList(const QString& list, QString& unknownWord);
// The same list written back ("name,datetime").
QString CaptionListText(const TCaptionOptions& options);

// One line of a caption: its kind, and its text ("" where the file does
// not tell it, so that a kind stays on the same line in every cell).
struct TCaptionLine {
    TCaptionField Field = TCaptionField::Name;
    QString Text;
};

// A picture's caption lines. Without a date taken the file's modification
// date stands in, marked with a trailing "*". The pixel size is the
// picture's as drawn: turned where its orientation turns it and upright is
// true. metadata may be null (nothing known beyond the name).
std::vector<TCaptionLine> CaptionLines(const QString& fileName, const TPictureMetadata* metadata,
                                       const TCaptionOptions& options, bool upright);

// What marks a date that is the file's modification time.
inline constexpr char16_t kFileDateMark = u'*';

}  // namespace corvala
