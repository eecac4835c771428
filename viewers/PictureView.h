// The picture view window: one picture control filling the client area that stretches a
// placeable metafile over it, without keeping its aspect ratio. A double-click on the
// picture or Escape closes it.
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
    // The picture control and what it shows at its present size.
    QWidget* pictureControl() const;
    QImage shownPicture() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PictureBox* box_;
};
