// The services every window shares: system texts with their fallbacks, the beep and the
// drive message, the dialog steps, the 3-D look, the edit menu and the single-instance check.
#include "common/WindowServices.h"

#include "common/Globals.h"
#include "common/Language.h"
#include "common/Settings.h"
#include "common/TabListBox.h"
#include "platform/ByteReader.h"
#include "platform/Seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QSysInfo>
#include <QTranslator>

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Supplies what windows have in common: numbered texts, warning sounds and messages, the look of
// dialogs, an edit menu for text fields and the check for a running instance. The parts for the
// look are tied together by two globals: detectWindowsVersion sets isWindows95 from text 516, and
// register3dLook and unregister3dLook switch threeDMode. Both must be settled before the dialog
// steps, which read them when called. The edit menu functions gather the state of their box and
// hand it to one shared routine. The instance check first knocks at a local socket and listens
// there itself if nobody answers.
bool systemTextsAvailable = true;
// Read by systemName at each call, so a new path counts from the next request for text 516.
QString osReleaseOverride;

// Qt's German translation of its own texts, loaded once.
QTranslator* qtGermanTranslator() {
    // Loaded on the first call; a null result is kept as well, so a missing translation file costs
    // one attempt only.
    static QTranslator* translator = [] {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete t;
            return static_cast<QTranslator*>(nullptr);
        }
        return t;
    }();
    return translator;
}

// A standard button text as Qt shows it in the language of the moment; empty when the
// translation is missing.
QString qtButtonText(const char* source) {
    if (!germanLanguage) return QString::fromLatin1(source);
    QTranslator* translator = qtGermanTranslator();
    // A null translator and an unknown caption both lead to an empty text, and userText then takes
    // its own caption.
    return translator ? translator->translate("QPlatformTheme", source) : QString();
}

QString fullUserName() {
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_gecos) return {};
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos);
    // Only the part before the first comma is the name; an account with nothing there yields an
    // empty text and so "Unknown User" in English.
    return gecos.section(u',', 0, 0).trimmed();
}

// The os-release value, with its quotes and backslash escapes removed.
QString unquoteOsReleaseValue(QString value) {
    value = value.trimmed();
    // Both ends must carry the same quote character; a value quoted at one end only is left as it
    // is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The character after a backslash is copied without being looked at again, so a doubled
        // backslash leaves a single one.
        if (value[i] == u'\\' && i + 1 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

QString systemName() {
    const QStringList candidates =
        osReleaseOverride.isEmpty()
            ? QStringList{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}
            : QStringList{osReleaseOverride};
    for (const QString& path : candidates) {
        const ByteReader reader = ByteReader::openFile(path);
        if (!reader.valid()) continue;
        // A description file of a few lines; anything longer is not read past 64 KiB.
        QByteArray bytes(qsizetype(std::min<uint64_t>(reader.size(), 65536)), '\0');
        // A file that opens but can't be read counts like a missing one, and the next candidate
        // gets its turn.
        if (!reader.read(0, bytes.data(), size_t(bytes.size()))) continue;
        for (const QByteArray& line : bytes.split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (text.startsWith(QStringLiteral("PRETTY_NAME="))) return unquoteOsReleaseValue(text.mid(12));
        }
        // Reached when the file was read but holds no such key; the other path is not consulted.
        return {};
    }
    return {};
}

QString systemUserText(int number) {
    switch (number) {
    case 84:
        return qtButtonText("OK");
    case 85:
        return qtButtonText("Cancel");
    case 86:
        return qtButtonText("Abort");
    case 88:
        return qtButtonText("Ignore");
    case 514:
        return fullUserName();
    case 515:
        return QSysInfo::machineHostName();
    case 516:
        return systemName();
    default:
        return {};
    }
}

QString userTextFallback(int number) {
    switch (number) {
    case 84:
        return pick("OK", "OK");
    case 85:
        return pick("Abbrechen", "Cancel");
    case 86:
        return pick("A&bbrechen", "&Abort");
    case 88:
        return pick("&Ignorieren", "&Ignore");
    case 282:
        return pick("Der Zugriff wird verweigert.", "Access denied.");
    case 286:
        return pick("Nicht genügend Arbeitsspeicher verfügbar.",
                    "There is no memory available.\rQuit one or more programs, and then try again.");
    case 514:
        return pick("Unbekannter Benutzer", "Unknown User");
    case 515:
        return pick("Unbekannte Firma", "Unknown Company");
    case 516:
        return pick("?", "?");
    default:
        return {};
    }
}

// The style in use before the classic one, kept by name because QApplication deletes the old style
// object when a new one is set.
QString previousStyleName;

// Replaces the computed name while not empty. It has to be set before checkSingleInstance runs,
// which asks for the name once.
QString singleInstanceOverride;

QString singleInstanceName() {
    if (!singleInstanceOverride.isEmpty()) return singleInstanceOverride;
    // The runtime folder belongs to the user alone, so no other user can take the name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable that names a folder which does not exist is passed over, as no socket could be
    // created there.
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/quillmar-instance");
    // The user id keeps the names of several users of one machine apart: id 1000 gives
    // "quillmar-1000".
    return QStringLiteral("quillmar-%1").arg(getuid());
}

// A snapshot of the box, taken by the caller before the menu is built. With the defaults every
// entry of the menu is disabled.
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
    // Waiting events, such as the repaint after the change of focus, are handled before the menu
    // opens.
    box->setFocus();
    QCoreApplication::processEvents();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Content without a text form, an image for example, leaves Paste disabled.
    const bool clipboardText = clipboard && !clipboard->text().isEmpty();

    QMenu menu(box);
    menu.setObjectName(QStringLiteral("editContextMenu"));
    QPointer<QWidget> target(box);
    auto add = [&](const char* german, const char* english, bool enabled, const std::function<void()>& run) {
        QAction* action = menu.addAction(pick(german, english));
        action->setEnabled(enabled);
        // The connection keeps copies of both captures, because the parameters of add are gone by
        // the time the entry is chosen.
        QObject::connect(action, &QAction::triggered, &menu, [target, run] {
            if (target) run();
        });
    };
    // Entries that change the text need an editable box. A read-only box with part of its text
    // selected therefore offers just Copy and Select All.
    add("&Rückgängig", "&Undo", state.canUndo && state.editable, undo);
    menu.addSeparator();
    add("&Ausschneiden", "&Cut", state.hasSelection && state.editable, cut);
    add("&Kopieren", "C&opy", state.hasSelection, copy);
    add("&Einfügen", "&Paste", clipboardText && state.editable, paste);
    add("&Löschen", "Cl&ear", state.hasSelection && state.editable, erase);
    menu.addSeparator();
    add("Alles &markieren", "&Select All", state.canSelectAll, selectAll);
    // The call returns only once the menu has closed, so the menu and its actions can live on the
    // stack.
    menu.exec(QCursor::pos());
}

} // namespace

