// The slim text search window that floats beside the main window, and find-next, which
// looks for the search text in the main list.
#include "viewers/window/SearchDialog.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "platform/Seam.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The window manager's title bar takes the place of the 9 pixels drawn title bar of the
// classic look, so the controls move up by that much.
constexpr int drawnTitleBarPixels = 9;
// Pixels for one arrow key press during a keyboard move; with Ctrl held the step is 1 instead, for
// fine placing.
constexpr int keyboardMoveStep = 8;

// Tests only that Alt is among the modifiers, so Alt+Shift+F4 counts as Alt+F4 too.
bool isAltKey(const QKeyEvent* key, int code) {
    return key->key() == code && (key->modifiers() & Qt::AltModifier);
}

// Declared ahead because the pointer below needs the name, while closeEvent inside the class needs
// the pointer.
class SearchDialog;
// The open window; cleared as soon as it closes, before Qt deletes it, so that opening
// again at once makes a new window instead of showing the closing one.
QPointer<SearchDialog> dialog;

// Takes the search text and passes it to the target, which does the searching. Keys reach it by
// three ways: the filter on its controls, its own keyPressEvent, and the keyboard grab during a
// move.
class SearchDialog : public QDialog {
  public:
    SearchDialog(QWidget* owner, SearchTarget* target) : QDialog(owner, Qt::Tool), target_(target) {
        setObjectName(QStringLiteral("searchDialog"));
        setAttribute(Qt::WA_DeleteOnClose);
        setSizeGripEnabled(false);

        box_ = new QLineEdit(this);
        box_->setObjectName(QStringLiteral("searchText"));
        box_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box_, &QWidget::customContextMenuRequested, this, &SearchDialog::showBoxMenu);
        connect(box_, &QLineEdit::textChanged, this, &SearchDialog::textChanged);

        ok_ = new QPushButton(this);
        ok_->setObjectName(QStringLiteral("ok"));
        ok_->setDefault(true);
        connect(ok_, &QPushButton::clicked, this, &SearchDialog::search);

        cancel_ = new QPushButton(this);
        cancel_->setObjectName(QStringLiteral("cancel"));
        cancel_->setAutoDefault(false);
        connect(cancel_, &QPushButton::clicked, this, &SearchDialog::close);

        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("searchDialogMenu"));
        moveAction_ = menu_->addAction(QString(), this, &SearchDialog::startKeyboardMove);
        closeAction_ = menu_->addAction(QString(), this, &SearchDialog::close);

        // A key press goes to the focused control first, so the window shortcuts have to be caught
        // there, before the control uses them.
        for (QWidget* child :
             {static_cast<QWidget*>(box_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)})
            child->installEventFilter(this);

        prepareWindowFonts(this);
        applyDialogLook(this);
        QPalette colours = palette();
        colours.setColor(QPalette::Window,
                         threeDLookOrWindows95() ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
        setPalette(colours);
        setAutoFillBackground(true);

        // Set only now that every control exists: a text that is not empty fires textChanged at
        // once, and that uses ok_.
        const QString offered = target_->searchText();
        box_->setText(offered);
        box_->selectAll();
        // Needed for an empty offer: setting an empty box to empty emits no textChanged, so OK
        // would stay enabled.
        ok_->setEnabled(!offered.isEmpty());
        // The captions and the layout come before centring, which needs the final size.
        applyLanguage();
        centreOnScreen();
    }

    void applyLanguage() {
        setWindowTitle(pick("Textsuche", "Text search"));
        ok_->setText(userText(84));
        cancel_->setText(userText(86));
        moveAction_->setText(pick("&Verschieben", "&Move"));
        closeAction_->setText(pick("&Schließen", "&Close"));
        // The button widths follow their captions, so a change of language needs a new layout.
        layOut();
    }

  protected:
    // Ends a running move first, so that the keyboard grab does not outlast the window. Accepts
    // the event itself instead of calling QDialog's handler, which would call reject() and so
    // close() again.
    void closeEvent(QCloseEvent* event) override {
        endKeyboardMove(false);
        if (dialog == this) dialog = nullptr;
        event->accept();
    }

    // QDialog's own reject() finishes without a close event, so Escape would leave the pointer to
    // the open window uncleared.
    void reject() override { close(); }

    void keyPressEvent(QKeyEvent* event) override {
        // Comes before everything else, so that during a move Escape restores the place instead of
        // closing the window and Enter does not press OK.
        if (moving_) {
            keyDuringMove(event);
            return;
        }
        if (handleWindowKey(event)) return;
        QDialog::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && handleWindowKey(static_cast<QKeyEvent*>(event))) return true;
        return QDialog::eventFilter(watched, event);
    }

  private:
    // Alt+F4 and Alt+Space also work where the window manager leaves them to the window.
    bool handleWindowKey(QKeyEvent* key) {
        if (isAltKey(key, Qt::Key_F4)) {
            close();
            return true;
        }
        if (isAltKey(key, Qt::Key_Space)) {
            menu_->popup(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        return false;
    }

  public:
    SearchTarget* target() const { return target_; }

  private:
    void showBoxMenu() { showEditContextMenu(box_, 2); }
    // OK searches only for a text.
    void textChanged(const QString& text) { ok_->setEnabled(!text.isEmpty()); }

    void search() {
        const QString text = box_->text();
        if (!text.isEmpty()) target_->searchFor(text);
    }

    // Positions and sizes of the classic layout, each control grown where today's fonts
    // need more room than the classic small font did.
    void layOut() {
        // At 15 twips to the pixel this is 20 - 9 = 11.
        const int top = twipsToPixelsY(300) - drawnTitleBarPixels;
        const int height = std::max({twipsToPixelsY(315), box_->sizeHint().height(), ok_->sizeHint().height(),
                                     cancel_->sizeHint().height()});
        const int margin = twipsToPixelsX(120);
        // The classic left edge of OK less the margin and the box: 285 twips, or 19 pixels at 15
        // twips each.
        const int gap = twipsToPixelsX(2940 - 120 - 2535);
        const int boxWidth = twipsToPixelsX(2535);
        const int okWidth = std::max(twipsToPixelsX(1035), ok_->sizeHint().width());
        const int cancelWidth = std::max(twipsToPixelsX(1155), cancel_->sizeHint().width());
        const int okLeft = margin + boxWidth + gap;
        // Cancel keeps its classic place until OK grows into it. At 15 twips to the pixel OK
        // starts at 196 and the gap is 7: 69 pixels wide gives 196 + 69 + 7 = 272, the classic
        // place, while 90 wide pushes Cancel to 293.
        const int cancelLeft =
            std::max(twipsToPixelsX(4080), okLeft + okWidth + twipsToPixelsX(4080 - 2940 - 1035));
        box_->setGeometry(margin, top, boxWidth, height);
        ok_->setGeometry(okLeft, top, okWidth, height);
        cancel_->setGeometry(cancelLeft, top, cancelWidth, height);
        const int width = std::max(twipsToPixelsX(5355), cancelLeft + cancelWidth + margin);
        const int bottom =
            std::max(twipsToPixelsY(735) - drawnTitleBarPixels, top + height + twipsToPixelsY(120));
        setFixedSize(width, bottom);
    }

    void centreOnScreen() {
        const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!where) return;
        const QRect area = where->availableGeometry();
        // The area's own origin is added because a second screen need not start at 0: on one
        // starting at x = 1920 and 1920 wide, a window 357 wide goes to 1920 + 781 = 2701.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    // The keyboard move of the window menu: arrow keys move, Enter keeps the place,
    // Escape goes back to where the move began.
    void startKeyboardMove() {
        moving_ = true;
        moveStart_ = pos();
        // Without the grab the arrow keys would go to the focused text box and move its cursor.
        grabKeyboard();
    }

    void endKeyboardMove(bool restore) {
        // Lets closeEvent call this whether or not a move is running.
        if (!moving_) return;
        moving_ = false;
        releaseKeyboard();
        if (restore) move(moveStart_);
    }

    void keyDuringMove(QKeyEvent* key) {
        const int step = key->modifiers() & Qt::ControlModifier ? 1 : keyboardMoveStep;
        switch (key->key()) {
        case Qt::Key_Left:
            move(pos() + QPoint(-step, 0));
            break;
        case Qt::Key_Right:
            move(pos() + QPoint(step, 0));
            break;
        case Qt::Key_Up:
            move(pos() + QPoint(0, -step));
            break;
        case Qt::Key_Down:
            move(pos() + QPoint(0, step));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endKeyboardMove(false);
            break;
        case Qt::Key_Escape:
            endKeyboardMove(true);
            break;
        // Other keys are swallowed and the move goes on.
        default:
            break;
        }
    }

    // Not owned; it must outlive this window.
    SearchTarget* target_ = nullptr;
    QLineEdit* box_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* moveAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    bool moving_ = false;
    QPoint moveStart_;
};

} // namespace

