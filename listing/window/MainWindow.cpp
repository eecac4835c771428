// The main window: the location line, the list and the status line under a menu bar that
// runs the listings, exports the list, switches options and language, and opens the help.
#include "listing/window/MainWindow.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/ProgramIcon.h"
#include "common/window/SystemInfoBox.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/Deletion.h"
#include "details/window/DetailsWindow.h"
#include "details/window/TrashBox.h"
#include "listing/ExportText.h"
#include "listing/Orphans.h"
#include "listing/window/DataExchange.h"
#include "listing/window/ListExport.h"
#include "listing/window/ProgressWindow.h"
#include "listing/window/StartDialog.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"
#include "platform/Seam.h"
#include "platform/ShownText.h"
#include "viewers/window/DirectoryChooser.h"
#include "viewers/window/SearchDialog.h"
#include "viewers/window/TrueTypeViewer.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include <cmath>

namespace {

QString helpOverride;

// While a listing runs, the window handles its events at least this often (milliseconds).
constexpr qint64 eventTurnMs = 10;

#if defined(__GLIBC__)
// Hands the C library's free pages back to the system on a thread of its own: after tens
// of thousands of files that takes tens of milliseconds, and the window does not wait for
// it. A trim still running is waited for before the next one starts and when the window
// goes.
void finishReturningFreePages(std::thread& trimmer) {
    if (trimmer.joinable()) trimmer.join();
}

void startReturningFreePages(std::thread& trimmer) {
    finishReturningFreePages(trimmer);
    try {
        trimmer = std::thread([] { malloc_trim(0); });
    } catch (const std::system_error&) {
        malloc_trim(0); // no thread to be had
    }
}
#endif

bool isPrintableAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
}

// Qt puts the menu-bar items after a separator at the right end when the style asks for
// drawn separators, which is how the Help menu gets its place at the right.
class MenuBarStyle : public QProxyStyle {
  public:
    explicit MenuBarStyle(QStyle* base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DrawMenuBarSeparator) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Menu captions carry "&" as the accelerator mark; a path must show its own "&" as is.
QString menuText(const QString& text) {
    QString t = text;
    return t.replace('&', QStringLiteral("&&"));
}

void activateFirstInstance(QObject* owner) {
    auto* window = qobject_cast<MainWindow*>(owner);
    if (!window) return;
    // Restored, not made normal: a maximized window comes back maximized.
    const Qt::WindowStates restored = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive);
    window->showMinimized();
    window->setWindowState(restored);
    window->show();
    window->raise();
    window->activateWindow();
}

// Where the program was started from, as the settings file records it: the DOS form when
// a drive holds the folder, else the host folder.
QString applicationDirectory() {
    const QString host = QCoreApplication::applicationDirPath();
    QString dos = dosPathOf(host);
    if (dos.isEmpty()) return host;
    while (dos.size() > 3 && dos.endsWith('\\'))
        dos.chop(1);
    if (dos.size() == 3 && dos.endsWith('\\')) dos.chop(1);
    return dos;
}

// A line of text that takes the width the window gives it and never asks for more, so
// that a long pattern or a deep path cannot widen the window: the text is cut to the
// width, and the whole text is the tooltip while it is cut; a note, when set, is the
// tooltip's last paragraph.
class FittedLine : public QLabel {
  public:
    FittedLine(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setLine(const QString& text) { setLine(text, {}); }
    // A line made of parts (a blank, then the parts joined by "; "): when it is cut, each
    // part is cut on its own, so that every part keeps its start and its end in sight.
    void setLine(const QString& text, const QStringList& parts) {
        parts_ = parts;
        setText(text);
        refit();
    }
    void setNote(const QString& note) {
        note_ = note;
        refit();
    }
    QString shownText() const { return shown_; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) refit();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, textBox(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                              shown_, foregroundRole());
    }

  private:
    QRect textBox() const {
        const int m = margin();
        return contentsRect().adjusted(m, m, -m, -m);
    }
    // Each part gets an even share of the room, and a part shorter than its share leaves
    // the rest to the longer ones.
    QString fittedParts(int room) const {
        const QFontMetrics metrics = fontMetrics();
        const QString separator = QStringLiteral("; ");
        const qsizetype n = parts_.size();
        int left = room - metrics.horizontalAdvance(u' ') - metrics.horizontalAdvance(separator) * int(n - 1);
        const size_t count = size_t(n);
        std::vector<int> widths(count), order(count);
        for (qsizetype i = 0; i < n; ++i) {
            widths[size_t(i)] = metrics.horizontalAdvance(parts_[i]);
            order[size_t(i)] = int(i);
        }
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return widths[size_t(a)] < widths[size_t(b)]; });
        QStringList shown = parts_;
        for (qsizetype k = 0; k < n; ++k) {
            const int i = order[size_t(k)];
            const int share = std::max(0, left) / int(n - k);
            const int given = std::min(widths[size_t(i)], share);
            shown[i] = metrics.elidedText(parts_[i], Qt::ElideMiddle, given);
            left -= metrics.horizontalAdvance(shown[i]);
        }
        return ' ' + shown.join(separator);
    }
    void refit() {
        const int room = std::max(0, textBox().width());
        const bool cutByParts = parts_.size() > 1 && fontMetrics().horizontalAdvance(text()) > room;
        shown_ = fontMetrics().elidedText(cutByParts ? fittedParts(room) : text(), mode_, room);
        QStringList tip;
        if (shown_ != text()) tip << text();
        if (!note_.isEmpty()) tip << note_;
        setToolTip(tip.join(QStringLiteral("\n\n")));
        update();
    }
    Qt::TextElideMode mode_;
    QStringList parts_;
    QString shown_;
    QString note_;
};

