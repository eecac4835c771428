// The picture view window: one picture control filling the client area that shows a
// placeable metafile at the size its header gives, centred on the window's ground. A
// window widened for its caption leaves a margin at each side; a resized window shows
// the picture scaled to fit, with its aspect kept. A double-click on the picture or
// Escape closes it.
#pragma once

#include "viewers/Metafile.h"

#include <QDialog>
#include <QImage>

#include <memory>

class PictureBox;

class PictureView : public QDialog {
    Q_OBJECT
  public:
    PictureView(QWidget* parent, const QString& caption, std::shared_ptr<const Metafile> picture);
    // The picture control, what it shows at its present size, and where in it the
    // picture lies.
    QWidget* pictureControl() const;
    QImage shownPicture() const;
    QRect pictureArea() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PictureBox* box_;
};
