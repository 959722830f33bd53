#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvala {

// What the command line asks for.
enum class TCommandKind {
    ckWindows,     // no arguments (or only the toolkit's own): the windows
    ckPrintToPdf,  // the batch mode
    ckHelp,
    ckVersion,
    ckUsageError,
};

// The settings of a batch print, with the defaults the windows start with.
struct TBatchOptions {
    QString OutputFile;
    QString Folder;
    // Unset: the folder's last path component, as selecting it in the tree gives.
    std::optional<QString> Title;
    int Rows = 10;
    int Columns = 6;
    QString FontName = QStringLiteral("Tahoma");
    bool PrintFacing = false;
    bool PrintPageNum = true;
    // Photographs turned as their orientation tag says (--keep-orientation: off).
    bool TurnUpright = true;
    // A page size key such as "A4" or "Letter"; empty: the printer's default.
    QString Paper;
    bool Landscape = false;
    // 0: all pages.
    int FromPage = 0;
    int ToPage = 0;
};

struct TCommandLine {
    TCommandKind Kind = TCommandKind::ckWindows;
    TBatchOptions Batch;
    QString Error;  // for ckUsageError
};

// Reads the arguments after the program name.
TCommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText(const QString& programName);

}  // namespace corvala
