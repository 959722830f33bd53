/*
 * Turns the program's arguments into a TCommandLine. ReadArguments walks the list once and fills a
 * TArguments with the batch options, the positional arguments and flags for which output and which
 * special modes were asked; it returns early for help, version or a usage error. ParseCommandLine
 * then checks how these combine and settles on the windows, the printer list or a batch print. Job
 * files are spliced into the argument list where --job stands, so later arguments override them,
 * and ReadJobSettings runs the same reader on a lone --job.
 */
#include "app/print/CommandLine.h"

#include <QPageSize>
#include <algorithm>

#include "app/print/JobFile.h"

namespace corvala {

namespace {

// Tells our arguments from the toolkit's: "--rows" and "-h" are ours, while "-platform" or
// "-style" are not.
bool IsOurs(const QString& argument) {
    return argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("-h");
}

// Accepts only text that toInt reads whole and that is at least 1, so "0", "-3", "12a" and "" all
// give nullopt; each caller checks its own upper bound.
std::optional<int> ParsePositive(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 ? std::optional<int>(value) : std::nullopt;
}

bool IsKnownPaper(const QString& name) {
    return PaperSizeNamed(name).has_value();
}

// Only Kind and Error are set; Batch keeps its defaults.
TCommandLine UsageError(const QString& error) {
    TCommandLine result;
    result.Kind = TCommandKind::ckUsageError;
    result.Error = error;
    return result;
}

// Each switch X of the command line has --X and --no-X, so that the
// command line can undo what a job set.
struct TSwitch {
    const char* Name;
    // A pointer to member, so that one table and one loop serve every switch.
    bool TBatchOptions::*Field;
    // For "keep-orientation" this is false because that switch turns TurnUpright off:
    // --keep-orientation stores false and --no-keep-orientation stores true.
    bool On;  // what --X sets the field to
};

const TSwitch kSwitches[] = {
    {"facing", &TBatchOptions::PrintFacing, true},
    {"page-numbers", &TBatchOptions::PrintPageNum, true},
    {"landscape", &TBatchOptions::Landscape, true},
    {"keep-orientation", &TBatchOptions::TurnUpright, false},
    {"colour-management", &TBatchOptions::ColourManaged, true},
    {"folder-pages", &TBatchOptions::FolderPages, true},
    {"continued", &TBatchOptions::MarkContinued, true},
};

// Sets the switch an option names ("--facing", "--no-facing"); false when
// it names none.
bool ApplySwitch(const QString& option, TBatchOptions& batch) {
    // Each entry is tried in both forms, and the first match sets the field and stops the search.
    for (const TSwitch& item : kSwitches) {
        const QString name = QLatin1String(item.Name);
        if (option == QStringLiteral("--") + name) {
            batch.*item.Field = item.On;
            return true;
        }
        if (option == QStringLiteral("--no-") + name) {
            batch.*item.Field = !item.On;
            return true;
        }
    }
    return false;
}

// What the options read so far have set.
struct TArguments {
    // Batch collects the options; Kind is set here only for help and version.
    TCommandLine Result;
    // Every non-option argument in order; ParseCommandLine uses its size to reject more than one
    // folder.
    QStringList Positional;
    // The last folder given, as --folder or as the positional FOLDER.
    std::optional<QString> Folder;
    bool PrintToPdf = false;
    bool ToPrinter = false;
    bool ListPrinters = false;
    // Kept only so that --dpi together with --printer can be refused.
    bool PdfDpiGiven = false;
    // Set by any option other than --help, --version and --list-printers; it makes --list-printers
    // refuse company and stops a folder with options from opening the windows.
    bool BatchOptions = false;  // an option that only a batch print takes
};

// Reads the arguments into state; a finished command line (help, version,
// a usage error) where one of them decides it. Job files are read in their
// place, so the options after them override theirs.
std::optional<TCommandLine> ReadArguments(QStringList arguments, TArguments& state) {
    TBatchOptions& batch = state.Result.Batch;
    // The job file and line an argument came from; empty: the command line.
    QStringList origins;
    // origins runs parallel to arguments, and every insert into one is mirrored in the other, so
    // origins[i] always tells where arguments[i] came from.
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        origins.append(QString());
    }
    bool optionsEnded = false;
    // The bound is read again on each pass, so job lines inserted behind the current argument are
    // read as well; value() moves i past an option's value.
    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        const QString origin = origins[i];
        // Errors from a job file's lines are prefixed with the origin and ": " so that the file
        // and line show; errors from the command line itself are not.
        const auto fail = [&origin](const QString& error) {
            return UsageError(origin.isEmpty() ? error : origin + QStringLiteral(": ") + error);
        };
        // After "--" every argument is positional, and without it so is anything not starting with
        // "--". Each positional argument also becomes the folder, so the last one wins, and more
        // than one is refused later.
        if (optionsEnded || !argument.startsWith(QStringLiteral("--"))) {
            if (argument == QStringLiteral("-h")) {
                state.Result.Kind = TCommandKind::ckHelp;
                return state.Result;
            }
            state.Positional.append(argument);
            state.Folder = argument;
            continue;
        }
        // "--" itself is not kept; it only switches option parsing off.
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        std::optional<QString> inlineValue;
        // "--rows=5" splits into "--rows" and "5". "--title=" gives an empty inline value, which
        // is not the same as having none.
        if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        // Without an inline value, the next argument is taken whatever it looks like, and ++i
        // keeps the loop from reading it again: "--title --rows" sets the title to "--rows". Only
        // the end of the list gives nullopt.
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        // Switches, --help, --version and --list-printers take no "=value"; "--help=x" falls
        // through to "unknown option".
        const auto noValue = [&] { return !inlineValue.has_value(); };

