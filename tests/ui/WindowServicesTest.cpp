// Tests of the shared window services: system texts and their fallbacks, the beeps and
// the drive message, the 3-D look and dialog steps, screen and list helpers, the edit
// context menu and the single-instance check.
#include "common/window/WindowServices.h"
#include "common/Language.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// What the edit menu showed: captions (separators as "-") and enabled states.
struct MenuSeen {
    // Stays false when no popup turned up within the watch, which is how a test proves that a call
    // opened no menu.
    bool opened = false;
    // Captions and enabled states are filled in the same pass, separators included, so one index
    // addresses the same menu entry in both lists.
    QStringList captions;
    QList<bool> enabled;
};

// Opens the menu through open(), records it when it appears, then runs act on it (or
// closes it).
MenuSeen watchEditMenu(const std::function<void()>& open, const QString& trigger = {}) {
    // The menu is caught by polling: a 10 ms timer looks for the active popup while open() runs or
    // during the 30 ms wait after it. Without a trigger the menu is just recorded and closed. With
    // one, the action whose caption matches exactly, ampersand included, is run too, so "Cl&ear"
    // matches but "Clear" would not.
    MenuSeen seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Null until a popup is up, and also for a popup that is no QMenu; in both cases the timer
        // simply tries again at its next tick.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // Stopped before the menu is touched, so that a tick arriving while an action runs its own
        // events cannot record the entries a second time.
        timer.stop();
        seen.opened = true;
        for (QAction* action : menu->actions()) {
            seen.captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
            seen.enabled << action->isEnabled();
        }
        // Looked up while the menu is still open. An unknown caption leaves this null and the menu
        // is closed without running anything, so the test then fails on the unchanged box.
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (!trigger.isEmpty() && action->text() == trigger) chosen = action;
        // Closing chooses nothing by itself; the command runs once, through the explicit trigger
        // afterwards, when the popup no longer holds the keyboard and mouse.
        menu->close();
        if (chosen) chosen->trigger();
    });
    // Must run before open(): if the menu keeps control in its own event loop, open() does not
    // return until something closes the menu, and that something is this timer.
    timer.start();
    open();
    // A menu that was never shown must not stay pending for the next case.
    QTest::qWait(30);
    // The callback refers to local variables of this function, so it has to be silent before they
    // go.
    timer.stop();
    return seen;
}

// The enabled states of the six commands: Undo, Cut, Copy, Paste, Delete, Select All.
QList<bool> commandsEnabled(const MenuSeen& seen) {
    // Six commands and two separators make eight entries, with the separators at index 1 and 6. A
    // menu of another length, or one never seen, gives an empty list, which equals no expectation
    // of six values.
    if (seen.enabled.size() != 8) return {};
    return {seen.enabled[0], seen.enabled[2], seen.enabled[3],
            seen.enabled[4], seen.enabled[5], seen.enabled[7]};
}

// Handed in where a test does not count activations, mostly for the second start, which is
// expected to hand over and end.
void noActivation(QObject*) {}

// The structure starts zeroed and at most one byte less than the path field is copied, so the name
// stays terminated. A longer path would be cut silently, so the tests keep their socket names
// short.
sockaddr_un socketAddress(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(),
                std::min(sizeof(address.sun_path) - 1, size_t(name.size())));
    return address;
}

// A non-blocking connection to the socket at path, as any program could open it; -1 when
// nobody listens there.
int connectRaw(const QString& path) {
    // On Linux a connect to a Unix socket finishes as soon as the listener has room in its queue,
    // before anyone accepts. The listener can therefore live in this same thread without its event
    // loop running here. The caller owns the returned descriptor and has to close it.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socketAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
    // A full queue ends here as well, since a non-blocking connect fails at once instead of
    // waiting for room.
    return -1;
}