// The files of the last listing as the window keeps them beside the list lines: only their
// paths, for each line already shows the rest. The files of a folder listing lie in one
// folder, so each keeps only its name and shares the folder's DOS and host paths.
class KeptFiles {
  public:
    // Takes the paths out of the listing's facts and drops the facts; pump (when given) is
    // called every so many files, so that a long listing can let events through meanwhile.
    void keep(std::vector<FileFacts>& facts, const std::function<void()>& pump = {}) {
        constexpr size_t pumpEvery = 1024;
        releaseInPieces(files_, pump);
        dosFolder_.clear();
        hostFolder_.clear();
        hostFolderBytes_.clear();
        if (!facts.empty()) {
            const FileFacts& first = facts.front();
            const qsizetype cut = first.path.lastIndexOf(QLatin1Char('\\')) + 1;
            const QStringView name = QStringView(first.path).mid(cut);
            if (cut > 0 && first.hostPath.size() > name.size() &&
                QStringView(first.hostPath).endsWith(name)) {
                dosFolder_ = first.path.left(cut);
                hostFolder_ = first.hostPath.left(first.hostPath.size() - name.size());
                const QByteArray firstBytes = first.hostFileBytes();
                hostFolderBytes_ = firstBytes.left(firstBytes.lastIndexOf('/') + 1);
            }
        }
        files_.reserve(facts.size());
        for (FileFacts& f : facts) {
            Kept k;
            if (!dosFolder_.isEmpty() && f.path.startsWith(dosFolder_)) {
                const QStringView name = QStringView(f.path).mid(dosFolder_.size());
                const QStringView host(f.hostPath);
                // A path whose bytes the facts leave out is ASCII: its bytes are its text.
                const bool bytesInFolder =
                    f.hostBytes.isEmpty() || (f.hostBytes.startsWith(hostFolderBytes_) &&
                                              f.hostBytes.indexOf('/', hostFolderBytes_.size()) < 0);
                if (host.size() == hostFolder_.size() + name.size() && host.startsWith(hostFolder_) &&
                    host.mid(hostFolder_.size()) == name && bytesInFolder) {
                    k.path = name.toString();
                    k.inFolder = true;
                    // A name that is its own bytes in ASCII keeps none; any other keeps the
                    // bytes it was read as.
                    if (!f.hostBytes.isEmpty()) {
                        const QByteArrayView nameBytes =
                            QByteArrayView(f.hostBytes).sliced(hostFolderBytes_.size());
                        if (nameBytes != k.path.toLatin1()) k.hostBytes = nameBytes.toByteArray();
                    }
                }
            }
            if (!k.inFolder) {
                k.path = std::move(f.path);
                k.hostPath = std::move(f.hostPath);
                k.hostBytes = std::move(f.hostBytes);
            }
            k.identity = f.identity;
            k.origin = f.origin;
            files_.push_back(std::move(k));
            if (pump && files_.size() % pumpEvery == 0) pump();
        }
        releaseInPieces(facts, pump);
    }
    size_t size() const { return files_.size(); }
    void remove(size_t index) {
        if (index < files_.size()) files_.erase(files_.begin() + qsizetype(index));
    }
    // The facts of file index, whose list line is line.
    FileFacts facts(size_t index, const QString& line) const {
        FileFacts f;
        if (index >= files_.size()) return f;
        const Kept& k = files_[index];
        f.path = k.inFolder ? dosFolder_ + k.path : k.path;
        f.hostPath = k.inFolder ? hostFolder_ + k.path : k.hostPath;
        f.hostBytes = k.inFolder ? hostFolderBytes_ + keptBytesOr(k.hostBytes, k.path) : k.hostBytes;
        f.identity = k.identity;
        f.origin = k.origin;
        // The line is the number, marker, size, name, version, module name and description
        // joined by tabs; none of them holds a tab of its own.
        const QStringList fields = line.split(QLatin1Char('\t'));
        f.number = fields.value(0).trimmed().toInt();
        f.marker = fields.value(1);
        f.sizeText = fields.value(2);
        f.name = fields.value(3);
        f.version = fields.value(4);
        f.moduleName = fields.value(5);
        f.description = fields.mid(6).join(QLatin1Char('\t'));
        return f;
    }

  private:
    struct Kept {
        QString path;     // the name in the folder, or the whole DOS path
        QString hostPath; // the whole host path unless inFolder
        // The whole host path's bytes unless inFolder (empty for an ASCII path, as in the
        // facts); else the name's bytes when they are not the name itself in ASCII.
        QByteArray hostBytes;
        FileIdentity identity;
        bool inFolder = false;
        ModuleOriginFacts origin; // two bytes beside inFolder
    };
    QString dosFolder_, hostFolder_;
    QByteArray hostFolderBytes_; // with its trailing "/"
    std::vector<Kept> files_;
};

} // namespace

struct MainWindow::Private {
    QStringList arguments;
    std::thread trimmer; // hands free pages back after a listing
    FittedLine* location = nullptr;
    TabListBox* list = nullptr;
    FittedLine* status = nullptr;
    ProgressWindow* progress = nullptr;
    // The list font's widths, kept from listing to listing while the font stays.
    QFont widthsFont;
    std::optional<TextWidths> widths;
    QPointer<QStyle> menuBarStyle;

    QMenu* listMenu = nullptr;
    QMenu* directoryMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* languageMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* update = nullptr;
    QAction* details = nullptr;

    QAction* save = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* grey = nullptr;
    QAction* graphical = nullptr;
    QAction* exit = nullptr;
    QAction* directory1 = nullptr;
    QAction* directory2 = nullptr;
    QAction* directory3 = nullptr;
    QAction* selectPattern = nullptr;
    QAction* modules = nullptr;
    QAction* find = nullptr;
    QAction* findNextItem = nullptr;
    QAction* deleteFile = nullptr;
    QAction* trashBox = nullptr;
    QAction* english = nullptr;
    QAction* german = nullptr;
    QAction* help = nullptr;
    QAction* about = nullptr;

    QIcon checkIcon, noCheckIcon;

    QString path;
    QString pattern = QStringLiteral("*.dll");
    // The folders whose unused libraries the window lists; empty in the directory mode.
    QStringList orphanFolders;
    QString thirdDirectory;
    bool greyBackground = false;
    bool graphical_ = false;
    bool linked = false;

