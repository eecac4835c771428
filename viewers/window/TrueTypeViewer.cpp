// The TrueType font viewer and its opening from the details window.
#include "viewers/window/TrueTypeViewer.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "inspect/FileKind.h"
#include "inspect/window/TemporaryFont.h"
#include "platform/Codepages.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// The position in this list is the entry number chooseSize takes: 0 is 10 points, 4 is 16.
constexpr const char* sizeNames[] = {"10", "11", "12", "14", "16", "20", "22", "24", "36", "48", "60", "72"};
// The order must match the cases of trueTypeSampleText, since the box's entry number is passed
// straight to it. The names are UTF-8 because of the umlauts.
constexpr const char* sampleNames[] = {"Aa...", "A...Z", "a...z", "0...9", "Ä...ß", "Tab.", ">User"};
// The user's own text has to stay last: activate() leaves it out by adding one entry fewer.
constexpr int userEntry = 6;

struct InfoLabel {
    const char* label;
    int nameId;
};
// Listed in the order shown, which is not the order of the name numbers in the font.
constexpr InfoLabel infoLabels[] = {
    {"TTF-Name: ", 4},  {"TTF-Family: ", 1}, {"TTF-Ident.: ", 3}, {"FontStyle: ", 2},
    {"Copyright: ", 0}, {"PS-Name: ", 6},    {"Version: ", 5},    {"Trademark: ", 7},
};

QLabel* label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QComboBox* dropDown(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    return box;
}

} // namespace

// entry is a position in sampleNames; a number outside it, such as the -1 of an empty box, gives
// an empty text.
QString trueTypeSampleText(int entry, const TrueTypeSamples& samples) {
    switch (entry) {
    case 0:
        return QStringLiteral("AaBbCc");
    case 1:
        return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    case 2:
        return QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    case 3:
        return QStringLiteral("0123456789");
    case 4:
        return QStringList{QStringLiteral("ÄäÖöÜüß"), QStringLiteral("ÆæØøÅå"), QStringLiteral("ÀàÁáÂâ"),
                           QStringLiteral("ÈèÉéÊêËë"), QStringLiteral("ÌìÍíÎî"), QStringLiteral("ÒòÓóÔô"),
                           QStringLiteral("ÙùÚúÛû"), QStringLiteral("ÃãËëÏïÑñÕõ"), QStringLiteral("Šš¿‰§")}
            .join('\n');
    case 5: {
        // The characters 32 to 255 of code page 1252, 32 to a line.
        QByteArray codes;
        for (int c = 32; c <= 255; ++c) {
            // A break goes in before 64, 96, 128, 160, 192 and 224 but not before 32, so the 224
            // characters make seven lines without an empty one at the top.
            if (c >= 64 && c % 32 == 0) codes.append('\n');
            codes.append(char(c));
        }
        return ansiToUnicode(codes);
    }
    case userEntry:
        return samples.userSampleText;
    default:
        return QString();
    }
}

// The tab between label and value is what setInfoLines and activate() split the lines at when they
// measure them.
QStringList trueTypeInfoLines(const QString& path) {
    QStringList lines;
    for (const InfoLabel& l : infoLabels)
        lines << QString::fromLatin1(l.label) + '\t' + trueTypeName(path, l.nameId);
    return lines;
}

