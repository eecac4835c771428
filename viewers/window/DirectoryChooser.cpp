// The directory chooser: a small modal dialog that walks the subdirectories and drives in
// bracket notation and hands the chosen directory back to its opener.
#include "viewers/window/DirectoryChooser.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/window/WindowServices.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// The directory last listed on each drive, so that picking a drive returns to where the
// user was on it, as a drive's current directory would.
QMap<QChar, QString> lastDirectoryOfDrive;

enum EntryKind { ParentEntry = 1, DirectoryEntry = 2, DriveEntry = 3 };
constexpr int KindRole = Qt::UserRole;
constexpr int ValueRole = Qt::UserRole + 1;

QChar driveLetterOf(const QString& path) {
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return path.at(0).toUpper();
    return QChar();
}

// The current directory, engraved in the 3-D look; a click on it confirms like OK.
class PathLabel : public QWidget {
  public:
    explicit PathLabel(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

    void setPath(const QString& path) {
        path_ = path;
        setToolTip(path);
        update();
    }
    QString path() const { return path_; }
    void setEngraved(bool engraved) {
        engraved_ = engraved;
        update();
    }
    bool engraved() const { return engraved_; }
    std::function<void()> onClick;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect box = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(rect(), engraved_ ? QColor(0xC0, 0xC0, 0xC0) : palette().color(QPalette::Window));
        painter.setPen(engraved_ ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::WindowText));
        painter.drawRect(box);
        const QRect textBox = rect().adjusted(6, 0, -6, 0);
        const QString shown = painter.fontMetrics().elidedText(path_, Qt::ElideMiddle, textBox.width() - 2);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        if (engraved_) {
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawText(textBox.translated(1, 1), flags, shown);
            painter.setPen(Qt::white);
            painter.drawText(textBox.translated(-1, -1), flags, shown);
            painter.setPen(Qt::black);
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
        }
        painter.drawText(textBox, flags, shown);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

  private:
    QString path_;
    bool engraved_ = false;
};

