// The bitmap preview: a window without controls whose background is the bitmap, drawn
// at the top left of the client area. A double-click or Escape closes it.
#pragma once

#include <QDialog>
#include <QImage>

class BitmapPreview : public QDialog {
    Q_OBJECT
  public:
    BitmapPreview(QWidget* parent, const QString& caption, QImage picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QImage picture_;
};