// True once the other end has closed the connection.
bool closedByPeer(int fd) {
    // Reads one byte without waiting. Zero means the peer closed in order, an error such as a
    // reset counts as closed too, and EAGAIN means the connection is open but silent. A byte that
    // did arrive is consumed and reported as still open.
    char byte = 0;
    const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// What a crashed instance leaves behind: a socket at the path that nobody listens at.
bool leaveStaleSocket(const QString& path) {
    // bind() creates the file at the path and close() does not remove it. As listen() was never
    // called, a later connect to the file is refused, just as after a process that died.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    // False when something already stands at the path, because bind() does not replace an existing
    // file.
    return bound;
}

// A file that is missing or cannot be opened gives the same empty result as an empty one, so tests
// compare against contents that are not empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A partial write counts as failure. The file is closed on return, so its bytes are on disk before
// the code under test looks at it.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// lstat() reports a symbolic link itself and not its target, which lets the tests notice a link
// being replaced. Nothing at the path gives 0, which passes no type test such as S_ISSOCK or
// S_ISDIR.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Sets an environment variable for the time of a test and puts the old value back.
class EnvironmentGuard {
  public:
    // A null value removes the variable, while an empty but non-null one would set it to an empty
    // text. The name is kept as a pointer, so it has to outlive the guard; string literals do.
    EnvironmentGuard(const char* name, const QByteArray& value) : name_(name) {
        // Kept apart from the old value so that a variable that did not exist is removed again at
        // the end instead of being left behind empty.
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Runs on an early return from a failed check as well, so a broken row cannot pass its
    // environment on to the next one.
    ~EnvironmentGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back twice, the first time while the test still needs the
    // changed one.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  private:
    // Points at the caller's text, which is not copied.
    const char* name_;
    bool had_ = false;
    QByteArray old_;
};

// Shared by the single-instance tests and not reset between them, so a test that counts sets it to
// zero before its first start.
int activations = 0;
// Which owner the last activation was reported for; with two owners in one process this tells
// whether the first start was the one brought back.
QObject* activatedOwner = nullptr;
void countActivation(QObject* owner) {
    ++activations;
    activatedOwner = owner;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a function with a
// matching _data slot once around each row. A failed check returns from the test function at once,
// so what follows it is skipped but cleanup() still runs. The order of the slots is the order of
// the run.
class WindowServicesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void dropsAreRefusedExceptWhereTaken();
    void pressOnWindows95OnlyThere();
    void userTextFallbacks_data();
    void userTextFallbacks();
    void userTextQtButtons_data();
    void userTextQtButtons();
    void userTextOfThisMachine();
    void systemNameAndWindowsVersion_data();
    void systemNameAndWindowsVersion();
    void commonDialogTexts_data();
    void commonDialogTexts();
    void alertBeepFollowsTheSetting_data();
    void alertBeepFollowsTheSetting();
    void driveNotReadyBeepsAndReports_data();
    void driveNotReadyBeepsAndReports();
    void threeDLookAndSwitch_data();
    void threeDLookAndSwitch();
    void dialogSteps();
    void framesAroundTaggedControls();
    void keepOnScreen_data();
    void keepOnScreen();
    void placeOnScreen_data();
    void placeOnScreen();
    void listNeedsScrolling_data();
    void listNeedsScrolling();
    void editMenuOfLineEdit_data();
    void editMenuOfLineEdit();
    void editMenuCommandsActOnTheBox();
    void editMenuOfPlainTextEdit();
    void editMenuOnlyForTheRightButton();
    void singleInstance();
    void singleInstanceAfterACrash();
    void singleInstanceLeavesOthersThingsAlone_data();
    void singleInstanceLeavesOthersThingsAlone();
    void singleInstanceDefaultFolder_data();
    void singleInstanceDefaultFolder();
    void floodIsCutShort_data();
    void floodIsCutShort();
    void silentCallersAreDropped();
    void peerCredentials_data();
    void peerCredentials();
    void noHandOverToAnotherUser();

  private:
    // Belongs to one row at a time: made in init(), deleted and set back to null in cleanup().
    fixture::TestPrefix* prefix = nullptr;
};

// Language, text source, Windows 95 flag and 3-D mode are process-wide, so they get fixed values
// before each row. The prefix comes first, so that it is in place when the settings path is built.
// Tests may leave German switched on, since the language is set here again.
void WindowServicesTest::init() {
    prefix = new fixture::TestPrefix;
    buildSettingsPath();
    setGermanLanguage(false);
    setSystemTextsAvailable(true);
    setOsReleasePath({});
    setWindows95(false);
    setThreeDMode(ThreeDLook::Plain);
}

// Undoes what a test may have left behind when it stopped halfway, and restores the shared
// switches before the prefix goes away.
void WindowServicesTest::cleanup() {
    setSystemTextsAvailable(true);
    setOsReleasePath({});
    setWindows95(false);
    setThreeDMode(ThreeDLook::Plain);
    delete prefix;
    prefix = nullptr;
}

// Built-in texts for both languages. Numbers 86 and 88 carry an ampersand for the keyboard here,
// unlike the button texts expected from Qt further down. Number 87 lies in a gap between known
// numbers and has to give an empty text.
void WindowServicesTest::userTextFallbacks_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("84") << 84 << "OK"
                        << "OK";
    QTest::newRow("85") << 85 << "Abbrechen"
                        << "Cancel";
    QTest::newRow("86") << 86 << "A&bbrechen"
                        << "&Abort";
    QTest::newRow("88") << 88 << "&Ignorieren"
                        << "&Ignore";
    QTest::newRow("282") << 282 << "Der Zugriff wird verweigert."
                         << "Access denied.";
    QTest::newRow("286") << 286 << QString::fromUtf8("Nicht genügend Arbeitsspeicher verfügbar.")
                         << "There is no memory available.\rQuit one or more programs, and then try again.";
    QTest::newRow("514") << 514 << "Unbekannter Benutzer"
                         << "Unknown User";
    QTest::newRow("515") << 515 << "Unbekannte Firma"
                         << "Unknown Company";
    QTest::newRow("516") << 516 << "?"
                         << "?";
    QTest::newRow("no such text") << 87 << ""
                                  << "";
}

void WindowServicesTest::userTextFallbacks() {
    QFETCH(int, number);
    QFETCH(QString, german);
    QFETCH(QString, english);
    // Without this the texts could come from the system, and the fallbacks would not be reached.
    setSystemTextsAvailable(false);
    setGermanLanguage(true);
    QCOMPARE(userText(number), german);
    // The same number is asked for again after the switch, so a text remembered from the first
    // language would be noticed.
    setGermanLanguage(false);
    QCOMPARE(userText(number), english);
}

// The same button numbers with system texts available, as init() leaves them. The ampersands are
// gone: 86 gives "Abort" here and "&Abort" as the fallback.
void WindowServicesTest::userTextQtButtons_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("84") << 84 << "OK"
                        << "OK";
    QTest::newRow("85") << 85 << "Abbrechen"
                        << "Cancel";
    QTest::newRow("86") << 86 << "Abbrechen"
                        << "Abort";
    QTest::newRow("88") << 88 << "Ignorieren"
                        << "Ignore";
}

void WindowServicesTest::userTextQtButtons() {
    QFETCH(int, number);
    QFETCH(QString, german);
    QFETCH(QString, english);
    // English needs no translation file, so it is checked first and stays covered on machines
    // where the German half is skipped.
    setGermanLanguage(false);
    QCOMPARE(userText(number), english);
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        QSKIP("Qt's German translation is not installed");
    setGermanLanguage(true);
    QCOMPARE(userText(number), german);
}

void WindowServicesTest::userTextOfThisMachine() {
    // The full name is the first field of the account's comment, never the rest of it.
    const QString name = userText(514);
    // Name and company depend on the machine, so just their form can be checked: neither is empty
    // and the name stops before the first comma.
    QVERIFY(!name.isEmpty());
    QVERIFY(!name.contains(u','));
    QVERIFY(!userText(515).isEmpty());
}

// The name comes from PRETTY_NAME alone; a NAME line with "95" in it neither supplies the text nor
// turns on Windows 95. Quotes of both kinds are taken off, a backslash before a quote goes, and
// the carriage return of a CR LF line end does not stick to the name. Without the key or the file
// the text is "?".
void WindowServicesTest::systemNameAndWindowsVersion_data() {
    QTest::addColumn<QByteArray>("osRelease"); // empty: no file at all
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("windows95");
    QTest::newRow("double quotes") << QByteArray(
                                          "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                   << "Debian GNU/Linux 12 (bookworm)" << false;
    QTest::newRow("single quotes, escapes")
        << QByteArray("PRETTY_NAME='Retro \\\"95\\\" Edition'\nID=retro\n") << "Retro \"95\" Edition" << true;
    QTest::newRow("unquoted, CR LF") << QByteArray("ID=x\r\nPRETTY_NAME=Plain95\r\n") << "Plain95" << true;
    QTest::newRow("no pretty name") << QByteArray("NAME=Something 95\n") << "?" << false;
    QTest::newRow("no file") << QByteArray() << "?" << false;
}

void WindowServicesTest::systemNameAndWindowsVersion() {
    QFETCH(QByteArray, osRelease);
    QFETCH(QString, name);
    QFETCH(bool, windows95);
    QTemporaryDir dir;
    const QString path = dir.filePath("os-release");
    // For the row without bytes the path is still set, but to a file that does not exist.
    if (!osRelease.isEmpty()) {
        // The inner scope closes the file and so flushes it before the name is read back below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(osRelease);
    }
    setOsReleasePath(path);
    QCOMPARE(userText(516), name);
    // The flag starts at the opposite of the expected value, so detection has to write it in both
    // directions; leaving it alone would fail either way.
    setWindows95(!windows95);
    detectWindowsVersion();
    QCOMPARE(isWindows95(), windows95);
}

// Number 1288 is one past the last style name and marks the upper end of the known range. The
// first style reads the same in both languages, so the other three show that the switch works.
void WindowServicesTest::commonDialogTexts_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("1284") << 1284 << "Standard"
                          << "Standard";
    QTest::newRow("1285") << 1285 << "Fett"
                          << "Bold";
    QTest::newRow("1286") << 1286 << "Kursiv"
                          << "Italic";
    QTest::newRow("1287") << 1287 << "Fett Kursiv"
                          << "Bold Italic";
    QTest::newRow("other") << 1288 << ""
                           << "";
}