QString userText(int number) {
    // With system texts switched off the lookup is not made at all, and the empty string leads
    // straight to the fallback.
    const QString system = systemTextsAvailable ? systemUserText(number) : QString();
    return system.isEmpty() ? userTextFallback(number) : system;
}

QString commonDialogText(int number) {
    // Linux has no common-dialog library with font-style names: the built-in names serve.
    switch (number) {
    case 1284:
        return pick("Standard", "Standard");
    case 1285:
        return pick("Fett", "Bold");
    case 1286:
        return pick("Kursiv", "Italic");
    case 1287:
        return pick("Fett Kursiv", "Bold Italic");
    default:
        return {};
    }
}

void setSystemTextsAvailable(bool available) {
    systemTextsAvailable = available;
}

void setOsReleasePath(const QString& path) {
    osReleaseOverride = path;
}

void syncQtTranslation() {
    if (!QCoreApplication::instance()) return;
    QTranslator* translator = qtGermanTranslator();
    if (!translator) return;
    if (germanLanguage)
        QCoreApplication::installTranslator(translator);
    else
        QCoreApplication::removeTranslator(translator);
}

void alertBeep(unsigned type) {
    // Upper-casing makes "off" and "Off" count too; any other value, an empty one included, lets
    // the beep sound.
    if (readSetting(QStringLiteral("Beep")).toUpper() == u"OFF") return;
    MessageBeep(type);
}

void reportDriveNotReady(const QString& driveText) {
    // Only the drive part of a path is wanted: "a:\texts" gives "A:".
    const QString d = driveText.left(2).toUpper();
    // Called directly and not through alertBeep, so the "Beep" setting does not silence it.
    MessageBeep(MB_ICONEXCLAMATION);
    const QString text =
        germanLanguage
            ? QStringLiteral("Laufwerk ") + d +
                  QStringLiteral(" enthält keinen Datenträger oder die Laufwerksverriegelung ist nicht "
                                 "geschlossen.\n\nLegen Sie einen Datenträger in Laufwerk ") +
                  d +
                  QStringLiteral(" ein bzw. schließen Sie die Laufwerksverriegelung, und führen Sie die "
                                 "Operation erneut durch.")
            : QStringLiteral("There is no disk in drive ") + d +
                  QStringLiteral(", or the drive door is open.\n\nInsert a disk in drive ") + d +
                  QStringLiteral(", close the door, and retry the operation.");
    MessageBox(text, MB_OK | MB_ICONEXCLAMATION, applicationTitle);
}

