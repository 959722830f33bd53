#include "app/print/CommandLine.h"

#include <QPageSize>
#include <algorithm>

namespace corvala {

namespace {

bool IsOurs(const QString& argument) {
    return argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("-h");
}

std::optional<int> ParsePositive(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 ? std::optional<int>(value) : std::nullopt;
}

// "A4", "letter", "Legal" ... as Qt names its page sizes.
bool IsKnownPaper(const QString& name) {
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom &&
            QPageSize::key(size).compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

TCommandLine UsageError(const QString& error) {
    TCommandLine result;
    result.Kind = TCommandKind::ckUsageError;
    result.Error = error;
    return result;
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine result;
    if (arguments.isEmpty()) {
        return result;
    }
    // Options of the toolkit itself (-platform xcb, -style fusion ...) still
    // start the windows, as they always did.
    if (std::none_of(arguments.begin(), arguments.end(), IsOurs) &&
        arguments.first().startsWith(u'-')) {
        return result;
    }

    TBatchOptions& batch = result.Batch;
    QStringList positional;
    bool printToPdf = false;
    bool toPrinter = false;
    bool listPrinters = false;
    bool pdfDpiGiven = false;
    bool batchOptions = false;  // an option that only a batch print takes
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QStringLiteral("--"))) {
            if (argument == QStringLiteral("-h")) {
                result.Kind = TCommandKind::ckHelp;
                return result;
            }
            positional.append(argument);
            continue;
        }
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        std::optional<QString> inlineValue;
        if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        const auto noValue = [&] { return !inlineValue.has_value(); };

        if (argument == QStringLiteral("--help") && noValue()) {
            result.Kind = TCommandKind::ckHelp;
            return result;
        }
        if (argument == QStringLiteral("--version") && noValue()) {
            result.Kind = TCommandKind::ckVersion;
            return result;
        }
        if (argument == QStringLiteral("--list-printers") && noValue()) {
            listPrinters = true;
            continue;
        }
        batchOptions = true;
        if (argument == QStringLiteral("--facing") && noValue()) {
            batch.PrintFacing = true;
        } else if (argument == QStringLiteral("--no-page-numbers") && noValue()) {
            batch.PrintPageNum = false;
        } else if (argument == QStringLiteral("--landscape") && noValue()) {
            batch.Landscape = true;
        } else if (argument == QStringLiteral("--keep-orientation") && noValue()) {
            batch.TurnUpright = false;
        } else if (argument == QStringLiteral("--no-colour-management") && noValue()) {
            batch.ColourManaged = false;
        } else if (argument == QStringLiteral("--print-to-pdf") ||
                   argument == QStringLiteral("--title") || argument == QStringLiteral("--rows") ||
                   argument == QStringLiteral("--cols") || argument == QStringLiteral("--font") ||
                   argument == QStringLiteral("--paper") || argument == QStringLiteral("--pages") ||
                   argument == QStringLiteral("--printer") ||
                   argument == QStringLiteral("--copies") || argument == QStringLiteral("--dpi") ||
                   argument == QStringLiteral("--caption") ||
                   argument == QStringLiteral("--sort")) {
            const std::optional<QString> text = value();
            if (!text) {
                return UsageError(QStringLiteral("%1 needs a value").arg(argument));
            }
            if (argument == QStringLiteral("--print-to-pdf")) {
                if (text->isEmpty()) {
                    return UsageError(QStringLiteral("--print-to-pdf needs a file name"));
                }
                batch.OutputFile = *text;
                printToPdf = true;
            } else if (argument == QStringLiteral("--printer")) {
                if (text->isEmpty()) {
                    return UsageError(QStringLiteral("--printer needs the name of a printer"));
                }
                batch.Printer = *text;
                toPrinter = true;
            } else if (argument == QStringLiteral("--copies")) {
                const std::optional<int> copies = ParsePositive(*text);
                if (!copies || *copies > 999) {
                    return UsageError(
                        QStringLiteral("--copies must be a number from 1 to 999, not \"%1\"")
                            .arg(*text));
                }
                batch.Copies = *copies;
            } else if (argument == QStringLiteral("--dpi")) {
                const std::optional<int> dpi = ParsePositive(*text);
                if (!dpi || *dpi < kMinPdfDpi || *dpi > kMaxPdfDpi) {
                    return UsageError(
                        QStringLiteral("--dpi must be a number from %1 to %2, not \"%3\"")
                            .arg(kMinPdfDpi)
                            .arg(kMaxPdfDpi)
                            .arg(*text));
                }
                batch.PdfDpi = *dpi;
                pdfDpiGiven = true;
            } else if (argument == QStringLiteral("--title")) {
                batch.Title = *text;
            } else if (argument == QStringLiteral("--caption")) {
                QString unknown;
                const std::optional<TCaptionOptions> captions = ParseCaptionList(*text, unknown);
                if (!captions) {
                    return UsageError(
                        unknown.isEmpty()
                            ? QStringLiteral("--caption needs a list such as name,date")
                            : QStringLiteral("unknown caption line \"%1\" (choose from name, date, "
                                             "datetime, size, dimensions, camera, exposure)")
                                  .arg(unknown));
                }
                batch.Captions = *captions;
            } else if (argument == QStringLiteral("--sort")) {
                const std::optional<TFileOrder> order = ParseFileOrder(*text);
                if (!order) {
                    return UsageError(
                        QStringLiteral("--sort must be name, date or mtime, not \"%1\"")
                            .arg(*text));
                }
                batch.Order = *order;
            } else if (argument == QStringLiteral("--rows") ||
                       argument == QStringLiteral("--cols")) {
                const std::optional<int> count = ParsePositive(*text);
                if (!count || *count > 30) {
                    return UsageError(QStringLiteral("%1 must be a number from 1 to 30, not \"%2\"")
                                          .arg(argument, *text));
                }
                (argument == QStringLiteral("--rows") ? batch.Rows : batch.Columns) = *count;
            } else if (argument == QStringLiteral("--font")) {
                if (text->trimmed().isEmpty()) {
                    return UsageError(QStringLiteral("--font needs a typeface name"));
                }
                batch.FontName = *text;
            } else if (argument == QStringLiteral("--paper")) {
                if (!IsKnownPaper(*text)) {
                    return UsageError(
                        QStringLiteral("unknown paper size \"%1\" (try A4, A3, A5, Letter, Legal)")
                            .arg(*text));
                }
                batch.Paper = *text;
            } else {
                const QStringList parts = text->split(u'-');
                const std::optional<int> from = ParsePositive(parts.value(0));
                const std::optional<int> to =
                    parts.size() == 1 ? from : ParsePositive(parts.value(1));
                if (parts.size() > 2 || !from || !to || *to < *from) {
                    return UsageError(
                        QStringLiteral("--pages must be FROM-TO with 1 <= FROM <= TO, not \"%1\"")
                            .arg(*text));
                }
                batch.FromPage = *from;
                batch.ToPage = *to;
            }
        } else {
            return UsageError(QStringLiteral("unknown option %1").arg(arguments[i]));
        }
    }
    if (listPrinters) {
        if (batchOptions || !positional.isEmpty()) {
            return UsageError(QStringLiteral("--list-printers takes nothing else"));
        }
        result.Kind = TCommandKind::ckListPrinters;
        return result;
    }
    if (printToPdf && toPrinter) {
        return UsageError(QStringLiteral("give --print-to-pdf or --printer, not both"));
    }
    // A printer prints at its own resolution.
    if (pdfDpiGiven && toPrinter) {
        return UsageError(QStringLiteral("--dpi is for PDF files, not printers"));
    }
    if (positional.size() > 1) {
        return UsageError(QStringLiteral("give exactly one folder"));
    }
    if (!printToPdf && !toPrinter) {
        // A folder alone opens the windows on it.
        if (batchOptions || positional.isEmpty()) {
            return UsageError(
                QStringLiteral("--print-to-pdf OUT.pdf or --printer NAME is missing"));
        }
        result.Folder = positional.first();
        return result;
    }
    if (positional.isEmpty()) {
        return UsageError(QStringLiteral("no folder given"));
    }
    batch.Folder = positional.first();
    result.Kind = TCommandKind::ckBatchPrint;
    return result;
}