class DirectoryChooser : public QDialog {
  public:
    DirectoryChooser(QWidget* owner, const QString& startDirectory);
    const DirectoryHandOver& handOver() const { return handOver_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyCaptions();
    void arrange();
    bool listDirectory(QString path, bool retryShown = true);
    void activate(QListWidgetItem* item);
    void listWindowsDirectory();
    void listSystemDirectory();
    void confirm();

    QListWidget* list_;
    QPushButton* windowsButton_;
    QPushButton* systemButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    PathLabel* pathLabel_;
    QString shown_; // the directory in the path label
    DirectoryHandOver handOver_;
    bool placed_ = false;
};

DirectoryChooser::DirectoryChooser(QWidget* owner, const QString& startDirectory) : QDialog(owner) {
    setObjectName(QStringLiteral("directoryChooser"));
    setModal(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("directoryList"));
    list_->installEventFilter(this);
    windowsButton_ = new QPushButton(this);
    windowsButton_->setObjectName(QStringLiteral("windowsButton"));
    systemButton_ = new QPushButton(this);
    systemButton_->setObjectName(QStringLiteral("systemButton"));
    okButton_ = new QPushButton(this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    pathLabel_ = new PathLabel(this);
    pathLabel_->setObjectName(QStringLiteral("pathLabel"));

    connect(list_, &QListWidget::itemDoubleClicked, this, &DirectoryChooser::activate);
    connect(windowsButton_, &QPushButton::clicked, this, &DirectoryChooser::listWindowsDirectory);
    connect(systemButton_, &QPushButton::clicked, this, &DirectoryChooser::listSystemDirectory);
    connect(okButton_, &QPushButton::clicked, this, &DirectoryChooser::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &DirectoryChooser::reject);
    pathLabel_->onClick = [this] { confirm(); };

    applyCaptions();
    pathLabel_->setEngraved(threeDLookOrWindows95());
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    arrange();
    // After arrange: the look is for dialogs of fixed size, and arrange fixes the size.
    applyDialogLook(this);

    handOver_.ChosenDirectory = startDirectory;
    if (startDirectory.isEmpty() || !directoryExists(startDirectory))
        handOver_.ChosenDirectory = systemDirectory();
    listDirectory(handOver_.ChosenDirectory);
}

void DirectoryChooser::applyCaptions() {
    setWindowTitle(pick("Verzeichnis wählen", "Select Directory"));
    windowsButton_->setText(pick("&Windows-Verzeichnis", "&Windows-Directory"));
    systemButton_->setText(pick("&System-Verzeichnis", "&System-Directory"));
    okButton_->setText(userText(84));
    cancelButton_->setText(userText(85));
}

// The classic positions in twips, each control grown just enough for its text in the
// fonts of the moment, and the window grown around them.
void DirectoryChooser::arrange() {
    const int margin = twipsToPixelsX(180);
    const int listW = twipsToPixelsX(2415);
    const int gapX = twipsToPixelsX(2880) - margin - listW;
    const int x2 = margin + listW + gapX;

    int jumpW = twipsToPixelsX(2475);
    int buttonH = twipsToPixelsY(375);
    for (QPushButton* b : {windowsButton_, systemButton_}) {
        jumpW = std::max(jumpW, b->sizeHint().width());
        buttonH = std::max(buttonH, b->sizeHint().height());
    }
    int okW = twipsToPixelsX(1155);
    for (QPushButton* b : {okButton_, cancelButton_}) {
        okW = std::max(okW, b->sizeHint().width());
        buttonH = std::max(buttonH, b->sizeHint().height());
    }
    const int okGap = twipsToPixelsX(4200) - twipsToPixelsX(2880) - twipsToPixelsX(1155);
    const int columnW = std::max(jumpW, 2 * okW + okGap);

    const int windowsY = twipsToPixelsY(180);
    const int systemY = std::max(twipsToPixelsY(660), windowsY + buttonH + twipsToPixelsY(105));
    const int okY = std::max(twipsToPixelsY(1395), systemY + buttonH + twipsToPixelsY(360));
    windowsButton_->setGeometry(x2, windowsY, columnW, buttonH);
    systemButton_->setGeometry(x2, systemY, columnW, buttonH);
    okButton_->setGeometry(x2, okY, okW, buttonH);
    cancelButton_->setGeometry(x2 + columnW - okW, okY, okW, buttonH);

    const int listH = std::max(twipsToPixelsY(1590), okY + buttonH - margin);
    list_->setGeometry(margin, margin, listW, listH);

    const int innerW = std::max(twipsToPixelsX(5535), x2 + columnW + margin);
    const int labelY = std::max(twipsToPixelsY(1920), margin + listH + twipsToPixelsY(150));
    const int labelH = std::max(twipsToPixelsY(315), fontMetrics().height() + 6);
    pathLabel_->setGeometry(margin, labelY, innerW - 2 * margin, labelH);
    setFixedSize(innerW, std::max(twipsToPixelsY(2415), labelY + labelH + margin));
}

void DirectoryChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    placeOnScreen(this, 2.5);
}

void DirectoryChooser::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

bool DirectoryChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(list_->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Lists the subdirectories of path and the drives. A drive that is not ready is reported
// and the directory shown before stays listed; any other failure changes nothing.
bool DirectoryChooser::listDirectory(QString path, bool retryShown) {
    const unsigned oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        unsigned mode;
        bool restored = false;
        void now() {
            if (restored) return;
            restored = true;
            QGuiApplication::restoreOverrideCursor();
            SetErrorMode(mode);
        }
        ~Restore() { now(); }
    } restore{oldMode};

    // Drives come and go while the program runs (a medium mounted, a link added to the
    // prefix): every listing shows the drives of the moment.
    rereadDriveTable();
    const QChar letter = driveLetterOf(path);
    if (letter.isNull()) return false;
    // A bare drive ("D:", from a drive entry) goes to where the user was on it; a root
    // written with its backslash, such as D:\ itself, names the root.
    if (path.size() == 2 && letter != driveLetterOf(shown_)) {
        const QString remembered = lastDirectoryOfDrive.value(letter);
        if (!remembered.isEmpty() && directoryExists(remembered)) path = remembered;
    }
    path = withTrailingBackslash(path);

    if (driveNotReady(letter)) {
        // The message shows with the normal pointer and the error mode of before.
        restore.now();
        reportDriveNotReady(this, path);
        if (retryShown && !shown_.isEmpty()) listDirectory(shown_, false);
        return false;
    }
    const std::optional<QString> host = hostPathOf(path);
    if (!host) return false;
    // Through the engine, so that folder names that are no UTF-8 are listed and lead on.
    const std::optional<QStringList> subdirectories = listSubdirectories(*host);
    if (!subdirectories) return false;
    const QStringList& names = *subdirectories;

    const bool root = path.size() <= 3;
    if (!root) path.chop(1);
    list_->clear();
    auto add = [this](const QString& text, EntryKind kind, const QString& value) {
        auto* item = new QListWidgetItem(text, list_);
        item->setData(KindRole, int(kind));
        item->setData(ValueRole, value);
    };
    if (!root) add(QStringLiteral("[..]"), ParentEntry, QString());
    for (const QString& name : names)
        add(QLatin1Char('[') + name + QLatin1Char(']'), DirectoryEntry, name);
    for (const DriveMapping& drive : driveMappings()) {
        const QString lower = QString(drive.letter).toLower();
        add(QStringLiteral("[-") + lower + QStringLiteral("-]"), DriveEntry, QString(drive.letter));
    }
    if (list_->count() > 0) list_->setCurrentRow(0);

    // One character at a time: "STRASSE" would name no folder when it is chosen.
    shown_ = AnsiUpper(path);
    pathLabel_->setPath(shown_);
    lastDirectoryOfDrive.insert(letter, shown_);
    return true;
}

void DirectoryChooser::activate(QListWidgetItem* item) {
    if (!item) return;
    switch (item->data(KindRole).toInt()) {
    case ParentEntry:
        if (shown_.size() >= 4) listDirectory(shown_.left(shown_.lastIndexOf(QLatin1Char('\\')) + 1));
        break;
    case DriveEntry:
        listDirectory(item->data(ValueRole).toString() + QLatin1Char(':'));
        break;
    case DirectoryEntry:
        listDirectory(withTrailingBackslash(shown_) + item->data(ValueRole).toString());
        break;
    default:
        break;
    }
}

void DirectoryChooser::listWindowsDirectory() {
    listDirectory(windowsDirectory());
}

void DirectoryChooser::listSystemDirectory() {
    listDirectory(systemDirectory());
}

void DirectoryChooser::confirm() {
    if (!shown_.isEmpty()) {
        handOver_.ChosenDirectory = shown_;
        handOver_.DirectoryChosenMark = QStringLiteral("f");
    }
    accept();
}

} // namespace

DirectoryHandOver runDirectoryChooser(QWidget* owner, const QString& startDirectory) {
    DirectoryChooser dialog(owner, startDirectory);
    dialog.exec();
    return dialog.handOver();
}