    bool running = false;
    bool listingRequested = false;
    bool closeRequested = false;
    bool shutDown = false;
    bool exchangeStarted = false;
    bool detailsOpening = false;
    // A left press on a file line arms a drag to the trash; dragRow is that line.
    int dragRow = -1;
    QPoint dragPress;

    TrashWindows trash;
    // What the viewers opened from its details windows keep for the run: the text view's
    // last search text and the TrueType viewer's sample texts.
    QString lastTextSearch;
    TrueTypeSamples trueTypeSamples;
    // The start dialog's last choices, kept from one opening to the next.
    StartChoices startChoices;
    EditorFiles editorFiles;
    QPointer<DetailsWindow> detailsWindow; // the one the window opened last
    ListingEngine engine;
    ListingResult result; // without its facts: kept holds what the window needs of them
    KeptFiles kept;
    QString header;

    // What the search window and find-next look for in the list.
    struct ListSearch : SearchTarget {
        TabListBox* list = nullptr;
        QString text;
        QString searchText() const override { return text; }
        void searchFor(const QString& wanted) override {
            text = wanted;
            findNext(list, text);
        }
    } search;

    void setCheck(QAction* action, bool on) const {
        action->setData(on);
        action->setIcon(on ? checkIcon : noCheckIcon);
    }
    bool hasLines() const { return list->count() > 1; }
};

// The pictures live in the static window library, whose resource registration the linker
// would drop unless something refers to it.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), d(new Private) {
    initResources();
    d->arguments = arguments;
    setObjectName(QStringLiteral("mainWindow"));
    d->checkIcon = QIcon(QStringLiteral(":/check.xpm"));
    d->noCheckIcon = QIcon(QStringLiteral(":/nocheck.xpm"));
    setWindowIcon(programIcon());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->location = new FittedLine(Qt::ElideMiddle, central);
    d->location->setObjectName(QStringLiteral("locationLine"));
    d->location->setTextFormat(Qt::PlainText);
    d->location->setAutoFillBackground(true);
    d->location->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    d->location->setMargin(2);
    d->location->setForegroundRole(QPalette::WindowText);
    d->location->setBackgroundRole(QPalette::Window);
    layout->addWidget(d->location);
    d->list = new TabListBox(central);
    d->search.list = d->list;
    d->list->setObjectName(QStringLiteral("mainList"));
    // Ctrl+C and Ctrl+V take every selected line, so the user must be able to select
    // several; the commands for one line take the current one.
    d->list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d->list->viewport()->installEventFilter(this);
    // File names and descriptions need no kerning or ligatures, and without them every
    // width the listing measures costs a third of the time.
    QFont listFont = d->list->font();
    listFont.setStyleStrategy(QFont::PreferNoShaping);
    d->list->setFont(listFont);
    layout->addWidget(d->list, 1);
    d->status = new FittedLine(Qt::ElideMiddle, central);
    d->status->setObjectName(QStringLiteral("statusLine"));
    d->status->setTextFormat(Qt::PlainText);
    d->status->setAutoFillBackground(true);
    d->status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    d->status->setMargin(2);
    d->status->setBackgroundRole(QPalette::Window);
    // Keeps its height while empty, so that the list does not jump when a run clears it.
    d->status->setMinimumHeight(d->status->sizeHint().height());
    d->location->setMinimumHeight(d->status->minimumHeight());
    layout->addWidget(d->status);
    setCentralWidget(central);
    d->progress = new ProgressWindow(this);

    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);

    d->listMenu = addMenu("listMenu");
    d->save = addCommand(d->listMenu, "saveAs", QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::saveList);
    d->copy = addCommand(d->listMenu, "copyToClipboard", {}, &MainWindow::copyList);
    d->paste = addCommand(d->listMenu, "pasteToNotepad", {}, &MainWindow::pasteList);
    d->listMenu->addSeparator();
    d->grey = addCommand(d->listMenu, "greyBackground", {}, &MainWindow::toggleGreyBackground);
    d->listMenu->addSeparator();
    d->graphical = addCommand(d->listMenu, "graphicalFileLength", {}, &MainWindow::toggleGraphicalFileLength);
    d->listMenu->addSeparator();
    d->exit = addCommand(d->listMenu, "exit", QKeySequence(Qt::ALT | Qt::Key_F4), &MainWindow::exitProgram);

    d->directoryMenu = addMenu("directoryMenu");
    d->directory1 = addCommand(d->directoryMenu, "directory1", {}, &MainWindow::chooseSystemDirectory);
    d->directory2 = addCommand(d->directoryMenu, "directory2", {}, &MainWindow::chooseWindowsDirectory);
    d->directory3 = addCommand(d->directoryMenu, "directory3", QKeySequence(Qt::Key_F6),
                               &MainWindow::chooseOtherDirectory);
    d->directoryMenu->addSeparator();
    d->selectPattern =
        addCommand(d->directoryMenu, "selectPattern", QKeySequence(Qt::Key_F5), &MainWindow::showStartDialog);
    d->directoryMenu->addSeparator();
    d->modules = addCommand(d->directoryMenu, "loadedModules", QKeySequence(Qt::Key_F7),
                            &MainWindow::listLoadedModules);

    d->editMenu = addMenu("editMenu");
    d->find = addCommand(d->editMenu, "find", {}, &MainWindow::openSearch);
    d->findNextItem =
        addCommand(d->editMenu, "findNext", QKeySequence(Qt::Key_F3), &MainWindow::findNextInList);
    d->editMenu->addSeparator();
    d->deleteFile = addCommand(d->editMenu, "deleteFile", {}, &MainWindow::deleteSelectedFile);
    d->editMenu->addSeparator();
    d->trashBox = addCommand(d->editMenu, "trashBox", {}, &MainWindow::openTrashBox);

    d->update = bar->addAction(QString());
    d->update->setObjectName(QStringLiteral("updateAction"));
    connect(d->update, &QAction::triggered, this, &MainWindow::updateList);

    d->languageMenu = addMenu("languageMenu");
    d->english = addCommand(d->languageMenu, "english", {}, &MainWindow::switchToEnglish);
    d->german = addCommand(d->languageMenu, "german", {}, &MainWindow::switchToGerman);

    d->details = bar->addAction(QString());
    d->details->setObjectName(QStringLiteral("detailsAction"));
    connect(d->details, &QAction::triggered, this, &MainWindow::showSelectedDetails);
    connect(d->list, &TabListBox::lineActivated, this, &MainWindow::showActivatedLine);

    bar->addSeparator();
    d->helpMenu = addMenu("helpMenu");
    d->help = addCommand(d->helpMenu, "help", QKeySequence(Qt::Key_F1), &MainWindow::showHelp);
    d->helpMenu->addSeparator();
    d->about = addCommand(d->helpMenu, "about", QKeySequence(Qt::Key_F2), &MainWindow::showAbout);

    for (QAction* a :
         {d->grey, d->graphical, d->directory1, d->directory2, d->directory3, d->english, d->german})
        d->setCheck(a, false);
    d->setCheck(d->directory1, true);
    // The trash box is there while it holds files (the Edit menu checks when it opens).
    d->trashBox->setEnabled(false);

    connect(d->listMenu, &QMenu::aboutToShow, this, &MainWindow::prepareListMenu);
    connect(d->editMenu, &QMenu::aboutToShow, this, &MainWindow::prepareEditMenu);
    connect(d->helpMenu, &QMenu::aboutToShow, this, &MainWindow::prepareHelpMenu);

    addSelectionKey(QKeySequence(Qt::CTRL | Qt::Key_C), &MainWindow::copySelection);
    addSelectionKey(QKeySequence(Qt::CTRL | Qt::Key_V), &MainWindow::pasteSelection);

    refreshMenuBarStyle();
    d->path = systemDirectory();
    d->location->setLine(locationLineFor(d->path, d->pattern));
    applyLanguage();
}

