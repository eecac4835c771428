// The group viewer: the rows of a group file, and the start of an item by double-click
// or Enter.
#include "viewers/window/GroupViewer.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "platform/Seam.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// The classic outer size counts the title bar and the borders, which the window manager
// draws today.
constexpr int windowTwipsWidth = 6375;
constexpr int windowTwipsHeight = 2385;
constexpr int frameTwipsX = 120;
constexpr int frameTwipsY = 390;

} // namespace

GroupViewer::GroupViewer(QWidget* owner, const GroupFile& group) : QDialog(owner), group_(group) {
    setObjectName(QStringLiteral("PMGroupList"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("countLabel"));
    count_->setTextFormat(Qt::PlainText);
    list_ = new TabListBox(this);
    list_->setObjectName(QStringLiteral("itemList"));
    list_->setLines(groupRows(group_));
    // Long command lines scroll sideways instead of being cut.
    int widest = 0;
    for (const QString& row : list_->lines())
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(row));
    list_->setHorizontalExtent(widest + 2 * TabListBox::textMargin);
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setAutoDefault(false);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &TabListBox::lineActivated, this, &GroupViewer::startGroupItem);

    applyDialogLook(this);
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    applyCaptions();
    layOut();
}

void GroupViewer::applyCaptions() {
    setWindowTitle(groupCaption(group_));
    count_->setText(groupCountText(int(group_.items.size())));
    ok_->setText(userText(84));
}

void GroupViewer::layOut() {
    auto px = [](int twipsX, int twipsY) { return QPoint(twipsToPixelsX(twipsX), twipsToPixelsY(twipsY)); };
    const QPoint countAt = px(180, 120);
    count_->setGeometry(countAt.x(), countAt.y(), twipsToPixelsX(6045),
                        std::max(twipsToPixelsY(315), count_->sizeHint().height()));
    const int listTop = std::max(twipsToPixelsY(480), count_->geometry().bottom() + 2);
    // Four whole rows above the sideways scroll bar, however large today's font is.
    const int listHeight =
        std::max(twipsToPixelsY(1200), list_->fontMetrics().height() * 4 +
                                           list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                           2 * list_->frameWidth());
    list_->setGeometry(twipsToPixelsX(180), listTop, twipsToPixelsX(6015), listHeight);
    // The button keeps its classic place below the list, moved down as far as the list
    // grew, and wide enough for its text.
    const int okTop = std::max(twipsToPixelsY(1860), list_->geometry().bottom() + twipsToPixelsY(120));
    const int okWidth = std::max(twipsToPixelsX(1155), ok_->sizeHint().width());
    const int okHeight = std::max(twipsToPixelsY(375), ok_->sizeHint().height());
    ok_->setGeometry(list_->geometry().right() + 1 - okWidth, okTop, okWidth, okHeight);
    const int width = std::max(twipsToPixelsX(windowTwipsWidth - frameTwipsX),
                               list_->geometry().right() + 1 + twipsToPixelsX(180));
    const int height = std::max(twipsToPixelsY(windowTwipsHeight - frameTwipsY),
                                ok_->geometry().bottom() + 1 + twipsToPixelsY(120));
    setFixedSize(width, height);
}

void GroupViewer::startGroupItem() {
    const int row = list_->selectedIndex();
    if (row < 0) return;
    if (!isGroupCommandRow(row)) {
        list_->setSelectedIndex(-1);
        // A double-click's last release selects the row it went to again: the selection
        // goes once the click is over too.
        QTimer::singleShot(0, list_, [list = list_] { list->setSelectedIndex(-1); });
        return;
    }
    const GroupItemStart outcome = startGroupCommand(list_->line(row));
    if (outcome.failure) {
        alertBeep(MB_ICONEXCLAMATION);
        MessageBox(this, outcome.failure->text, MB_OK | MB_ICONEXCLAMATION, outcome.failure->title);
    }
}

void GroupViewer::keyPressEvent(QKeyEvent* event) {
    // Enter starts the selected item wherever the focus is; the list itself reports it
    // through lineActivated.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !list_->hasFocus()) {
        startGroupItem();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GroupViewer::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

void GroupViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    placeOnScreen(this, 2.5);
}

void showGroupData(QWidget* owner, const QString& path) {
    const std::optional<GroupFile> group = readGroupFile(path);
    if (!group) {
        alertBeep(MB_ICONEXCLAMATION);
        MessageBox(
            owner,
            QStringLiteral("'") + path + QStringLiteral("'\n\n") +
                pick("ist keine lesbare Programm-Manager-Gruppe.", "is no readable Program Manager group."),
            MB_OK | MB_ICONEXCLAMATION, pick("Gruppen-Daten", "Group Data"));
        return;
    }
    GroupViewer viewer(owner, *group);
    viewer.exec();
}
