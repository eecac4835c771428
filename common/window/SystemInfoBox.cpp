// The system information box.
#include "common/window/SystemInfoBox.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/SystemInfo.h"
#include "common/window/ProgramIcon.h"
#include "common/window/WindowServices.h"
#include "platform/Programs.h"
#include "platform/Seam.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#ifndef QUILLMAR_VERSION_TEXT
// The text starts with a space because makeSourcePicture puts it straight after "Version"; a build
// that defines its own text must bring that space too.
#define QUILLMAR_VERSION_TEXT " 2.31"
#endif

namespace {

// Both times belong to the whole program and not to one box, so a change through setAnimationTimes
// stays for boxes opened later.
int animationDelayMs = 3000;
int animationDurationMs = 3000;
// The animation gives up when the system is too busy to show it in time.
constexpr int animationGiveUpMs = 20000;
// The classic outer size, in twips.
constexpr int boxTwipsWidth = 6195;
constexpr int boxTwipsHeight = 4710;
// The share of the outer size taken by the window's frame. The constructor subtracts it because
// setFixedSize sets the inner size: 6195 - 120 = 6075 by 4710 - 390 = 4320 twips, which at 15
// twips a pixel is 405 by 288.
constexpr int frameTwipsX = 120;
constexpr int frameTwipsY = 390;

// Plain text is forced because a QLabel otherwise guesses the format, and a licence or system text
// that looks like markup would be drawn as such.
QLabel* textLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A grey line over a white one: the etched separator.
QFrame* etchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    QPalette p = line->palette();
    p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Light, Qt::white);
    line->setPalette(p);
    return line;
}

} // namespace

// The delay is read when a box is first shown, the length again at each step, so set both before
// the box opens.
void SystemInfoBox::setAnimationTimes(int delayMs, int durationMs) {
    animationDelayMs = delayMs;
    animationDurationMs = durationMs;
}

