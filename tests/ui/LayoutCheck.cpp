// Layout faults of a window, found by walking its controls.
#include "tests/ui/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>

#include <QRegularExpression>

#include <climits>
#include <vector>

namespace layout {

namespace {

// A container is looked into; everything else that shows is a control.
bool isContainer(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QStatusBar*>(w)) return true;
    // From here on class names are compared exactly, because a cast would also accept derived
    // classes: QLabel inherits QFrame and would be walked into instead of being checked as a
    // control.
    const char* name = w->metaObject()->className();
    if (qstrcmp(name, "QWidget") == 0 || qstrcmp(name, "QDialog") == 0 ||
        qstrcmp(name, "QStackedWidget") == 0)
        return true;
    if (qstrcmp(name, "QFrame") == 0) {
        const auto* f = static_cast<const QFrame*>(w);
        // A QFrame drawn as a line is a separator. It counts as a control, so that something lying
        // across it is reported as an overlap.
        return f->frameShape() != QFrame::HLine && f->frameShape() != QFrame::VLine;
    }
    return false;
}

// A frame that groups controls: a box drawn round them.
bool isGroupingFrame(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w)) return true;
    // A plain QFrame without a drawn shape is still a container, but it has no border that a
    // control could lie under, so it does not count here.
    if (qstrcmp(w->metaObject()->className(), "QFrame") != 0) return false;
    const auto* f = static_cast<const QFrame*>(w);
    return f->frameShape() == QFrame::Box || f->frameShape() == QFrame::Panel ||
           f->frameShape() == QFrame::StyledPanel || f->frameShape() == QFrame::WinPanel;
}

// The fallback gives the class and, for buttons and labels, the caption, as in QLabel "Name".
// Label texts are cut to 20 characters to keep a fault on one readable line.
QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    QString caption;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) caption = b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) caption = l->text().left(20);
    return QString::fromLatin1(w->metaObject()->className()) +
           (caption.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(caption));
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Collects in tree order the controls to check and the frames drawn round them. The window itself
// lands in neither list. The pointers are borrowed, so the window must outlive the walk.
struct Walk {
    QWidget* window;
    std::vector<QWidget*> controls;
    std::vector<QWidget*> frames;

    void into(QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // isVisibleTo asks whether the widget would show if the window did, so the walk also
            // works on a window that is still hidden. Child windows such as dialogs have a layout
            // of their own and are left out.
            if (!w || w->isWindow() || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
                continue;
            if (isContainer(w)) {
                if (isGroupingFrame(w)) frames.push_back(w);
                // Children of a grouping frame go into the same flat list, so overlaps are also
                // found between controls of different containers.
                into(w);
            } else {
                controls.push_back(w);
            }
        }
    }
};

// The size a text needs, lines broken at line feeds, mnemonics not counted.
QSize textSize(const QFontMetrics& fm, const QString& text) {
    return fm.size(Qt::TextShowMnemonic, text);
}

} // namespace