// font and samples are held by reference and must outlive the viewer. The texts, fonts and choices
// that depend on the file come later, in activate(), once showTrueTypeViewer has set the face and
// the lines.
TrueTypeViewer::TrueTypeViewer(QWidget* owner, TemporaryFont& font, TrueTypeSamples& samples)
    : QDialog(owner), font_(font), samples_(samples) {
    setObjectName(QStringLiteral("TrueTypeViewer"));
    setWindowTitle(QStringLiteral("TrueTypeFont"));
    setModal(true);

    info_ = new TabListBox(this);
    info_->setObjectName(QStringLiteral("infoList"));
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("previewBox"));
    preview_->setContextMenuPolicy(Qt::NoContextMenu);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("choiceFrame"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Sunken);
    styleLabel_ = label(this, "styleLabel");
    styleBox_ = dropDown(this, "styleBox");
    sizeLabel_ = label(this, "sizeLabel");
    sizeBox_ = dropDown(this, "sizeBox");
    sampleBox_ = dropDown(this, "sampleBox");
    styleLabel_->setBuddy(styleBox_);
    sizeLabel_->setBuddy(sizeBox_);
    charBox_ = new QLineEdit(QStringLiteral("ÄäÖöÜüß"), this);
    charBox_->setObjectName(QStringLiteral("characterBox"));
    charBox_->setReadOnly(true);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setDefault(true);
    installed_ = label(this, "installedLine");
    styleLabel_->setText(QStringLiteral("&Style:"));
    sizeLabel_->setText(QStringLiteral("Si&ze:"));

    connect(close_, &QPushButton::clicked, this, &TrueTypeViewer::accept);
    // activated comes only from a choice by the user, not from setCurrentIndex, so code that sets
    // an entry must also call the matching choose method.
    connect(styleBox_, &QComboBox::activated, this, &TrueTypeViewer::chooseStyle);
    connect(sizeBox_, &QComboBox::activated, this, &TrueTypeViewer::chooseSize);
    connect(sampleBox_, &QComboBox::activated, this, &TrueTypeViewer::chooseSample);
    connect(preview_, &QPlainTextEdit::textChanged, this, &TrueTypeViewer::previewEdited);
    // An activated line is deselected at once, as the list is only for reading.
    connect(info_, &TabListBox::lineActivated, this, [this] { info_->setSelectedIndex(-1); });
    // Mouse presses in a text box arrive at its viewport, so the filter has to sit there and not
    // on the box.
    preview_->viewport()->installEventFilter(this);
    charBox_->installEventFilter(this);

    applyDialogLook(this);
    prepareWindowFonts(this);
    if (threeDMode() != ThreeDLook::Plain) {
        frame_->setAutoFillBackground(true);
        QPalette p = frame_->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Window));
        frame_->setPalette(p);
    }
    trimSystemMenu(this, false);
    close_->setText(userText(84));
    info_->setTabStops({44});
    layOut();
    // A little above the centre of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // Dividing by 2.5 instead of 2 lifts the window: 500 high on a free height of 1000, it
        // starts at 200 and not at 250.
        move(s.left() + (s.width() - width()) / 2, s.top() + int((s.height() - height()) / 2.5));
    }
}

TrueTypeViewer::~TrueTypeViewer() {
    // done() has normally removed the font already; this covers a viewer destroyed without being
    // closed. The removal must therefore bear being called more than once.
    font_.removeTemporaryFont();
}

// Runs in the constructor and again in activate(), when the captions have their final language.
// The order matters: each box is placed from the edges of those placed before it, and the window's
// size comes last.
void TrueTypeViewer::layOut() {
    // The given height, or more where the font needs it. A list or text box scrolls: what
    // it must show whole is its frame and scroll bars, not the room it would like (Qt
    // wishes scroll areas 192 pixels high).
    auto at = [](QWidget* w, int left, int top, int width, int height) {
        const int least =
            qobject_cast<QAbstractScrollArea*>(w) ? w->minimumSizeHint().height() : w->sizeHint().height();
        w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), std::max(twipsToPixelsX(width), 0),
                       std::max(twipsToPixelsY(height), least));
    };
    at(info_, 180, 120, 6015, 1200);
    at(preview_, 180, 1440, 6015, 1815);
    // The labels keep their texts whole in both languages: a longer caption pushes its box
    // to the right, never under it.
    const int styleLeft = std::max(twipsToPixelsX(1080), twipsToPixelsX(300) + styleLabel_->sizeHint().width() + 4);
    at(styleLabel_, 300, 3660, 0, 0);
    // The label gets the height of its box, so that the caption stands level with the box's text.
    styleLabel_->resize(styleLabel_->sizeHint().width(), styleBox_->sizeHint().height());
    // The left of 0 is only provisional; the next line moves the box to where the label leaves
    // room.
    at(styleBox_, 0, 3660, 1815, 0);
    styleBox_->move(styleLeft, styleBox_->y());
    const int sizeLabelLeft = std::max(twipsToPixelsX(3060), styleBox_->geometry().right() + 8);
    at(sizeLabel_, 0, 3660, 0, 0);
    sizeLabel_->setGeometry(sizeLabelLeft, sizeLabel_->y(), sizeLabel_->sizeHint().width(),
                            sizeBox_->sizeHint().height());
    at(sizeBox_, 0, 3660, 795, 0);
    sizeBox_->move(std::max(twipsToPixelsX(3840), sizeLabel_->geometry().right() + 4), sizeBox_->y());
    at(sampleBox_, 3720, 4140, 915, 0);
    // Lines up the right edges of the sample box and the size box above it.
    sampleBox_->move(sizeBox_->x() + sizeBox_->width() - sampleBox_->width(), sampleBox_->y());
    at(charBox_, 5040, 3600, 1155, 315);
    at(close_, 5040, 4260, 1155, 375);
    at(installed_, 360, 4200, 3255, 225);
    // A longer installed line pushes the sample box to the right.
    installed_->setGeometry(installed_->x(), sampleBox_->y() + (sampleBox_->height() - installed_->height()) / 2,
                            installed_->sizeHint().width(), installed_->height());
    if (sampleBox_->x() < installed_->geometry().right() + 8)
        sampleBox_->move(installed_->geometry().right() + 8, sampleBox_->y());
    // Taken after the sample box has found its place, so that the frame encloses it even when a
    // long installed line has pushed it out.
    const int frameRight = std::max({twipsToPixelsX(180 + 4695), sizeBox_->geometry().right() + 8,
                                     sampleBox_->geometry().right() + 8});
    const int frameBottom = std::max(sampleBox_->geometry().bottom(), installed_->geometry().bottom()) + 8;
    frame_->setGeometry(twipsToPixelsX(180), twipsToPixelsY(3480), frameRight - twipsToPixelsX(180),
                        frameBottom - twipsToPixelsY(3480));
    // The frame is a sibling of the controls it surrounds, not their parent, and would cover them
    // if it were not at the bottom of the stack.
    frame_->lower();
    // The right edge shared by the lists, the character box and the button: the planned width, or
    // more where a wide frame needs it to leave the character box beside it.
    const int right = std::max(twipsToPixelsX(180 + 6015), frameRight + 8 + charBox_->width());
    charBox_->move(right - charBox_->width(), charBox_->y());
    close_->move(right - close_->width(), std::max(close_->y(), charBox_->geometry().bottom() + 8));
    const int bottom = std::max(frame_->geometry().bottom(), close_->geometry().bottom());
    info_->resize(right - info_->x(), info_->height());
    preview_->resize(right - preview_->x(), preview_->height());
    // The list's left margin is used again on the right, so both sides match.
    setFixedSize(right + info_->x(), bottom + twipsToPixelsY(120));
}