void openSearchDialog(QWidget* owner, SearchTarget* target) {
    // A window serves one owner and target for life. For another pair it is closed, which clears
    // the pointer at once, so the next test builds a new one; for the same pair it is reused with
    // its text.
    if (dialog && (dialog->parentWidget() != owner || dialog->target() != target)) dialog->close();
    if (!dialog) {
        if (!owner || !target) return;
        dialog = new SearchDialog(owner, target);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void closeSearchDialog() {
    if (dialog) dialog->close();
}

bool searchDialogIsOpen() {
    // Stays true while the window is merely hidden.
    return dialog;
}

void setSearchDialogHidden(bool hidden) {
    if (!dialog) return;
    // Hiding is not closing: the window keeps its text and is not deleted.
    dialog->setVisible(!hidden);
}

void applySearchDialogLanguage() {
    if (dialog) dialog->applyLanguage();
}

// Searches from the row after the selected one to the end, then once more from the top, ignoring
// case. Row 0 never counts as a match. With 5 rows, row 3 selected and the text only in row 2, the
// first pass tests row 4, the second rows 1 and 2. A failed search leaves no row selected.
bool findNext(TabListBox* list, const QString& text) {
    if (!list) return false;
    bool found = false;
    const int count = list->count();
    if (count > 0) {
        // From the last row nothing would be left to test, so the search starts over at the top.
        if (list->selectedIndex() == count - 1) list->setSelectedIndex(0);
        WaitPointer wait;
        bool wrapped = false;
        for (;;) {
            for (int i = list->selectedIndex() + 1; i < count; ++i) {
                if (i > 0 && list->line(i).contains(text, Qt::CaseInsensitive)) {
                    list->setTopIndex(i);
                    list->setSelectedIndex(i);
                    found = true;
                    break;
                }
            }
            if (found || wrapped) break;
            wrapped = true;
            // Makes the second pass start at index 0; it covers the whole list, so a selected row
            // that is the sole match is found again.
            list->setSelectedIndex(-1);
        }
    }
    // An empty list also gets the message below.
    if (found) return true;
    alertBeep(MB_ICONINFORMATION);
    MessageBox(list,
               QStringLiteral("\"") + text + pick("\" kann nicht gefunden werden.", "\" can not be found."),
               MB_OK | MB_ICONINFORMATION, pick("Textsuche", "Text search"));
    return false;
}
