#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QPrinter>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/print/ArchivePrint.h"
#include "app/print/CommandLine.h"
#include "app/sheet/ThumbnailCache.h"
#include "app/sheet/ThumbnailPrefetcher.h"
#include "framework/Types.h"

class QAction;
class QFrame;
class QLabel;
class QSettings;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class QTreeView;

namespace corvala {

class TFolderTreeModel;
class TImageControl;
class TProgressControl;
class T_Options;
class T_Splash;
class TPrintDialogs;

// The colour around the preview page.
inline const QColor kPreviewGrey(128, 128, 128);

// The left panel of the main window is never narrower than this.
inline constexpr int kMinLeftPanelWidth = 173;

// The width a dragged splitter leaves the left panel.
int Splitter1CanResize(int proposedWidth);
// A rows or columns field read as a number: within 1 to 30, and 1 where the
// text is not a number.
int ReadCountField(const QString& text);

// The main window: the folder tree, the archive's title, rows and columns,
// the buttons, and the preview of the current page.
class T_Main : public QMainWindow {
    Q_OBJECT
  public:
    explicit T_Main(QWidget* parent = nullptr);
    ~T_Main() override;

    // The windows that serve this one; created after it, as at start-up.
    void SetWindows(TProgressControl* processing, T_Options* options, T_Splash* splash);
    // The print, page set-up and message dialogs; the platform's unless
    // replaced (tests, batch printing).
    void SetPrintDialogs(std::shared_ptr<TPrintDialogs> dialogs);
    TPrintDialogs& PrintDialogs();
    // The typeface the pages are drawn in, as the font dialog chooses it.
    void SetFontName(const QString& family);

    // What the page layout and drawing read from the controls.
    int Rows() const;
    int Columns() const;
    QString ArchiveTitle() const;
    QString FontName() const;
    bool PrintFacingPages() const;
    bool PrintPageNumbers() const;
    bool TurnPhotosUpright() const;
    bool ColourManagePictures() const;
    bool StartFoldersOnNewPages() const;
    bool MarkContinuedFolders() const;
    TCaptionOptions CaptionOptions() const;
    TFileOrder FileOrder() const;
    bool ShareThumbnails() const;
    QPrinter& Printer() { return m_printer; }
    const QPrinter& PrinterSettings() const { return m_printer; }
    TProgressControl& Progress() const;
    // The folder selected in the tree; empty when nothing is selected.
    QString SelectedFolder() const;
    // Selects a folder in the tree, opening the nodes on its way down from
    // "/"; false when the tree does not show it (missing or hidden).
    bool SelectFolder(const QString& path);
    // Opens a folder as the command line or a drop asks: selects it in the
    // tree, names the archive after it and builds it. A file stands for the
    // folder it is in. Ignored while an operation runs.
    void OpenFolder(const QString& path);
    // The same, once the window is first shown (the preview needs its size).
    void OpenFolderWhenShown(const QString& path);
    // The width of the left panel, never below kMinLeftPanelWidth.
    void SetLeftPanelWidth(int width);
    // Where the settings are remembered: read now, written when the window
    // closes. None: nothing is remembered (tests). True when the window's
    // size and place were restored.
    bool SetSettings(QSettings* settings);
    // True while a build, refresh or print runs. The message queue is pumped
    // meanwhile, so the buttons stay live; commands that would start another
    // operation on the same archive are refused until it ends.
    bool Busy() const { return m_busy > 0; }
    QString PageLabel() const;

    // The archive and its pages.
    void ScanFolder(const QString& relativePath);
    void Paginate();
    // Pages are counted in 32 bits, so archives past 65535 pages draw and
    // print every page.
    void DrawPage(QPainter& canvas, qint32 page);
    // The archive, its pagination and the drawing settings as DrawPage and
    // printing take them; the preview's thumbnail cache with them.
    TPageContext PageContext();
    TThumbnailCache& ThumbnailCache() { return m_thumbnailCache; }
    TThumbnailPrefetcher& Prefetcher() { return m_prefetcher; }
    void PreparePreviewPage();
    void RefreshPreview();
    // Everything the Print button does, telling how it ended.
    TPrintOutcome PrintArchive();

