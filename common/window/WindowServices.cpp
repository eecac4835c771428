// The services every window shares: system texts with their fallbacks, the beep and the
// drive message, the dialog steps, the 3-D look, the edit menu and the single-instance check.
#include "common/window/WindowServices.h"

#include "common/Language.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "platform/ByteReader.h"
#include "platform/HostNames.h"
#include "platform/Seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <functional>
#include <memory>

namespace {

// What the run's windows share, as it is before the main window starts.
struct SharedWindowState {
    QString applicationTitle = QStringLiteral("Quillmar");
    bool windows95 = false;
    ThreeDLook threeD = ThreeDLook::Plain;
    // The style the application had before the 3D look, put back when the look ends.
    QString styleBefore3d;
    ScreenMeasures screen;
};

SharedWindowState& shared() {
    static SharedWindowState state;
    return state;
}

struct EditState {
    bool editable = false;
    bool canUndo = false;
    bool hasSelection = false;
    bool canSelectAll = false;
};

// The eight positions, captioned in the language of the moment and enabled by the box's
// state; the actions' commands act on the box.
void runEditMenu(QWidget* box, const EditState& state, const std::function<void()>& undo,
                 const std::function<void()>& cut, const std::function<void()>& copy,
                 const std::function<void()>& paste, const std::function<void()>& erase,
                 const std::function<void()>& selectAll) {
    box->setFocus();
    QCoreApplication::processEvents();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool clipboardText = clipboard && !clipboard->text().isEmpty();

    QMenu menu(box);
    menu.setObjectName(QStringLiteral("editContextMenu"));
    QPointer<QWidget> target(box);
    auto add = [&](const char* german, const char* english, bool enabled, const std::function<void()>& run) {
        QAction* action = menu.addAction(pick(german, english));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, &menu, [target, run] {
            if (target) run();
        });
    };
    add("&Rückgängig", "&Undo", state.canUndo && state.editable, undo);
    menu.addSeparator();
    add("&Ausschneiden", "&Cut", state.hasSelection && state.editable, cut);
    add("&Kopieren", "C&opy", state.hasSelection, copy);
    add("&Einfügen", "&Paste", clipboardText && state.editable, paste);
    add("&Löschen", "Cl&ear", state.hasSelection && state.editable, erase);
    menu.addSeparator();
    add("Alles &markieren", "&Select All", state.canSelectAll, selectAll);
    menu.exec(QCursor::pos());
}

} // namespace

void alertBeep(unsigned type) {
    if (readSetting(QStringLiteral("Beep")).toUpper() == u"OFF") return;
    MessageBeep(type);
}

void reportDriveNotReady(QWidget* owner, const QString& driveText) {
    const QString d = driveText.left(2).toUpper();
    MessageBeep(MB_ICONEXCLAMATION);
    const QString text =
        germanLanguage()
            ? QStringLiteral("Laufwerk ") + d +
                  QStringLiteral(" enthält keinen Datenträger oder die Laufwerksverriegelung ist nicht "
                                 "geschlossen.\n\nLegen Sie einen Datenträger in Laufwerk ") +
                  d +
                  QStringLiteral(" ein bzw. schließen Sie die Laufwerksverriegelung, und führen Sie die "
                                 "Operation erneut durch.")
            : QStringLiteral("There is no disk in drive ") + d +
                  QStringLiteral(", or the drive door is open.\n\nInsert a disk in drive ") + d +
                  QStringLiteral(", close the door, and retry the operation.");
    MessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION, applicationTitle());
}

const QString& applicationTitle() {
    return shared().applicationTitle;
}

void setApplicationTitle(const QString& title) {
    shared().applicationTitle = title;
}

bool isWindows95() {
    return shared().windows95;
}

ThreeDLook threeDMode() {
    return shared().threeD;
}

bool threeDLookOrWindows95() {
    return threeDMode() != ThreeDLook::Plain || isWindows95();
}

void setWindows95(bool windows95) {
    shared().windows95 = windows95;
}

void setThreeDMode(ThreeDLook look) {
    shared().threeD = look;
}

const ScreenMeasures& screenMeasures() {
    return shared().screen;
}

void setScreenMeasures(const ScreenMeasures& measures) {
    shared().screen = measures;
}

void detectWindowsVersion() {
    shared().windows95 = userText(516).contains(QStringLiteral("95"));
}

void register3dLook(const QStringList& arguments) {
    // The first argument is the program's own path, which is no part of its command line.
    if (arguments.mid(1).join(u' ').contains(QStringLiteral("/NO3D"), Qt::CaseInsensitive)) return;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
    if (!classic) return;
    if (shared().threeD == ThreeDLook::Plain)
        shared().styleBefore3d = QApplication::style() ? QApplication::style()->name() : QString();
    QApplication::setStyle(classic);
    shared().threeD = ThreeDLook::FirstLibrary;
}