void detectWindowsVersion() {
    // The digits may stand anywhere in the system's name; the fallback "?" leaves the flag false.
    // A replaced os-release path must be set before this call to have an effect.
    isWindows95 = userText(516).contains(QStringLiteral("95"));
}

// The arguments are joined with spaces and searched as one text, so the switch is also found
// inside a longer argument.
void register3dLook(const QStringList& arguments) {
    // The first argument is the program's own path, which is no part of its command line.
    if (arguments.mid(1).join(u' ').contains(QStringLiteral("/NO3D"), Qt::CaseInsensitive)) return;
    // A process with a plain QCoreApplication has no widget style to change, and the mode then
    // stays as it was.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
    if (!classic) return;
    // The name is stored only on the way from off to on. A second call would otherwise record the
    // classic style as the one to go back to.
    if (threeDMode == 0)
        previousStyleName = QApplication::style() ? QApplication::style()->name() : QString();
    QApplication::setStyle(classic);
    threeDMode = 1;
}

void unregister3dLook() {
    if (threeDMode == 0) return;
    // The mode is reset before the steps that can fail, so it ends at 0 even when the former style
    // can't be restored, and a later register3dLook stores the name afresh.
    threeDMode = 0;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // The style is created anew from its name. If the name is empty or no longer known to the
    // factory, the classic style stays.
    if (!previousStyleName.isEmpty())
        if (QStyle* previous = QStyleFactory::create(previousStyleName)) QApplication::setStyle(previous);
}

void prepareWindowFonts(QWidget* window) {
    if (!isWindows95 || !window) return;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // Just these captioned controls lose their bold type; input fields and lists keep their
        // font. The search takes in nested children too.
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
    // Changing the flags hides a window that is on screen, so its visibility is noted here and
    // restored at the end. A window not yet shown stays hidden.
    const bool wasVisible = window->isVisible();
    Qt::WindowFlags flags = window->windowFlags();
    // Without the customize hint the window manager shows every button whatever the hints say.
    flags |=
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    if (sizeOnly) {
        // Fixes the size of this moment, so any resizing must come first. It also makes minimum
        // and maximum size equal, by which applyDialogLook recognises a fixed dialog;
        // trimSystemMenu therefore has to run before it.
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
    // With isWindows95 set, each window passed in gets the look; otherwise it takes both an active
    // 3-D mode and a fixed size.
    if (!isWindows95 && (threeDMode == 0 || !fixedDialog)) return;
    QPalette palette = window->palette();
    // The window takes the colour of its buttons, so that both appear as one surface.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void paint3dFrames(QWidget* window, QPainter& painter) {
    if (!window || (threeDMode == 0 && !isWindows95)) return;
    // The painter belongs to the caller, who gets it back with its own pen.
    painter.save();
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        // The property may hold the number 3 or the text "3", as both read the same after
        // toString. isVisibleTo also leaves out children inside a hidden parent.
        if (child->property("tag").toString() != u"3" || !child->isVisibleTo(window)) continue;
        // A nested child's position is relative to its own parent, so it has to be converted to
        // the window's coordinates.
        const QPoint topLeft = child->mapTo(window, QPoint(0, 0));
        const int l = topLeft.x(), t = topLeft.y(), w = child->width(), h = child->height();
        // Width 0 gives a cosmetic pen, one pixel wide under any scaling of the painter.
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
        // The lines run just outside the child, which would otherwise cover them. For a child at
        // 10,20 of size 100 by 30, grey goes along y 19 and x 9, white along x 110 and y 50. Dark
        // above and light below makes the child look sunken.
        painter.drawLine(l - 1, t - 1, l - 1 + w, t - 1);
        painter.drawLine(l - 1, t - 1, l - 1, t - 1 + h);
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 0));
        painter.drawLine(l + w, t - 1, l + w, t - 1 + h);
        painter.drawLine(l - 1, t + h, l - 1 + w, t + h);
    }
    painter.restore();
}

void keepOnScreen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    int x = frame.x(), y = frame.y();
    // Right and bottom are corrected first, left and top last, so that a window too large for the
    // screen keeps its upper left corner in view. On a screen 1000 wide starting at 0, a frame of
    // 1200 gets x -200 here and then 0.
    if (x + frame.width() > area.x() + area.width()) x = area.x() + area.width() - frame.width();
    if (y + frame.height() > area.y() + area.height()) y = area.y() + area.height() - frame.height();
    if (x < area.x()) x = area.x();
    if (y < area.y()) y = area.y();
    // Both frameGeometry and move count the window frame, so the numbers fit together. A window
    // that already fits is not moved.
    if (x != frame.x() || y != frame.y()) window->move(x, y);
}