MainWindow::~MainWindow() {
    waitForFreePages();
    delete d->detailsWindow.data();
    d->editorFiles.removeAll();
    if (d->exchangeStarted) stopDataExchange(this);
    menuBar()->setStyle(nullptr);
    delete d->menuBarStyle.data();
    delete d;
}

void MainWindow::waitForFreePages() {
#if defined(__GLIBC__)
    finishReturningFreePages(d->trimmer);
#endif
}

QMenu* MainWindow::addMenu(const char* name) {
    QMenu* m = menuBar()->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return m;
}

QAction* MainWindow::addCommand(QMenu* menu, const char* name, const QKeySequence& key,
                                void (MainWindow::*handler)()) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    QAction* top = menu->menuAction();
    connect(a, &QAction::triggered, this, [this, top, handler] {
        // Shortcuts reach the items of a disabled menu too; a running listing lets
        // events through, so every command checks that it may run.
        if (d->running || !top->isEnabled()) return;
        (this->*handler)();
    });
    return a;
}

void MainWindow::addSelectionKey(const QKeySequence& key, void (MainWindow::*handler)()) {
    auto* s = new QShortcut(key, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, handler);
}

void MainWindow::saveList() {
    saveListToFile(this);
}

void MainWindow::copyList() {
    copyListToClipboard(this, false);
}

void MainWindow::pasteList() {
    copyListToClipboard(this, true);
}

void MainWindow::toggleGreyBackground() {
    d->greyBackground = !d->greyBackground;
    d->setCheck(d->grey, d->greyBackground);
    QPalette p = d->list->palette();
    p.setColor(QPalette::Base, d->greyBackground ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xFF, 0xFF, 0xFF));
    d->list->setPalette(p);
}

void MainWindow::toggleGraphicalFileLength() {
    d->graphical_ = !d->graphical_;
    d->setCheck(d->graphical, d->graphical_);
    listFiles(modulesMode());
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::chooseSystemDirectory() {
    setCurrentPath(systemDirectory());
    setDirectoryCheck(1);
}

void MainWindow::chooseWindowsDirectory() {
    setCurrentPath(windowsDirectory());
    setDirectoryCheck(2);
}

void MainWindow::chooseOtherDirectory() {
    const DirectoryHandOver choice = runDirectoryChooser(this, d->path);
    if (!choice.confirmed()) return;
    setCurrentPath(choice.ChosenDirectory);
    setDirectoryCheck(3);
    setThirdDirectory(choice.ChosenDirectory);
    listFiles(false);
}

void MainWindow::listLoadedModules() {
    listFiles(true);
}

void MainWindow::openSearch() {
    openSearchDialog(this, &d->search);
}

void MainWindow::findNextInList() {
    if (d->search.text.isEmpty())
        openSearchDialog(this, &d->search);
    else
        findNext(d->list, d->search.text);
}

void MainWindow::deleteSelectedFile() {
    showDetails(true);
}

void MainWindow::openTrashBox() {
    d->trash.showTrashBox(this);
}

void MainWindow::updateList() {
    if (d->running || !d->update->isEnabled()) return;
    listFiles(modulesMode());
}

void MainWindow::switchToEnglish() {
    setGermanLanguage(false);
    applyLanguage();
}

void MainWindow::switchToGerman() {
    setGermanLanguage(true);
    applyLanguage();
}

void MainWindow::showSelectedDetails() {
    if (d->running || !d->details->isEnabled()) return;
    showDetails(false);
}

void MainWindow::showActivatedLine() {
    if (!d->running) showDetails(false);
}

void MainWindow::showAbout() {
    showSystemInfoBox(this);
}

void MainWindow::prepareListMenu() {
    for (QAction* a : {d->save, d->copy, d->paste, d->graphical})
        a->setEnabled(d->hasLines());
}

void MainWindow::prepareEditMenu() {
    // Delete File needs a chosen line, the trash box collected files.
    d->deleteFile->setEnabled(d->list->selectedIndex() >= 0);
    d->trashBox->setEnabled(!trashList().isEmpty());
}

void MainWindow::prepareHelpMenu() {
    d->help->setEnabled(!helpFile().isEmpty());
}

void MainWindow::copySelection() {
    if (d->running || d->list->count() < 2) return;
    copySelectionToClipboard(this, false);
}

void MainWindow::pasteSelection() {
    if (d->running || d->list->count() < 2) return;
    copySelectionToClipboard(this, true);
}

void MainWindow::refreshMenuBarStyle() {
    QStyle* old = d->menuBarStyle.data();
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    auto* style = new MenuBarStyle(base);
    menuBar()->setStyle(style);
    d->menuBarStyle = style;
    delete old;
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) refreshMenuBarStyle();
    QMainWindow::changeEvent(event);
}