void WindowServicesTest::commonDialogTexts() {
    QFETCH(int, number);
    QFETCH(QString, german);
    QFETCH(QString, english);
    setGermanLanguage(true);
    QCOMPARE(commonDialogText(number), german);
    setGermanLanguage(false);
    QCOMPARE(commonDialogText(number), english);
}

// The value is compared without regard to case but as a whole: "Off" silences the beep, while
// "offline", which merely begins with it, does not. A missing key means sound.
void WindowServicesTest::alertBeepFollowsTheSetting_data() {
    QTest::addColumn<QString>("beep"); // "<none>": key not written
    QTest::addColumn<bool>("sounds");
    QTest::newRow("no key") << "<none>" << true;
    QTest::newRow("OFF") << "OFF" << false;
    QTest::newRow("off") << "off" << false;
    QTest::newRow("Off") << "Off" << false;
    QTest::newRow("ON") << "ON" << true;
    QTest::newRow("offline") << "offline" << true;
}

void WindowServicesTest::alertBeepFollowsTheSetting() {
    QFETCH(QString, beep);
    QFETCH(bool, sounds);
    // The marker row writes nothing, which is a different case from writing an empty value.
    if (beep != "<none>") writeSetting("Beep", beep);
    // Made before the first call, since it can record just what happens while it exists.
    RecordingSeam recording;
    // The numbers have to come out unchanged and in this order, which the list comparison checks
    // in one go.
    for (unsigned type : {0u, 16u, 32u, 48u, 64u})
        alertBeep(type);
    QCOMPARE(recording.beeps, sounds ? (std::vector<unsigned>{0, 16, 32, 48, 64}) : std::vector<unsigned>{});
    // A beep must not bring up a message box as a side effect.
    QVERIFY(recording.boxes.empty());
}

void WindowServicesTest::driveNotReadyBeepsAndReports_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::newRow("German")
        << true
        << QString::fromUtf8("Laufwerk A: enthält keinen Datenträger oder die Laufwerksverriegelung ist "
                             "nicht geschlossen.\n\nLegen Sie einen Datenträger in Laufwerk A: ein bzw. "
                             "schließen Sie die Laufwerksverriegelung, und führen Sie die Operation "
                             "erneut durch.");
    QTest::newRow("English")
        << false
        << "There is no disk in drive A:, or the drive door is open.\n\nInsert a disk in "
           "drive A:, close the door, and retry the operation.";
}

void WindowServicesTest::driveNotReadyBeepsAndReports() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    writeSetting("Beep", "off"); // the drive message beeps regardless
    setGermanLanguage(german);
    // No title is passed with the report, so finding this one on the box shows that it was taken
    // from the application.
    setApplicationTitle("Title of the run");
    RecordingSeam recording;
    // The path starts with a small "a:" and goes on into folders, while the expected text has "A:"
    // alone: the drive is cut out and put in capitals. The window may be null.
    reportDriveNotReady(nullptr, "a:\\windows\\system");
    QCOMPARE(recording.beeps, std::vector<unsigned>{48});
    // Checked before the entries are read, because a failure returns here and the index below
    // would otherwise reach past the end.
    QCOMPARE(recording.boxes.size(), size_t(1));
    QCOMPARE(recording.boxes[0].text, text);
    QCOMPARE(recording.boxes[0].type, 48u);
    QCOMPARE(recording.boxes[0].title, QStringLiteral("Title of the run"));
}

// The switch is found in any case and anywhere within an argument, so "x/No3dy" counts because it
// contains "/No3d", while "/NO" is too short. The first argument is left out of the search,
// although "/opt/no3d/quillmar" contains the same letters.
void WindowServicesTest::threeDLookAndSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("classic");
    QTest::newRow("no switch") << QStringList{"quillmar"} << true;
    QTest::newRow("/NO3D") << QStringList{"quillmar", "/NO3D"} << false;
    QTest::newRow("/no3d") << QStringList{"quillmar", "/no3d"} << false;
    QTest::newRow("inside a word") << QStringList{"quillmar", "x/No3dy"} << false;
    QTest::newRow("other switch") << QStringList{"quillmar", "/NO"} << true;
    // The program's own path is no part of its command line.
    QTest::newRow("program path") << QStringList{"/opt/no3d/quillmar"} << true;
    QTest::newRow("program path and switch") << QStringList{"/opt/no3d/quillmar", "/NO3D"} << false;
}

void WindowServicesTest::threeDLookAndSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, classic);
    // Remembered because the starting style depends on the platform and the test has to find
    // exactly this one again at the end.
    const QString before = QApplication::style()->name();
    register3dLook(arguments);
    QCOMPARE(threeDMode(), classic ? ThreeDLook::FirstLibrary : ThreeDLook::Plain);
    // With the switch given, the style stays as it was. It may still be "windows" if the platform
    // began with it, which the second half of the expectation allows for.
    QCOMPARE(QApplication::style()->name().compare("windows", Qt::CaseInsensitive) == 0,
             classic || before.compare("windows", Qt::CaseInsensitive) == 0);
    // Has to undo both parts, the mode and the application style, and must do no harm when the
    // switch had kept the style from changing.
    unregister3dLook();
    QCOMPARE(threeDMode(), ThreeDLook::Plain);
    QCOMPARE(QApplication::style()->name(), before);
}

