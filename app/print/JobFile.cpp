/*
 * Turns a saved job file into the command-line options it stands for, and a sheet's set-up back
 * into such a file. One table, kJobKeys, drives both ways. ParseJobText looks each line's key up
 * in it and turns the value into "--key=value", "--key" or "--no-key". JobText walks the table in
 * order, asks each row's function for the set-up's value and writes "key = value" lines, quoting
 * values that would not read back unchanged. ReadJobFile only checks and decodes the file's bytes,
 * then hands the text to ParseJobText with the file's folder for relative paths.
 */
#include "app/print/JobFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace corvala {

namespace {

enum class TKeyKind {
    kValue,   // "--key=value"
    kPath,    // the same, a relative path taken from the job file's folder
    kSwitch,  // yes: "--key", no: "--no-key"
};

// The value a set-up gives a key; nullopt leaves the key out of the job.
using TJobValue = std::optional<QString> (*)(const TBatchOptions&);

// One row of kJobKeys. Value is a plain function pointer, so the lambda of each row must capture
// nothing.
struct TJobKey {
    const char* Name;  // the long option without "--"
    TKeyKind Kind;
    TJobValue Value;
};

std::optional<QString> YesNo(bool on) {
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

std::optional<QString> Number(int value) {
    return QString::number(value);
}

// An empty text writes no line at all. The title does not go through this: an empty title is still
// written, quoted as "", and read back as "--title=".
std::optional<QString> UnlessEmpty(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// Every key a job can hold, in the order a saved job lists them. An option
// of the sheet's set-up becomes a job key with one line here.
const TJobKey kJobKeys[] = {
    {"folder", TKeyKind::kPath, [](const TBatchOptions& o) { return UnlessEmpty(o.Folder); }},
    {"title", TKeyKind::kValue, [](const TBatchOptions& o) { return o.Title; }},
    {"rows", TKeyKind::kValue, [](const TBatchOptions& o) { return Number(o.Rows); }},
    {"columns", TKeyKind::kValue, [](const TBatchOptions& o) { return Number(o.Columns); }},
    {"font", TKeyKind::kValue, [](const TBatchOptions& o) { return UnlessEmpty(o.FontName); }},
    {"caption", TKeyKind::kValue,
     [](const TBatchOptions& o) { return UnlessEmpty(CaptionListText(o.Captions)); }},
    {"sort", TKeyKind::kValue,
     [](const TBatchOptions& o) { return UnlessEmpty(FileOrderWord(o.Order)); }},
    {"paper", TKeyKind::kValue, [](const TBatchOptions& o) { return UnlessEmpty(o.Paper); }},
    {"landscape", TKeyKind::kSwitch, [](const TBatchOptions& o) { return YesNo(o.Landscape); }},
    {"facing", TKeyKind::kSwitch, [](const TBatchOptions& o) { return YesNo(o.PrintFacing); }},
    {"page-numbers", TKeyKind::kSwitch,
     [](const TBatchOptions& o) { return YesNo(o.PrintPageNum); }},
    {"keep-orientation", TKeyKind::kSwitch,
     [](const TBatchOptions& o) { return YesNo(!o.TurnUpright); }},
    {"colour-management", TKeyKind::kSwitch,
     [](const TBatchOptions& o) { return YesNo(o.ColourManaged); }},
    {"folder-pages", TKeyKind::kSwitch,
     [](const TBatchOptions& o) { return YesNo(o.FolderPages); }},
    {"continued", TKeyKind::kSwitch, [](const TBatchOptions& o) { return YesNo(o.MarkContinued); }},
    // Only where a job asks for other than the PDF files' default.
    {"dpi", TKeyKind::kValue,
     [](const TBatchOptions& o) {
         // A set-up at kDefaultPdfDpi writes no dpi line; any other value, such as 600, is written
         // as "dpi = 600".
         return o.PdfDpi == kDefaultPdfDpi ? std::nullopt : Number(o.PdfDpi);
     }},
};

// Options that say where a sheet goes, not what it looks like: each run
// gives them on its own command line.
const char* const kRunOnlyOptions[] = {"print-to-pdf", "printer", "copies", "pages", "job"};

// An exact, case-sensitive linear search over kJobKeys. Null for any name not in the table, the
// run-only options included.
const TJobKey* FindKey(const QString& name) {
    for (const TJobKey& key : kJobKeys) {
        if (name == QLatin1String(key.Name)) {
            return &key;
        }
    }
    return nullptr;
}

// Only gives a run-only option a clearer error than "unknown key"; such names are refused in a job
// either way.
bool IsRunOnly(const QString& name) {
    for (const char* option : kRunOnlyOptions) {
        if (name == QLatin1String(option)) {
            return true;
        }
    }
    return false;
}

// Case-insensitive: "Yes", "ON" and "1" all read as true. Anything else, the empty value included,
// is nullopt and fails the line.
std::optional<bool> ReadSwitch(const QString& value) {
    const QString v = value.toLower();
    if (v == u"yes" || v == u"true" || v == u"on" || v == u"1") {
        return true;
    }
    if (v == u"no" || v == u"false" || v == u"off" || v == u"0") {
        return false;
    }
    return std::nullopt;
}

// The text between double quotes, its escapes undone; nullopt with the
// reason when the quotes are not closed or text follows them.
std::optional<QString> Unquote(const QString& quoted, QString& error) {
    // The caller passes the value with its opening quote, so reading starts at index 1.
    QString value;
    for (qsizetype i = 1; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c == u'"') {
            // The line was trimmed before, so only real text trips this: "\"a\" b" fails, while
            // "\"a\"" returns a.
            if (!quoted.mid(i + 1).trimmed().isEmpty()) {
                error = QStringLiteral("text after the closing quote");
                return std::nullopt;
            }
            return value;
        }
        if (c != u'\\') {
            value += c;
            continue;
        }
        // A backslash as the last character leaves no closing quote, so the loop ends and the
        // missing-quote error is given.
        if (++i == quoted.size()) {
            break;
        }
        // Only the escapes Quote writes are undone; any other, such as \x, is an error rather than
        // kept as typed.
        switch (quoted[i].unicode()) {
            case u'n':
                value += u'\n';
                break;
            case u'r':
                value += u'\r';
                break;
            case u't':
                value += u'\t';
                break;
            case u'"':
            case u'\\':
                value += quoted[i];
                break;
            default:
                error = QStringLiteral("unknown escape \\%1 in quotes").arg(quoted[i]);
                return std::nullopt;
        }
    }
    error = QStringLiteral("the closing quote is missing");
    return std::nullopt;
}

// Values that JobText must quote so that ParseJobText reads them back unchanged. An empty value or
// one with outer spaces would lose them to trimming. One starting with a quote would be taken as
// quoted. A control character such as a line feed would split the line.
bool NeedsQuotes(const QString& value) {
    if (value.isEmpty() || value.front().isSpace() || value.back().isSpace() ||
        value.front() == u'"') {
        return true;
    }
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// Writes exactly the escapes Unquote undoes, so Unquote gives the value back: a"b followed by a
// line feed is written as "a\"b\n".
QString Quote(const QString& value) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'\n') {
            quoted += QStringLiteral("\\n");
        } else if (c == u'\r') {
            quoted += QStringLiteral("\\r");
        } else if (c == u'\t') {
            quoted += QStringLiteral("\\t");
        } else if (c == u'"' || c == u'\\') {
            quoted += u'\\';
            quoted += c;
        } else {
            quoted += c;
        }
    }
    return quoted + u'"';
}

}  // namespace

