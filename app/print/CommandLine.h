#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/archive/ArchiveMetadata.h"
#include "app/print/PdfResolution.h"
#include "app/sheet/CaptionLines.h"

namespace corvala {

// What the command line asks for.
enum class TCommandKind {
    ckWindows,       // no arguments, the toolkit's own, or a folder: the windows
    ckBatchPrint,    // the batch mode, into a PDF file or to a printer
    ckListPrinters,  // the printers the batch mode can print to
    ckHelp,
    ckVersion,
    ckUsageError,
};

// The settings of a batch print, with the defaults the windows start with.
struct TBatchOptions {
    // One of the two: a PDF file, or the name of a printer's queue.
    QString OutputFile;
    QString Printer;
    int Copies = 1;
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
    // Pictures converted from their embedded profiles to sRGB
    // (--no-colour-management: off).
    bool ColourManaged = true;
    // The caption's lines (--caption) and the files' order in each folder
    // (--sort).
    TCaptionOptions Captions;
    TFileOrder Order = TFileOrder::Name;
    // A page size key such as "A4" or "Letter"; empty: the printer's default.
    QString Paper;
    bool Landscape = false;
    // Pixels an inch of the thumbnails in a PDF file (--dpi).
    int PdfDpi = kDefaultPdfDpi;
    // Every folder starts on a new page (--folder-pages).
    bool FolderPages = false;
    // A folder carried over to the next page is headed "(continued)" there
    // (--no-continued: off).
    bool MarkContinued = true;
    // 0: all pages.
    int FromPage = 0;
    int ToPage = 0;
};

struct TCommandLine {
    TCommandKind Kind = TCommandKind::ckWindows;
    // ckWindows: the folder to open; empty: none.
    QString Folder;
    TBatchOptions Batch;
    QString Error;  // for ckUsageError
};

// Reads the arguments after the program name. "--job FILE" is read in its
// place as the options its lines stand for (see JobFile.h), so options after
// it override the job's.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The sheet settings a job file sets up over the windows' defaults; Error
// (naming the file and line) when it cannot be read.
struct TJobSettings {
    TBatchOptions Options;
    QString Error;
};
TJobSettings ReadJobSettings(const QString& jobFile);

// The page size a paper name such as "A4" or "letter" names (any letter
// case), as --paper takes it.
std::optional<QPageSize::PageSizeId> PaperSizeNamed(const QString& name);

// The help text. fontNote, where given, follows the default typeface (why
// another one is drawn in).
QString UsageText(const QString& programName, const QString& fontNote = QString());

}  // namespace corvala
