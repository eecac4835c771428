// The picture view window: one picture control filling the client area that shows a
// placeable metafile at the size its header gives, centred on the window's ground. A
// window widened for its caption leaves a margin at each side; a resized window shows
// the picture scaled to fit, with its aspect kept. A double-click on the picture or
// Escape closes it. The picture is drawn on a worker thread at the control's size; until
// the drawing for a new size arrives, the last one stays on show, scaled into place.
#pragma once

#include "viewers/Metafile.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class PictureBox;

class PictureView : public QDialog {
    Q_OBJECT
  public:
    PictureView(QWidget* parent, const QString& caption, std::shared_ptr<const Metafile> picture);
    // The picture control, the last drawing that arrived (the whole control at the size it
    // was drawn for; null before the first), and where in the control the picture lies at
    // its present size.
    QWidget* pictureControl() const;
    QImage shownPicture() const;
    QRect pictureArea() const;
    // Handles events until the drawing for the control's present size is on show; false
    // when it has not arrived after that many milliseconds.
    bool waitUntilDrawn(int milliseconds);
    // Runs on the drawing's thread before each drawing, with the size drawn for (tests
    // hold a drawing back there).
    void setDrawingGate(std::function<void(QSize)> gate);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PictureBox* box_;
};