// Stops at the first bad line; fail empties Arguments and Origins, so a caller never gets part of
// a job. The two lists grow together, one entry for each key line.
TJobArguments ParseJobText(const QString& text, const QString& fileName, const QString& jobFolder) {
    TJobArguments job;
    QStringList lines = text.split(u'\n');
    // A UTF-8 byte-order mark decodes to U+FEFF at the start of the first line; left there, it
    // would make the first key unknown.
    if (!lines.isEmpty() && lines.front().startsWith(QChar(0xFEFF))) {
        lines.front().remove(0, 1);
    }
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Lines count from 1 and include blank and comment lines, so the third line of
        // summer.corvalajob is "summer.corvalajob:3" whatever it holds.
        const QString origin = QStringLiteral("%1:%2").arg(fileName).arg(n + 1);
        const auto fail = [&](const QString& why) {
            job.Arguments.clear();
            job.Origins.clear();
            job.Error = QStringLiteral("%1: %2").arg(origin, why);
            return job;
        };
        // Trimming also drops the carriage return that split('\n') leaves on lines of files with
        // CRLF line ends.
        const QString line = lines[n].trimmed();
        // Only whole lines are comments: in "title = a # b" the value is "a # b".
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // The first '=' splits the line, so a value may hold more: "title = a=b" gives
        // "--title=a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            return fail(QStringLiteral("expected key = value, not \"%1\"").arg(line));
        }
        const QString name = line.left(equals).trimmed();
        const TJobKey* key = FindKey(name);
        if (key == nullptr) {
            return fail(IsRunOnly(name)
                            ? QStringLiteral("%1 is not part of a job; give --%1 on the command "
                                             "line")
                                  .arg(name)
                            : QStringLiteral("unknown key \"%1\"").arg(name));
        }
        // A key given twice yields two arguments in file order; nothing here rejects the second.
        QString value = line.mid(equals + 1).trimmed();
        if (value.startsWith(u'"')) {
            QString why;
            const std::optional<QString> unquoted = Unquote(value, why);
            if (!unquoted) {
                return fail(why);
            }
            value = *unquoted;
        }
        switch (key->Kind) {
            case TKeyKind::kSwitch: {
                const std::optional<bool> on = ReadSwitch(value);
                if (!on) {
                    return fail(
                        QStringLiteral("%1 must be yes or no, not \"%2\"").arg(name, value));
                }
                // "landscape = off" becomes "--no-landscape"; "landscape = 1" becomes
                // "--landscape".
                job.Arguments.append((*on ? QStringLiteral("--") : QStringLiteral("--no-")) + name);
                break;
            }
            case TKeyKind::kPath:
                if (!value.isEmpty()) {
                    // A relative value is joined to the job's folder and cleaned: "../Lake" in a
                    // job in /p/jobs gives "/p/Lake". An absolute value is only cleaned. An empty
                    // value stays empty and becomes "--folder=".
                    value = QDir::cleanPath(QDir(jobFolder).filePath(value));
                }
                [[fallthrough]];
            case TKeyKind::kValue:
                job.Arguments.append(QStringLiteral("--%1=%2").arg(name, value));
                break;
        }
        job.Origins.append(origin);
    }
    return job;
}

