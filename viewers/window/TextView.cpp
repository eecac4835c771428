// The text view window and the two commands that open it.
#include "viewers/window/TextView.h"

#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "inspect/HtmlText.h"
#include "inspect/TextFile.h"
#include "platform/Drives.h"
#include "platform/Seam.h"
#include "platform/TextEditor.h"

#include <qdrawutil.h>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>

#include <optional>

namespace {

// A left margin of 10 and a top margin of 5 pixels inside the text box.
constexpr int marginLeft = 10;
constexpr int marginTop = 5;
// The window's first size in characters of its font, where the screen has room.
constexpr int columns = 82;
constexpr int rows = 30;

// The read-only box with its margins inside the frame.
class TextBox : public QPlainTextEdit {
  public:
    // setViewportMargins is protected in Qt's scroll area, so the margins can be set only from a
    // subclass.
    explicit TextBox(QWidget* parent) : QPlainTextEdit(parent) { setViewportMargins(marginLeft, marginTop, 0, 0); }
};

// The square where the two scroll bars meet. A press and a release inside it is a
// click; letting go outside it does nothing.
class EditorCorner : public QWidget {
  public:
    // view is kept as a plain pointer and not owned; the square sits in the view's own box, so the
    // view is there as long as the square can be clicked.
    EditorCorner(QWidget* parent, TextView* view) : QWidget(parent), view_(view) {
        setObjectName(QStringLiteral("editorCorner"));
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The panel looks sunken only while the button is held and the pointer is over the square,
        // so dragging off it shows that letting go will do nothing.
        qDrawShadePanel(&painter, rect(), palette(), pressed_ && underMouse(), 1, &palette().brush(QPalette::Button));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressed_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release counts only after a press that began here, which pressed_ remembers.
        if (event->button() != Qt::LeftButton || !pressed_) return;
        pressed_ = false;
        update();
        if (rect().contains(event->position().toPoint())) view_->openInEditor();
    }

  private:
    TextView* view_;
    bool pressed_ = false;
};

// The classic view's font where the desktop has it, else the desktop's fixed-pitch
// font, else any fixed-pitch family there is.
QFont fixedPitchFont() {
    if (QFontDatabase::hasFamily(QStringLiteral("Fixedsys"))) return QFont(QStringLiteral("Fixedsys"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo tells which font was really matched, not which was asked for, so a system font
    // that resolves to a proportional one is passed over.
    if (QFontInfo(font).fixedPitch()) return font;
    QString any;
    for (const QString& family : QFontDatabase::families()) {
        // The first fixed-pitch family is kept as a fallback and a name with "Mono" ends the
        // search. With "Courier" before "DejaVu Sans Mono", Courier is noted first and then
        // replaced.
        if (!QFontDatabase::isFixedPitch(family)) continue;
        if (family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)) {
            any = family;
            break;
        }
        if (any.isEmpty()) any = family;
    }
    if (!any.isEmpty()) font.setFamily(any);
    return font;
}

// The host path of the caption's file; empty when its drive does not resolve.
QString hostFileOf(const QString& path) {
    // A path that starts with a slash is already a host path and must not go through the drive
    // lookup.
    if (path.startsWith(u'/')) return path;
    return hostPathOf(path).value_or(QString());
}

// An unset text means the file could not be read and gives the message; a set but empty text still
// opens an empty view. exec() returns when the view closes, so the local view and the borrowed
// lastSearch stay valid throughout.
void showText(QWidget* parent, const QString& path, const std::optional<QString>& text, QString& lastSearch) {
    if (!text) {
        alertBeep(MB_ICONEXCLAMATION);
        MessageBox(parent, unreadableFileMessage(path), MB_OK | MB_ICONEXCLAMATION, applicationTitle());
        return;
    }
    TextView view(parent, path, *text, lastSearch);
    view.exec();
}

} // namespace

TextView::TextView(QWidget* parent, const QString& path, const QString& text, QString& lastSearch)
    : QDialog(parent), path_(path), lastSearch_(lastSearch) {
    setObjectName(QStringLiteral("textView"));
    setSizeGripEnabled(false);
    box_ = new TextBox(this);
    box_->setObjectName(QStringLiteral("textBox"));
    box_->setFrameShape(QFrame::NoFrame);
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both bars stay on whatever the text's size, so the corner between them, which holds the
    // editor square, stays in place.
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setFont(fixedPitchFont());
    box_->setUndoRedoEnabled(false);
    // The document's own margin would add to the viewport margins, so it is taken away.
    box_->document()->setDocumentMargin(0);
    QPalette colours = box_->palette();
    // The strip left free by the viewport margins is painted in the box's window colour; giving it
    // the base colour makes it look like part of the text area.
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    box_->setPalette(colours);
    box_->setAutoFillBackground(true);
    box_->setPlainText(withLineFeeds(text));
    box_->setReadOnly(true);
    // Must follow setReadOnly, which sets the interaction flags itself. Selecting by keyboard is
    // added so that the text can be walked through without a mouse.
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box_, &QWidget::customContextMenuRequested, this, &TextView::showContextMenu);
    corner_ = new EditorCorner(box_, this);
    corner_->setToolTip(pick("Im Texteditor öffnen", "Open in the text editor"));
    box_->setCornerWidget(corner_);

