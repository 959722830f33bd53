/*
 * Builds the main window and drives archive builds from it. The constructor lays out a splitter
 * with the folder tree and archive controls on the left and the preview with page buttons on the
 * right, then adds shortcuts and a File menu. Option getters use defaults until SetWindows
 * supplies the options window, and Progress needs that call too. A build starts from Build, Enter,
 * a drop or OpenFolder. It reads the selected folder's file list, arranges it, turns to page 1 and
 * refreshes the preview. SetSettings restores settings, and closing the window saves them.
 */
#include "app/windows/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/archive/ArchiveBuilder.h"
#include "app/archive/ArchiveTitle.h"
#include "app/platform/ProgressControl.h"
#include "app/windows/FolderTreeModel.h"
#include "app/windows/ImageControl.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SavedSettings.h"
#include "app/windows/SplashWindow.h"

namespace corvala {

namespace {

// Buttons are placed at fixed coordinates inside their panel rather than by a layout.
QPushButton* MakeButton(const QString& text, QWidget* parent, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    // A focused button takes Enter itself; elsewhere Enter means Build.
    button->setAutoDefault(true);
    return button;
}

QToolButton* MakeFlatButton(const QString& text, QWidget* parent, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

// Rows and columns are held to 1 to 30, the same range ReadCountField clamps to.
QSpinBox* MakeCountField(int value, QWidget* parent, QRect geometry) {
    auto* field = new QSpinBox(parent);
    field->setRange(1, 30);
    field->setValue(value);
    field->setGeometry(geometry);
    return field;
}

}  // namespace

// Proposals narrower than kMinLeftPanelWidth become the minimum; wider ones pass through
// unchanged.
int Splitter1CanResize(int proposedWidth) {
    return std::max(proposedWidth, kMinLeftPanelWidth);
}

// Works on text rather than the spin box value: " 12 " gives 12, "45" gives 30, and text that is
// not a number gives 1.
int ReadCountField(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, 1, 30) : 1;
}

T_Main::T_Main(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Corvala"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(800, 540);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Runs after resize so that rect() already has the window's size; with no primary screen,
        // the window stays where it was placed.
        move(screen->availableGeometry().center() - rect().center());
    }
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(2);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);
    CreatePanel1();
    CreatePanel3();
    CreateShortcuts();
    CreateMenus();
    setAcceptDrops(true);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({172, 626});
    // When a drag leaves the left panel narrower than the minimum, the sizes are set again. The
    // left panel gets the minimum and the right gets the rest of the old total, never below zero.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int) {
        const int width = Splitter1CanResize(pos);
        if (width != pos) {
            const int total = Splitter1->sizes().value(0) + Splitter1->sizes().value(1);
            Splitter1->setSizes({width, std::max(0, total - width)});
        }
    });

    // FormCreate: the run's state starts empty.
    m_fontDialogFont = QFont(QStringLiteral("Tahoma"), 8);
    // Zero pages is the state FormResize tests to keep drawing a blank page at the window's size.
    PageCount = 0;
    PageEnds.assign(1, 0);
}

T_Main::~T_Main() = default;

void T_Main::CreatePanel1() {
    Panel1 = new QWidget(Splitter1);
    Panel1->setMinimumWidth(172);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_folders = new TFolderTreeModel(this);
    PathSelect = new QTreeView(Panel1);
    PathSelect->setModel(m_folders);
    PathSelect->setHeaderHidden(true);
    PathSelect->setIndentation(19);
    // The desktop node gets no expand arrow; it is expanded below and stays the visible top of the
    // tree.
    PathSelect->setRootIsDecorated(false);
    PathSelect->setUniformRowHeights(true);
    PathSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click selects, as a left click does.
    connect(PathSelect, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = PathSelect->indexAt(at);
        if (index.isValid()) {
            PathSelect->setCurrentIndex(index);
        }
    });
    layout->addWidget(PathSelect, 1);
    const QModelIndex desktop = m_folders->DesktopIndex();
    // Made current before the currentChanged connection below, so this first choice does not run
    // PathSelectChange. Expanding the desktop reads nothing, since its children were added at
    // construction.
    PathSelect->expand(desktop);
    PathSelect->setCurrentIndex(desktop);
    connect(PathSelect->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { PathSelectChange(); });

    CreatePanel2();
    layout->addWidget(Panel2, 0);
}

