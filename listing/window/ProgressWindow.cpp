// The progress window of a listing: a small modeless window over the main window with the
// count of lines so far and a bar that grows across a sunken frame.
#include "listing/window/ProgressWindow.h"

#include "common/Language.h"
#include "common/window/WindowServices.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

// Shows how far a listing has got without taking the keyboard focus. The constructor stacks a
// label over a sunken frame; the bar is a child of that frame outside any layout, so its width is
// set by hand. A listing calls begin first, which empties text and bar, centres the window over
// its owner and shows it, and then step for each advance.
ProgressWindow::ProgressWindow(QWidget* owner)
    : QWidget(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("progressWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("progressText"));
    layout->addWidget(text_);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setFixedHeight(std::max(18, twipsToPixelsY(300)));
    frame_ = frame;
    layout->addWidget(frame_);
    bar_ = new QWidget(frame_);
    bar_->setAutoFillBackground(true);
    QPalette p = bar_->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Highlight));
    bar_->setPalette(p);
    bar_->setGeometry(0, 0, 0, 0);
    setFixedWidth(std::max(300, twipsToPixelsX(5400)));
}

void ProgressWindow::begin() {
    setWindowTitle(pick("Dateisuche...", "Processing..."));
    text_->clear();
    bar_->setGeometry(frame_->contentsRect().left(), frame_->contentsRect().top(), 0,
                      frame_->contentsRect().height());
    // The layout is brought up to date before adjustSize, because the centring below needs the
    // final width and height.
    layout()->activate();
    adjustSize();
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->frameGeometry();
        // An owner at left 100 with width 800 and a window 300 wide give 100 + 500 / 2 = 350.
        move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
    }
    show();
    raise();
}

void ProgressWindow::step(int index, int count, const QString& text) {
    text_->setText(text);
    // The contents rectangle leaves out the frame's border. With 200 pixels inside and count 5,
    // index 2 gives 200 * 2 / 4 = 100 and index 4 fills the frame.
    const QRect inside = frame_->contentsRect();
    // A single entry fills the frame at once; the engine never reports more than count.
    const int width = count > 1 ? int(qint64(inside.width()) * std::clamp(index, 0, count - 1) / (count - 1))
                                : inside.width();
    bar_->setGeometry(inside.left(), inside.top(), width, inside.height());
}

QString ProgressWindow::text() const {
    return text_->text();
}
int ProgressWindow::barWidth() const {
    return bar_->width();
}
int ProgressWindow::frameWidth() const {
    return frame_->contentsRect().width();
}
