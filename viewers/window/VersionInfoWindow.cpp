// The version information window. Its lines and report come from VersionInfoData; this
// file places the controls and answers their events.
#include "viewers/window/VersionInfoWindow.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "platform/Seam.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The window's client area in twips: the classic outer size, whose title bar and borders
// the window manager now draws around it.
constexpr int clientTwipsWidth = 9555;
constexpr int clientTwipsHeight = 3795;
// One tab stop, in dialog units, in both lists.
constexpr int listTabStop = 60;

double widestLineTwips = 0;

QPushButton* button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

TabListBox* list(QWidget* parent, const char* name) {
    auto* l = new TabListBox(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("tag", QStringLiteral("3"));
    return l;
}

// The classic tab stop, moved right as far as today's font needs so that the longest key
// of either list still ends before it and the values form one column.
int tabStopFor(const TabListBox* list) {
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const char* key : {"Structure Version", "Product Version", "File Flags Mask", "True Translation"})
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(key)));
    for (const char* key : kVersionStringKeys)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(key)));
    int units = listTabStop;
    while (dialogUnitsToPixels(units, metrics.averageCharWidth()) < widest + 2 * TabListBox::textMargin + 2)
        ++units;
    return units;
}

} // namespace

double versionWidestLine() {
    return widestLineTwips;
}

VersionInfoWindow::VersionInfoWindow(QWidget* owner, const QString& path, const QString& mainCaption)
    : QDialog(owner), path_(path), mainCaption_(mainCaption) {
    setObjectName(QStringLiteral("VersionInfo"));
    const char* headingTexts[3] = {"FIXED_FILE_INFO", "STRING_FILE_INFO", "TRANSLATION_TABLES"};
    const char* headingNames[3] = {"fixedHeading", "stringHeading", "translationHeading"};
    for (int i = 0; i < 3; ++i) {
        headings_[i] = new QLabel(QString::fromLatin1(headingTexts[i]), this);
        headings_[i]->setObjectName(QString::fromLatin1(headingNames[i]));
        headings_[i]->setTextFormat(Qt::PlainText);
    }
    fixedList_ = list(this, "fixedList");
    stringList_ = list(this, "stringList");
    translations_ = new QComboBox(this);
    translations_->setObjectName(QStringLiteral("translationBox"));
    translations_->setProperty("tag", QStringLiteral("3"));
    translations_->installEventFilter(this);
    ok_ = button(this, "okButton");
    ok_->setText(QStringLiteral("&OK"));
    copy_ = button(this, "copyButton");
    copy_->setText(germanLanguage() ? QStringLiteral("&Kopieren") : QStringLiteral("&Copy"));
    force_ = button(this, "forceButton");
    force_->setText(QStringLiteral("Fo&rce..."));

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy_, &QPushButton::clicked, this, &VersionInfoWindow::copyReport);
    connect(force_, &QPushButton::clicked, this, &VersionInfoWindow::forceTranslationSearch);
    connect(fixedList_, &TabListBox::lineActivated, this, [this](int i) { showLine(fixedList_, i); });
    connect(stringList_, &TabListBox::lineActivated, this, [this](int i) { showLine(stringList_, i); });
    connect(translations_, &QComboBox::activated, this, &VersionInfoWindow::selectTranslation);

    applyDialogLook(this);
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    fixedList_->setTabStops({tabStopFor(fixedList_)});
    stringList_->setTabStops({tabStopFor(stringList_)});
    setWindowTitle(applicationTitle() + QStringLiteral(" - VersionInfo  [") + path_ + QLatin1Char(']'));
    copy_->setEnabled(true);
    loadData();
    force_->setVisible(forceOffered(view_, fixedList_->count(), stringList_->count(), translations_->count()));
    layOut();

    // Centred on the screen, with the title bar and borders the window manager adds.
    if (QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// A control at its classic place, grown where today's font needs more room.
void VersionInfoWindow::place(QWidget* w, int left, int top, int width, int height) {
    int wPx = twipsToPixelsX(width);
    int hPx = height > 0 ? twipsToPixelsY(height) : w->sizeHint().height();
    if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) {
        wPx = std::max(wPx, w->sizeHint().width());
        hPx = std::max(hPx, w->sizeHint().height());
    }
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), wPx, hPx);
}