void unregister3dLook() {
    if (shared().threeD == ThreeDLook::Plain) return;
    shared().threeD = ThreeDLook::Plain;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!shared().styleBefore3d.isEmpty())
        if (QStyle* previous = QStyleFactory::create(shared().styleBefore3d))
            QApplication::setStyle(previous);
}

void prepareWindowFonts(QWidget* window) {
    if (!isWindows95() || !window) return;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!qobject_cast<QPushButton*>(child) && !qobject_cast<QLabel*>(child) &&
            !qobject_cast<QCheckBox*>(child) && !qobject_cast<QRadioButton*>(child) &&
            !qobject_cast<QGroupBox*>(child))
            continue;
        QFont font = child->font();
        font.setBold(false);
        child->setFont(font);
    }
}

void trimSystemMenu(QWidget* window, bool sizeOnly) {
    if (!window) return;
    const bool wasVisible = window->isVisible();
    Qt::WindowFlags flags = window->windowFlags();
    // Without the customize hint the window manager shows every button whatever the hints say.
    flags |=
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    if (sizeOnly) {
        window->setFixedSize(window->size());
        flags |= Qt::WindowMinimizeButtonHint;
    } else {
        flags &= ~Qt::WindowMinimizeButtonHint;
    }
    window->setWindowFlags(flags);
    if (wasVisible) window->show();
}

void applyDialogLook(QWidget* window) {
    if (!window) return;
    const bool fixedDialog = window->minimumSize() == window->maximumSize();
    if (!isWindows95() && (threeDMode() == ThreeDLook::Plain || !fixedDialog)) return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void paint3dFrames(QWidget* window, QPainter& painter) {
    if (!window || !threeDLookOrWindows95()) return;
    painter.save();
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (child->property("tag").toString() != u"3" || !child->isVisibleTo(window)) continue;
        const QPoint topLeft = child->mapTo(window, QPoint(0, 0));
        const int l = topLeft.x(), t = topLeft.y(), w = child->width(), h = child->height();
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
        painter.drawLine(l - 1, t - 1, l - 1 + w, t - 1);
        painter.drawLine(l - 1, t - 1, l - 1, t - 1 + h);
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 0));
        painter.drawLine(l + w, t - 1, l + w, t - 1 + h);
        painter.drawLine(l - 1, t + h, l - 1 + w, t + h);
    }
    painter.restore();
}

void placeOnScreen(QWidget* window, double topDivisor) {
    if (!window) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + int((area.height() - outer.height()) / topDivisor));
}

void keepOnScreen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    int x = frame.x(), y = frame.y();
    if (x + frame.width() > area.x() + area.width()) x = area.x() + area.width() - frame.width();
    if (y + frame.height() > area.y() + area.height()) y = area.y() + area.height() - frame.height();
    if (x < area.x()) x = area.x();
    if (y < area.y()) y = area.y();
    if (x != frame.x() || y != frame.y()) window->move(x, y);
}

bool listNeedsScrolling(QWidget* window, QListView* list, int height) {
    if (!window || !list || !list->model()) return false;
    const int lineHeight = std::max(1, QFontMetrics(window->font()).height());
    const int linesThatFit = height / lineHeight;
    int selected = -1;
    if (const auto* box = qobject_cast<TabListBox*>(list))
        selected = box->selectedIndex();
    else if (list->currentIndex().isValid() && list->selectionModel() &&
             list->selectionModel()->isSelected(list->currentIndex()))
        selected = list->currentIndex().row();
    return list->model()->rowCount() - 1 >= linesThatFit && selected > 0;
}

void showEditContextMenu(QLineEdit* box, int button) {
    if (!box || button != 2 || isWindows95()) return;
    EditState state;
    state.editable = !box->isReadOnly();
    state.canUndo = box->isUndoAvailable();
    state.hasSelection = box->hasSelectedText();
    state.canSelectAll = !box->text().isEmpty() && box->selectedText().size() < box->text().size();
    runEditMenu(
        box, state, [box] { box->undo(); }, [box] { box->cut(); }, [box] { box->copy(); },
        [box] { box->paste(); }, [box] { box->del(); }, [box] { box->selectAll(); });
}

void showEditContextMenu(QPlainTextEdit* box, int button) {
    if (!box || button != 2 || isWindows95()) return;
    EditState state;
    state.editable = !box->isReadOnly();
    state.canUndo = box->document()->isUndoAvailable();
    state.hasSelection = box->textCursor().hasSelection();
    const QString text = box->toPlainText();
    state.canSelectAll = !text.isEmpty() && box->textCursor().selectedText().size() < text.size();
    runEditMenu(
        box, state, [box] { box->undo(); }, [box] { box->cut(); }, [box] { box->copy(); },
        [box] { box->paste(); },
        [box] {
            QTextCursor cursor = box->textCursor();
            cursor.removeSelectedText();
            box->setTextCursor(cursor);
        },
        [box] { box->selectAll(); });
}

