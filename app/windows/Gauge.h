#pragma once

#include <QWidget>

namespace corvala {

// A horizontal bar from 0 to 100 with its percentage ("42%") centred on it.
class TGauge : public QWidget {
    Q_OBJECT
  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return m_progress; }
    // Kept within 0 to 100.
    void SetProgress(int percent);
    QString Text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_progress = 0;
};

}  // namespace corvala