void VersionInfoWindow::layOut() {
    place(headings_[0], 180, 120, 1590, 195);
    place(fixedList_, 180, 360, 4515, 2565);
    place(headings_[1], 4860, 120, 1950, 195);
    place(stringList_, 4860, 360, 4515, 2565);
    place(headings_[2], 4860, 3060, 2130, 195);
    place(translations_, 4860, 3300, 4515, 0);
    // The translation box grows to show its longest entry whole, and the string list above
    // it with it; the entries are names from the program's own tables, so this stays bounded.
    translations_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    if (translations_->sizeHint().width() > translations_->width()) {
        translations_->resize(translations_->sizeHint().width(), translations_->height());
        stringList_->resize(translations_->width(), stringList_->height());
    }
    place(ok_, 3540, 3240, 1155, 375);
    place(copy_, 180, 3240, 1155, 375);
    place(force_, 1860, 3240, 1155, 375);
    // The lists start under their headings in any font (a font taller than the classic one
    // needs more than the 165 twips between them), and what lies below moves down as far.
    const int listsDown =
        std::max(headings_[0]->geometry().bottom(), headings_[1]->geometry().bottom()) + 2 - fixedList_->y();
    if (listsDown > 0)
        for (QWidget* w : std::initializer_list<QWidget*>{fixedList_, stringList_, headings_[2],
                                                          translations_, ok_, copy_, force_})
            w->move(w->x(), w->y() + listsDown);
    // The heading above the translation box and the box below it keep apart in any font.
    if (headings_[2]->geometry().bottom() >= translations_->y())
        translations_->move(translations_->x(), headings_[2]->geometry().bottom() + 2);
    int right = twipsToPixelsX(clientTwipsWidth), bottom = twipsToPixelsY(clientTwipsHeight);
    const int margin = twipsToPixelsX(180);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, w->geometry().right() + margin);
        bottom = std::max(bottom, w->geometry().bottom() + margin);
    }
    setFixedSize(right, bottom);
}

void VersionInfoWindow::loadData() {
    fixedList_->clear();
    stringList_->clear();
    translations_->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{fixedList_, stringList_, translations_})
        w->setEnabled(false);
    stringList_->setHorizontalExtent(0);

    view_ = loadVersionView(path_);
    if (view_.present) {
        translations_->addItems(view_.translationEntries);
        fixedList_->setLines(fixedInfoLines(view_));
        if (translations_->count() > 0) {
            translations_->setCurrentIndex(0);
            selectTranslation(0);
        }
    }
    fixedList_->setEnabled(fixedList_->count() > 1);
    stringList_->setEnabled(stringList_->count() > 1);
    translations_->setEnabled(translations_->count() > 1);
}

void VersionInfoWindow::selectTranslation(int index) {
    if (index < 0 || size_t(index) >= view_.translationCodes.size()) return;
    stringList_->clear();
    stringList_->setEnabled(false);
    currentTranslation_ = view_.translationCodes[size_t(index)];
    addStrings();
    stringList_->setEnabled(stringList_->count() > 1);
}

// The strings of the current translation, appended; the extent follows the widest so far.
void VersionInfoWindow::addStrings() {
    const QFontMetrics metrics(stringList_->font());
    const QString key = QStringLiteral("OriginalFilename");
    for (const QString& line : stringInfoLines(view_, currentTranslation_)) {
        stringList_->addLine(line);
        const QString value = line.mid(line.indexOf(QLatin1Char('\t')) + 1);
        const double width = metrics.horizontalAdvance(key + QString(6, QLatin1Char(' ')) + value) *
                             screenMeasures().twipsPerPixelX;
        if (width > widestLineTwips)
            widestLineTwips = metrics.horizontalAdvance(key + QString(4, QLatin1Char(' ')) + value) *
                              screenMeasures().twipsPerPixelX;
    }
    stringList_->setHorizontalExtent(int(widestLineTwips / screenMeasures().twipsPerPixelX));
}

void VersionInfoWindow::forceTranslationSearch() {
    WaitPointer wait;
    if (const auto found = forceTranslation(view_)) {
        stringList_->clear();
        stringList_->setEnabled(false);
        currentTranslation_ = found->code;
        stringList_->addLine(found->line);
        addStrings();
        stringList_->setEnabled(stringList_->count() > 1);
    }
    force_->hide();
}

QString VersionInfoWindow::report() const {
    QStringList entries;
    for (int i = 0; i < translations_->count(); ++i)
        entries << translations_->itemText(i);
    return versionReport(mainCaption_, path_, fixedList_->lines(), stringList_->lines(), entries);
}

void VersionInfoWindow::copyReport() {
    QApplication::clipboard()->setText(report());
}

// A line in full: the value as the text, the key as the title.
void VersionInfoWindow::showLine(TabListBox* list, int index) {
    const QString line = list->line(index);
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (index < 0 || tab < 0) return;
    MessageBox(this, line.mid(tab + 1), MB_OK, line.left(tab));
}

void VersionInfoWindow::showTranslationEntry() {
    if (translations_->currentIndex() < 0) return;
    MessageBox(this, translations_->currentText(), MB_OK, QStringLiteral("Translation"));
}

bool VersionInfoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == translations_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                showTranslationEntry();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            showTranslationEntry();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VersionInfoWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

void showVersionInfo(QWidget* owner, const QString& path, const QString& mainCaption) {
    VersionInfoWindow window(owner, path, mainCaption);
    window.exec();
}