void WindowServicesTest::dialogSteps() {
    // The size command goes: the window keeps its size and loses the maximize button.
    QWidget sized;
    sized.resize(300, 200);
    trimSystemMenu(&sized, true);
    // Equal minimum and maximum are what makes a Qt window unsizeable; the values are those it had
    // at the time of the call.
    QCOMPARE(sized.minimumSize(), QSize(300, 200));
    QCOMPARE(sized.maximumSize(), QSize(300, 200));
    QVERIFY(!(sized.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(sized.windowFlags() & Qt::WindowCloseButtonHint);

    // Without the size command being removed, both the minimize and the maximize button go, but
    // the size is not pinned down.
    QWidget plain;
    plain.resize(300, 200);
    trimSystemMenu(&plain, false);
    QVERIFY(!(plain.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    QVERIFY(plain.maximumSize() != QSize(300, 200));

    // Button-face background only with the 3-D look (or Windows 95) and a fixed size.
    auto paletteOf = [] {
        // Two colours that cannot be confused: red as the window's own background, green as the
        // button face. The colour found afterwards tells whether the background was replaced.
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::Button, Qt::green);
        return palette;
    };
    // A fixed size alone changes nothing, and neither does the 3-D look on a sizeable window; the
    // two together do. Windows 95 is enough by itself, even with a sizeable window in the plain
    // look.
    const struct {
        const char* name;
        ThreeDLook look;
        bool win95;
        bool fixed;
        QColor background;
    } cases[] = {
        {"plain look", ThreeDLook::Plain, false, true, Qt::red},
        {"3-D, fixed", ThreeDLook::FirstLibrary, false, true, Qt::green},
        {"3-D, sizeable", ThreeDLook::FirstLibrary, false, false, Qt::red},
        {"Windows 95, sizeable", ThreeDLook::Plain, true, false, Qt::green},
    };
    for (const auto& c : cases) {
        setThreeDMode(c.look);
        setWindows95(c.win95);
        QWidget window;
        window.setPalette(paletteOf());
        // Fixed before the look is applied, because the decision depends on the size limits the
        // window has at that moment.
        if (c.fixed) window.setFixedSize(200, 100);
        applyDialogLook(&window);
        QVERIFY2(window.palette().color(QPalette::Window) == c.background, c.name);
    }
}

void WindowServicesTest::framesAroundTaggedControls() {
    QWidget window;
    window.resize(100, 60);
    auto* framed = new QWidget(&window);
    // Covers x 10 to 29 and y 10 to 17. A frame just outside it therefore runs along x 9 and 30
    // and along y 9 and 18, which is where the pixels below are taken from.
    framed->setGeometry(10, 10, 20, 8);
    framed->setProperty("tag", "3");
    auto* other = new QWidget(&window);
    other->setGeometry(50, 10, 20, 8);
    auto* hidden = new QWidget(&window);
    hidden->setGeometry(50, 40, 20, 8);
    hidden->setProperty("tag", "3");
    // The window itself is never shown, so none of its children is visible on screen. What sets
    // this one apart is that it was hidden explicitly, and the frame code must look at that.
    hidden->hide();

    // Draws onto a fresh black image at each call, so a pixel of another colour can come from the
    // frame code alone.
    auto paint = [&] {
        QImage image(100, 60, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        paint3dFrames(&window, painter);
        return image;
    };
    const QRgb dark = qRgb(0x80, 0x80, 0x80), white = qRgb(0xFF, 0xFF, 0xFF), black = qRgb(0, 0, 0);

    QCOMPARE(paint().pixel(9, 9), black); // plain look: nothing

    setThreeDMode(ThreeDLook::FirstLibrary);
    const QImage image = paint();
    // The upper and left edges are dark, the lower and right ones white. The corners show who owns
    // them: (9,9) is dark, (30,9) belongs to the white right edge and (9,18) to the white lower
    // edge, while (30,18) stays black because neither white line reaches it.
    const struct {
        int x, y;
        QRgb colour;
    } pixels[] = {
        {9, 9, dark},    {29, 9, dark},   {30, 9, white},  {9, 17, dark},   {9, 18, white},
        {29, 18, white}, {30, 17, white}, {30, 18, black}, {10, 10, black}, // inside untouched
        {49, 9, black},                                                     // untagged control
        {49, 39, black},                                                    // hidden control
    };
    for (const auto& p : pixels)
        QVERIFY2(image.pixel(p.x, p.y) == p.colour, qPrintable(QStringLiteral("%1,%2").arg(p.x).arg(p.y)));
}

// Expected positions follow from the real screen size. On a screen 800 wide, a window 200 wide at
// 750 would end at 950 and is moved to 600. One wider than the screen cannot fit on both sides;
// there the left edge wins and it goes to 0. Coordinates that already fit are left alone.
void WindowServicesTest::keepOnScreen_data() {
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QPoint>("after"); // relative to the screen's top left
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width(), h = screen.height();
    QTest::newRow("inside stays") << QRect(100, 100, 200, 100) << QPoint(100, 100);
    QTest::newRow("past the right edge") << QRect(w - 50, 100, 200, 100) << QPoint(w - 200, 100);
    QTest::newRow("past the bottom") << QRect(100, h - 10, 200, 100) << QPoint(100, h - 100);
    QTest::newRow("past both") << QRect(w + 30, h + 30, 200, 100) << QPoint(w - 200, h - 100);
    QTest::newRow("off the top left") << QRect(-40, -30, 200, 100) << QPoint(0, 0);
    QTest::newRow("wider than the screen") << QRect(100, 100, w + 100, 100) << QPoint(0, 100);
}

void WindowServicesTest::keepOnScreen() {
    QFETCH(QRect, before);
    QFETCH(QPoint, after);
    // The primary screen need not start at 0,0 on a desktop with several screens, so positions are
    // shifted by its corner on the way in and back again for the comparison.
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    // Never shown, so it has no title bar or border yet and its frame is the same as its geometry.
    // The call below needs the leading colons, as the test slot of the same name hides the
    // function.
    QWidget window;
    window.setGeometry(before.translated(origin));
    ::keepOnScreen(&window);
    QCOMPARE(window.frameGeometry().topLeft() - origin, after);
}

// Sideways the window is centred; the divisor applies to the free height. With 500 free pixels,
// 2.0 gives 250 from the top and 2.5 gives 200, a little higher. A window 50 taller than the
// screen has -50 free and lands at -20: the top edge is not pulled back onto the screen.
void WindowServicesTest::placeOnScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<QPoint>("expected"); // relative to the screen's top left
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width(), h = screen.height();
    QTest::newRow("centred") << QSize(200, 100) << 2.0 << QPoint((w - 200) / 2, (h - 100) / 2);
    QTest::newRow("a little higher") << QSize(200, 100) << 2.5 << QPoint((w - 200) / 2, int((h - 100) / 2.5));
    QTest::newRow("taller than the screen")
        << QSize(200, h + 50) << 2.5 << QPoint((w - 200) / 2, int(-50 / 2.5));
}

void WindowServicesTest::placeOnScreen() {
    QFETCH(QSize, size);
    QFETCH(double, divisor);
    QFETCH(QPoint, expected);
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    QWidget window;
    // Starts away from both the corner and the expected place, so that a call that moved nothing
    // or added to the old position would be noticed.
    window.setGeometry(QRect(origin + QPoint(7, 9), size));
    ::placeOnScreen(&window, divisor);
    QCOMPARE(window.frameGeometry().topLeft() - origin, expected);
}

// The first line is a header and does not count. With room for 10, 12 lines leave 11 and 11 leave
// exactly 10, both enough; 10 leave 9 and are not. A selection on the header, index 0, or none at
// all, index -1, needs no scrolling however long the list is.
void WindowServicesTest::listNeedsScrolling_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("fitting"); // lines of the window's font in the height
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("needed");
    QTest::newRow("more lines than fit") << 12 << 10 << 5 << true;
    QTest::newRow("lines after the header fill exactly") << 11 << 10 << 5 << true;
    QTest::newRow("one line short") << 10 << 10 << 5 << false;
    QTest::newRow("header selected") << 30 << 10 << 0 << false;
    QTest::newRow("nothing selected") << 30 << 10 << -1 << false;
}

void WindowServicesTest::listNeedsScrolling() {
    QFETCH(int, lines);
    QFETCH(int, fitting);
    QFETCH(int, selected);
    QFETCH(bool, needed);
    QWidget window;
    auto* list = new TabListBox(&window);
    QStringList content;
    for (int i = 0; i < lines; ++i)
        content << QString::number(i);
    list->setLines(content);
    list->setSelectedIndex(selected);
    // Measured in the window's font, not the list's. With a line height of 16 and 10 fitting
    // lines, the height passed is 10 * 16 + 15 = 175, and whole division by 16 still gives 10.
    const int lineHeight = QFontMetrics(window.font()).height();
    // A few pixels short of another line do not count as one.
    QCOMPARE(::listNeedsScrolling(&window, list, fitting * lineHeight + lineHeight - 1), needed);
}

void WindowServicesTest::editMenuOfLineEdit_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectPart");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("clipboardText");
    // Undo, Cut, Copy, Paste, Delete, Select All.
    QTest::addColumn<QList<bool>>("enabled");
    // Paste and Delete need a box that can be edited, and so do Undo and Cut; a read-only box
    // offers Copy and Select All at most. The empty field shows that Select All needs text, while
    // Paste needs just the clipboard.
    QTest::newRow("editable, part selected, edited")
        << false << "hello" << true << true << true << QList<bool>{true, true, true, true, true, true};
    QTest::newRow("editable, nothing selected, empty clipboard")
        << false << "hello" << false << false << false
        << QList<bool>{false, false, false, false, false, true};
    QTest::newRow("read-only, part selected, edited")
        << true << "hello" << true << true << true << QList<bool>{false, false, true, false, false, true};
    QTest::newRow("empty field") << false << "" << false << false << true
                                 << QList<bool>{false, false, false, true, false, false};
}

void WindowServicesTest::editMenuOfLineEdit() {
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    QFETCH(bool, selectPart);
    QFETCH(bool, edited);
    QFETCH(bool, clipboardText);
    QFETCH(QList<bool>, enabled);

    // The clipboard outlives a row, so it is set in both cases; an empty text has to count as
    // nothing to paste.
    QApplication::clipboard()->setText(clipboardText ? "pasted" : "");
    QLineEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The difference is the undo history: insert() leaves a step that can be undone, while
    // setText() clears the history and so stands for a box nobody has typed in.
    if (edited) {
        box.insert(text);
    } else {
        box.setText(text);
    }
    box.setReadOnly(readOnly);
    // Set after the text, since changing the text would drop the selection. Three characters from
    // position 1 are "ell" of "hello".
    if (selectPart) box.setSelection(1, 3);

    // One box serves both languages: closing the menu without a choice changes nothing in it, so
    // the same enabled states are expected again, now under the other captions.
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        const MenuSeen seen = watchEditMenu([&] { showEditContextMenu(&box, 2); });
        QVERIFY(seen.opened);
        const QStringList captions =
            german ? QStringList{QString::fromUtf8("&Rückgängig"),
                                 "-",
                                 "&Ausschneiden",
                                 "&Kopieren",
                                 QString::fromUtf8("&Einfügen"),
                                 QString::fromUtf8("&Löschen"),
                                 "-",
                                 "Alles &markieren"}
                   : QStringList{"&Undo", "-", "&Cut", "C&opy", "&Paste", "Cl&ear", "-", "&Select All"};
        QCOMPARE(seen.captions, captions);
        QCOMPARE(commandsEnabled(seen), enabled);
    }
}