bool listNeedsScrolling(QWidget* window, QListView* list, int height) {
    if (!window || !list || !list->model()) return false;
    // The height comes from the window's font, not the list's; the lower bound of 1 rules out a
    // division by zero.
    const int lineHeight = std::max(1, QFontMetrics(window->font()).height());
    const int linesThatFit = height / lineHeight;
    int selected = -1;
    // In other lists the current row need not be selected, so it counts only when the selection
    // model confirms it.
    if (const auto* box = qobject_cast<TabListBox*>(list))
        selected = box->selectedIndex();
    else if (list->currentIndex().isValid() && list->selectionModel() &&
             list->selectionModel()->isSelected(list->currentIndex()))
        selected = list->currentIndex().row();
    // A height of 100 with lines of 16 holds 6 lines, so 7 rows need scrolling and 6 do not. No
    // selection (-1) and the first row both give false.
    return list->model()->rowCount() - 1 >= linesThatFit && selected > 0;
}

void showEditContextMenu(QLineEdit* box, int button) {
    // Button 2 is the right one; with isWindows95 set this function shows no menu.
    if (!box || button != 2 || isWindows95) return;
    EditState state;
    state.editable = !box->isReadOnly();
    state.canUndo = box->isUndoAvailable();
    state.hasSelection = box->hasSelectedText();
    // Off for an empty box and when everything is selected already.
    state.canSelectAll = !box->text().isEmpty() && box->selectedText().size() < box->text().size();
    // del would remove the character after the cursor if nothing were selected, but Clear is
    // enabled only with a selection.
    runEditMenu(
        box, state, [box] { box->undo(); }, [box] { box->cut(); }, [box] { box->copy(); },
        [box] { box->paste(); }, [box] { box->del(); }, [box] { box->selectAll(); });
}

void showEditContextMenu(QPlainTextEdit* box, int button) {
    if (!box || button != 2 || isWindows95) return;
    EditState state;
    state.editable = !box->isReadOnly();
    // Here the undo history belongs to the document, not to the widget.
    state.canUndo = box->document()->isUndoAvailable();
    state.hasSelection = box->textCursor().hasSelection();
    const QString text = box->toPlainText();
    // selectedText marks a line break with a paragraph separator where the plain text has a
    // newline. Each is one character, so the lengths can be compared.
    state.canSelectAll = !text.isEmpty() && box->textCursor().selectedText().size() < text.size();
    runEditMenu(
        box, state, [box] { box->undo(); }, [box] { box->cut(); }, [box] { box->copy(); },
        [box] { box->paste(); },
        [box] {
            // textCursor returns a copy: removing the text through it changes the document, and
            // setting it back gives the box the new cursor position.
            QTextCursor cursor = box->textCursor();
            cursor.removeSelectedText();
            box->setTextCursor(cursor);
        },
        [box] { box->selectAll(); });
}

bool checkSingleInstance(QObject* owner, void (*onActivate)(QObject* owner)) {
    const QString name = singleInstanceName();
    {
        // The inner block destroys the probe before this process starts to listen at the same
        // name.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            // The listening side discards the byte; the connection itself is what calls the other
            // window back.
            probe.write("A", 1);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: whatever is left at the name is a socket of a crashed instance.
    QLocalServer::removeServer(name);
    // As a child of owner the server stops listening when owner is deleted, so onActivate is not
    // called with a dead owner.
    auto* server = new QLocalServer(owner);
    // Has to be set before listen, since the access rights are applied when the socket is created.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Running without the check is better than not running at all.
        delete server;
        return true;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, owner, onActivate] {
        // One signal can stand for several waiting callers, so they are taken until none is left,
        // with one activation each.
        while (QLocalSocket* caller = server->nextPendingConnection()) {
            // Accepted sockets are children of the server and would pile up for its whole life if
            // they were not deleted on hanging up.
            QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            caller->readAll();
            // A caller that hung up before the connection above was made sends no further
            // disconnected signal, so it is deleted here.
            if (caller->state() == QLocalSocket::UnconnectedState) caller->deleteLater();
            if (onActivate) onActivate(owner);
        }
    });
    return true;
}

void setSingleInstanceName(const QString& name) {
    singleInstanceOverride = name;
}

WaitPointer::WaitPointer(bool processEvents) {
    // Qt keeps override cursors on a stack, so waits may be nested: each destructor takes off one
    // entry, and the normal pointer returns with the outermost.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs waiting event handlers in the middle of the caller's work; pass true only where that
    // does no harm.
    if (processEvents) QCoreApplication::processEvents();
}

WaitPointer::~WaitPointer() {
    QGuiApplication::restoreOverrideCursor();
}