        if (argument == QStringLiteral("--help") && noValue()) {
            state.Result.Kind = TCommandKind::ckHelp;
            return state.Result;
        }
        if (argument == QStringLiteral("--version") && noValue()) {
            state.Result.Kind = TCommandKind::ckVersion;
            return state.Result;
        }
        if (argument == QStringLiteral("--list-printers") && noValue()) {
            state.ListPrinters = true;
            continue;
        }
        // Set before the switches are tried, so every remaining option, --job included, marks the
        // command line as a batch one.
        state.BatchOptions = true;
        if (noValue() && ApplySwitch(argument, batch)) {
            continue;
        }
        if (argument == QStringLiteral("--print-to-pdf") || argument == QStringLiteral("--title") ||
            argument == QStringLiteral("--rows") || argument == QStringLiteral("--cols") ||
            argument == QStringLiteral("--columns") || argument == QStringLiteral("--font") ||
            argument == QStringLiteral("--paper") || argument == QStringLiteral("--pages") ||
            argument == QStringLiteral("--printer") || argument == QStringLiteral("--copies") ||
            argument == QStringLiteral("--folder") || argument == QStringLiteral("--job") ||
            argument == QStringLiteral("--caption") || argument == QStringLiteral("--sort") ||
            argument == QStringLiteral("--dpi")) {
            // Missing only when the option is the last argument and has no "=".
            const std::optional<QString> text = value();
            if (!text) {
                return fail(QStringLiteral("%1 needs a value").arg(argument));
            }
            if (argument == QStringLiteral("--job")) {
                const TJobArguments job = ReadJobFile(*text);
                if (!job.Error.isEmpty()) {
                    return fail(job.Error);
                }
                // In place: what follows on the command line overrides it.
                for (qsizetype k = job.Arguments.size() - 1; k >= 0; --k) {
                    arguments.insert(i + 1, job.Arguments[k]);
                    origins.insert(i + 1, job.Origins[k]);
                }
            } else if (argument == QStringLiteral("--folder")) {
                // An empty folder is refused here rather than left to fail later as an unreadable
                // folder.
                if (text->isEmpty()) {
                    return fail(QStringLiteral("--folder needs a folder"));
                }
                state.Folder = *text;
            } else if (argument == QStringLiteral("--print-to-pdf")) {
                if (text->isEmpty()) {
                    return fail(QStringLiteral("--print-to-pdf needs a file name"));
                }
                batch.OutputFile = *text;
                state.PrintToPdf = true;
            } else if (argument == QStringLiteral("--printer")) {
                if (text->isEmpty()) {
                    return fail(QStringLiteral("--printer needs the name of a printer"));
                }
                batch.Printer = *text;
                state.ToPrinter = true;
            } else if (argument == QStringLiteral("--copies")) {
                const std::optional<int> copies = ParsePositive(*text);
                // Copies run from 1 to 999; "1000" and "0" are both refused with the text as
                // given.
                if (!copies || *copies > 999) {
                    return fail(
                        QStringLiteral("--copies must be a number from 1 to 999, not \"%1\"")
                            .arg(*text));
                }
                batch.Copies = *copies;
            } else if (argument == QStringLiteral("--dpi")) {
                const std::optional<int> dpi = ParsePositive(*text);
                // The range comes from kMinPdfDpi and kMaxPdfDpi, the same constants the message
                // quotes.
                if (!dpi || *dpi < kMinPdfDpi || *dpi > kMaxPdfDpi) {
                    return fail(QStringLiteral("--dpi must be a number from %1 to %2, not \"%3\"")
                                    .arg(kMinPdfDpi)
                                    .arg(kMaxPdfDpi)
                                    .arg(*text));
                }
                batch.PdfDpi = *dpi;
                state.PdfDpiGiven = true;
            } else if (argument == QStringLiteral("--title")) {
                batch.Title = *text;
            } else if (argument == QStringLiteral("--caption")) {
                QString unknown;
                // ParseCaptionList reports the first word it does not know through unknown. When
                // it fails with unknown left empty, the list was refused as a whole, and the
                // general message is given.
                const std::optional<TCaptionOptions> captions = ParseCaptionList(*text, unknown);
                if (!captions) {
                    return fail(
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
                    return fail(QStringLiteral("--sort must be name, date or mtime, not \"%1\"")
                                    .arg(*text));
                }
                batch.Order = *order;
            } else if (argument == QStringLiteral("--rows") ||
                       argument == QStringLiteral("--cols") ||
                       argument == QStringLiteral("--columns")) {
                // The same 1 to 30 range holds for rows and columns; --cols and --columns both set
                // Columns.
                const std::optional<int> count = ParsePositive(*text);
                if (!count || *count > 30) {
                    return fail(QStringLiteral("%1 must be a number from 1 to 30, not \"%2\"")
                                    .arg(argument, *text));
                }
                (argument == QStringLiteral("--rows") ? batch.Rows : batch.Columns) = *count;
            } else if (argument == QStringLiteral("--font")) {
                // A name of blanks alone is refused, but the name is stored untrimmed.
                if (text->trimmed().isEmpty()) {
                    return fail(QStringLiteral("--font needs a typeface name"));
                }
                batch.FontName = *text;
            } else if (argument == QStringLiteral("--paper")) {
                // The name is stored as typed, in any letter case ("letter" as well as "Letter"),
                // since PaperSizeNamed ignores case.
                if (!IsKnownPaper(*text)) {
                    return fail(
                        QStringLiteral("unknown paper size \"%1\" (try A4, A3, A5, Letter, Legal)")
                            .arg(*text));
                }
                batch.Paper = *text;
            } else {
                // --pages, the only option left: "5" means 5-5 and "3-7" means 3 to 7. "7-3",
                // "0-2", "1-2-3", "3-" and "-4" are refused, because an empty or zero part fails
                // ParsePositive.
                const QStringList parts = text->split(u'-');
                const std::optional<int> from = ParsePositive(parts.value(0));
                const std::optional<int> to =
                    parts.size() == 1 ? from : ParsePositive(parts.value(1));
                if (parts.size() > 2 || !from || !to || *to < *from) {
                    return fail(
                        QStringLiteral("--pages must be FROM-TO with 1 <= FROM <= TO, not \"%1\"")
                            .arg(*text));
                }
                batch.FromPage = *from;
                batch.ToPage = *to;
            }
        } else {
            // Quotes arguments[i] rather than argument, so the message shows the option as
            // written, "=value" included.
            return fail(QStringLiteral("unknown option %1").arg(arguments[i]));
        }
    }
    // Nothing was decided; the result is in state.
    return std::nullopt;
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine result;
    // No arguments: the default ckWindows with no folder.
    if (arguments.isEmpty()) {
        return result;
    }
    // Options of the toolkit itself (-platform xcb, -style fusion ...) still
    // start the windows, as they always did.
    if (std::none_of(arguments.begin(), arguments.end(), IsOurs) &&
        arguments.first().startsWith(u'-')) {
        // The whole list is left to the toolkit, so "-platform xcb photos" opens the windows
        // without a folder.
        return result;
    }