namespace {

QString singleInstanceOverride;
QString singleInstanceTrouble;

// What a later start sends: one byte, and nothing more is read from it.
constexpr char handOverByte = 'A';
// A caller that says nothing is dropped after this long; a real start writes at once.
constexpr int handOverTimeoutMs = 2000;
// Callers beyond this many at once are turned away at the door.
constexpr int maxOpenCallers = 8;

// A real folder, not a link, that this user owns and no one else may enter: nobody else
// can put a socket there for this program to hand over to.
bool isPrivateFolder(const QString& folder) {
    struct stat info {};
    if (lstat(encodeHostPath(folder).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// A socket that nobody listens at any more, as a crashed instance leaves it, is removed;
// anything else at the path stays. True when the path is free afterwards.
bool clearStaleSocket(const QString& path) {
    const QByteArray name = encodeHostPath(path);
    struct stat info {};
    if (lstat(name.constData(), &info) != 0) return errno == ENOENT;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) return false;
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // Only a refusal proves that nobody is there; a full queue still has a listener.
    const bool refused =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        errno == ECONNREFUSED;
    ::close(probe);
    return refused && unlink(name.constData()) == 0;
}

// Where the instances meet: the socket's folder, and the socket path only when the folder
// is the user's alone. The folder in the cache folder is made when missing.
struct InstancePlace {
    QString folder;
    QString socket;
};

InstancePlace singleInstancePlace() {
    InstancePlace place;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!singleInstanceOverride.isEmpty()) {
        place.folder = QFileInfo(singleInstanceOverride).path();
        place.socket = singleInstanceOverride;
    } else if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        place.folder = runtime;
        place.socket = runtime + QStringLiteral("/quillmar-instance");
    } else {
        // Not the shared temporary folder, where another user could make the folder first:
        // the user's own cache folder, where only the user can make it.
        QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        if (!cache.startsWith(u'/')) cache = QDir::homePath() + QStringLiteral("/.cache");
        QDir().mkpath(cache);
        place.folder = QDir::cleanPath(cache) + QStringLiteral("/quillmar");
        place.socket = place.folder + QStringLiteral("/instance");
        const QByteArray name = encodeHostPath(place.folder);
        // A socket at the folder's name is what a crashed instance of a version that kept
        // it there leaves.
        if (mkdir(name.constData(), 0700) != 0 && errno == EEXIST && clearStaleSocket(place.folder))
            mkdir(name.constData(), 0700);
    }
    if (!isPrivateFolder(place.folder)) place.socket.clear();
    return place;
}

// Running without the check is better than not running at all, or than handing over to
// a stranger; the user is told why on standard error.
bool runWithoutCheck(const QString& text) {
    singleInstanceTrouble = text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return true;
}

QString withoutCheckText() {
    return pick(" Quillmar läuft ohne die Prüfung auf ein schon laufendes Quillmar.",
                " Quillmar runs without the check for a Quillmar already running.");
}

// One later start at the door: its first byte is read, then it is closed.
class HandOverCaller : public QObject {
  public:
    HandOverCaller(int descriptor, QObject* parent, std::function<void(bool)> done)
        : QObject(parent), descriptor_(descriptor), notifier_(descriptor, QSocketNotifier::Read),
          done_(std::move(done)) {
        fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
        connect(&notifier_, &QSocketNotifier::activated, this, &HandOverCaller::readFirstByte);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { finish(false); });
        timer_.start(handOverTimeoutMs);
    }
    ~HandOverCaller() override {
        notifier_.setEnabled(false);
        if (descriptor_ >= 0) ::close(descriptor_);
    }

  private:
    void readFirstByte() {
        char first = 0;
        const ssize_t got = recv(descriptor_, &first, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        finish(got == 1 && first == handOverByte);
    }
    void finish(bool handOver) {
        if (descriptor_ < 0) return;
        notifier_.setEnabled(false);
        timer_.stop();
        ::close(descriptor_);
        descriptor_ = -1;
        deleteLater();
        done_(handOver);
    }

    int descriptor_;
    QSocketNotifier notifier_;
    QTimer timer_;
    std::function<void(bool)> done_;
};

// Takes the accepted connections itself, so that no caller's bytes are buffered beyond
// the one the hand-over needs and only the user's own starts are heard.
class HandOverServer : public QLocalServer {
  public:
    HandOverServer(QObject* owner, void (*onActivate)(QObject*))
        : QLocalServer(owner), owner_(owner), onActivate_(onActivate) {}