bool MainWindow::start() {
    if (!checkSingleInstance(this, &activateFirstInstance)) return false;
    if (const QScreen* s = screen()) {
        setScreenMeasures({1440.0 / s->logicalDotsPerInchX(), 1440.0 / s->logicalDotsPerInchY()});
    }
    detectWindowsVersion();
    register3dLook(d->arguments);
    buildSettingsPath();
    applyLanguage();
    setApplicationTitle(windowTitle());
    enableCommands(true);
    const QStringList orphanFolders = d->orphanFolders;
    setCurrentPath(systemDirectory());
    d->orphanFolders = orphanFolders;
    setDirectoryCheck(orphanFolders.isEmpty() ? 1 : 0);
    if (const QScreen* s = screen()) {
        const QRect g = s->geometry();
        resize(int(g.width() * 0.77), int(g.height() * 0.77));
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    show();
    QCoreApplication::processEvents();
    d->exchangeStarted = startDataExchange(this);
    // Asked for the unused libraries of some folders, the window lists them at once.
    if (!d->orphanFolders.isEmpty())
        listFiles(false);
    else
        showStartDialog();
    return true;
}

void MainWindow::setOrphanFolders(const QStringList& folders) {
    d->orphanFolders = folders;
}

QStringList MainWindow::orphanFolders() const {
    return d->orphanFolders;
}

QString MainWindow::currentPath() const {
    return d->path;
}

void MainWindow::setCurrentPath(const QString& path) {
    // A directory chosen leaves the list of unused libraries.
    d->orphanFolders.clear();
    d->path = path;
    d->location->setLine(locationLineFor(d->path, d->pattern));
}

QString MainWindow::pattern() const {
    return d->pattern;
}

void MainWindow::setPattern(const QString& pattern) {
    d->orphanFolders.clear();
    d->pattern = pattern;
    d->location->setLine(locationLineFor(d->path, d->pattern));
}

void MainWindow::setDirectoryCheck(int item) {
    d->setCheck(d->directory1, item == 1);
    d->setCheck(d->directory2, item == 2);
    d->setCheck(d->directory3, item == 3);
}

QString MainWindow::searchText() const {
    return d->search.text;
}
void MainWindow::setSearchText(const QString& text) {
    d->search.text = text;
}

QString MainWindow::thirdDirectory() const {
    return d->thirdDirectory;
}
void MainWindow::setThirdDirectory(const QString& path) {
    d->thirdDirectory = path;
}

bool MainWindow::modulesMode() const {
    return d->location->text().isEmpty();
}
TabListBox* MainWindow::list() const {
    return d->list;
}
QString MainWindow::shownLocationLine() const {
    return d->location->shownText();
}

QString MainWindow::locationLine() const {
    return d->location->text();
}
const ListingResult& MainWindow::lastListing() const {
    return d->result;
}
int MainWindow::listedFileCount() const {
    return int(d->kept.size());
}
FileFacts MainWindow::listedFile(int row) const {
    if (row <= 0 || row > listedFileCount() || row >= d->list->count()) return {};
    return d->kept.facts(size_t(row - 1), d->list->line(row));
}
QString MainWindow::currentHeaderLine() const {
    return d->header;
}
bool MainWindow::listingRunning() const {
    return d->running;
}
bool MainWindow::greyBackground() const {
    return d->greyBackground;
}
bool MainWindow::graphicalFileLength() const {
    return d->graphical_;
}
void MainWindow::setExchangeLinked(bool linked) {
    d->linked = linked;
}
bool MainWindow::exchangeLinked() const {
    return d->linked;
}

void MainWindow::enableCommands(bool on) {
    for (QMenu* m : {d->listMenu, d->directoryMenu, d->languageMenu, d->helpMenu})
        m->menuAction()->setEnabled(on);
    d->update->setEnabled(on);
    d->editMenu->menuAction()->setEnabled(on && d->hasLines());
    d->details->setEnabled(on && d->hasLines());
    if (on)
        for (QAction* a : {d->save, d->copy, d->paste, d->graphical})
            a->setEnabled(d->hasLines());
}

void MainWindow::listFiles(bool modules) {
    if (d->running) return;
    d->running = true;
    enableCommands(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Events are let through every few milliseconds rather than after every line: a turn
    // of the event loop costs about as much as a small file, and the window stays just as
    // lively (no pause beyond a few tens of milliseconds).
    QElapsedTimer sinceDrawn, sincePumped;
    sincePumped.start();
    const auto pumpEvents = [&sincePumped] {
        QCoreApplication::processEvents();
        sincePumped.restart();
    };
    const std::function<void()> pumpWhenDue = [&sincePumped, &pumpEvents] {
        if (sincePumped.elapsed() >= eventTurnMs) pumpEvents();
    };

    d->list->clear();
    // The last listing goes before the next one runs, so that the two never take memory at
    // the same time; its lines and files go a piece at a time, with events let through.
    {
        ListingResult last = std::move(d->result);
        d->result = ListingResult();
        d->kept.keep(d->result.facts, pumpWhenDue);
        releaseInPieces(last.lines, pumpWhenDue);
        releaseInPieces(last.facts, pumpWhenDue);
    }
    d->list->setHorizontalExtent(0);
    d->status->setLine(QString());
    if (modules) d->location->setLine(QString());

    ListingRequest rq;
    rq.modulesMode = modules;
    rq.directory = d->path;
    rq.pattern = d->pattern;
    const bool orphans = !modules && !d->orphanFolders.isEmpty();
    rq.graphicalSize = d->graphical_;
    rq.headerLine = d->header;
    rq.ddeLinked = d->linked;
    // Each width is measured on this thread, in the list font: printable ASCII through the
    // font's width table (made once per font), any other text once per distinct text.
    if (!d->widths || d->widthsFont != d->list->font()) {
        d->widthsFont = d->list->font();
        d->widths.emplace(d->widthsFont);
    }
    const TextWidths& widths = *d->widths;
    const double twipsPerPixel = screenMeasures().twipsPerPixelX;
    QHash<QString, int> measured;
    rq.measureTwips = [&widths, &measured, twipsPerPixel](const QString& text) {
        const auto twips = [&] { return int(std::floor(widths.width(text) * twipsPerPixel)); };
        if (widths.tabled() && isPrintableAscii(text)) return twips();
        const auto known = measured.constFind(text);
        if (known != measured.constEnd()) return *known;
        return *measured.insert(text, twips());
    };
    rq.twipsPerPixel = twipsPerPixel;
    rq.showProgress = [this, &sinceDrawn] {
        d->progress->begin();
        sinceDrawn.start();
    };
    rq.progress = [this, &sinceDrawn, &sincePumped, &pumpEvents](int index, int count, const QString& text) {
        // Redrawing the bar for each of ten thousand files costs more than the files
        // themselves; a few dozen frames a second keep it moving just as well.
        const bool last = index + 1 >= count;
        if (last || sinceDrawn.elapsed() >= 30) {
            d->progress->step(index, count, text);
            sinceDrawn.restart();
        }
        if (last || sincePumped.elapsed() >= eventTurnMs) pumpEvents();
    };
    rq.closeProgress = [this] { d->progress->hide(); };
    // The run asks every few hundred entries while it reads a folder; events go through
    // every few milliseconds as during the lines.
    rq.processEvents = pumpWhenDue;

    const bool wasActive = isActiveWindow();
    // The unused libraries are searched again at every listing, Update! too: a library
    // that only a file now gone referred to joins them.
    QString orphansProblem;
    if (orphans) {
        const OrphanSearch search = findOrphans(d->orphanFolders, rq.processEvents);
        rq.filesMode = true;
        rq.directories = d->orphanFolders;
        if (search.unreadable.isEmpty())
            rq.files = search.hostFiles();
        else
            orphansProblem =
                pick("Das Verzeichnis '", "The directory '") + withoutControls(search.unreadable.first()) +
                pick("' kann nicht gelesen werden; ohne seine Verweise wird keine Bibliothek als "
                     "unbenutzt gezeigt.",
                     "' cannot be read; without its references no library is shown as unused.");
    }
    d->location->setNote(orphans ? orphansNote() : QString());
    d->result = d->engine.run(rq);
    // Each step after the run lets events through, as the run did: the list is still
    // empty and the commands still off.
    pumpEvents();
    d->kept.keep(d->result.facts, pumpWhenDue);
    // A line grows piece by piece and keeps the room it grew into; the list keeps it for
    // as long as it shows it.
    for (qsizetype i = 0; i < d->result.lines.size(); ++i) {
        d->result.lines[i].squeeze();
        if (i % 1024 == 1023) pumpWhenDue();
    }
    pumpEvents();
    d->progress->hide();
    // Some platforms hand the focus to the progress window when it shows; the keys must
    // reach the main window again.
    if (wasActive && !isActiveWindow()) activateWindow();

    d->location->setLine(d->result.locationLine,
                         orphans ? orphansLocationFolders(d->orphanFolders) : QStringList());
    d->list->setLines(d->result.lines);
    if (!d->result.lines.isEmpty()) {
        layoutColumns();
        d->status->setLine(d->result.summary());
    }
    QApplication::restoreOverrideCursor();
#if defined(__GLIBC__)
    // The run's own pieces are freed by now, strewn between the lines that stay; the C
    // library keeps such room resident unless asked to hand its free pages back.
    startReturningFreePages(d->trimmer);
#endif

    if (d->result.nothingFound) {
        alertBeep(MB_ICONEXCLAMATION);
        MessageBox(this, orphansProblem.isEmpty() ? d->result.notFoundMessage : orphansProblem,
                   MB_OK | MB_ICONEXCLAMATION, windowTitle());
    }
    d->running = false;
    enableCommands(true);
    Q_EMIT exchangeTextChanged(d->result.exportText);

    if (d->closeRequested) {
        d->closeRequested = false;
        close();
    } else if (d->listingRequested) {
        d->listingRequested = false;
        listFiles(false);
    }
}

void MainWindow::layoutColumns() {
    const ListingResult& r = d->result;
    if (r.lines.isEmpty()) return;
    TabListBox* list = d->list;
    const std::vector<int> units(r.tabStops.begin(), r.tabStops.end());
    list->setTabStops(units);
    int extent = r.horizontalExtent;
    // The listing counts a column in widths of "a", as the dialog units of the old
    // system font were, and its starting widths were made for the column titles in that
    // font. The list turns dialog units into pixels with the font's own average
    // character width, narrower than "a" in today's fonts, and the titles are wider now:
    // the columns grow just enough that no name or title runs into the next one.
    const std::vector<int> shown = list->tabStopPixels();
    if (shown.size() == units.size() && shown.back() > 0 && units.back() > 0) {
        const QFontMetrics metrics(list->font());
        const double a = metrics.horizontalAdvance(QLatin1Char('a'));
        const double pixelsPerUnit = double(shown.back()) / units.back();
        const QStringList titles = d->header.split(QLatin1Char('\t'));
        std::vector<double> wanted(units.size());
        // The number and marker columns hold their widest texts too: the last (largest)
        // number with its padding, and the marker or the three-digit usage count.
        const double gap = a * 2 / 3;
        const int files = listedFileCount();
        const double numberWidth =
            files == 0 ? 0 : metrics.horizontalAdvance(paddedNumber(listedFile(files).number)) + gap;
        const double markerWidth =
            std::max({metrics.horizontalAdvance(QString::fromUtf8("×")),
                      metrics.horizontalAdvance(QLatin1Char('o')),
                      r.modulesMode ? metrics.horizontalAdvance(QStringLiteral("000")) : 0}) +
            gap;
        wanted[0] = std::max(units[0] * a / 4, numberWidth);
        wanted[1] = std::max(units[1] * a / 4, wanted[0] + markerWidth);
        // Widest texts of the size, name, version and module name columns, in pixels.
        const double widest[] = {r.widestSize / screenMeasures().twipsPerPixelX,
                                 r.widestName / screenMeasures().twipsPerPixelX,
                                 r.widestVersion / screenMeasures().twipsPerPixelX,
                                 r.widestModuleName / screenMeasures().twipsPerPixelX};
        for (size_t k = 2; k < units.size(); ++k) {
            const double column = std::max({(units[k] - units[k - 1]) * a / 4, widest[k - 2] + gap,
                                            metrics.horizontalAdvance(titles.value(qsizetype(k))) + a});
            wanted[k] = wanted[k - 1] + column;
        }
        std::vector<int> grown(units.size());
        for (size_t k = 0; k < units.size(); ++k)
            grown[k] = std::max(units[k], int(std::ceil(wanted[k] / pixelsPerUnit)));
        if (grown != units) {
            list->setTabStops(grown);
            extent += std::max(0, list->tabStopPixels().back() - int(units.back() * a / 4));
        }
    }
    list->setHorizontalExtent(extent);
}

void MainWindow::applyLanguage() {
    setWindowTitle(windowTitleText());
    setApplicationTitle(windowTitle());

    d->listMenu->setTitle(pick("Liste", "List"));
    d->save->setText(pick("&Sichern als...", "&Save as..."));
    d->copy->setText(pick("In die &Zwischenablage kopieren", "&Copy to Clipboard"));
    d->paste->setText(pick("Im &Texteditor anzeigen", "&Paste to Notepad"));
    d->grey->setText(pick("&Hintergrund: grau", "&Backgcolor: grey"));
    d->graphical->setText(pick("Dateigröße &graphisch", "&Graphical Filelength"));
    d->exit->setText(pick("&Beenden", "&Exit") + QStringLiteral("\tAlt+F4"));

    d->directoryMenu->setTitle(pick("&Verzeichnis", "&Directory"));
    d->directory1->setText(QStringLiteral("&1 ") + menuText(systemDirectory()) + QStringLiteral("..."));
    d->directory2->setText(QStringLiteral("&2 ") + menuText(windowsDirectory()) + QStringLiteral("...  "));
    d->directory3->setText(QStringLiteral("&3 ") + pick("Anderes Verzeichnis...", "Different Directory..."));
    d->selectPattern->setText(pick("&Suchmuster wählen...", "&Select Pattern..."));
    d->modules->setText(pick("Geladene &Module", "Loaded &Modules"));

    d->editMenu->setTitle(pick("&Bearbeiten", "&Edit"));
    d->find->setText(pick("&Suchen...", "&Find..."));
    d->findNextItem->setText(pick("&Weitersuchen", "&Find Next"));
    d->deleteFile->setText(pick("&Datei löschen...", "&Delete File..."));
    d->trashBox->setText(pick("&Abfalleimer...", "&TrashBox..."));

    d->update->setText(pick("&Auffrischen!", "&Update!"));

    d->languageMenu->setTitle(pick("&Sprache", "&Language"));
    d->english->setText(pick("&Englisch", "&English"));
    d->german->setText(pick("&Deutsch", "&German"));
    d->setCheck(d->english, !germanLanguage());
    d->setCheck(d->german, germanLanguage());

    d->details->setText(QStringLiteral("&Details..."));

    d->helpMenu->setTitle(pick("&Hilfe", "&Help"));
    d->help->setText(pick("&Hilfe", "&Help"));
    d->about->setText(pick("&Über...", "&About..."));

    // The open tool windows and Qt's own dialog texts follow the switch too.
    applySearchDialogLanguage();
    if (DetailsWindow* details = detailsWindow()) details->applyCaptions();
    d->trash.applyLanguage();
    syncQtTranslation();

    d->header = headerLine();
    if (d->list->count() > 0) {
        d->list->replaceLine(0, d->header);
        if (!d->result.lines.isEmpty()) d->result.lines[0] = d->header;
        d->status->setLine(d->result.summary());
        layoutColumns();
    }
}

void MainWindow::showDetails(bool deleteRequest) {
    if (d->running) return;
    const int row = d->list->selectedIndex();
    if (row <= 0 || row > listedFileCount()) {
        alertBeep(MB_ICONINFORMATION);
        MessageBox(this, pick("Bitte wählen zuvor eine Datei aus!", "Please select a file first!"),
                   MB_OK | MB_ICONINFORMATION, pick("Details anzeigen", "Show Details"));
        return;
    }
    // The listing's own path of the file: the name column shows control characters as "?".
    const FileFacts facts = listedFile(row);
    const bool deleteMode =
        deleteRequest || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    const std::optional<DetailsRequest> request = detailsRequestFor(facts, modulesMode(), deleteMode);
    if (!request) {
        listFiles(false);
        return;
    }
    if (deleteMode) alertBeep(MB_ICONEXCLAMATION);
    d->detailsOpening = true;
    openDetailsWindow(*request);
    d->detailsOpening = false;
}

DetailsWindow* MainWindow::openDetailsWindow(const DetailsRequest& request) {
    d->detailsWindow = showDetailsWindow(this, request, detailsWindow());
    return d->detailsWindow;
}

DetailsWindow* MainWindow::detailsWindow() const {
    return d->detailsWindow && !d->detailsWindow->closed() ? d->detailsWindow.data() : nullptr;
}

bool MainWindow::detailsOpening() const {
    return d->detailsOpening;
}

void MainWindow::requestListing() {
    if (d->running) {
        d->listingRequested = true;
        return;
    }
    d->listingRequested = false;
    listFiles(false);
}

void MainWindow::showStartDialog() {
    if (d->running) return;
    const QString answer = runStartDialog(this, d->startChoices);
    if (answer == QLatin1String("x"))
        listFiles(false);
    else if (answer == QLatin1String("m"))
        listFiles(true);
}

QString MainWindow::helpFile() {
    if (!helpOverride.isEmpty()) return QFileInfo::exists(helpOverride) ? helpOverride : QString();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/help.html");
    if (QFileInfo::exists(beside)) return beside;
    const QString relative =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillmar/help.html");
    if (QFileInfo::exists(relative)) return QFileInfo(relative).canonicalFilePath();
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quillmar/help.html"));
    if (!installed.isEmpty()) return installed;
    return QString();
}

void MainWindow::showHelp() {
    const QString file = helpFile();
    if (file.isEmpty()) return;
    // The page is a document: the desktop's opener shows it in the browser. It is never
    // started as a program, whatever its permissions say.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // An opener that finds nothing to show the page with ends with an error; then the
    // program shows the page itself.
    const QString title = pick("Hilfe - ", "Help - ") + windowTitle();
    const auto ownWindow = [file, title] { seam().showDocument(file, title); };
    if (!opener.isEmpty() && seam().startWatchedProcess(opener, {file}, ownWindow)) return;
    if (seam().showDocument(file, title)) return;
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(this,
               pick("Die Hilfeseite '", "The help page '") + file +
                   pick("' kann nicht angezeigt werden: Es ließ sich kein Programm starten, das sie "
                        "öffnet (xdg-open).",
                        "' cannot be shown: no program to open it could be started (xdg-open)."),
               MB_OK | MB_ICONEXCLAMATION, windowTitle());
}

void MainWindow::setHelpFileOverride(const QString& path) {
    helpOverride = path;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (d->running) {
        // The listing lets events through; the window closes when it has finished.
        d->closeRequested = true;
        event->ignore();
        return;
    }
    if (d->shutDown) {
        event->accept();
        return;
    }
    d->trash.closeFileTrashWindow();
    if (DetailsWindow* details = detailsWindow()) {
        // A running search for copies keeps the details window, and so the program, open.
        details->close();
        if (detailsWindow() && detailsWindow()->isVisible()) {
            event->ignore();
            return;
        }
    }
    closeSearchDialog();
    // Files still collected: M3; Cancel keeps the program running and shows the trash box.
    if (!d->trash.askAboutCollectedFiles(this)) {
        event->ignore();
        return;
    }
    d->progress->close();
    if (settingsFilePath().isEmpty()) buildSettingsPath();
    writeShutdownSettings(applicationDirectory(), QDateTime::currentDateTime());
    unregister3dLook();
    if (d->exchangeStarted) {
        stopDataExchange(this);
        d->exchangeStarted = false;
    }
    d->editorFiles.removeAll();
    d->shutDown = true;
    event->accept();
}

void MainWindow::dragLineToTrash(int row) {
    // The path comes from the listing's facts, not from the shown name, whose control
    // characters are drawn as "?"; in the loaded-modules view it is the module's file.
    if (row <= 0 || row >= d->list->count() || row > listedFileCount()) return;
    const FileFacts facts = listedFile(row);
    if (facts.path.isEmpty()) return;
    const QString line = d->list->line(row);
    QPointer<MainWindow> self(this);
    // The file as the listing found it: its bytes and its identity of that moment.
    d->trash.startTrashDrag(d->list, this, {facts.path, facts.hostFileBytes(), facts.identity},
                            [self, row, line] {
                                if (self) self->removeCollectedLine(row, line);
                            });
}

int MainWindow::selectedRow() const {
    return d->list->selectedIndex();
}

QString MainWindow::lineAt(int row) const {
    return d->list->line(row);
}

EditorFiles& MainWindow::editorFiles() {
    return d->editorFiles;
}

TrashWindows& MainWindow::trashWindows() {
    return d->trash;
}

QString& MainWindow::lastTextSearch() {
    return d->lastTextSearch;
}

TrueTypeSamples& MainWindow::trueTypeSamples() {
    return d->trueTypeSamples;
}

void MainWindow::setListBusy(bool busy) {
    setEnabled(!busy);
    if (!busy) d->list->setFocus();
}

void MainWindow::removeCollectedLine(int row, const QString& line) {
    // A new listing may have come in the meantime: only the line that was dragged goes.
    if (d->running || row <= 0 || row >= d->list->count() || d->list->line(row) != line) return;
    d->list->removeLine(row);
    if (row < d->result.lines.size()) d->result.lines.removeAt(row);
    d->kept.remove(size_t(row - 1));
    d->list->setSelectedIndex(d->list->count() - 1);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == d->list->viewport() && event->type() == QEvent::MouseButtonRelease) d->dragRow = -1;
    if (watched == d->list->viewport() && event->type() == QEvent::MouseMove && d->dragRow > 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || d->running) {
            d->dragRow = -1;
        } else {
            if (movedFarForTrashDrag(d->dragPress, mouse->position().toPoint())) {
                const int row = d->dragRow;
                d->dragRow = -1;
                dragLineToTrash(row);
            }
            return true;
        }
    }
    if (watched == d->list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (d->running) return true;
        d->dragRow = -1;
        if (mouse->button() == Qt::LeftButton) {
            // Only a press on a file line arms the drag, never one on the header line.
            const int row = d->list->indexAt(mouse->position().toPoint()).row();
            if (row > 0) {
                d->dragRow = row;
                d->dragPress = mouse->position().toPoint();
            }
        }
        if (mouse->button() == Qt::LeftButton && d->list->count() == 0) {
            QMetaObject::invokeMethod(this, &MainWindow::showStartDialog, Qt::QueuedConnection);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            if (modulesMode()) {
                QMetaObject::invokeMethod(this, &MainWindow::showStartDialog, Qt::QueuedConnection);
            } else {
                const QPoint at = mouse->globalPosition().toPoint();
                QMetaObject::invokeMethod(
                    this, [this, at] { showListPatternMenu(this, at); }, Qt::QueuedConnection);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
