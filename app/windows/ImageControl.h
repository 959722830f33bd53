#pragma once

#include <QImage>
#include <QWidget>

namespace corvala {

// The preview's image control: shows a copied image at its top-left corner
// on solid grey, and keeps it until the next copy or a clear.
class TImageControl : public QWidget {
    Q_OBJECT
  public:
    explicit TImageControl(QWidget* parent = nullptr);

    void ShowImage(const QImage& image);
    // Back to solid grey.
    void Clear();
    const QImage& Shown() const { return m_shown; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_shown;
};

}  // namespace corvala
