// The main window's saved jobs: File > Save Job... and Open Job...
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>

#include "app/archive/ArchiveTitle.h"
#include "app/print/JobFile.h"
#include "app/print/PrintDialogs.h"
#include "app/print/PrintJob.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"

namespace corvala {

namespace {

// Job files are listed first, then every file, so a job saved under another extension can still be
// opened.
QString JobFileFilter() {
    return QStringLiteral("Corvala jobs (*.%1);;All files (*)").arg(QLatin1String(kJobFileSuffix));
}

// Where the file dialogs start: beside the archive's folder, named after
// its title.
QString SuggestedJobPath(const QString& folder, const QString& title) {
    // The name is built the way a print file's is; the last four characters, the length of ".pdf",
    // are chopped so the job suffix takes their place.
    QString name = PrintFileName(PrintJobTitle(title));
    name.chop(int(QStringLiteral(".pdf").size()));
    // absolutePath of a folder is its parent, so the job lands beside the folder, not inside it: a
    // folder /photos/trip suggests /photos/<name>.<suffix>. An empty or missing folder falls back
    // to the home directory.
    const QString place = !folder.isEmpty() && QFileInfo(folder).isDir()
                              ? QFileInfo(folder).absolutePath()
                              : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return QDir(place).filePath(name + u'.' + QLatin1String(kJobFileSuffix));
}

}  // namespace

TBatchOptions T_Main::JobSettings() const {
    TBatchOptions job;
    // RootFolder is empty until a build, so before one the job records the tree's selection.
    job.Folder = RootFolder.isEmpty() ? SelectedFolder() : RootFolder;
    job.Title = ArchiveTitle();
    job.Rows = Rows();
    job.Columns = Columns();
    job.FontName = FontName();
    job.PrintFacing = PrintFacingPages();
    job.PrintPageNum = PrintPageNumbers();
    job.TurnUpright = TurnPhotosUpright();
    job.ColourManaged = ColourManagePictures();
    job.FolderPages = StartFoldersOnNewPages();
    job.MarkContinued = MarkContinuedFolders();
    job.Captions = CaptionOptions();
    job.Order = FileOrder();
    const QPageLayout page = PrinterSettings().pageLayout();
    // A custom page size has no standard key, so Paper is left as TBatchOptions has it.
    // ApplyJobSettings then keeps the printer's paper whenever PaperSizeNamed finds no size.
    if (page.pageSize().id() != QPageSize::Custom) {
        job.Paper = page.pageSize().key();
    }
    job.Landscape = page.orientation() == QPageLayout::Landscape;
    return job;
}

// Controls and the printer are set before the build, so the build and its preview use the job's
// settings. Without an options window, the job's print options and captions are not applied.
void T_Main::ApplyJobSettings(const TBatchOptions& job) {
    RowInput->setValue(job.Rows);
    ColInput->setValue(job.Columns);
    SetFontName(job.FontName);
    if (m_options != nullptr) {
        m_options->PrintFacing().setChecked(job.PrintFacing);
        m_options->PrintPageNum().setChecked(job.PrintPageNum);
        m_options->TurnUpright().setChecked(job.TurnUpright);
        m_options->ColourManage().setChecked(job.ColourManaged);
        m_options->FolderPages().setChecked(job.FolderPages);
        m_options->MarkContinued().setChecked(job.MarkContinued);
        m_options->SetCaptionOptions(job.Captions);
        m_options->SetFileOrder(job.Order);
    }
    if (const std::optional<QPageSize::PageSizeId> paper = PaperSizeNamed(job.Paper)) {
        Printer().setPageSize(QPageSize(*paper));
    }
    Printer().setPageOrientation(job.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With no folder, the current archive stays; only a given title replaces the old one, and the
    // preview is redrawn with the new settings.
    if (job.Folder.isEmpty()) {
        if (job.Title) {
            Title->setText(*job.Title);
        }
        RefreshPreview();
        return;
    }
    // A relative folder resolves against the working directory, and cleanPath removes "." and ".."
    // parts.
    const QString folder = QDir::cleanPath(QFileInfo(job.Folder).absoluteFilePath());
    // Selecting the folder names the archive after it; the job's title
    // comes after that, as the batch mode's does.
    SelectFolder(folder);
    // The archive is built even when SelectFolder returns false, for example when the tree hides
    // the folder.
    Title->setText(job.Title.value_or(LastPathComponent(folder)));
    BuildArchiveOf(folder);
}

bool T_Main::SaveJob(const QString& path, QString& error) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier job file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    file.write(JobText(JobSettings(), QFileInfo(path).absolutePath()).toUtf8());
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool T_Main::OpenJob(const QString& path, QString& error) {
    // Refused while busy because applying the job would start a build. The file and its folder are
    // checked before anything changes, so a bad job leaves the window untouched.
    if (Busy()) {
        error = QStringLiteral("Corvala is busy; try again when it is done.");
        return false;
    }
    const TJobSettings job = ReadJobSettings(path);
    if (!job.Error.isEmpty()) {
        error = job.Error;
        return false;
    }
    if (!job.Options.Folder.isEmpty() && !QFileInfo(job.Options.Folder).isDir()) {
        error = QStringLiteral("%1: the folder %2 is not there.").arg(path, job.Options.Folder);
        return false;
    }
    ApplyJobSettings(job.Options);
    return true;
}

void T_Main::SaveJobClick() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Job"), SuggestedJobPath(JobSettings().Folder, ArchiveTitle()),
        JobFileFilter());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!SaveJob(path, error)) {
        PrintDialogs().ShowMessage(QStringLiteral("Save Job"),
                                   QStringLiteral("The job was not saved: ") + error);
    }
}

void T_Main::OpenJobClick() {
    if (Busy()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Job"),
        QFileInfo(SuggestedJobPath(SelectedFolder(), QString())).absolutePath(), JobFileFilter());
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!OpenJob(path, error)) {
        PrintDialogs().ShowMessage(QStringLiteral("Open Job"), error);
    }
}

}  // namespace corvala