QRect shownRect(QWidget* control, QWidget* window) {
    QRect local = control->rect();
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const QRect contents = label->contentsRect();
        // A pixmap goes before text. Wrapped text is taken to fill the whole contents rectangle,
        // and a label with neither leaves the size empty.
        QSize need;
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull())
            need = pixmap.deviceIndependentSize().toSize();
        else if (!label->text().isEmpty())
            need = label->wordWrap() ? contents.size() : textSize(label->fontMetrics(), label->text());
        // This comes before the test for a background or frame, so a label without content covers
        // nothing even when it has one.
        if (need.isEmpty()) return QRect();
        // The size is bounded by the contents, so text that is too long does not spill over its
        // neighbours here; faults reports it as cut off instead. Text of 120x16 in a 100x20 label,
        // left and vertically centred, gives 100x16, two pixels down.
        local = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                    need.boundedTo(contents.size()), contents);
        // A label that paints its background or a frame shows as a box: all of it.
        if (label->autoFillBackground() || label->frameShape() != QFrame::NoFrame)
            return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
        if (pixmap.isNull() && !label->wordWrap()) {
            // A text covers what its letters cover: from the top of the highest to the
            // bottom of the lowest, not the font's whole line height.
            const QFontMetrics fm = label->fontMetrics();
            const QStringList lines = label->text().split(u'\n');
            int top = INT_MAX, bottom = INT_MIN;
            for (int i = 0; i < lines.size(); ++i) {
                QString line = lines[i];
                // Drops each ampersand that no other follows, as the drawing does: "&Save" becomes
                // "Save". In "A && B" the first one stays and the second goes, which leaves "A &
                // B".
                line.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                // The rectangle is relative to the baseline, so its top is normally negative. A
                // blank line has no ink and must not move the limits.
                const QRect ink = fm.tightBoundingRect(line);
                if (ink.isEmpty()) continue;
                // With the text's top at 10, a line spacing of 16 and an ascent of 12, the second
                // line's baseline is 10 + 16 + 12 = 38; ink starting at -9 then begins at 29.
                const int baseline = local.top() + i * fm.lineSpacing() + fm.ascent();
                top = std::min(top, baseline + ink.top());
                bottom = std::max(bottom, baseline + ink.bottom());
            }
            // The limits still stand crossed when no line had any ink, for example in a text of
            // blanks only.
            if (top > bottom) return QRect();
            // Only the height shrinks to the ink, the width stays as measured. The bounds keep the
            // result within the part of the label found above.
            local.setTop(std::max(local.top(), top));
            local.setBottom(std::min(local.bottom(), bottom));
        }
    }
    return QRect(control->mapTo(window, local.topLeft()), local.size());
}

QStringList faults(QWidget* window) {
    QStringList found;
    Walk walk{window, {}, {}};
    walk.into(window);
    const QRect inside = window->rect();

    // Runs parallel to walk.controls: the loop must push one entry for each control before any
    // continue, because the later loops use one index for both. An empty rectangle takes the
    // control out of the overlap check.
    std::vector<QRect> shown;
    for (QWidget* c : walk.controls) {
        const QRect r = shownRect(c, window);
        shown.push_back(r);
        if (r.isEmpty()) continue;
        const QRect whole(c->mapTo(window, QPoint(0, 0)), c->size());
        if (!inside.intersects(whole)) {
            // Wholly outside: a part of the window that its size hides (a lower half
            // that opens on demand).
            shown.back() = QRect();
            continue;
        }
        // The whole rectangle counts here, not just the ink. The parent is looked at only when the
        // window holds the control, so one control gives at most one of these two faults;
        // geometry() is already in the parent's coordinates.
        if (!inside.contains(whole))
            found << QStringLiteral("%1 %2 reaches outside the window %3")
                         .arg(nameOf(c), rectText(whole), rectText(inside));
        else if (c->parentWidget() != window && !c->parentWidget()->rect().contains(c->geometry()))
            found << QStringLiteral("%1 %2 reaches outside %3")
                         .arg(nameOf(c), rectText(whole), nameOf(c->parentWidget()));

        // Captions that do not fit are cut off.
        const QFontMetrics fm = c->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(c)) {
            if (label->pixmap().isNull() && !label->wordWrap() && !label->text().isEmpty()) {
                const QSize need = textSize(fm, label->text());
                const QSize room = label->contentsRect().size();
                if (need.width() > room.width() || need.height() > room.height())
                    found << QStringLiteral("%1 cuts its text off: needs %2x%3, has %4x%5")
                                 .arg(nameOf(c))
                                 .arg(need.width())
                                 .arg(need.height())
                                 .arg(room.width())
                                 .arg(room.height());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
            if (!button->text().isEmpty()) {
                // Asks for some room round the caption: a text of 60x15 needs a button of at least
                // 66x17.
                QSize need = textSize(fm, button->text()) + QSize(6, 2);
                // A check box or an option button needs its mark besides: Qt's own measure.
                if (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c))
                    need = need.expandedTo(button->sizeHint());
                if (need.width() > button->width() || need.height() > button->height())
                    found << QStringLiteral("%1 cuts its caption off: needs %2x%3, has %4x%5")
                                 .arg(nameOf(c))
                                 .arg(need.width())
                                 .arg(need.height())
                                 .arg(button->width())
                                 .arg(button->height());
            }
        } else if (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c)) {
            // Only the height is checked. With a font 15 pixels high, 19 is the least that passes.
            if (c->height() < fm.height() + 4)
                found << QStringLiteral("%1 is lower (%2) than its text (%3)")
                             .arg(nameOf(c))
                             .arg(c->height())
                             .arg(fm.height() + 4);
        }
    }

    // Starting j at i + 1 reports each pair once. Rectangles that merely touch do not intersect:
    // one ending at x = 9 and one starting at x = 10 pass.
    for (size_t i = 0; i < walk.controls.size(); ++i)
        for (size_t j = i + 1; j < walk.controls.size(); ++j)
            if (!shown[i].isEmpty() && !shown[j].isEmpty() && shown[i].intersects(shown[j]))
                found << QStringLiteral("%1 %2 overlaps %3 %4")
                             .arg(nameOf(walk.controls[i]), rectText(shown[i]), nameOf(walk.controls[j]),
                                  rectText(shown[j]));

    // A control is wholly inside a frame or clear of it, never under its border.
    for (QWidget* f : walk.frames) {
        const QRect frame(f->mapTo(window, QPoint(0, 0)), f->size());
        // What lies in frame but not in inner is the border.
        const QRect inner(f->mapTo(window, f->contentsRect().topLeft()), f->contentsRect().size());
        for (size_t i = 0; i < walk.controls.size(); ++i) {
            // The frame's own descendants are judged in the next loop, by whether they stay within
            // the outer rectangle.
            if (shown[i].isEmpty() || f->isAncestorOf(walk.controls[i])) continue;
            if (shown[i].intersects(frame) && !inner.contains(shown[i]))
                found << QStringLiteral("%1 %2 lies under the border of %3 %4")
                             .arg(nameOf(walk.controls[i]), rectText(shown[i]), nameOf(f), rectText(frame));
        }
        for (QWidget* c : walk.controls) {
            if (!f->isAncestorOf(c)) continue;
            // Worked out anew rather than taken from shown, so controls blanked there for lying
            // outside the window are held to their frame too.
            const QRect r = shownRect(c, window);
            if (!r.isEmpty() && !frame.contains(r))
                found << QStringLiteral("%1 %2 reaches out of %3 %4")
                             .arg(nameOf(c), rectText(r), nameOf(f), rectText(frame));
        }
    }
    return found;
}

