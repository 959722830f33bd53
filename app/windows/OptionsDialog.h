#pragma once

#include <QDialog>
#include <vector>

#include "app/archive/ArchiveMetadata.h"
#include "app/sheet/CaptionLines.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace corvala {

// "Corvala Options": the printing options the page renderer reads. Nothing
// is undone on Cancel; the check boxes are the options.
class T_Options : public QDialog {
    Q_OBJECT
  public:
    explicit T_Options(QWidget* parent = nullptr);

    bool PrintFacingPages() const;
    bool PrintPageNumbers() const;
    // Photographs are turned as their orientation tag says; on at start.
    bool TurnPhotosUpright() const;
    // Pictures with an embedded ICC profile are shown in sRGB; on at start.
    bool ColourManagePictures() const;
    // Every folder starts on a new page; off at start.
    bool StartFoldersOnNewPages() const;
    // A folder carried over to the next page is headed "(continued)" there;
    // on at start.
    bool MarkContinuedFolders() const;
    // The caption's lines (the file name alone at start) and the order of
    // the files in each folder (by name at start).
    TCaptionOptions CaptionOptions() const;
    void SetCaptionOptions(const TCaptionOptions& options);
    TFileOrder FileOrder() const;
    void SetFileOrder(TFileOrder order);
    // The preview reads and leaves thumbnails in the desktop's shared
    // thumbnail cache; on at start.
    bool ShareThumbnails() const;

    QCheckBox& PrintFacing() const { return *m_printFacing; }
    QCheckBox& PrintPageNum() const { return *m_printPageNum; }
    QCheckBox& TurnUpright() const { return *m_turnUpright; }
    QCheckBox& ColourManage() const { return *m_colourManage; }
    QCheckBox& FolderPages() const { return *m_folderPages; }
    QCheckBox& MarkContinued() const { return *m_markContinued; }
    QCheckBox& CaptionLine(TCaptionField field) const;
    QCheckBox& DateWithTime() const { return *m_dateWithTime; }
    QComboBox& Order() const { return *m_order; }
    QCheckBox& ShareWithDesktop() const { return *m_shareThumbnails; }
    QPushButton& SaveButton() const { return *m_button1; }
    QPushButton& CancelButton() const { return *m_button2; }

  private:
    QLabel* m_label1;
    QCheckBox* m_printFacing;
    QCheckBox* m_printPageNum;
    QCheckBox* m_turnUpright;
    QCheckBox* m_colourManage;
    QCheckBox* m_shareThumbnails;
    QCheckBox* m_folderPages;
    QCheckBox* m_markContinued;
    QLabel* m_captionLabel;
    std::vector<QCheckBox*> m_captionLines;  // in TCaptionField order
    QCheckBox* m_dateWithTime;
    QLabel* m_orderLabel;
    QComboBox* m_order;
    QPushButton* m_button1;
    QPushButton* m_button2;
};

}  // namespace corvala
