/*
 * Runs the program from the command line without windows. It parses the arguments, then shows help
 * or the version, lists the printers, or runs a batch print. A batch print builds a folder's file
 * list and sends it to a named printer or a PDF file. For the batch run, PrintArchive gets a
 * progress control and print dialogs that write to standard error and take the page range from the
 * options. A signal guard's flag makes Running() false, so Ctrl-C cancels the way the Cancel
 * button does. Work that needs fonts or printers runs inside an offscreen QGuiApplication.
 */
#include "app/print/BatchPrint.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <csignal>
#include <cstdio>

#include "app/archive/ArchiveBuilder.h"
#include "app/archive/ArchiveTitle.h"
#include "app/platform/PlatformReaders.h"
#include "app/platform/ProgressControl.h"
#include "app/print/ArchivePrint.h"
#include "app/print/CupsJob.h"
#include "app/print/FontFallback.h"
#include "app/print/PrintDialogs.h"
#include "imaging/WarningHook.h"

namespace corvala {

namespace {

// Written only by the signal handler and cleared by TInterruptGuard. The type is volatile
// sig_atomic_t because that is the type the C standard lets a handler write to.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl-C or a termination request stops the job the way Cancel does, so no
// half-written PDF is left behind.
class TInterruptGuard {
  public:
    TInterruptGuard() {
        // The flag is cleared first, so an interrupt from an earlier run does not cancel this one.
        g_interrupted = 0;
        // The previous handlers are kept and put back by the destructor, so signals after the run
        // behave as they did before it.
        m_int = std::signal(SIGINT, OnInterrupt);
        m_term = std::signal(SIGTERM, OnInterrupt);
    }
    ~TInterruptGuard() {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;

  private:
    void (*m_int)(int);
    void (*m_term)(int);
};

// The progress dialog of a batch run: its messages, one a line, on
// standard error.
class TStderrProgress : public TProgressControl {
  public:
    explicit TStderrProgress(QTextStream& err) : m_err(err) {}

    // Show prints nothing; it only makes Running true until Close is called.
    void Show() override {
        if (!m_shown) {
            m_shown = true;
        }
    }
    void Close() override { m_shown = false; }
    // Running turns false after Close or after a signal, so PrintArchive's Cancel checks stop the
    // job on Ctrl-C.
    bool Running() const override { return m_shown && g_interrupted == 0; }
    void SetMessage(const QString& text) override {
        QString line = text;
        line.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
        // A message equal to the previous one is not printed again, so repeated messages appear
        // once in a row.
        if (line != m_last) {
            m_last = line;
            m_err << "corvala: " << line << Qt::endl;
        }
    }
    void SetProgress(int) override {}
    void HideProgress() override {}
    void BringToFront() override {}
    void ProcessMessages() override { QCoreApplication::processEvents(); }

  private:
    QTextStream& m_err;
    QString m_last;
    bool m_shown = false;
};

// The print dialog answered by the command line's page range; messages go
// to standard error.
class TBatchDialogs : public TPrintDialogs {
  public:
    TBatchDialogs(const TBatchOptions& options, QTextStream& err)
        : m_options(options), m_err(err) {}

    bool ExecPrintDialog(QPrinter& printer, int minPage, int maxPage) override {
        // With FromPage 0, every page is printed.
        if (m_options.FromPage == 0) {
            printer.setPrintRange(QPrinter::AllPages);
            return true;
        }
        // A start beyond the last page is refused. Returning false makes PrintArchive end as
        // poDialogCancelled, and the run reports that nothing was done.
        if (m_options.FromPage > maxPage) {
            m_err << "corvala: the archive has " << maxPage << (maxPage == 1 ? " page" : " pages")
                  << "; there is no page " << m_options.FromPage << Qt::endl;
            return false;
        }
        // An end beyond the archive is cut to its last page, with a note. Example: pages 3 to 10
        // of a 6-page archive print as 3 to 6.
        const int to = std::min(m_options.ToPage, maxPage);
        if (to < m_options.ToPage) {
            m_err << "corvala: the archive has " << maxPage << " pages; printing pages "
                  << m_options.FromPage << " to " << to << Qt::endl;
        }
        printer.setPrintRange(QPrinter::PageRange);
        // The start is raised to at least minPage, which PrintArchive passes as 1.
        printer.setFromTo(std::max(m_options.FromPage, minPage), to);
        return true;
    }
    // Page setup is accepted with the printer left as the options set it.
    bool ExecPageSetupDialog(QPrinter&) override { return true; }
    void ShowMessage(const QString& caption, const QString& text) override {
        QString line = text;
        line.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
        m_err << "corvala: " << caption << ": " << line << Qt::endl;
    }