// Gives four entries, both families at 9 points and then both at 10.
QList<DesktopFont> desktopFonts() {
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    QList<DesktopFont> fonts;
    for (const int points : {9, 10})
        fonts << DesktopFont{QStringLiteral("DejaVu Sans"), dejaVu, points}
              << DesktopFont{QStringLiteral("Noto Sans"), noto, points};
    return fonts;
}

bool useDesktopFont(const DesktopFont& font) {
    if (!QFile::exists(font.file)) return false;
    if (!QFontDatabase::families().contains(font.name)) {
        // A negative id means that Qt could not read the file.
        if (QFontDatabase::addApplicationFont(font.file) < 0) return false;
        QString bold = font.file;
        // NotoSans-Regular.ttf becomes NotoSans-Bold.ttf. DejaVuSans.ttf has no such ending and
        // stays unchanged, so the next line makes DejaVuSans-Bold.ttf of it. A missing bold file
        // is no failure.
        bold.replace(QLatin1String("-Regular.ttf"), QLatin1String("-Bold.ttf"));
        if (bold == font.file) bold.replace(QLatin1String(".ttf"), QLatin1String("-Bold.ttf"));
        if (QFile::exists(bold)) QFontDatabase::addApplicationFont(bold);
    }
    QFont f(font.name, font.points);
    QApplication::setFont(f);
    // Qt silently substitutes another family when it finds no match, so the family really used is
    // compared. The application's font is already changed at this point, whatever the answer.
    return QFontInfo(f).family() == font.name;
}

// Takes the font in force at construction, so the guard has to be made before the first
// useDesktopFont.
FontGuard::FontGuard() : saved(QApplication::font()) {}
FontGuard::~FontGuard() {
    QApplication::setFont(saved);
}

} // namespace layout
