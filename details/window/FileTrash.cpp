// The File-Trash window: shows the closed can, the open one while a row is dragged over
// it, takes the drop, opens the trash box on a double click and moves with its picture.
#include "details/window/FileTrash.h"

#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "details/window/TrashBox.h"
#include "platform/window/WidgetSeam.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

QString droppedPath(const QMimeData* data) {
    if (!data || !data->hasFormat(QLatin1String(trashPathMimeType))) return {};
    return QString::fromUtf8(data->data(QLatin1String(trashPathMimeType)));
}

} // namespace

QPixmap trashCanPicture(bool open) {
    return QPixmap(open ? QStringLiteral(":/trash-open.xpm") : QStringLiteral(":/trash-closed.xpm"));
}

FileTrashWindow::FileTrashWindow(QWidget* owner, TrashWindows* trash)
    : QWidget(owner, Qt::Tool), trash_(trash) {
    setObjectName(QStringLiteral("fileTrash"));
    setAcceptDrops(true);
    closedCan_ = trashCanPicture(false);
    openCan_ = trashCanPicture(true);
    applyDialogLook(this);
    trimSystemMenu(this, false);
    applyLanguage();
}

void FileTrashWindow::applyLanguage() {
    const QString title = pick("Datei-Abfall", "File-Trash");
    setWindowTitle(title);
    // 1590 x 795 twips, never smaller than the can, and wide enough that the window
    // manager's title bar still shows the caption beside its icon and buttons.
    setFixedSize(std::max({twipsToPixelsX(1590), closedCan_.width() + 8, messageBoxWidthForTitle(*this, title)}),
                 std::max(twipsToPixelsY(795), closedCan_.height() + 8));
}

void FileTrashWindow::placeBeside(const QWidget* mainWindow) {
    if (mainWindow) {
        const QRect screen = mainWindow->screen() ? mainWindow->screen()->geometry() : QRect();
        move(screen.x() + mainWindow->width() - twipsToPixelsX(1200), mainWindow->y() + twipsToPixelsY(250));
    }
    keepOnScreen(this);
}

QRect FileTrashWindow::pictureRect() const {
    QRect r(QPoint(0, 0), closedCan_.size());
    r.moveCenter(rect().center());
    return r;
}

void FileTrashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(pictureRect().topLeft(), open_ ? openCan_ : closedCan_);
}

void FileTrashWindow::setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    update();
}

void FileTrashWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedPath(event->mimeData()).isEmpty()) return event->ignore();
    setOpen(true);
    event->acceptProposedAction();
}

void FileTrashWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (droppedPath(event->mimeData()).isEmpty()) return event->ignore();
    setOpen(true);
    event->acceptProposedAction();
}

void FileTrashWindow::dragLeaveEvent(QDragLeaveEvent*) {
    setOpen(false);
}

void FileTrashWindow::dropEvent(QDropEvent* event) {
    setOpen(false);
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    trash_->trashDropped(path, this);
}

void FileTrashWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint())) {
        // The window manager moves the window while the button is held.
        if (QWindow* w = windowHandle()) w->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FileTrashWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    trash_->showTrashBox(this);
}