void T_Main::CreatePanel2() {
    Panel2 = new QWidget(Panel1);
    Panel2->setFixedHeight(176);
    Label1 = new QLabel(QStringLiteral("Archive Title (This will print at the top of each page)"),
                        Panel2);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(8, 8, 153, 33);
    Title = new QLineEdit(Panel2);
    Title->setGeometry(8, 40, 153, 21);
    Label2 = new QLabel(QStringLiteral("Rows"), Panel2);
    Label2->move(8, 64);
    Label3 = new QLabel(QStringLiteral("Columns"), Panel2);
    Label3->move(56, 64);
    RowInput = MakeCountField(10, Panel2, {8, 80, 41, 22});
    ColInput = MakeCountField(6, Panel2, {56, 80, 41, 22});
    Button3 = MakeButton(QStringLiteral("Update"), Panel2, {104, 80, 57, 21});
    Button2 = MakeButton(QStringLiteral("Select Font"), Panel2, {8, 112, 75, 25});
    Button1 = MakeButton(QStringLiteral("Page Setup"), Panel2, {88, 112, 73, 25});
    BuildBtn = MakeButton(QStringLiteral("&Build"), Panel2, {8, 144, 73, 25});
    // Marks Build as the default button; Enter that reaches the window presses it through
    // keyPressEvent.
    BuildBtn->setDefault(true);
    PrintBtn = MakeButton(QStringLiteral("&Print"), Panel2, {88, 144, 73, 25});
    connect(Button3, &QPushButton::clicked, this, &T_Main::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &T_Main::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &T_Main::Button1Click);
    connect(BuildBtn, &QPushButton::clicked, this, &T_Main::BuildBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, &T_Main::PrintBtnClick);
}

void T_Main::CreatePanel3() {
    Panel3 = new QFrame(Splitter1);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setAutoFillBackground(true);
    QPalette grey = Panel3->palette();
    grey.setColor(QPalette::Window, kPreviewGrey);
    Panel3->setPalette(grey);
    auto* layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    Panel4 = new QWidget(Panel3);
    Panel4->setFixedHeight(31);
    Panel4->setAutoFillBackground(true);
    // The strip takes the window's palette so it does not inherit Panel3's preview grey.
    Panel4->setPalette(palette());
    Button4 = MakeButton(QStringLiteral("Options"), Panel4, {4, 4, 75, 25});
    connect(Button4, &QPushButton::clicked, this, &T_Main::Button4Click);
    auto* strip = new QHBoxLayout(Panel4);
    strip->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the fixed-width page navigation to the right edge, while Options stays at
    // the left.
    strip->addStretch(1);
    Panel5 = new QWidget(Panel4);
    Panel5->setFixedWidth(169);
    strip->addWidget(Panel5);
    SpeedButton1 = MakeFlatButton(QStringLiteral("<<"), Panel5, {0, 8, 25, 17});
    SpeedButton3 = MakeFlatButton(QStringLiteral("<"), Panel5, {24, 8, 17, 17});
    PreviewPageNumber = new QLabel(Panel5);
    PreviewPageNumber->setAlignment(Qt::AlignCenter);
    PreviewPageNumber->setGeometry(40, 10, 89, 13);
    SpeedButton4 = MakeFlatButton(QStringLiteral(">"), Panel5, {129, 8, 16, 17});
    SpeedButton2 = MakeFlatButton(QStringLiteral(">>"), Panel5, {144, 8, 25, 17});
    connect(SpeedButton1, &QToolButton::clicked, this, &T_Main::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &T_Main::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &T_Main::SpeedButton4Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &T_Main::SpeedButton2Click);
    layout->addWidget(Panel4);

    Preview = new TImageControl(Panel3);
    layout->addWidget(Preview, 1);
}