void TrueTypeViewer::setInfoLines(const QStringList& lines) {
    info_->setLines(lines);
    // One tab stop of 44 dialog units, further out where a label of the list's font is
    // wider, so that every value starts at the same place.
    const QFontMetrics fm(info_->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line.left(line.indexOf('\t'))));
    int units = 44;
    info_->setTabStops({units});
    // The stop moves out in steps of 4 from 44, to 48, 52 and so on, until it lies beyond the
    // widest label, and ends at 400 at the latest. front() is valid because a stop has just been
    // set.
    while (units < 400 && info_->tabStopPixels().front() <= widest) {
        units += 4;
        info_->setTabStops({units});
    }
}

void TrueTypeViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing fills the boxes; a later one keeps what the user has chosen.
    if (!activated_) {
        activated_ = true;
        activate();
    }
}

void TrueTypeViewer::activate() {
    // The widest line, so that the list scrolls to its end.
    const QFontMetrics fm(info_->font());
    const std::vector<int> stops = info_->tabStopPixels();
    int widest = 0;
    for (const QString& line : info_->lines()) {
        const qsizetype tab = line.indexOf('\t');
        const int labelWidth = fm.horizontalAdvance(line.left(tab));
        // A value starts at the tab stop, or after its label where that is wider. With the stop at
        // 90, a label of 60 and a value of 300, the line is 390 wide. A line without a tab counts
        // from 0 and is measured whole.
        const int valueLeft = tab < 0 ? 0 : std::max(labelWidth, stops.empty() ? 0 : stops.front());
        widest = std::max(widest, valueLeft + fm.horizontalAdvance(line.mid(tab + 1)));
    }
    info_->setHorizontalExtent(widest + 2 * TabListBox::textMargin);

    styleLabel_->setText(pick("&Stil:", "&Style:"));
    sizeLabel_->setText(pick("&Größe:", "Si&ze:"));
    QFont characters = charBox_->font();
    // The character box shows its letters in the font being viewed, whose family the preview
    // already has.
    characters.setFamily(preview_->font().family());
    charBox_->setFont(characters);
    charBox_->update();
    installed_->setText(
        font_.fontInstalledState() == FontInstalled::AlreadyInstalled
            ? pick("Diese Schrift ist bereits installiert.", "This font is already installed.")
            : pick("Diese Schrift ist noch nicht installiert.", "This font is not yet installed."));
    // The captions and the installed line have just changed their widths, so everything is placed
    // again.
    layOut();

    styleBox_->clear();
    // Four entries in the order chooseStyle expects: 0 plain, 1 bold, 2 italic, 3 both.
    for (int n = 1284; n <= 1287; ++n)
        styleBox_->addItem(commonDialogText(n));
    styleBox_->setCurrentIndex(0);
    chooseStyle(0);
    sizeBox_->clear();
    for (const char* size : sizeNames)
        sizeBox_->addItem(QString::fromLatin1(size));
    // Entry 4 is 16 points; it replaces the size showTrueTypeViewer gave the preview.
    sizeBox_->setCurrentIndex(4);
    chooseSize(4);
    sampleBox_->clear();
    // Six samples without a text of the user's, seven with one. The list is filled only here, so a
    // first text typed now gets its entry at the next opening.
    const int samples = samples_.userSampleText.isEmpty() ? userEntry : userEntry + 1;
    for (int i = 0; i < samples; ++i)
        sampleBox_->addItem(QString::fromUtf8(sampleNames[i]));
    // A text the user typed earlier comes up first, otherwise "Aa...".
    const int entry = samples_.userSampleText.isEmpty() ? 0 : userEntry;
    sampleBox_->setCurrentIndex(entry);
    chooseSample(entry);
}