    // Saved jobs (MainWindowJobs.cpp). The set-up the window would print
    // with, as the command line takes it: the archive's folder (the
    // selected one before a build), title, rows, columns, font, the paper
    // and orientation of the printer and every option.
    TBatchOptions JobSettings() const;
    // Sets the window up as a job says and builds its folder (a job without
    // a folder keeps the archive on view).
    void ApplyJobSettings(const TBatchOptions& job);
    // Writes or reads a job file; false with the reason in error.
    bool SaveJob(const QString& path, QString& error) const;
    bool OpenJob(const QString& path, QString& error);

    // Event handlers, named after their controls.
    void FormShow();
    void PathSelectChange();
    void BuildBtnClick();
    void PrintBtnClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton2Click();
    void SaveJobClick();
    void OpenJobClick();

    // State of the run.
    QStringList FileList;
    QString RootFolder;
    qint32 OriginX = 0;
    qint32 OriginY = 0;
    qint32 PreviewPageWidth = 0;
    qint32 PreviewPageHeight = 0;
    double PageAspect = 0;
    double PreviewAspect = 0;
    TRect PageRect;
    qint32 PageCount = 0;
    std::vector<qint32> PageEnds;
    qint32 CurrentPage = 0;
    QImage PreviewBitmap;

    // Controls, under their designer names.
    QSplitter* Splitter1;
    QWidget* Panel1;
    QTreeView* PathSelect;
    QWidget* Panel2;
    QLabel* Label1;
    QLineEdit* Title;
    QLabel* Label2;
    QLabel* Label3;
    QSpinBox* RowInput;
    QSpinBox* ColInput;
    QPushButton* Button3;
    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* BuildBtn;
    QPushButton* PrintBtn;
    QFrame* Panel3;
    QWidget* Panel4;
    QPushButton* Button4;
    QWidget* Panel5;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton3;
    QLabel* PreviewPageNumber;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton2;
    TImageControl* Preview;
    // File > Open Job... (Ctrl+O), Save Job... (Ctrl+S), Quit (Ctrl+Q).
    QAction* OpenJobAction;
    QAction* SaveJobAction;
    QAction* QuitAction;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Marks a long operation for its lifetime.
    class TBusyScope {
      public:
        explicit TBusyScope(T_Main& main) : m_main(main) { ++m_main.m_busy; }
        ~TBusyScope() { --m_main.m_busy; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

      private:
        T_Main& m_main;
    };

    void CreatePanel1();
    void CreatePanel2();
    void CreatePanel3();
    void CreateShortcuts();
    void CreateMenus();
    void FormResize();
    void BuildArchiveOf(const QString& folder);
    // Reads the metadata the order and captions need, and orders the files.
    void ArrangeFiles();

    TFolderTreeModel* m_folders;
    QPrinter m_printer{QPrinter::HighResolution};
    QFont m_fontDialogFont;
    TProgressControl* m_processing = nullptr;
    T_Options* m_options = nullptr;
    T_Splash* m_splash = nullptr;
    bool m_shown = false;
    std::shared_ptr<TPrintDialogs> m_printDialogs;
    int m_busy = 0;
    QSettings* m_settings = nullptr;
    QString m_openWhenShown;
    // Thumbnails of the preview pages seen, so paging back needs no decoding.
    TThumbnailCache m_thumbnailCache;
    // Makes the pages next to the one on view ahead, while the user looks.
    TThumbnailPrefetcher m_prefetcher;
    // The archive's metadata, read once a build for the order and captions.
    std::shared_ptr<TArchiveMetadata> m_metadata = std::make_shared<TArchiveMetadata>();
};

}  // namespace corvala