void WindowServicesTest::editMenuCommandsActOnTheBox() {
    QLineEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText("abcdef");
    box.setSelection(1, 2); // "bc"
    // Clear removes the selection without being a Cut: "bc" goes out of "abcdef" and "adef"
    // remains.
    watchEditMenu([&] { showEditContextMenu(&box, 2); }, "Cl&ear");
    QCOMPARE(box.text(), QStringLiteral("adef"));

    watchEditMenu([&] { showEditContextMenu(&box, 2); }, "&Select All");
    QCOMPARE(box.selectedText(), QStringLiteral("adef"));

    // Everything selected: nothing more to select.
    const MenuSeen seen = watchEditMenu([&] { showEditContextMenu(&box, 2); });
    // Undo is on because the deletion above left a step behind. Select All is off although the box
    // has text, since the selection already covers it.
    QCOMPARE(commandsEnabled(seen), (QList<bool>{true, true, true, true, true, false}));

    QApplication::clipboard()->setText("XY");
    // Moving the cursor drops the selection left by Select All. Otherwise the paste would replace
    // the whole text instead of going in after the "a".
    box.setCursorPosition(1);
    watchEditMenu([&] { showEditContextMenu(&box, 2); }, "&Paste");
    QCOMPARE(box.text(), QStringLiteral("aXYdef"));
}