void TrueTypeViewer::chooseSample(int entry) {
    setPreviewText(trueTypeSampleText(entry, samples_));
    // The character table goes down to the smallest size, 10 points. The size stays there when
    // another sample is chosen afterwards.
    if (entry == 5) {
        sizeBox_->setCurrentIndex(0);
        chooseSize(0);
    }
    preview_->update();
    // Puts the caret behind the sample, so that typing adds to it.
    preview_->moveCursor(QTextCursor::End);
}

void TrueTypeViewer::chooseStyle(int entry) {
    QFont f = preview_->font();
    f.setBold(entry == 1 || entry == 3);
    f.setItalic(entry == 2 || entry == 3);
    preview_->setFont(f);
}

void TrueTypeViewer::chooseSize(int entry) {
    // Guards the array against an entry number outside it, such as -1 for no choice.
    if (entry < 0 || entry >= int(std::size(sizeNames))) return;
    QFont f = preview_->font();
    f.setPointSize(QString::fromLatin1(sizeNames[entry]).toInt());
    preview_->setFont(f);
}

void TrueTypeViewer::setPreviewText(const QString& text) {
    // setPlainText sends textChanged before it returns, so previewEdited runs while the flag is
    // set and leaves the user's text alone.
    settingText_ = true;
    preview_->setPlainText(text);
    settingText_ = false;
}

// Typing into a sample makes the whole content of the box the user's text. It goes into the
// caller's samples and so outlasts this viewer; when the box is emptied, the entry is missing at
// the next opening.
void TrueTypeViewer::previewEdited() {
    // Only what the user types becomes the user's text, not the samples put in.
    if (!settingText_) samples_.userSampleText = preview_->toPlainText();
}

bool TrueTypeViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == preview_->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        showEditContextMenu(preview_, 2);
        // Stops the press here, so that the box does not act on it as well.
        return true;
    }
    // The event itself still goes on to the line edit. The delayed selection takes in all seven
    // characters of the box, and the timer is tied to the box, so it does not fire once that is
    // gone.
    if (watched == charBox_ && event->type() == QEvent::FocusIn) {
        // After the line edit's own focus handling, which would place the caret anew.
        QTimer::singleShot(0, charBox_, [box = charBox_] { box->setSelection(0, 7); });
    }
    return QDialog::eventFilter(watched, event);
}

void TrueTypeViewer::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

void TrueTypeViewer::done(int result) {
    // Gives the font back as soon as the viewer is closed, by whichever way, before exec()
    // returns.
    font_.removeTemporaryFont();
    QDialog::done(result);
}

bool showTrueTypeViewer(QWidget* owner, const QString& path, TemporaryFont& temporaryFont,
                        TrueTypeSamples& samples) {
    // Clears away a font still loaded from an earlier call before this one is asked for.
    temporaryFont.removeTemporaryFont();
    TrueTypeViewer viewer(owner, temporaryFont, samples);
    // Bold and italic are cleared so that the family check below looks at the plain face.
    QFont font = viewer.previewBox()->font();
    font.setBold(false);
    font.setItalic(false);
    const QString face = temporaryFont.trueTypeFaceName(path);
    font.setFamily(face);
    viewer.previewBox()->setFont(font);
    // A face the box does not take shows as another family: no preview of this font.
    if (face.isEmpty() || QFontInfo(viewer.previewBox()->font()).family().compare(face, Qt::CaseInsensitive) != 0)
        temporaryFont.setUnusable();
    // Reached with an empty face, with one Qt replaced by another family, or with a state the font
    // object had set itself. The viewer is then never shown and the caller gets false.
    if (temporaryFont.fontInstalledState() == FontInstalled::Unusable) {
        temporaryFont.removeTemporaryFont();
        return false;
    }
    font.setPointSize(12);
    viewer.previewBox()->setFont(font);
    // Must come before exec(): the first showing runs activate(), which measures these lines and
    // the tab stop set with them.
    viewer.setInfoLines(trueTypeInfoLines(path));
    viewer.setWindowTitle(path);
    viewer.exec();
    // true means that the viewer was shown, however it was closed.
    return true;
}
