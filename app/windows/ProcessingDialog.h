#pragma once

#include <QDialog>

#include "app/platform/ProgressControl.h"

class QLabel;
class QPushButton;

namespace corvala {

class TGauge;

// "Working...": the modeless dialog shown during every long operation, with
// its message, percentage gauge and Cancel button. Running is true from the
// moment it is shown until it is closed by Cancel, its close box or the
// program.
class T_Processing : public QDialog, public TProgressControl {
    Q_OBJECT
  public:
    explicit T_Processing(QWidget* parent = nullptr);

    void Show() override;
    void Close() override;
    bool Running() const override { return m_running; }
    void SetMessage(const QString& text) override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void BringToFront() override;
    void ProcessMessages() override;

    QString Message() const { return m_message; }
    const TGauge& Gauge() const { return *m_gauge; }
    QPushButton& CancelButton() const { return *m_button1; }

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_label1;
    TGauge* m_gauge;
    QPushButton* m_button1;
    QString m_message;
    bool m_running = false;
};

}  // namespace corvala