// Builds the box completely but starts no timer; the first showEvent does that. Without a main
// window the title and icon come from the program itself.
SystemInfoBox::SystemInfoBox(QWidget* main) : QDialog(main) {
    setObjectName(QStringLiteral("SystemInfo"));
    setModal(true);
    setWindowTitle(main ? main->windowTitle() : applicationTitle());
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);
    setAutoFillBackground(true);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("programIcon"));
    // The main window's icon; the program's own where there is no main window to take it from.
    const QIcon icon = main && !main->windowIcon().isNull() ? main->windowIcon() : programIcon();
    icon_->setPixmap(icon.pixmap(32, 32));
    icon_->setFixedSize(32, 32);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("programPicture"));
    captions_ = textLabel(this, "captionColumn");
    values_ = textLabel(this, "valueColumn");
    heading_ = textLabel(this, "licenceHeading");
    licence_ = textLabel(this, "licenceLines");
    windows95_ = new QPushButton(QStringLiteral("95"), this);
    windows95_->setObjectName(QStringLiteral("windows95Picture"));
    windows95_->setFlat(true);
    // Decided once, here: a later setWindows95 does not change a box that is already built.
    windows95_->setVisible(isWindows95());
    info_ = new QPushButton(QStringLiteral("&Info"), this);
    info_->setObjectName(QStringLiteral("infoButton"));
    // Without this, Enter would press the Info button while it has the focus; now Enter goes to OK
    // from there.
    info_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);

    // Opening: the report is made once and not refreshed.
    applyDialogLook(this);
    // This walks the children that exist by now, so it has to come after the labels and buttons
    // are made.
    prepareWindowFonts(this);
    // Changing the window flags hides a window that is on screen; here the box has not been shown
    // yet, so nothing flickers.
    trimSystemMenu(this, false);
    // Captions and values are two separate labels side by side, so line n of one must belong to
    // line n of the other. chopped(1) needs a text of at least one character.
    captions_->setText(systemInfoCaptions().chopped(1));
    SystemInfoFacts facts = readSystemInfoFacts();
    // Replaces whatever the facts held with text 516, the same text detectWindowsVersion searches
    // for "95".
    facts.versionText = userText(516);
    values_->setText(systemInfoValues(facts, QDateTime::currentDateTime()).chopped(1));
    heading_->setText(pick("Windows wurde lizensiert für:", "Windows is licensed to:"));
    licence_->setText(userText(514) + u'\n' + userText(515) + u'\n' + userText(518));
    // An empty path hides the Info button; whether the file is there is checked again at each
    // click.
    systemInfoPath_ = systemInfoProgramPath();
    info_->setVisible(!systemInfoPath_.isEmpty());

    makeSourcePicture();
    // The visible copy starts in the box's grey. It must have the size of source_, because
    // showRevealed uses the same rectangle in both images.
    shown_ = QImage(source_.size(), QImage::Format_RGB32);
    shown_.fill(QColor(0xC0, 0xC0, 0xC0));
    picture_->setFixedSize(source_.size());
    picture_->setPixmap(QPixmap::fromImage(shown_));

    auto* top = new QHBoxLayout;
    top->addWidget(icon_, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(picture_, 1, Qt::AlignCenter);
    auto* report = new QHBoxLayout;
    report->addWidget(captions_, 0, Qt::AlignTop);
    report->addSpacing(16);
    report->addWidget(values_, 1, Qt::AlignTop);
    auto* licence = new QVBoxLayout;
    licence->addWidget(heading_);
    licence->addWidget(licence_);
    licence->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(windows95_);
    buttons->addWidget(info_);
    buttons->addWidget(ok_);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(licence, 1);
    bottom->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(etchedLine(this));
    all->addLayout(report);
    all->addWidget(etchedLine(this));
    all->addLayout(bottom);
    const QSize classic(twipsToPixelsX(boxTwipsWidth - frameTwipsX), twipsToPixelsY(boxTwipsHeight - frameTwipsY));
    // The size hint counts the filled layouts and leaves out hidden buttons, so layouts and
    // visibility must be settled before. Longer texts enlarge the box beyond the classic size, but
    // it never gets smaller.
    setFixedSize(sizeHint().expandedTo(classic));

    connect(ok_, &QPushButton::clicked, this, &SystemInfoBox::accept);
    connect(info_, &QPushButton::clicked, this, &SystemInfoBox::startSystemInfo);
    connect(windows95_, &QPushButton::clicked, this, &SystemInfoBox::showWindows95Message);
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    connect(delay_, &QTimer::timeout, this, &SystemInfoBox::startAnimation);
    stepper_ = new QTimer(this);
    connect(stepper_, &QTimer::timeout, this, &SystemInfoBox::animationStep);
}

// Paints the whole picture once into source_; the animation only copies from it. At 15 twips a
// pixel it is 320 by 80, with the name 40 pixels high in the upper 53 rows and the version 13
// pixels high.
void SystemInfoBox::makeSourcePicture() {
    const QSize size(twipsToPixelsX(4800), twipsToPixelsY(1200));
    source_ = QImage(size, QImage::Format_RGB32);
    QPainter p(&source_);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x00, 0x00, 0x80));
    sky.setColorAt(1, QColor(0x00, 0x80, 0x80));
    // A new QImage holds undefined pixels, so the gradient has to cover all of it before any text
    // is drawn.
    p.fillRect(source_.rect(), sky);
    QFont nameFont = font();
    nameFont.setPixelSize(std::max(12, size.height() / 2));
    nameFont.setBold(true);
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size.width(), size.height() * 2 / 3), Qt::AlignCenter, QStringLiteral("Quillmar"));
    // The version text, centred a little right of the middle and just above the bottom.
    QFont versionFont = font();
    versionFont.setPixelSize(std::max(9, size.height() / 6));
    p.setFont(versionFont);
    const QString version = QStringLiteral("Version") + QStringLiteral(QUILLMAR_VERSION_TEXT);
    const QFontMetrics metrics(versionFont);
    const int x = (size.width() - metrics.horizontalAdvance(version)) / 2 + twipsToPixelsX(15);
    const int y = size.height() - metrics.height() - twipsToPixelsY(60);
    // drawText takes the baseline, while y is the top of the text, hence the added ascent.
    p.drawText(x, y + metrics.ascent(), version);
}

void SystemInfoBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A box hidden and shown again gets another show event; the flag keeps it where the user left
    // it and does not run the animation a second time.
    if (placed_) return;
    placed_ = true;
    placeOnScreen(this, 2);
    delay_->start(animationDelayMs);
}

void SystemInfoBox::startAnimation() {
    clock_.start();
    // 3000 ms over 320 pixels gives a tick every 9 ms. The inner max prevents a division by zero,
    // the outer one an interval of 0. The timer starts before the direct step below, because with
    // a length of 0 that step already finishes and must be able to stop it.
    stepper_->start(std::max(1, animationDurationMs / std::max(1, source_.width())));
    animationStep();
}

// The revealed rectangle grows from the centre, one pixel in width per step, keeping the
// picture's aspect ratio; the steps are spread over the animation's length.
void SystemInfoBox::animationStep() {
    // The width follows the clock and not the number of ticks, so late ticks skip pixels instead
    // of lengthening the animation: after 1500 of 3000 ms, 160 of 320 pixels are due.
    const qint64 elapsed = clock_.elapsed();
    const int width = source_.width();
    int revealed = animationDurationMs > 0 ? int(std::min<qint64>(width, elapsed * width / animationDurationMs)) : width;
    if (elapsed > animationGiveUpMs) revealed = width;
    showRevealed(revealed);
    if (revealed >= width) {
        stepper_->stop();
        finished_ = true;
    }
}

void SystemInfoBox::showRevealed(int width) {
    // For a width of 160 in a 320 by 80 picture the height is 40 and the rectangle starts at (80,
    // 20).
    const int height = source_.width() > 0 ? width * source_.height() / source_.width() : 0;
    const QRect r((source_.width() - width) / 2, (source_.height() - height) / 2, width, height);
    if (width >= source_.width()) {
        shown_ = source_.copy();
    } else {
        QPainter p(&shown_);
        p.drawImage(r.topLeft(), source_, r);
    }
    picture_->setPixmap(QPixmap::fromImage(shown_));
}

void SystemInfoBox::startSystemInfo() {
    // The program started from here is not started twice; Linux gives no handle on its
    // window to bring forward.
    if (started_) return;
    // The file may have gone since the box was built. This case gives only the beep, which the
    // Beep setting can silence, and no message.
    if (!fileExists(systemInfoPath_)) {
        alertBeep(MB_ICONSTOP);
        return;
    }
    const unsigned result = WinExec(systemInfoPath_, SW_SHOWNORMAL);
    if (result >= 32) {
        // Set only after a successful start, so a failed one can be tried again. It lasts as long
        // as this box; a newly opened box starts the program again.
        started_ = true;
        return;
    }
    // 8: the start failed (no wine, or no memory for it); other failures say nothing.
    if (result == 8) {
        alertBeep(MB_ICONEXCLAMATION);
        MessageBox(
            this,
            pick("'%1' konnte nicht gestartet werden.", "'%1' could not be started.").arg(systemInfoPath_),
            MB_ICONEXCLAMATION, windowTitle());
    }
}

void SystemInfoBox::showWindows95Message() {
    MessageBox(this, windows95Message(), MB_ICONINFORMATION, QStringLiteral("Windows 95"));
}

void SystemInfoBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

void showSystemInfoBox(QWidget* main) {
    // The box lives on the stack and exec returns when it closes, so closing it midway also ends
    // its timers and the animation.
    SystemInfoBox box(main);
    box.exec();
}