  protected:
    void incomingConnection(quintptr socketDescriptor) override {
        const int descriptor = int(socketDescriptor);
        if (openCallers_ >= maxOpenCallers || !socketPeerIsUser(descriptor, geteuid())) {
            ::close(descriptor);
            return;
        }
        ++openCallers_;
        new HandOverCaller(descriptor, this, [this](bool handOver) {
            --openCallers_;
            if (handOver && onActivate_) onActivate_(owner_);
        });
    }

  private:
    QObject* owner_;
    void (*onActivate_)(QObject*);
    int openCallers_ = 0;
};

} // namespace

bool socketPeerIsUser(int socketDescriptor, unsigned userId) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer))
        return false;
    return peer.uid == userId;
}

bool checkSingleInstance(QObject* owner, void (*onActivate)(QObject* owner)) {
    singleInstanceTrouble.clear();
    const InstancePlace place = singleInstancePlace();
    const QString& path = place.socket;
    if (path.isEmpty())
        return runWithoutCheck(pick("Quillmar: Der Ordner '%1' gehört nicht allein diesem Benutzer (ein "
                                    "anderer Besitzer, Zugriff für andere oder eine Verknüpfung).",
                                    "Quillmar: the folder '%1' is not this user's alone (another owner, "
                                    "access for others, or a link).")
                                   .arg(place.folder) +
                               withoutCheckText());
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            if (!socketPeerIsUser(int(probe.socketDescriptor()), geteuid()))
                return runWithoutCheck(
                    pick("Quillmar: An '%1' antwortet ein Programm eines anderen Benutzers.",
                         "Quillmar: a program of another user answers at '%1'.")
                        .arg(path) +
                    withoutCheckText());
            probe.write(&handOverByte, 1);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    if (!clearStaleSocket(path))
        return runWithoutCheck(pick("Quillmar: '%1' ist kein verlassener Socket und bleibt, wie es ist.",
                                    "Quillmar: '%1' is no abandoned socket and is left as it is.")
                                   .arg(path) +
                               withoutCheckText());
    auto* server = new HandOverServer(owner, onActivate);
    if (!server->listen(path)) {
        const QString reason = server->errorString();
        delete server;
        return runWithoutCheck(pick("Quillmar: Der Socket '%1' lässt sich nicht anlegen (%2).",
                                    "Quillmar: the socket '%1' cannot be made (%2).")
                                   .arg(path, reason) +
                               withoutCheckText());
    }
    return true;
}

void setSingleInstanceName(const QString& name) {
    singleInstanceOverride = name;
}

QString singleInstanceProblem() {
    return singleInstanceTrouble;
}

WaitPointer::WaitPointer(bool processEvents) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (processEvents) QCoreApplication::processEvents();
}

WaitPointer::~WaitPointer() {
    QGuiApplication::restoreOverrideCursor();
}

void dragFeedback(QWidget*, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        static_cast<QDragMoveEvent*>(event)->ignore();
        break;
    default:
        break;
    }
}

namespace {

// Refuses drops on the controls of one window, also on controls made after it was set up.
class DropRefusal : public QObject {
  public:
    explicit DropRefusal(QWidget* window) : QObject(window), window_(window) { cover(window); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control) return false;
        switch (event->type()) {
        case QEvent::ChildAdded:
            // The child is not built yet: whether it takes drops is known once it is.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) {
                QPointer<QWidget> later(static_cast<QWidget*>(child));
                QTimer::singleShot(0, this, [this, later] {
                    if (later) cover(later);
                });
            }
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (control->property(marker).toBool()) {
                dragFeedback(control, event);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

  private:
    static constexpr char marker[] = "quillmarRefusesDrops";
    void cover(QWidget* widget) {
        // Windows of their own (a File-Trash window owned by this one) have their own
        // rules; a control that takes drops keeps its handling, and so do its children.
        if (widget->property(marker).toBool() || (widget != window_ && widget->isWindow()) ||
            widget->acceptDrops())
            return;
        widget->setAcceptDrops(true);
        widget->setProperty(marker, true);
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            cover(child);
    }
    QWidget* window_;
};

} // namespace

void refuseDropsIn(QWidget* window) {
    new DropRefusal(window);
}

void pressOnWindows95(QWidget* control) {
    if (!isWindows95() || !control) return;
    QPointer<QWidget> guard(control);
    const QPointF origin(0, 0);
    QMouseEvent press(QEvent::MouseButtonPress, origin, control->mapToGlobal(origin), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    QApplication::processEvents();
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, origin, control->mapToGlobal(origin), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}