    TArguments state;
    // ReadArguments takes its own copy of the list, so splicing in job files leaves the caller's
    // arguments as they were.
    if (std::optional<TCommandLine> decided = ReadArguments(arguments, state)) {
        return *decided;
    }
    result = state.Result;
    // --list-printers is checked before any output check, so it needs neither a folder nor
    // --printer and must stand alone.
    if (state.ListPrinters) {
        if (state.BatchOptions || !state.Positional.isEmpty()) {
            return UsageError(QStringLiteral("--list-printers takes nothing else"));
        }
        result.Kind = TCommandKind::ckListPrinters;
        return result;
    }
    if (state.PrintToPdf && state.ToPrinter) {
        return UsageError(QStringLiteral("give --print-to-pdf or --printer, not both"));
    }
    // A printer prints at its own resolution.
    if (state.PdfDpiGiven && state.ToPrinter) {
        return UsageError(QStringLiteral("--dpi is for PDF files, not printers"));
    }
    // Counts positional arguments only: "--folder a b" passes here and prints b, while "a b" is
    // refused.
    if (state.Positional.size() > 1) {
        return UsageError(QStringLiteral("give exactly one folder"));
    }
    // Only a bare single folder opens the windows: "photos" gives ckWindows on photos, but "--rows
    // 5 photos" or "--folder photos" is a usage error.
    if (!state.PrintToPdf && !state.ToPrinter) {
        // A folder alone opens the windows on it.
        if (state.BatchOptions || state.Positional.isEmpty()) {
            return UsageError(
                QStringLiteral("--print-to-pdf OUT.pdf or --printer NAME is missing"));
        }
        result.Folder = state.Positional.first();
        return result;
    }
    // With an output given, the folder is the last one named, by --folder or by position.
    if (!state.Folder) {
        return UsageError(QStringLiteral("no folder given"));
    }
    result.Batch.Folder = *state.Folder;
    result.Kind = TCommandKind::ckBatchPrint;
    return result;
}

// "A4", "letter", "Legal" ... as Qt names its page sizes.
std::optional<QPageSize::PageSizeId> PaperSizeNamed(const QString& name) {
    // Tries each page size id up to LastPageSize and compares Qt's key for it without regard to
    // case; Custom is skipped, and the first match is returned.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom &&
            QPageSize::key(size).compare(name, Qt::CaseInsensitive) == 0) {
            return size;
        }
    }
    return std::nullopt;
}