QString UsageText(const QString& programName, const QString& fontNote) {
    const QString fontDefault =
        fontNote.isEmpty()
            ? QStringLiteral("(default Tahoma)")
            : QStringLiteral("(default Tahoma;\n                      %1)").arg(fontNote);
    return QStringLiteral(
               "Usage: %1 [FOLDER]\n"
               "       %1 --print-to-pdf OUT.pdf [options] FOLDER\n"
               "       %1 --printer NAME [options] FOLDER\n"
               "       %1 --list-printers\n"
               "\n"
               "Without arguments Corvala opens its window; with a FOLDER it opens it on that\n"
               "folder and builds its archive. With --print-to-pdf or --printer it builds the\n"
               "archive of FOLDER and prints its contact sheets into OUT.pdf or on the printer\n"
               "NAME without a window.\n"
               "\n"
               "Options:\n"
               "  --print-to-pdf OUT.pdf  print into this PDF file\n"
               "  --printer NAME      print on this printer (--list-printers lists them)\n"
               "  --copies N          print N copies, each a whole set (default 1)\n"
               "  --title TEXT        title printed at the top of every page\n"
               "                      (default: the folder's name; \"\" prints none)\n"
               "  --rows N            rows of thumbnails per page, 1 to 30 (default 10)\n"
               "  --cols N            columns per page, 1 to 30 (default 6)\n"
               "  --font NAME         typeface of the text %2\n"
               "  --facing            facing pages: title and page number change sides\n"
               "                      on even pages\n"
               "  --no-page-numbers   print no \"Page N of M\"\n"
               "  --keep-orientation  draw photographs as stored, not turned upright as\n"
               "                      their EXIF orientation says\n"
               "  --no-colour-management\n"
               "                      draw pictures' samples as they are stored, not\n"
               "                      converted from their embedded ICC profiles to sRGB\n"
               "  --caption LIST      the lines under each thumbnail, top to bottom in this\n"
               "                      order: name, date (taken, YYYY-MM-DD; datetime adds\n"
               "                      the time), size (of the file), dimensions (in pixels),\n"
               "                      camera, exposure (default: name). A date marked *\n"
               "                      is the file's modification date: it has no date taken\n"
               "  --sort ORDER        order of the files in each folder: name (default),\n"
               "                      date (taken; files without one by their modification\n"
               "                      time), mtime (modification time)\n"
               "  --dpi N             thumbnails in the PDF file at N pixels an inch,\n"
               "                      72 to 1200 (default 300; a printer uses its own)\n"
               "  --paper SIZE        A4, Letter, Legal, A3, A5, ... (default: the printer's)\n"
               "  --landscape         landscape orientation\n"
               "  --pages FROM-TO     print only these pages (default: all)\n"
               "  --list-printers     list the printers, the default one first\n"
               "  -h, --help          show this help\n"
               "  --version           show the version\n"
               "\n"
               "Exit status: 0 printed, 1 the folder, the PDF file or the printer failed,\n"
               "2 usage error.\n")
        .arg(programName, fontDefault);
}

}  // namespace corvala
