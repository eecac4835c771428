// The picture view window and its picture control.
#include "viewers/window/PictureView.h"

#include "common/window/WindowServices.h"
#include "viewers/paint/MetafileRenderer.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Draws the metafile at the size its header gives, or scaled to fit where the control
// is smaller or larger both ways, centred on the ground; the drawing is kept until the
// size changes.
class PictureBox : public QWidget {
  public:
    PictureBox(QWidget* parent, std::shared_ptr<const Metafile> picture)
        : QWidget(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("picture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The same size the opener gives the window, so that a window of that size shows
        // the picture pixel for pixel.
        constexpr int unlimited = 1 << 20;
        const PictureClientSize own =
            metafileClientSize(picture_->placeable, screenMeasures().twipsPerPixelX,
                               screenMeasures().twipsPerPixelY, unlimited, unlimited);
        ownSize_ = QSize(own.width, own.height);
    }
    QRect area() const {
        const QSize room = size().expandedTo(QSize(1, 1));
        const double scale =
            std::min(double(room.width()) / ownSize_.width(), double(room.height()) / ownSize_.height());
        const QSize shown(std::clamp(int(std::lround(ownSize_.width() * scale)), 1, room.width()),
                          std::clamp(int(std::lround(ownSize_.height() * scale)), 1, room.height()));
        return QRect(QPoint((room.width() - shown.width()) / 2, (room.height() - shown.height()) / 2), shown);
    }
    QImage drawn() {
        if (drawn_.size() != size().expandedTo(QSize(1, 1))) {
            drawn_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            drawn_.fill(palette().color(QPalette::Window));
            const QRect where = area();
            QPainter painter(&drawn_);
            painter.drawImage(where.topLeft(), drawMetafile(*picture_, where.size()));
        }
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
    QSize ownSize_;
    QImage drawn_;
};

PictureView::PictureView(QWidget* parent, const QString& caption, std::shared_ptr<const Metafile> picture)
    : QDialog(parent), box_(new PictureBox(this, std::move(picture))) {
    setObjectName(QStringLiteral("PictureView"));
    setWindowTitle(caption);
    trimSystemMenu(this, false);
    resize(twipsToPixelsX(3150), twipsToPixelsY(1185));
}

QWidget* PictureView::pictureControl() const {
    return box_;
}

QImage PictureView::shownPicture() const {
    return box_->drawn();
}

QRect PictureView::pictureArea() const {
    return box_->area();
}

void PictureView::resizeEvent(QResizeEvent* event) {
    box_->setGeometry(0, 0, width(), height());
    QDialog::resizeEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
