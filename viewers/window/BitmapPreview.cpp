// The bitmap preview window.
#include "viewers/window/BitmapPreview.h"

#include "common/window/WindowServices.h"

#include <QKeyEvent>
#include <QPainter>

BitmapPreview::BitmapPreview(QWidget* parent, const QString& caption, QImage picture)
    : QDialog(parent), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("BitmapPreview"));
    setWindowTitle(caption);
    // Qt then does not erase the background before painting, so paintEvent has to cover every
    // pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    trimSystemMenu(this, false);
}

void BitmapPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture is drawn unscaled and may be smaller than the window; this fills the rest and
    // has to come first.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawImage(QPoint(0, 0), picture_);
}

void BitmapPreview::mouseDoubleClickEvent(QMouseEvent*) {
    close();
}

void BitmapPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys keep their usual dialog handling.
    QDialog::keyPressEvent(event);
}