// Reads the file exactly as "--job FILE" on a command line would be read, so a job file is held to
// the same rules and lands on the same defaults.
TJobSettings ReadJobSettings(const QString& jobFile) {
    TArguments state;
    TJobSettings settings;
    if (std::optional<TCommandLine> decided =
            ReadArguments({QStringLiteral("--job"), jobFile}, state)) {
        settings.Error = decided->Error;
        return settings;
    }
    settings.Options = state.Result.Batch;
    // A job that names no folder leaves Folder empty.
    settings.Options.Folder = state.Folder.value_or(QString());
    return settings;
}

QString UsageText(const QString& programName, const QString& fontNote) {
    // A note starts a new line indented to the column of the option descriptions in the help text.
    const QString fontDefault =
        fontNote.isEmpty()
            ? QStringLiteral("(default Tahoma)")
            : QStringLiteral("(default Tahoma;\n                      %1)").arg(fontNote);
    // One arg() call with two strings fills every %1 with the program name and %2 with the default
    // font text.
    return QStringLiteral(
               "Usage: %1 [FOLDER]\n"
               "       %1 --print-to-pdf OUT.pdf [options] FOLDER\n"
               "       %1 --printer NAME [options] FOLDER\n"
               "       %1 --print-to-pdf OUT.pdf --job FILE [options] [FOLDER]\n"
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
               "  --pages FROM-TO     print only these pages (default: all)\n"
               "  --job FILE          the set-up saved in a job file (Save Job in the\n"
               "                      window), read in its place: options after it\n"
               "                      override the job's\n"
               "  --folder FOLDER     the folder to print (the same as FOLDER)\n"
               "  --title TEXT        title printed at the top of every page\n"
               "                      (default: the folder's name; \"\" prints none)\n"
               "  --rows N            rows of thumbnails per page, 1 to 30 (default 10)\n"
               "  --cols N, --columns N\n"
               "                      columns per page, 1 to 30 (default 6)\n"
               "  --font NAME         typeface of the text %2\n"
               "  --paper SIZE        A4, Letter, Legal, A3, A5, ... (default: the printer's)\n"
               "  --landscape         landscape orientation\n"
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
               "  --folder-pages      start each folder on a new page\n"
               "  --no-continued      no \"(continued)\" after the heading of a folder\n"
               "                      carried over to the next page\n"
               "  --list-printers     list the printers, the default one first\n"
               "  -h, --help          show this help\n"
               "  --version           show the version\n"
               "Every switch also has its opposite: --no-landscape, --no-facing,\n"
               "--page-numbers, --no-keep-orientation, --colour-management,\n"
               "--no-folder-pages, --continued.\n"
               "\n"
               "A job file holds one \"key = value\" a line, its keys the long options\n"
               "above that set up a sheet (folder, title, rows, columns, font, caption,\n"
               "sort, paper, landscape = yes, ...); a relative folder is taken from the job\n"
               "file's folder.\n"
               "\n"
               "Exit status: 0 printed, 1 the folder, the PDF file or the printer failed,\n"
               "2 usage error or a job file that cannot be read.\n")
        .arg(programName, fontDefault);
}

}  // namespace corvala