TJobArguments ReadJobFile(const QString& path) {
    TJobArguments job;
    const auto fail = [&](const QString& why) {
        job.Error = QStringLiteral("cannot read the job %1: %2").arg(path, why);
        return job;
    };
    const QFileInfo info(path);
    // Checked first, so a folder is reported in its own words rather than through what open or
    // read would say.
    if (info.isDir()) {
        return fail(QStringLiteral("it is a folder"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    // Reading one byte past the limit detects an oversized file without reading all of it: a file
    // of exactly 1048576 bytes passes, and one of 1048577 fails.
    const QByteArray bytes = file.read(kMaxJobFileBytes + 1);
    if (bytes.size() > kMaxJobFileBytes) {
        return fail(
            QStringLiteral("larger than a job file can be (%1 bytes)").arg(kMaxJobFileBytes));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A NUL byte is valid UTF-8, so it is checked on its own.
    if (utf8.hasError() || bytes.contains('\0')) {
        return fail(QStringLiteral("not UTF-8 text"));
    }
    // Relative folder values are read against the file's own folder, made absolute.
    return ParseJobText(text, path, info.absolutePath());
}

QString JobText(const TBatchOptions& options, const QString& jobFolder) {
    // The header line starts with '#', so ParseJobText passes over it and it never becomes an
    // argument.
    QString text = QStringLiteral(
        "# Corvala job: corvala --job FILE --print-to-pdf OUT.pdf (or --printer NAME)\n");
    for (const TJobKey& key : kJobKeys) {
        std::optional<QString> value = key.Value(options);
        // A nullopt leaves the key out: an empty folder, font, caption, sort or paper, or the
        // default dpi.
        if (!value) {
            continue;
        }
        // With no jobFolder, the folder is written as it is.
        if (key.Kind == TKeyKind::kPath && !jobFolder.isEmpty()) {
            const QString relative = QDir(jobFolder).relativeFilePath(*value);
            // A folder outside jobFolder stays absolute: /q seen from /p is "../q" and is written
            // as /q. One inside, /p/Summer seen from /p, is written as "Summer".
            const bool outside =
                relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../"));
            // Where relativeFilePath gives an absolute path, the original value is kept.
            if (!outside && !QDir::isAbsolutePath(relative)) {
                *value = relative;
            }
        }
        text += QStringLiteral("%1 = %2\n")
                    .arg(QLatin1String(key.Name), NeedsQuotes(*value) ? Quote(*value) : *value);
    }
    return text;
}

}  // namespace corvala