void T_Main::CreateShortcuts() {
    // The buttons say their keys in their tooltips.
    const auto bind = [this](QAbstractButton* button, const QKeySequence& keys,
                             const QString& what) {
        // Each shortcut belongs to the window, so it works wherever the focus is. It clicks the
        // button, so the button's slot runs with its own busy check.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
    };
    bind(Button3, QKeySequence(Qt::Key_F5), QStringLiteral("Update the preview"));
    bind(BuildBtn, QKeySequence(Qt::CTRL | Qt::Key_B), QStringLiteral("Build the archive"));
    bind(PrintBtn, QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("Print"));
    bind(SpeedButton1, QKeySequence(Qt::Key_Home), QStringLiteral("First page"));
    bind(SpeedButton3, QKeySequence(Qt::Key_PageUp), QStringLiteral("Previous page"));
    bind(SpeedButton4, QKeySequence(Qt::Key_PageDown), QStringLiteral("Next page"));
    bind(SpeedButton2, QKeySequence(Qt::Key_End), QStringLiteral("Last page"));
}

void T_Main::CreateMenus() {
    // Where users look for Quit; closing this way saves the settings as the
    // close box does.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    OpenJobAction = file->addAction(QStringLiteral("&Open Job…"), this, &T_Main::OpenJobClick);
    OpenJobAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveJobAction = file->addAction(QStringLiteral("&Save Job…"), this, &T_Main::SaveJobClick);
    SaveJobAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    QuitAction = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    // The platform's key for quitting; Ctrl+Q where it names none (as
    // without a desktop).
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    QuitAction->setShortcuts(quitKeys.isEmpty() ? QList{QKeySequence(Qt::CTRL | Qt::Key_Q)}
                                                : quitKeys);
    // Qt puts an action with QuitRole where the platform expects Quit, such as the application
    // menu on macOS.
    QuitAction->setMenuRole(QAction::QuitRole);
}

// Only stores the pointers. Until this runs, Progress() cannot be used and the option getters
// below return their defaults.
void T_Main::SetWindows(TProgressControl* processing, T_Options* options, T_Splash* splash) {
    m_processing = processing;
    m_options = options;
    m_splash = splash;
}

int T_Main::Rows() const {
    // cleanText drops any prefix and suffix, and ReadCountField turns the rest into 1 to 30.
    return ReadCountField(RowInput->cleanText());
}

int T_Main::Columns() const {
    return ReadCountField(ColInput->cleanText());
}

QString T_Main::ArchiveTitle() const {
    return Title->text();
}

QString T_Main::FontName() const {
    return m_fontDialogFont.family();
}

// With no options window: facing pages and folders on new pages are off; page numbers, upright
// photos, colour management, shared thumbnails and continued-folder marks are on; captions default
// and order is by name.
bool T_Main::PrintFacingPages() const {
    return m_options != nullptr && m_options->PrintFacingPages();
}

bool T_Main::PrintPageNumbers() const {
    return m_options == nullptr || m_options->PrintPageNumbers();
}

bool T_Main::TurnPhotosUpright() const {
    return m_options == nullptr || m_options->TurnPhotosUpright();
}

TCaptionOptions T_Main::CaptionOptions() const {
    return m_options != nullptr ? m_options->CaptionOptions() : TCaptionOptions();
}

TFileOrder T_Main::FileOrder() const {
    return m_options != nullptr ? m_options->FileOrder() : TFileOrder::Name;
}

bool T_Main::ColourManagePictures() const {
    return m_options == nullptr || m_options->ColourManagePictures();
}

bool T_Main::ShareThumbnails() const {
    return m_options == nullptr || m_options->ShareThumbnails();
}

