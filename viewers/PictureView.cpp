// The picture view window and its stretching picture control.
#include "viewers/PictureView.h"

#include "common/Globals.h"
#include "common/WindowServices.h"
#include "viewers/MetafileRenderer.h"

#include <QKeyEvent>
#include <QPainter>

// Draws the metafile over its whole size; the drawing is kept until the size changes.
class PictureBox : public QWidget {
  public:
    // The box shares ownership of the metafile, which must not be null because drawn()
    // dereferences it unchecked.
    PictureBox(QWidget* parent, std::shared_ptr<const Metafile> picture)
        : QWidget(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("picture"));
        // Tells Qt not to erase the background first; paintEvent therefore has to cover the widget
        // itself, with an image drawn at its full size.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QImage drawn() {
        // A default QImage measures 0 × 0, so the first call at a real size draws; later calls
        // reuse the image until the size differs.
        if (drawn_.size() != size()) drawn_ = drawMetafile(*picture_, size());
        return drawn_;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), drawn());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { window()->close(); }

  private:
    std::shared_ptr<const Metafile> picture_;
    QImage drawn_;
};

PictureView::PictureView(QWidget* parent, const QString& caption, std::shared_ptr<const Metafile> picture)
    : QDialog(parent), box_(new PictureBox(this, std::move(picture))) {
    setObjectName(QStringLiteral("PictureView"));
    setWindowTitle(caption);
    trimSystemMenu(this, false);
    // At 15 twips per pixel this start size is 210 × 79 pixels.
    resize(twipsToPixelsX(3150), twipsToPixelsY(1185));
}

QWidget* PictureView::pictureControl() const {
    return box_;
}

QImage PictureView::shownPicture() const {
    return box_->drawn();
}

void PictureView::resizeEvent(QResizeEvent* event) {
    // The new geometry makes the cached image's size stale, so the next paint redraws the
    // metafile.
    box_->setGeometry(0, 0, width(), height());
    QDialog::resizeEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    // Escape closes by the same close() as a double-click; other keys keep QDialog's handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