  private:
    const TBatchOptions& m_options;
    QTextStream& m_err;
};

QPageSize::PageSizeId PaperId(const QString& name) {
    // An unknown paper name falls back to A4.
    return PaperSizeNamed(name).value_or(QPageSize::A4);
}

// Nobody could answer a message box in a batch run: the imaging library's
// warnings (a JPEG strip that ends early) go to the error stream.
void WriteWarningsTo(QTextStream& err) {
    // Each warning becomes one line on the error stream: the caption, then the text.
    SetWarningHook([&err](const std::string& caption, const std::string& text) {
        err << "corvala: " << QString::fromStdString(caption) << ": "
            << QString::fromStdString(text) << Qt::endl;
    });
}

const char* NothingDone(bool toPrinter) {
    return toPrinter ? "nothing was printed" : "nothing was written";
}

bool FolderReadable(const QString& path) {
    // opendir checks that the folder can actually be listed, which isDir does not; the path is
    // first put into the file system's encoding.
    DIR* dir = opendir(QFile::encodeName(path).constData());
    if (dir == nullptr) {
        return false;
    }
    closedir(dir);
    return true;
}

}  // namespace

int RunBatchPrint(const TBatchOptions& options, QTextStream& err) {
    const QFileInfo folder(options.Folder);
    // A missing path and a path that is not a folder get different messages; both exit with status
    // 1.
    if (!folder.isDir()) {
        err << "corvala: " << options.Folder
            << (folder.exists() ? " is not a folder" : ": no such folder") << Qt::endl;
        return 1;
    }
    // The cleaned absolute path becomes the archive's root, and by default its last component
    // becomes the title.
    const QString root = QDir::cleanPath(folder.absoluteFilePath());
    if (!FolderReadable(root)) {
        err << "corvala: cannot read the folder " << options.Folder << Qt::endl;
        return 1;
    }
    const bool toPrinter = !options.Printer.isEmpty();
    // Without a printer the output is a PDF file. Its folder must already exist, because nothing
    // here creates it.
    const QString output = toPrinter ? QString() : QFileInfo(options.OutputFile).absoluteFilePath();
    if (!toPrinter && !QFileInfo(QFileInfo(output).absolutePath()).isDir()) {
        err << "corvala: cannot write " << options.OutputFile << ": no such folder" << Qt::endl;
        return 1;
    }
    if (toPrinter) {
        if (const QString problem = PrintServiceProblem(); !problem.isEmpty()) {
            err << "corvala: cannot print on " << options.Printer << ": " << problem
                << "; nothing was printed" << Qt::endl;
            return 1;
        }
        // The printer name is checked before any building, so an unknown name fails at once rather
        // than after the whole folder has been read.
        if (!QPrinterInfo::availablePrinterNames().contains(options.Printer)) {
            err << "corvala: there is no printer " << options.Printer
                << " (corvala --list-printers lists them)" << Qt::endl;
            return 1;
        }
    }

    // The readers the windows register at start-up.
    RegisterPlatformReaders();
    WriteWarningsTo(err);
    // The guard is set up before building, so Ctrl-C during the file list also stops the run. Its
    // destructor restores the handlers on every return.
    TInterruptGuard interrupts;
    TStderrProgress progress(err);
    TBatchDialogs dialogs(options, err);
    TPageContext archive;
    archive.RootFolder = root;
    archive.Title = options.Title.value_or(LastPathComponent(root));
    archive.Rows = options.Rows;
    archive.Columns = options.Columns;
    archive.FontFamily = options.FontName;
    archive.PrintFacing = options.PrintFacing;
    archive.PrintPageNum = options.PrintPageNum;
    archive.TurnUpright = options.TurnUpright;
    archive.ColourManaged = options.ColourManaged;
    archive.FolderPages = options.FolderPages;
    archive.MarkContinued = options.MarkContinued;
    archive.Captions = options.Captions;
    // Every picture that cannot be read is named once, as it is met (pages
    // drawn again for copies meet it again).
    QSet<QString> unreadable;
    // The lambda holds references to unreadable and err, which live until RunBatchPrint returns,
    // after PrintArchive has finished.
    archive.OnUnreadable = [&err, &unreadable](const QString& path, const QString& reason) {
        if (!unreadable.contains(path)) {
            unreadable.insert(path);
            err << "corvala: cannot read " << path << ": " << reason << Qt::endl;
        }
    };

    QPrinter printer(QPrinter::HighResolution);
    if (toPrinter) {
        printer.setPrinterName(options.Printer);
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
    }
    // PrintArchive prints the copies the printer cannot make itself as extra sheets. Collating
    // keeps each copy's pages in order.
    printer.setCopyCount(options.Copies);
    printer.setCollateCopies(true);
    if (!options.Paper.isEmpty()) {
        printer.setPageSize(QPageSize(PaperId(options.Paper)));
    }
    printer.setPageOrientation(options.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    // The Build button's work, without drawing a preview.
    progress.Show();
    progress.SetMessage(QStringLiteral("Building File List"));
    BuildFileList(root, progress, archive.FileList);
    auto metadata = std::make_shared<TArchiveMetadata>();
    // If the file list was interrupted, arranging is skipped and the run ends just below.
    if (g_interrupted == 0) {
        ArrangeArchive(root, archive.FileList, *metadata, options.Order,
                       options.Captions.NeedsMetadata(), progress);
    }
    archive.Metadata = std::move(metadata);
    progress.Close();
    // An interrupt during building or arranging prints nothing and exits with status 1.
    if (g_interrupted != 0) {
        err << "corvala: interrupted; " << NothingDone(toPrinter) << Qt::endl;
        return 1;
    }
    if (archive.FileList.isEmpty()) {
        err << "corvala: no image files in " << options.Folder << "; " << NothingDone(toPrinter)
            << Qt::endl;
        return 1;
    }
    err << "corvala: " << archive.FileList.size()
        << (archive.FileList.size() == 1 ? " image file" : " image files") << Qt::endl;

    // A batch run has no page on view. The dialogs here never choose the selection or the current
    // page, so this value is not used to pick pages.
    const qint32 currentPage = 1;
    const TPrintOutcome outcome =
        PrintArchive(printer, archive, currentPage, dialogs, progress, options.PdfDpi);
    // The count of unreadable pictures is reported whatever the outcome.
    if (!unreadable.isEmpty()) {
        err << "corvala: " << unreadable.size() << " of " << archive.FileList.size()
            << (archive.FileList.size() == 1 ? " picture" : " pictures") << " could not be read"
            << Qt::endl;
    }
    // Only poPrinted exits with 0. The other outcomes have already written their reasons through
    // the dialogs or the checks above.
    switch (outcome) {
        case TPrintOutcome::poPrinted:
            if (toPrinter) {
                err << "corvala: sent to " << options.Printer << Qt::endl;
            } else {
                err << "corvala: wrote " << options.OutputFile << Qt::endl;
            }
            return 0;
        case TPrintOutcome::poCancelled:
            err << "corvala: interrupted; " << NothingDone(toPrinter) << Qt::endl;
            return 1;
        case TPrintOutcome::poNoArchive:
        case TPrintOutcome::poDialogCancelled:
        case TPrintOutcome::poFailed:
            break;
    }
    err << "corvala: " << NothingDone(toPrinter) << Qt::endl;
    return 1;
}

int ListPrinters(QTextStream& out, QTextStream& err) {
    if (const QString problem = PrintServiceProblem(); !problem.isEmpty()) {
        err << "corvala: " << problem << Qt::endl;
        return 1;
    }
    // The default printer is moved to the front only when it is in the list; a default that is not
    // available is not added.
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (names.removeAll(standard) > 0) {
        names.prepend(standard);
    }
    for (const QString& name : names) {
        out << name << Qt::endl;
    }
    return 0;
}

QString UsageTextHere(const QString& programName) {
    return UsageText(programName, FontFallbackNote(TBatchOptions().FontName));
}

namespace {

// Fonts and printers are the toolkit's to tell, through a QGuiApplication.
// No window is shown, so none needs a display: it runs offscreen, and reads
// none of our options as its own.
template <typename Work>
int InGuiApplication(char* program, Work work) {
    // When a QGuiApplication already exists, the work runs in it; a plain QCoreApplication does
    // not count.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return work();
    }
    // The platform is set before the application is constructed, because that is when Qt reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    // QGuiApplication needs argc and argv to stay valid while it exists; these locals do, since
    // work() runs within this scope.
    char* qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(QStringLiteral("Corvala"));
    return work();
}

}  // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        // Arguments are decoded with the locale's encoding, leaving out the program name.
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const TCommandLine command = ParseCommandLine(arguments);
    // Messages name the program by the file name of argv[0], or "corvala" when there is none.
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                     : QStringLiteral("corvala");
    // A writable array, because QGuiApplication takes char* arguments.
    char defaultName[] = "corvala";
    char* const argv0 = argc > 0 ? argv[0] : defaultName;
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (command.Kind) {
        case TCommandKind::ckWindows:
            // nullopt tells the caller to start the windowed program.
            return std::nullopt;
        case TCommandKind::ckHelp:
            return InGuiApplication(argv0, [&] {
                out << UsageTextHere(program);
                return 0;
            });
        case TCommandKind::ckVersion:
            // The version needs no application object.
            out << "corvala " << CORVALA_VERSION << Qt::endl;
            return 0;
        case TCommandKind::ckUsageError:
            // A usage error prints the error, the first two lines of the usage text and a hint. It
            // exits with status 2, apart from the status 1 of a failed run.
            err << program << ": " << command.Error << "\n"
                << UsageText(program).section(u'\n', 0, 1) << "\nTry '" << program
                << " --help' for more information.\n";
            return 2;
        case TCommandKind::ckListPrinters:
            return InGuiApplication(argv0, [&] { return ListPrinters(out, err); });
        case TCommandKind::ckBatchPrint:
            break;
    }
    // Only ckBatchPrint reaches here.
    return InGuiApplication(argv0, [&] { return RunBatchPrint(command.Batch, err); });
}

}  // namespace corvala