bool T_Main::StartFoldersOnNewPages() const {
    return m_options != nullptr && m_options->StartFoldersOnNewPages();
}

bool T_Main::MarkContinuedFolders() const {
    return m_options == nullptr || m_options->MarkContinuedFolders();
}

TProgressControl& T_Main::Progress() const {
    // Requires a progress window set through SetWindows.
    return *m_processing;
}

// The tree's current node: a click makes it current before it updates the
// selection, and the change event must already see the new folder.
QString T_Main::SelectedFolder() const {
    return m_folders->FolderPath(PathSelect->currentIndex());
}

QString T_Main::PageLabel() const {
    return PreviewPageNumber->text();
}

void T_Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_shown makes FormShow run once, on the first showing only.
    if (!m_shown) {
        m_shown = true;
        // After the window is on screen, so the preview has its size.
        QMetaObject::invokeMethod(this, &T_Main::FormShow, Qt::QueuedConnection);
    }
}

// Runs once, queued from the first showEvent. It handles pending events, draws and shows the first
// page, tells the splash window, then opens any folder stored by OpenFolderWhenShown.
// std::exchange clears the stored path before OpenFolder runs.
void T_Main::FormShow() {
    QApplication::processEvents();
    PreparePreviewPage();
    Preview->ShowImage(PreviewBitmap);
    if (m_splash != nullptr) {
        m_splash->MainFormShown();
    }
    if (!m_openWhenShown.isEmpty()) {
        OpenFolder(std::exchange(m_openWhenShown, QString()));
    }
}

void T_Main::OpenFolderWhenShown(const QString& path) {
    if (m_shown) {
        OpenFolder(path);
    } else {
        // A later call before the first showing replaces an earlier path still waiting.
        m_openWhenShown = path;
    }
}

void T_Main::OpenFolder(const QString& path) {
    if (Busy() || path.isEmpty()) {
        return;
    }
    QFileInfo info(path);
    // A file opens its folder: "/photos/a.jpg" builds "/photos". A path that does not exist is
    // used as given, made absolute against the current directory.
    if (info.exists() && !info.isDir()) {
        info = QFileInfo(info.absolutePath());
    }
    const QString folder = QDir::cleanPath(info.absoluteFilePath());
    // A folder the tree does not show (hidden) is still built.
    SelectFolder(folder);
    // Set again after SelectFolder, because a folder the tree does not show leaves the selection,
    // and so the title, unchanged.
    Title->setText(LastPathComponent(folder));
    BuildArchiveOf(folder);
}

void T_Main::SetLeftPanelWidth(int width) {
    width = Splitter1CanResize(width);
    const QList<int> sizes = Splitter1->sizes();
    // The total is kept at least one above the width, so the right panel gets a pixel or more.
    // Sizes of 0 and 0 before the first showing with a width of 200 give a total of 201, so the
    // sizes become 200 and 1.
    const int total = std::max(sizes.value(0) + sizes.value(1), width + 1);
    Splitter1->setSizes({width, total - width});
}

bool T_Main::SetSettings(QSettings* settings) {
    m_settings = settings;
    // Gives false without restoring when either pointer is missing; the settings pointer is stored
    // either way for closeEvent.
    return m_settings != nullptr && m_options != nullptr &&
           RestoreSettings(*m_settings, *this, *m_options);
}

void T_Main::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is checked, and only a local file or folder is accepted; anything else
    // leaves the drop refused.
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void T_Main::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so the file manager is not kept waiting by
    // the build.
    const QString path = urls.first().toLocalFile();
    QMetaObject::invokeMethod(
        this, [this, path] { OpenFolder(path); }, Qt::QueuedConnection);
}