void WindowServicesTest::editMenuOfPlainTextEdit() {
    QApplication::clipboard()->setText("clip");
    QPlainTextEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setPlainText("line one\nline two");
    box.setReadOnly(true);
    // The anchor is set at 0 and the cursor moved to 4 with the anchor kept, which selects "line".
    // The changed cursor is a copy and takes effect once it is set back into the box.
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);

    MenuSeen seen = watchEditMenu([&] { showEditContextMenu(&box, 2); });
    QVERIFY(seen.opened);
    QCOMPARE(commandsEnabled(seen), (QList<bool>{false, false, true, false, false, true}));

    // The selection made above has to survive this change, because the cut that follows works on
    // it.
    box.setReadOnly(false);
    watchEditMenu([&] { showEditContextMenu(&box, 2); }, "&Cut");
    QCOMPARE(box.toPlainText(), QStringLiteral(" one\nline two"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line"));
    seen = watchEditMenu([&] { showEditContextMenu(&box, 2); });
    // After the cut there is something to undo and the cut word to paste, but nothing is selected
    // any more, so Cut, Copy and Delete are off.
    QCOMPARE(commandsEnabled(seen), (QList<bool>{true, false, false, true, false, true}));
}

void WindowServicesTest::editMenuOnlyForTheRightButton() {
    QLineEdit box("text");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Button 2 is the one that opens the menu. For other numbers the helper waits its full 30 ms,
    // so a menu that came late would be seen as well.
    for (int button : {0, 1, 4})
        QVERIFY(!watchEditMenu([&] { showEditContextMenu(&box, button); }).opened);
    // In Windows 95 mode even the right button brings up nothing here.
    setWindows95(true);
    QVERIFY(!watchEditMenu([&] { showEditContextMenu(&box, 2); }).opened);
}

void WindowServicesTest::singleInstance() {
    QTemporaryDir dir;
    // A name in a folder of its own keeps the test apart from a running program and from the other
    // tests.
    setSingleInstanceName(dir.filePath("instance"));
    activations = 0;
    activatedOwner = nullptr;
    // Two owners in one process stand for two starts of the program. They talk over the real
    // socket, so nothing distinguishes them from separate processes here.
    QObject first, second;
    // True means that this start may go on. The second gets false, having found the first one
    // listening.
    QVERIFY(checkSingleInstance(&first, &countActivation));
    QVERIFY(!checkSingleInstance(&second, &noActivation));
    // The message reaches the first start through the event loop, which runs during this repeated
    // check; comparing right away would still find 0.
    QTRY_COMPARE(activations, 1);
    QCOMPARE(activatedOwner, &first);
    // Every later start brings the first back again.
    QVERIFY(!checkSingleInstance(&second, &noActivation));
    QTRY_COMPARE(activations, 2);
    setSingleInstanceName({});
}

void WindowServicesTest::singleInstanceAfterACrash() {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    setSingleInstanceName(name);
    // From here a file stands at the socket's path with nobody behind it, so the start has to take
    // the place over and not treat the file as a running program.
    QVERIFY(leaveStaleSocket(name));
    QVERIFY(S_ISSOCK(modeOf(name)));
    activations = 0;
    QObject first, second;
    QVERIFY(checkSingleInstance(&first, &countActivation));
    // Taking over a dead socket is normal operation and leaves no message. The next start then
    // proves that the new socket really answers.
    QCOMPARE(singleInstanceProblem(), QString());
    QVERIFY(!checkSingleInstance(&second, &noActivation));
    QTRY_COMPARE(activations, 1);
    setSingleInstanceName({});
}

void WindowServicesTest::singleInstanceLeavesOthersThingsAlone_data() {
    // What stands at the socket's place, under a folder of the test's own.
    QTest::addColumn<QString>("thing");
    QTest::newRow("folder open to its group") << "group folder";
    QTest::newRow("folder open to others") << "others folder";
    QTest::newRow("folder that is a link") << "link";
    QTest::newRow("folder of another user") << "foreign folder";
    QTest::newRow("regular file at the socket path") << "file";
    QTest::newRow("folder at the socket path") << "folder";
}

void WindowServicesTest::singleInstanceLeavesOthersThingsAlone() {
    QFETCH(QString, thing);
    QTemporaryDir dir;
    const QString real = dir.filePath("real");
    QVERIFY(QDir().mkdir(real));
    // The mode passed to a new folder passes through the process's umask; setting it explicitly
    // gives a known private folder for the cases below to depart from.
    QVERIFY(chmod(QFile::encodeName(real).constData(), 0700) == 0);
    QString folder = real;
    if (thing == "group folder" || thing == "others folder") {
        // 0750 lets the group read and enter, 0701 lets others merely enter. Either is enough for
        // the folder to be refused.
        QVERIFY(chmod(QFile::encodeName(real).constData(), thing == "group folder" ? 0750 : 0701) == 0);
    } else if (thing == "link") {
        // The target itself is private, so it is the link alone that leads to the refusal.
        folder = dir.filePath("link");
        QVERIFY(QFile::link(real, folder));
    } else if (thing == "foreign folder") {
        // Giving a folder away needs root; for an ordinary user the row is skipped.
        if (geteuid() != 0) QSKIP("only root can give a folder to another user");
        QVERIFY(chown(QFile::encodeName(real).constData(), 65534, 65534) == 0);
    }
    const QString name = folder + "/instance";
    if (thing == "file") QVERIFY(writeBytes(name, "kept as it is"));
    if (thing == "folder") QVERIFY(QDir().mkdir(name));
    // Taken before the start, so the comparison at the end shows that the folder was neither
    // tightened nor replaced.
    const mode_t folderMode = modeOf(folder);
    setSingleInstanceName(name);

    activations = 0;
    QObject first, second;
    // A refused place does not stop the program: the start goes ahead without the check and leaves
    // a message instead.
    QVERIFY(checkSingleInstance(&first, &countActivation));
    // Fetched while English is set and kept as a text, because the second start below produces its
    // message in German.
    const QString english = singleInstanceProblem();
    QVERIFY(english.contains(thing == "file" || thing == "folder" ? name : folder));
    // Nobody listens, so a second start runs as well instead of ending; it says so in
    // the language of the moment.
    setGermanLanguage(true);
    QVERIFY(checkSingleInstance(&second, &noActivation));
    setGermanLanguage(false);
    QVERIFY(singleInstanceProblem().contains(QString::fromUtf8("läuft ohne die Prüfung")));
    QVERIFY(!english.contains(QString::fromUtf8("läuft")));
    // Nothing is expected to happen, so there is no value to wait for; the pause lets events run
    // that would raise the count if somebody were listening after all.
    QTest::qWait(50);
    QCOMPARE(activations, 0);

    QCOMPARE(modeOf(folder), folderMode);
    // What stood at the path must be unchanged. In the other cases the real folder has to be
    // empty, and QDir::System is part of that listing because sockets are left out without it.
    if (thing == "file")
        QCOMPARE(fileBytes(name), QByteArray("kept as it is"));
    else if (thing == "folder")
        QVERIFY(S_ISDIR(modeOf(name)));
    else
        QVERIFY(QDir(real)
                    .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    setSingleInstanceName({});
}

void WindowServicesTest::singleInstanceDefaultFolder_data() {
    // What is at "quillmar" in the cache folder before the start; without a runtime
    // folder unless named.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("used");
    QTest::newRow("nothing: a private folder is made") << "nothing" << true;
    QTest::newRow("a private folder") << "private folder" << true;
    QTest::newRow("a socket an earlier version left") << "stale socket" << true;
    QTest::newRow("a folder open to others") << "open folder" << false;
    QTest::newRow("a link to a private folder") << "link" << false;
    QTest::newRow("a regular file") << "file" << false;
    QTest::newRow("a private runtime folder") << "runtime" << true;
    QTest::newRow("a runtime folder open to others") << "open runtime" << false;
    // Another user can make any name in the temporary folder before this one starts.
    QTest::newRow("a folder of the temporary folder open to others") << "open temporary folder" << true;
    QTest::newRow("no cache folder yet") << "no cache folder" << true;
}

void WindowServicesTest::singleInstanceDefaultFolder() {
    QFETCH(QString, before);
    QFETCH(bool, used);
    QTemporaryDir temp;
    const QString runtimeFolder = temp.filePath("runtime");
    // Matches both "runtime" and "open runtime", the two rows in which the runtime folder is named
    // in the environment.
    const bool runtime = before.endsWith("runtime");
    if (runtime) {
        QVERIFY(QDir().mkdir(runtimeFolder));
        QVERIFY(chmod(QFile::encodeName(runtimeFolder).constData(), before == "runtime" ? 0700 : 0755) == 0);
    }
    // In the other rows the null value removes the variable, so a runtime folder of the machine
    // running the test cannot be picked. The guards are declared after the temporary folder and
    // therefore restore the environment before it is deleted.
    EnvironmentGuard runtimeGuard("XDG_RUNTIME_DIR",
                                  runtime ? QFile::encodeName(runtimeFolder) : QByteArray());
    EnvironmentGuard tempGuard("TMPDIR", QFile::encodeName(temp.path()));
    // In the last row two levels are missing, "home" and "cache" below it, and the start has to
    // make them.
    const QString cache = temp.filePath(before == "no cache folder" ? "home/cache" : "cache");
    if (before != "no cache folder") QVERIFY(QDir().mkdir(cache));
    EnvironmentGuard cacheGuard("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString folder = cache + "/quillmar";
    const QByteArray folderName = QFile::encodeName(folder);
    // A name in the shared temporary folder made from the user number, which others can predict.
    // Its row makes it open to everyone and still expects a working private folder under the
    // cache, so this place must not decide the outcome.
    const QByteArray temporaryName =
        QFile::encodeName(temp.filePath(QStringLiteral("quillmar-%1").arg(getuid())));
    if (before == "open temporary folder") {
        QVERIFY(mkdir(temporaryName.constData(), 0700) == 0);
        QVERIFY(chmod(temporaryName.constData(), 0777) == 0);
    }
    if (before == "private folder") QVERIFY(mkdir(folderName.constData(), 0700) == 0);
    if (before == "open folder") {
        QVERIFY(mkdir(folderName.constData(), 0700) == 0);
        // Set separately because the umask could have taken bits away from the mode given to
        // mkdir(), and the row depends on the folder being open.
        QVERIFY(chmod(folderName.constData(), 0755) == 0);
    }
    if (before == "link") {
        QVERIFY(mkdir(QFile::encodeName(temp.filePath("elsewhere")).constData(), 0700) == 0);
        QVERIFY(QFile::link(temp.filePath("elsewhere"), folder));
    }
    // Here the dead socket has the name of the folder itself, so it must go before the folder can
    // be made in its place.
    if (before == "stale socket") QVERIFY(leaveStaleSocket(folder));
    if (before == "file") QVERIFY(writeBytes(folder, "kept as it is"));
    // Zero in the rows where nothing stands there yet.
    const mode_t modeBefore = modeOf(folder);

    // An empty name selects the default place, which is worked out from the environment set up
    // above.
    setSingleInstanceName({});
    activations = 0;
    QObject first, second;
    QVERIFY(checkSingleInstance(&first, &countActivation));
    QCOMPARE(singleInstanceProblem().isEmpty(), used);
    // With a usable place the second start is turned away; with a refused one nobody listens and
    // it runs as well.
    QCOMPARE(!checkSingleInstance(&second, &noActivation), used);
    // Waited for just where somebody listens; in the other rows the count would never reach 1.
    if (used) QTRY_COMPARE(activations, 1);
    // In a runtime folder the socket lies directly under its own name. The cache folder stays
    // untouched even when the runtime folder is refused, so a bad runtime folder does not lead to
    // a second choice.
    if (runtime) {
        QCOMPARE(QFileInfo::exists(runtimeFolder + "/quillmar-instance"), used);
        QVERIFY(!QFileInfo::exists(folder));
    } else if (used) {
        // The mask takes away the file type bits, leaving the permissions: the owner alone may
        // enter.
        QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
        QVERIFY(S_ISDIR(modeOf(folder)));
        QVERIFY(S_ISSOCK(modeOf(folder + "/instance")));
    } else {
        // Compared with the type bits included, so a link turned into a folder would fail as
        // surely as changed permissions.
        QCOMPARE(modeOf(folder), modeBefore);
        if (before == "file") QCOMPARE(fileBytes(folder), QByteArray("kept as it is"));
        QVERIFY(QDir(temp.filePath("elsewhere")).isEmpty());
    }
}

// The byte 'A' asks the running program to come back. With it in front one activation is expected,
// however much follows; without it none.
void WindowServicesTest::floodIsCutShort_data() {
    QTest::addColumn<char>("first"); // the flood's first byte
    QTest::addColumn<int>("expected");
    QTest::newRow("a hand-over followed by a flood") << 'A' << 1;
    QTest::newRow("a flood of other bytes") << 'x' << 0;
}

void WindowServicesTest::floodIsCutShort() {
    QFETCH(char, first);
    QFETCH(int, expected);
    QTemporaryDir dir;
    setSingleInstanceName(dir.filePath("instance"));
    activations = 0;
    QObject owner;
    QVERIFY(checkSingleInstance(&owner, &countActivation));
    const int fd = connectRaw(dir.filePath("instance"));
    QVERIFY(fd >= 0);

    // The caller keeps writing until the connection is closed on it; what it could write
    // is all that may ever be held for it, in the server or in the system's buffers.
    const qint64 flood = 32 << 20;
    std::vector<char> chunk(64 << 10, 'x');
    chunk[0] = first;
    qint64 written = 0;
    bool closed = false;
    QElapsedTimer clock;
    clock.start();
    // Ends when the connection is cut, when the whole flood went through, or after 20 seconds, so
    // a server that merely stops reading cannot hang the test.
    while (!closed && written < flood && clock.elapsed() < 20000) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the signal sent
        // otherwise would end the test program. MSG_DONTWAIT reports full buffers instead of
        // blocking the thread that has to empty them.
        const ssize_t sent = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += sent;
            // Any successful write, even a partial one, has sent the first byte, so the special
            // one is not repeated in later chunks.
            chunk[0] = 'x';
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The server runs in this thread, so it can read or close just while events are
            // processed here.
            QTest::qWait(1);
        } else {
            // A broken pipe or a reset, meaning that the other end has closed.
            closed = true;
        }
    }
    ::close(fd);
    QVERIFY2(closed, qPrintable(QString::number(written)));
    // 4 MiB is an eighth of the flood. The shift binds tighter than the comparison, so this reads
    // as written < 4194304.
    QVERIFY2(written < 4 << 20, qPrintable(QString::number(written)));
    // Leaves time for further activations, so that the count shows one flood did not trigger
    // several.
    QTest::qWait(50);
    QCOMPARE(activations, expected);
    setSingleInstanceName({});
}

void WindowServicesTest::silentCallersAreDropped() {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    setSingleInstanceName(name);
    activations = 0;
    QObject first, second;
    QVERIFY(checkSingleInstance(&first, &countActivation));

    // Many callers at once that say nothing: most are turned away at once, the rest when
    // their time is up, and none brings the window back.
    std::vector<int> callers;
    // No events are processed in this loop, so the callers pile up before the server gets a turn.
    // That makes them arrive together instead of one after the other.
    for (int i = 0; i < 40; ++i) {
        const int fd = connectRaw(name);
        QVERIFY(fd >= 0);
        callers.push_back(fd);
    }
    // Asking again does no harm: a closed connection keeps answering with 0 or an error, and an
    // open one has nothing to read. The count therefore just grows as callers are dropped.
    auto closedCount = [&] {
        return int(std::count_if(callers.begin(), callers.end(), [](int fd) { return closedByPeer(fd); }));
    };
    // At least 30 of the 40 have to go within a second, so at most 10 silent callers are still
    // held after that; those get up to 10 seconds more.
    QTRY_VERIFY_WITH_TIMEOUT(closedCount() >= 30, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(closedCount(), 40, 10000);
    for (int fd : callers)
        ::close(fd);
    QCOMPARE(activations, 0);

    // A real start is heard again afterwards.
    QVERIFY(!checkSingleInstance(&second, &noActivation));
    QTRY_COMPARE(activations, 1);
    setSingleInstanceName({});
}

void WindowServicesTest::peerCredentials_data() {
    QTest::addColumn<QString>("socket"); // "pair": a connected pair; "pipe": no socket; "closed"
    QTest::addColumn<int>("userOffset"); // asked for: this process's user + offset
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the same user") << "pair" << 0 << true;
    QTest::newRow("the next user") << "pair" << 1 << false;
    QTest::newRow("the user before") << "pair" << -1 << false;
    QTest::newRow("a pipe, not a socket") << "pipe" << 0 << false;
    QTest::newRow("a closed descriptor") << "closed" << 0 << false;
}

void WindowServicesTest::peerCredentials() {
    QFETCH(QString, socket);
    QFETCH(int, userOffset);
    QFETCH(bool, accepted);
    int fds[2] = {-1, -1};
    // A pipe has descriptors like a socket but no peer to ask about, so the question itself fails
    // and has to count as a refusal.
    if (socket == "pipe")
        QVERIFY(pipe(fds) == 0);
    else
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
    // The array keeps the numbers although nothing is open behind them any more.
    if (socket == "closed") {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // Added as signed numbers so that -1 works: user 1000 gives 999. For root, 0 - 1 turns into
    // the largest unsigned value, which is not this user either.
    const unsigned user = unsigned(int(geteuid()) + userOffset);
    QCOMPARE(socketPeerIsUser(fds[0], user), accepted);
    // Closing the numbers a second time could hit a descriptor that was opened in the meantime.
    if (socket != "closed") {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

void WindowServicesTest::noHandOverToAnotherUser() {
    if (geteuid() != 0) QSKIP("only root can listen as another user");
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    // A socket bound here, but listened at by a process of another user: the system then
    // names that user as the one who answers.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(name);
    QVERIFY(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
    // The child shares the already bound socket. It stays open in the parent, so it goes on
    // listening after the child has ended.
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, since the right to do so is gone once the user has been
        // changed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        // _exit() leaves without running destructors or exit handlers, so the child does not
        // delete the temporary folder or take down Qt for the parent. The codes tell the failures
        // apart: 1 for the change of user, 2 for listen().
        _exit(listen(listener, 4) == 0 ? 0 : 2);
    }
    int status = 0;
    // Waiting for the end of the child also makes sure that the socket listens before the start
    // below connects to it.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    setSingleInstanceName(name);
    QObject owner;
    // Somebody answers, but as a different user, so this start neither hands over nor takes the
    // place; it runs on and names the path in its message.
    QVERIFY(checkSingleInstance(&owner, &noActivation));
    QVERIFY(singleInstanceProblem().contains(name));
    // The stranger was told nothing.
    const int accepted = accept(listener, nullptr, nullptr);
    // There is a connection to accept, so the start did call and then decided by who answered.
    QVERIFY(accepted >= 0);
    char byte = 0;
    // Zero means closed with nothing sent. A byte sent would give 1, and a connection still open
    // would give -1.
    QCOMPARE(recv(accepted, &byte, 1, MSG_DONTWAIT), ssize_t(0));
    ::close(accepted);
    ::close(listener);
    // The other user's socket is still there and was not cleared away as a dead one.
    QVERIFY(S_ISSOCK(modeOf(name)));
    setSingleInstanceName({});
}

void WindowServicesTest::dropsAreRefusedExceptWhereTaken() {
    // A target that takes drops, beside controls that take none.
    class Target : public QWidget {
      public:
        using QWidget::QWidget;
        int drops = 0;

      protected:
        void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
        void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
        void dropEvent(QDropEvent* e) override {
            ++drops;
            e->acceptProposedAction();
        }
    };
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    auto* target = new Target(&window);
    // Set before the refusal is applied to the window, which has to notice it and leave this child
    // alone.
    target->setAcceptDrops(true);
    refuseDropsIn(&window);
    // Added after the refusal on purpose: controls that come later must be covered as well.
    // Processing events gives any delayed handling of the new child its turn.
    auto* later = new QLabel(QStringLiteral("later"), &window);
    QCoreApplication::processEvents();
    QMimeData data;
    data.setText(QStringLiteral("C:\\OLD\\A.DLL"));
    const auto entered = [&data](QWidget* w) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &data, Qt::LeftButton, {});
        // Marked as accepted beforehand, so a false result means that the event was actively
        // refused and not merely left untouched.
        enter.setAccepted(true);
        QApplication::sendEvent(w, &enter);
        return enter.isAccepted();
    };
    QVERIFY(!entered(&window));
    QVERIFY(!entered(button));
    QVERIFY(!entered(later));
    QVERIFY(entered(target));
    // Handed directly to dragFeedback(), without going through the window, to check its answer to
    // a move by itself.
    QDragMoveEvent move(QPoint(3, 3), Qt::MoveAction, &data, Qt::LeftButton, {});
    move.setAccepted(true);
    dragFeedback(button, &move);
    QVERIFY(!move.isAccepted());
    // Leaving is left to Qt.
    QDragLeaveEvent leave;
    dragFeedback(button, &leave);
}

void WindowServicesTest::pressOnWindows95OnlyThere() {
    QPushButton button(QStringLiteral("Start"));
    button.resize(80, 30);
    // Counted through the button's own signals, which is what the rest of a program would see of a
    // press.
    int presses = 0, releases = 0;
    QObject::connect(&button, &QPushButton::pressed, [&] { ++presses; });
    QObject::connect(&button, &QPushButton::released, [&] { ++releases; });
    setWindows95(false);
    pressOnWindows95(&button);
    QCOMPARE(presses, 0);
    setWindows95(true);
    pressOnWindows95(&button);
    // A whole click is expected: one press, one release and the button up again, so that it does
    // not stay sunk.
    QCOMPARE(presses, 1);
    QCOMPARE(releases, 1);
    QVERIFY(!button.isDown());
    // Called while the Windows 95 flag is still on, so it is the missing button that has to be
    // tolerated here and not the flag that ends the call early.
    pressOnWindows95(nullptr);
    setWindows95(false);
}

// Supplies main() with an application object, which widgets, clipboard and screen need. The
// include after it brings in the generated meta-object code; it is needed because the class with
// Q_OBJECT stands in a source file and not in a header.
QTEST_MAIN(WindowServicesTest)
#include "WindowServicesTest.moc"