    setWindowTitle(path_);
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // Measured after prepareWindowFonts, with the font the box has by then. With an x 8 pixels
    // wide, lines of 16 and bars of 16, the size is 82 * 8 + 10 + 16 = 682 by 30 * 16 + 5 + 16 =
    // 501.
    const QFontMetrics metrics(box_->font());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize wanted(metrics.horizontalAdvance(QLatin1Char('x')) * columns + marginLeft + bar,
                 metrics.lineSpacing() * rows + marginTop + bar);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (parent && parent->screen()) screen = parent->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Width and height are each cut to nine tenths of the free screen area: on 640 by 480 the
        // window gets at most 576 by 432.
        wanted = wanted.boundedTo(area.size() * 9 / 10);
        move(area.topLeft());
    }
    resize(wanted);
    box_->setFocus();
}

TextView::~TextView() = default;

QString TextView::searchText() const {
    return lastSearch_;
}

void TextView::searchFor(const QString& text) {
    // Kept before looking, so that a text that is not found is still offered next time. This
    // writes straight into the caller's string.
    lastSearch_ = text;
    const QTextCursor cursor = box_->textCursor();
    // Line breaks count as one character here and in the document, so an index into this string is
    // also a cursor position.
    const QString shown = box_->document()->toPlainText();
    // One past the start of the selection, not its end, so overlapping matches are found: in
    // "aaaa" with the first two selected, the search goes on at 1. Without a selection a match
    // right at the cursor counts.
    const qsizetype from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
    const qsizetype at = findInText(shown, text, from);
    if (at < 0) {
        alertBeep(MB_ICONINFORMATION);
        MessageBox(this,
                   QStringLiteral("\"") + text +
                       pick("\" kann nicht gefunden werden.", "\" can not be found."),
                   MB_OK | MB_ICONINFORMATION, pick("Textsuche", "Text search"));
        return;
    }
    QTextCursor found(box_->document());
    found.setPosition(int(at));
    // Keeping the anchor selects the match; the next search takes its start from this selection.
    found.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
    box_->setTextCursor(found);
    box_->ensureCursorVisible();
}

void TextView::findNextInText() {
    if (lastSearch_.isEmpty())
        openSearch();
    else
        searchFor(lastSearch_);
}

void TextView::openSearch() {
    // Remembered for done(), which has to close the search window again.
    searchOpened_ = true;
    openSearchDialog(this, this);
}

void TextView::openInEditor() {
    box_->viewport()->update();
    const QString host = hostFileOf(path_);
    // A drive that does not resolve ends the command without a message.
    if (host.isEmpty()) return;
    const std::optional<QStringList> command = textEditorCommand(host);
    if (!command) return;
    seam().startProcess(command->first(), command->mid(1));
}

void TextView::showContextMenu() {
    showEditContextMenu(box_, 2);
}

// F3 counts only without modifiers; Shift+F3 and the like go on to the dialog.
void TextView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        findNextInText();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        openSearch();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TextView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // There is no layout: the box is fitted to the whole window here at each change of size.
    box_->setGeometry(rect());
}

void TextView::done(int result) {
    // The search window searches this view's text: it goes with it.
    if (searchOpened_) closeSearchDialog();
    // closeSearchDialog takes no owner and closes whichever window is open, so it is called only
    // if this view has opened one, and once.
    searchOpened_ = false;
    QDialog::done(result);
}

void showAsText(QWidget* parent, const QString& path, QString& lastSearch) {
    std::optional<QString> text;
    {
        // The block ends the wait object's life before the modal view or the message opens.
        WaitPointer wait;
        const FileText file = textViewText(hostFileOf(path));
        if (file.readable) text = file.text;
    }
    showText(parent, path, text, lastSearch);
}

void showHtml(QWidget* parent, const QString& path, QString& lastSearch) {
    std::optional<QString> text;
    {
        WaitPointer wait;
        // As in showAsText, text stays unset for an unreadable page, and showText then gives the
        // message.
        const PageText page = htmlToText(hostFileOf(path));
        if (page.readable) text = page.text;
    }
    showText(parent, path, text, lastSearch);
}