void T_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void T_Main::FormResize() {
    // With no pages the blank page is redrawn at the new size, so that a
    // window maximised after its first showing still shows its empty page.
    // Never while an operation may be drawing on the preview bitmap.
    if (m_shown && PageCount == 0 && !Busy()) {
        PreparePreviewPage();
        Preview->ShowImage(PreviewBitmap);
    } else {
        // In every other case, such as before the first showing or once pages exist, the preview
        // goes grey until an image is shown again.
        Preview->Clear();
    }
}

void T_Main::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button's click, so BuildBtnClick's busy check still applies.
        BuildBtn->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void T_Main::closeEvent(QCloseEvent* event) {
    // Closing the program stops a running operation as Cancel would.
    if (Busy() && m_processing != nullptr) {
        m_processing->Close();
    }
    // Settings are saved only when both the settings and the options window are set; the close
    // goes on to QMainWindow either way.
    if (m_settings != nullptr && m_options != nullptr) {
        SaveSettings(*m_settings, *this, *m_options);
    }
    QMainWindow::closeEvent(event);
}

// When the tree does not show the path, gives false and leaves the selection as it was. Otherwise
// the new current index runs PathSelectChange, which retitles the archive.
bool T_Main::SelectFolder(const QString& path) {
    const QModelIndex index = m_folders->IndexForPath(path);
    if (!index.isValid()) {
        return false;
    }
    PathSelect->setCurrentIndex(index);
    PathSelect->scrollTo(index);
    return true;
}

void T_Main::PathSelectChange() {
    // The title follows the tree's current folder, taking the last part of its path.
    Title->setText(LastPathComponent(SelectedFolder()));
}

void T_Main::ScanFolder(const QString& relativePath) {
    TArchiveBuilder(RootFolder, Progress(), FileList).ScanFolder(relativePath);
}

void T_Main::BuildBtnClick() {
    if (Busy()) {
        return;
    }
    // With no current node, SelectedFolder is empty and that empty path is what gets built.
    BuildArchiveOf(SelectedFolder());
}

void T_Main::BuildArchiveOf(const QString& folder) {
    // The busy scope lasts to the end of the method, so it also covers RefreshPreview.
    const TBusyScope busy(*this);
    TProgressControl& progress = Progress();
    progress.Show();
    progress.SetMessage(QStringLiteral("Building File List"));
    progress.ProcessMessages();
    // RootFolder is set before the list is built. Fresh metadata is made before ArrangeFiles reads
    // it, so nothing from an earlier folder carries over.
    RootFolder = folder;
    BuildFileList(RootFolder, progress, FileList);
    m_metadata = std::make_shared<TArchiveMetadata>();
    ArrangeFiles();
    CurrentPage = 1;
    RefreshPreview();
}

void T_Main::Button2Click() {
    if (Busy()) {
        return;
    }
    bool ok = false;
    // Cancelling the dialog keeps the current font and the preview as they are.
    const QFont chosen = QFontDialog::getFont(&ok, m_fontDialogFont, this);
    if (ok) {
        m_fontDialogFont = chosen;
        RefreshPreview();
    }
}

void T_Main::ArrangeFiles() {
    TProgressControl& progress = Progress();
    if (!ArrangeArchive(RootFolder, FileList, *m_metadata, FileOrder(),
                        CaptionOptions().NeedsMetadata(), progress)) {
        // Stopped while reading: the files keep the order of the scan.
        SortArchive(FileList, TFileOrder::Name, *m_metadata);
    }
}

// The caption options and file order before the modal dialog are kept, so the arranged files can
// be compared after it closes.
void T_Main::Button4Click() {
    if (m_options == nullptr || Busy()) {
        return;
    }
    const TCaptionOptions captions = CaptionOptions();
    const TFileOrder order = FileOrder();
    m_options->exec();
    // New lines or a new order show at once, read and sorted as a build does.
    if (!FileList.isEmpty() && (captions != CaptionOptions() || order != FileOrder())) {
        {
            const TBusyScope busy(*this);
            TProgressControl& progress = Progress();
            progress.Show();
            ArrangeFiles();
        }
        RefreshPreview();
    }
}

}  // namespace corvala
