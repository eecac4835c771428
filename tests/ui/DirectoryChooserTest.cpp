// Tests of the directory chooser: the bracket entries, walking up, down and across drives,
// a drive without its medium, the two jump buttons, OK, Cancel and the captions.
#include "viewers/window/DirectoryChooser.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/window/WindowServices.h"
#include "platform/Drives.h"
#include "platform/Kernel.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// runDirectoryChooser() is modal and returns only once the dialog is closed, so a test has to
// register its step here before that call. The step may capture the test's locals by reference,
// because the call runs it while those locals are still in scope. It has to close the dialog at
// its end.
void whenShown(std::function<void(QDialog*)> step) {
    modal::whenShown(QStringLiteral("directoryChooser"),
                     [step](QWidget* w) { step(static_cast<QDialog*>(w)); });
}

// The object names tie these helpers to the chooser's widgets. findChild() returns null for a name
// it does not find, and the callers use the pointer directly.
QListWidget* listOf(QDialog* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("directoryList"));
}
// A plain QWidget is enough here: the tool tip, the geometry and grab() that the tests need all
// belong to that class.
QWidget* labelOf(QDialog* dialog) {
    return dialog->findChild<QWidget*>(QStringLiteral("pathLabel"));
}
QPushButton* button(QDialog* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Copies the texts in row order. The copy stays usable after the list is refilled or the dialog is
// gone, and comparing it with an expected list checks the sorting as well as the content.
QStringList entries(QDialog* dialog) {
    QStringList out;
    QListWidget* list = listOf(dialog);
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// What the path label shows: its tool tip carries the whole path even when the text is cut.
QString shownPath(QDialog* dialog) {
    return labelOf(dialog)->toolTip();
}

// Activates an entry by double click or by Enter, as the user would.
void activate(QDialog* dialog, const QString& entry, bool byEnter) {
    QListWidget* list = listOf(dialog);
    // The whole text has to match, brackets and case included: "[Fonts]" is found as it is spelt
    // on disk, although the path shown afterwards says FONTS.
    const auto found = list->findItems(entry, Qt::MatchExactly);
    // On failure this returns from activate() only. The calling step carries on and still reaches
    // the line that closes the dialog.
    QVERIFY2(!found.isEmpty(), qPrintable(entry + " missing in " + entries(dialog).join(' ')));
    list->setCurrentItem(found.first());
    if (byEnter) {
        // The key goes to the list and not to the dialog, so walksUpAndDown() can tell whether
        // Enter also reaches a default button and closes the window.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        list->doItemsLayout(); // refilled lists lay their items out lazily
        // visualItemRect() counts in viewport coordinates, which is why the double click is sent
        // to the viewport and not to the list itself.
        const QPoint centre = list->visualItemRect(found.first()).center();
        modal::doubleClick(list->viewport(), centre);
    }
}

} // namespace

class DirectoryChooserTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rootHasNoParentEntry();
    void walksUpAndDown_data();
    void walksUpAndDown();
    void driveWithoutMediumKeepsDirectory();
    void drivesReturnToTheirLastDirectory();
    void startsInSystemDirectory_data();
    void startsInSystemDirectory();
    void jumpButtons();
    void confirmOrCancel_data();
    void confirmOrCancel();
    void captions_data();
    void captions();
    void engravedLabel();
    void dialogLookFollowsThreeDMode();
    void driveMessageWithNormalPointer();
    void rootStartAfterAnEarlierWalk_data();
    void rootStartAfterAnEarlierWalk();
    void onlyDirectoriesAreEntries();
    void drivesAreReadForEveryListing();
    void namesThatAreNoUtf8LeadOn_data();
    void namesThatAreNoUtf8LeadOn();

  private:
    std::unique_ptr<fixture::TestPrefix> prefix;
    // The host directory behind drive D:. It is deleted with this object, so it has to live as
    // long as the mapping is used.
    std::unique_ptr<QTemporaryDir> driveD;
    // Takes the place of real message boxes and beeps, so a test can read what would have been
    // shown and no box waits for a user.
    std::unique_ptr<RecordingSeam> recorder;
    QString startAt;          // where the chooser starts
    DirectoryHandOver result; // what it handed back
};

void DirectoryChooserTest::initTestCase() {
    prefix = std::make_unique<fixture::TestPrefix>();
    QDir c(prefix->driveC());
    // The mixed case matters: the entry has to read "[Fonts]" while the path shown after entering
    // it reads C:\WINDOWS\FONTS.
    c.mkpath(QStringLiteral("WINDOWS/Fonts"));
    // A leading dot hides a name on Unix. The walk expects it in the listing all the same, sorted
    // before "[Fonts]".
    c.mkpath(QStringLiteral("WINDOWS/.hidden"));
    // Tests that need directories of their own put them below this one, where no other test
    // compares a listing.
    c.mkpath(QStringLiteral("Games"));
    // Serves as the start path that exists but is a file. It also shows that files get no entry,
    // since the exact listing of C:\WINDOWS leaves it out.
    prefix->writeC(QStringLiteral("WINDOWS/WIN.INI"), QByteArray("[windows]\r\n"));
    driveD = std::make_unique<QTemporaryDir>();
    // Two levels, so that a test can start well below the root of a drive other than C:.
    QDir(driveD->path()).mkpath(QStringLiteral("TOOLS/BIN"));
    prefix->mapDrive(QLatin1Char('d'), driveD->path());
    // A drive whose medium is missing: its link points at nothing.
    prefix->mapDrive(QLatin1Char('a'), driveD->path() + QStringLiteral("/no-medium"));
}

// Language, 3-D look and Windows 95 mode are set through global functions and would carry over
// from one test to the next. Every test therefore begins in English with the plain look and
// changes only what it is about.
void DirectoryChooserTest::init() {
    recorder = std::make_unique<RecordingSeam>();
    setGermanLanguage(false);
    setThreeDMode(ThreeDLook::Plain);
    setWindows95(false);
    startAt = QStringLiteral("C:\\WINDOWS");
    // Both fields start with text that no test expects. A result that was not filled in can then
    // not pass for the empty mark of a cancelled dialog.
    result = {QStringLiteral("stale"), QStringLiteral("stale")};
}

// Runs after a failed test too. Dropping the recorder also drops its onMessageBox callback, which
// may hold references to locals of the test that has just ended.
void DirectoryChooserTest::cleanup() {
    recorder.reset();
}

void DirectoryChooserTest::cleanupTestCase() {
    driveD.reset();
    prefix.reset();
}

void DirectoryChooserTest::rootHasNoParentEntry() {
    startAt = QStringLiteral("C:\\");
    QStringList seen;
    QString path;
    // The step only copies values out and the comparisons follow after the call. A QCOMPARE
    // failing in here would return before reject() and leave the dialog open.
    whenShown([&](QDialog* d) {
        seen = entries(d);
        path = shownPath(d);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(path, QStringLiteral("C:\\"));
    QVERIFY(!seen.contains(QStringLiteral("[..]")));
    // Subdirectories as spelt on disk, then every mapped drive, also the one without medium.
    QCOMPARE(seen, (QStringList{"[Games]", "[WINDOWS]", "[-a-]", "[-c-]", "[-d-]"}));
}

void DirectoryChooserTest::walksUpAndDown_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("double click") << false;
    QTest::newRow("enter") << true;
}

// Walks from C:\WINDOWS into Fonts, back up, into SYSTEM, and up twice, which ends at C:\. Each
// activate() needs the entry to be in the list the previous one produced, so a step that leads to
// the wrong place fails at the next one.
void DirectoryChooserTest::walksUpAndDown() {
    QFETCH(bool, byEnter);
    QStringList windowsEntries, systemEntries;
    QString afterDown, afterUp;
    bool stillOpen = false;
    whenShown([&](QDialog* d) {
        windowsEntries = entries(d);
        activate(d, QStringLiteral("[Fonts]"), byEnter);
        afterDown = shownPath(d);
        activate(d, QStringLiteral("[..]"), byEnter);
        activate(d, QStringLiteral("[SYSTEM]"), byEnter);
        systemEntries = entries(d);
        activate(d, QStringLiteral("[..]"), byEnter);
        activate(d, QStringLiteral("[..]"), byEnter);
        afterUp = shownPath(d);
        // Has to be read before reject(), which hides the dialog in any case.
        stillOpen = d->isVisible();
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    // Hidden directories are offered too.
    QCOMPARE(windowsEntries,
             (QStringList{"[..]", "[.hidden]", "[Fonts]", "[SYSTEM]", "[-a-]", "[-c-]", "[-d-]"}));
    // The path is in upper case although the entry was spelt "[Fonts]".
    QCOMPARE(afterDown, QStringLiteral("C:\\WINDOWS\\FONTS"));
    // SYSTEM has no subdirectories, so only the parent entry and the drives are left.
    QCOMPARE(systemEntries, (QStringList{"[..]", "[-a-]", "[-c-]", "[-d-]"}));
    QCOMPARE(afterUp, QStringLiteral("C:\\"));
    QVERIFY2(stillOpen, "Enter in the list must not close the dialog");
    // An ordinary walk raises no message, even though the listings include drive A: without its
    // medium.
    QVERIFY(recorder->boxes.empty());
}

// Picks drive A: from C:\WINDOWS. The chooser has to report the missing disk and then stay where
// it was, with path and list unchanged.
void DirectoryChooserTest::driveWithoutMediumKeepsDirectory() {
    QString path;
    QStringList seen;
    whenShown([&](QDialog* d) {
        activate(d, QStringLiteral("[-a-]"), false);
        path = shownPath(d);
        seen = entries(d);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text,
             QStringLiteral("There is no disk in drive A:, or the drive door is open.\n\n"
                            "Insert a disk in drive A:, close the door, and retry the "
                            "operation."));
    // 48 is 0x30, the value of MB_ICONEXCLAMATION. MB_OK is zero, so the box has a single OK
    // button.
    QCOMPARE(recorder->boxes[0].type, 48u);
    QVERIFY(!recorder->beeps.empty());
    // Only the first beep is compared. It has to carry the same value as the icon of the box.
    QCOMPARE(recorder->beeps.front(), 48u);
    QCOMPARE(path, QStringLiteral("C:\\WINDOWS"));
    // "[SYSTEM]" is a subdirectory of C:\WINDOWS, so its presence shows that the list still
    // belongs to the old directory and not just the path label.
    QVERIFY(seen.contains(QStringLiteral("[SYSTEM]")));
    // A rejected dialog leaves the mark empty and hands back the directory it started in.
    QCOMPARE(result.DirectoryChosenMark, QString());
    QCOMPARE(result.ChosenDirectory, QStringLiteral("C:\\WINDOWS"));
}

// The first "[-d-]" has to open D: at its root, because "[TOOLS]" is looked up right after it.
// Leaving for C: and coming back then has to lead to D:\TOOLS again, so each drive keeps its own
// directory while another one is shown.
void DirectoryChooserTest::drivesReturnToTheirLastDirectory() {
    QString onD, backOnC, againOnD, sameDrive;
    whenShown([&](QDialog* d) {
        activate(d, QStringLiteral("[-d-]"), false);
        activate(d, QStringLiteral("[TOOLS]"), false);
        onD = shownPath(d);
        activate(d, QStringLiteral("[-c-]"), false);
        backOnC = shownPath(d);
        activate(d, QStringLiteral("[-d-]"), false);
        againOnD = shownPath(d);
        // Picking the drive that is shown now goes to its root.
        activate(d, QStringLiteral("[-d-]"), false);
        sameDrive = shownPath(d);
        d->accept();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(onD, QStringLiteral("D:\\TOOLS"));
    QCOMPARE(backOnC, QStringLiteral("C:\\WINDOWS"));
    QCOMPARE(againOnD, QStringLiteral("D:\\TOOLS"));
    QCOMPARE(sameDrive, QStringLiteral("D:\\"));
}

// Three starts that name no directory: nothing at all, a path that does not exist, and a path that
// exists but is a file.
void DirectoryChooserTest::startsInSystemDirectory_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << QStringLiteral("C:\\NOWHERE");
    QTest::newRow("a file") << QStringLiteral("C:\\WINDOWS\\WIN.INI");
}

void DirectoryChooserTest::startsInSystemDirectory() {
    QFETCH(QString, start);
    startAt = start;
    QString path;
    whenShown([&](QDialog* d) {
        path = shownPath(d);
        button(d, "cancelButton")->click();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(path, QStringLiteral("C:\\WINDOWS\\SYSTEM"));
    // Cancelling hands back the directory the chooser fell back to, not the unusable path it was
    // given. The caller gets a usable directory even then.
    QCOMPARE(result.ChosenDirectory, systemDirectory());
    QCOMPARE(result.DirectoryChosenMark, QString());
}

// Starting two levels down on D: makes the first button cross to another drive. The second is
// pressed from C:\WINDOWS, so both have to go to a fixed place whatever is shown.
void DirectoryChooserTest::jumpButtons() {
    startAt = QStringLiteral("D:\\TOOLS\\BIN");
    QString afterWindows, afterSystem;
    whenShown([&](QDialog* d) {
        button(d, "windowsButton")->click();
        afterWindows = shownPath(d);
        button(d, "systemButton")->click();
        afterSystem = shownPath(d);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(afterWindows, QStringLiteral("C:\\WINDOWS"));
    QCOMPARE(afterSystem, QStringLiteral("C:\\WINDOWS\\SYSTEM"));
}

// The step enters SYSTEM before it closes the dialog, so the two outcomes differ: confirming gives
// the mark "f" and C:\WINDOWS\SYSTEM, cancelling gives an empty mark and the start, C:\WINDOWS.
void DirectoryChooserTest::confirmOrCancel_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("ok") << "ok"
                        << "f"
                        << "C:\\WINDOWS\\SYSTEM";
    // A single click on the path label counts as OK and closes the dialog.
    QTest::newRow("path label") << "label"
                                << "f"
                                << "C:\\WINDOWS\\SYSTEM";
    QTest::newRow("cancel") << "cancel"
                            << ""
                            << "C:\\WINDOWS";
    QTest::newRow("escape") << "escape"
                            << ""
                            << "C:\\WINDOWS";
}

void DirectoryChooserTest::confirmOrCancel() {
    QFETCH(QString, how);
    QFETCH(QString, mark);
    QFETCH(QString, chosen);
    bool closedAtOnce = false;
    whenShown([&](QDialog* d) {
        activate(d, QStringLiteral("[SYSTEM]"), false);
        // The last branch has no name of its own: a value of "how" that is not ok, cancel or
        // escape clicks the path label. A new row needs a branch here or it tests the label again.
        if (how == QLatin1String("ok"))
            button(d, "okButton")->click();
        else if (how == QLatin1String("cancel"))
            button(d, "cancelButton")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(labelOf(d), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        // Read inside the step, so it shows that the click or key itself hid the dialog, before
        // the modal call has returned.
        closedAtOnce = !d->isVisible();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QVERIFY(closedAtOnce);
    QCOMPARE(result.DirectoryChosenMark, mark);
    QCOMPARE(result.ChosenDirectory, chosen);
}

// The ampersands belong to the expected texts: text() returns a caption with its shortcut marker,
// although the button draws the next letter underlined instead.
void DirectoryChooserTest::captions_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("windowsCaption");
    QTest::addColumn<QString>("systemCaption");
    QTest::newRow("german") << true << QString::fromUtf8("Verzeichnis wählen") << "&Windows-Verzeichnis"
                            << "&System-Verzeichnis";
    QTest::newRow("english") << false << "Select Directory"
                             << "&Windows-Directory"
                             << "&System-Directory";
}

void DirectoryChooserTest::captions() {
    QFETCH(bool, german);
    QFETCH(QString, title);
    QFETCH(QString, windowsCaption);
    QFETCH(QString, systemCaption);
    // Has to come before the chooser is run, so that its captions are made in this language.
    setGermanLanguage(german);
    QString seenTitle, seenWindows, seenSystem, seenOk, seenCancel;
    // Each check is joined with the value so far, so one button that does not fit keeps the result
    // false whatever the later ones say.
    bool fits = true;
    whenShown([&](QDialog* d) {
        seenTitle = d->windowTitle();
        seenWindows = button(d, "windowsButton")->text();
        seenSystem = button(d, "systemButton")->text();
        seenOk = button(d, "okButton")->text();
        seenCancel = button(d, "cancelButton")->text();
        // Nothing cut off: every button at least as large as its text needs, all inside.
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            fits = fits && b->width() >= b->sizeHint().width() && b->height() >= b->sizeHint().height() &&
                   d->rect().contains(b->geometry());
        }
        // geometry() is relative to the parent widget, so these comparisons with the dialog's
        // rect() hold only for direct children. A container put around them would need mapped
        // coordinates.
        fits =
            fits && d->rect().contains(labelOf(d)->geometry()) && d->rect().contains(listOf(d)->geometry());
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenWindows, windowsCaption);
    QCOMPARE(seenSystem, systemCaption);
    // The expected text is looked up by number after the call, while the language of this row is
    // still set, so the same line serves both rows.
    QCOMPARE(seenOk, userText(84));
    QCOMPARE(seenCancel, userText(85));
    // If the lookup gave an empty text, both sides of the comparison above could be empty and
    // still match.
    QVERIFY(!seenCancel.isEmpty());
    QVERIFY(fits);
}

// The label is engraved if either 3-D look is set or Windows 95 mode is on, and flat only if
// neither is. The four cases cover each condition alone, and engraving is recognised by its
// pixels.
void DirectoryChooserTest::engravedLabel() {
    struct Case {
        ThreeDLook threeD;
        bool win95;
        bool engraved;
    } cases[] = {{ThreeDLook::Plain, false, false},
                 {ThreeDLook::FirstLibrary, false, true},
                 {ThreeDLook::SecondLibrary, false, true},
                 {ThreeDLook::Plain, true, true}};
    for (const Case& c : cases) {
        setThreeDMode(c.threeD);
        setWindows95(c.win95);
        QImage shot;
        whenShown([&](QDialog* d) {
            shot = labelOf(d)->grab().toImage();
            d->reject();
        });
        result = runDirectoryChooser(nullptr, startAt);
        // The image is still null if the step did not run or nothing was drawn, and the pixel
        // checks below would then mean nothing.
        QVERIFY(!shot.isNull());
        // The cases run in a loop and not as data rows, so the message has to say which one
        // failed.
        const QString where = QStringLiteral("3-D look %1, Windows 95 %2").arg(int(c.threeD)).arg(c.win95);
        // Samples one point three pixels from the left edge at half height. An engraved label has
        // the grey C0C0C0 there, a flat one must have some other colour.
        const bool grey = shot.pixelColor(3, shot.height() / 2) == QColor(0xC0, 0xC0, 0xC0);
        QVERIFY2(grey == c.engraved, qPrintable(where));
        // An engraved label must contain at least one pure white pixel and a flat one none at all.
        // Each comparison adds 1 or 0, and comparing (white > 0) with the expectation checks both
        // directions.
        int white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                white += shot.pixelColor(x, y) == Qt::white;
        QVERIFY2((white > 0) == c.engraved, qPrintable(where));
    }
}

// Files, pipes and dangling links are no directories and get no entry; a link to a
// directory is one.
void DirectoryChooserTest::onlyDirectoriesAreEntries() {
    const QString host = prefix->driveC() + QStringLiteral("/Games/MIXED");
    QVERIFY(QDir().mkpath(host + QStringLiteral("/SUB")));
    // A QVERIFY or QCOMPARE that fails returns from the function at once. The destructor removes
    // the directory then as well, so the links and the pipe do not stay in the shared tree.
    struct Remove {
        QString path;
        ~Remove() { QDir(path).removeRecursively(); }
    } remove{host};
    QFile file(host + QStringLiteral("/PLAIN.TXT"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x", 1);
    file.close();
    // mkfifo() returns 0 on success. Opening a pipe for reading waits until there is a writer, so
    // a listing that opened its entries to find out their kind would hang here.
    QCOMPARE(::mkfifo(QFile::encodeName(host + QStringLiteral("/PIPE")).constData(), 0600), 0);
    // The target comes first and the link second. A link may name a target that does not exist,
    // and that is what makes this one dangle.
    QVERIFY(QFile::link(host + QStringLiteral("/nowhere"), host + QStringLiteral("/DANGLING")));
    QVERIFY(QFile::link(host + QStringLiteral("/SUB"), host + QStringLiteral("/TOSUB")));

    // On disk the folder is called Games; the path reaches it in upper case because names on the
    // drive are matched without regard to case.
    startAt = QStringLiteral("C:\\GAMES\\MIXED");
    QStringList seen;
    whenShown([&](QDialog* d) {
        seen = entries(d);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    // The link to a directory is listed under its own name, not under that of its target.
    QCOMPARE(seen, (QStringList{"[..]", "[SUB]", "[TOSUB]", "[-a-]", "[-c-]", "[-d-]"}));
}

// A start directory that names a root is listed as it is, also after an earlier walk on
// that drive ended elsewhere.
void DirectoryChooserTest::rootStartAfterAnEarlierWalk_data() {
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("start");
    QTest::newRow("C:\\ after C:\\WINDOWS") << QStringLiteral("C:\\WINDOWS") << QStringLiteral("C:\\");
    QTest::newRow("D:\\ after D:\\TOOLS\\BIN") << QStringLiteral("D:\\TOOLS\\BIN") << QStringLiteral("D:\\");
}

void DirectoryChooserTest::rootStartAfterAnEarlierWalk() {
    QFETCH(QString, earlier);
    QFETCH(QString, start);
    startAt = earlier;
    QString first;
    whenShown([&](QDialog* d) {
        first = shownPath(d);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    // Makes sure the first run really was in that directory. Otherwise the second run would start
    // with nothing to forget and could not fail.
    QCOMPARE(first, earlier);

    startAt = start;
    QString path;
    QStringList seen;
    whenShown([&](QDialog* d) {
        path = shownPath(d);
        seen = entries(d);
        d->accept();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(path, start);
    QVERIFY(!seen.contains(QStringLiteral("[..]")));
}

// The pointer and the error mode are restored before the drive message shows.
void DirectoryChooserTest::driveMessageWithNormalPointer() {
    // SetErrorMode() returns the mode it replaces, so the current one can only be read by setting
    // another and putting the old one back at once.
    const unsigned modeBefore = SetErrorMode(0);
    SetErrorMode(modeBefore);
    // Both values start out wrong. If the callback is not reached, the checks after the call fail
    // instead of passing on defaults.
    bool waitPointer = true;
    unsigned modeDuringMessage = ~0u;
    // Called at the moment the message would appear, the only time at which the pointer and mode
    // the user would meet can be observed.
    recorder->onMessageBox = [&](const RecordingSeam::Box&) {
        waitPointer = QGuiApplication::overrideCursor() != nullptr;
        modeDuringMessage = SetErrorMode(0);
        SetErrorMode(modeDuringMessage);
    };
    whenShown([&](QDialog* d) {
        activate(d, QStringLiteral("[-a-]"), false);
        d->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QVERIFY(!waitPointer);
    QCOMPARE(modeDuringMessage, modeBefore);
    // Checks once more after the dialog is gone, so no override pointer stays behind for the rest
    // of the application.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// The chooser is a dialog of fixed size: with the 3-D look or on Windows 95 its background
// takes the button-face colour, otherwise it keeps the window colour.
void DirectoryChooserTest::dialogLookFollowsThreeDMode() {
    const QPalette saved = QApplication::palette();
    QPalette distinct = saved;
    const QColor face(0x12, 0x34, 0x56), window(0xAB, 0xCD, 0xEF);
    // In many styles the button and window colours are alike. Two colours that cannot be confused
    // make it plain which one the dialog took.
    distinct.setColor(QPalette::Button, face);
    distinct.setColor(QPalette::Window, window);
    QApplication::setPalette(distinct);
    // The palette belongs to the whole application, so it is put back by a destructor, which also
    // runs when a check in the loop fails and returns.
    struct RestorePalette {
        QPalette palette;
        ~RestorePalette() { QApplication::setPalette(palette); }
    } restore{saved};
    struct Case {
        ThreeDLook threeD;
        bool win95;
        QColor background;
    } cases[] = {{ThreeDLook::Plain, false, window},
                 {ThreeDLook::FirstLibrary, false, face},
                 {ThreeDLook::SecondLibrary, false, face},
                 {ThreeDLook::Plain, true, face}};
    for (const Case& c : cases) {
        setThreeDMode(c.threeD);
        setWindows95(c.win95);
        QColor seen;
        whenShown([&](QDialog* d) {
            // Reads the palette's Window role, which holds the background: in the 3-D cases the
            // button-face colour has to have been put into that role.
            seen = d->palette().color(QPalette::Window);
            d->reject();
        });
        result = runDirectoryChooser(nullptr, startAt);
        QVERIFY2(seen == c.background, qPrintable(QStringLiteral("3-D look %1, Windows 95 %2: %3")
                                                      .arg(int(c.threeD))
                                                      .arg(c.win95)
                                                      .arg(seen.name())));
    }
}

// A drive added to the prefix or taken out of it while the chooser is open (a medium
// mounted, a link made by hand) shows or goes with the next directory listed.
void DirectoryChooserTest::drivesAreReadForEveryListing() {
    // The link is made directly among the prefix's drive links and not through mapDrive(), so the
    // chooser can learn of drive E: only by reading them again.
    const QString linkE = prefix->root() + QStringLiteral("/dosdevices/e:");
    QStringList before, added, removed;
    whenShown([&](QDialog* dialog) {
        before = entries(dialog);
        QVERIFY(QFile::link(driveD->path(), linkE));
        // Goes up from C:\WINDOWS to C:\, which makes the chooser list a directory after the link
        // was added. Going back down does the same after its removal.
        activate(dialog, QStringLiteral("[..]"), true);
        added = entries(dialog);
        QVERIFY(QFile::remove(linkE));
        activate(dialog, QStringLiteral("[WINDOWS]"), false);
        removed = entries(dialog);
        dialog->reject();
    });
    result = runDirectoryChooser(nullptr, startAt);
    // Takes the link away if the step returned before doing so; if it is already gone, the call
    // just returns false. Later tests compare exact drive lists and must not meet an E:.
    QFile::remove(linkE);
    resetDriveState();
    QVERIFY2(!before.contains(QStringLiteral("[-e-]")), qPrintable(before.join(' ')));
    QVERIFY2(added.contains(QStringLiteral("[-e-]")), qPrintable(added.join(' ')));
    QVERIFY2(!removed.contains(QStringLiteral("[-e-]")), qPrintable(removed.join(' ')));
    // E: pointed at the same host directory as D:. Removing the link leaves that directory alone,
    // so D: has to be listed still.
    QVERIFY(removed.contains(QStringLiteral("[-d-]")));
}

// One name is stored as Latin-1 bytes, the other as UTF-8, and both have to appear readable. In
// the expected paths ü becomes Ü but ß stays: full upper-casing would turn it into SS, and the
// path would no longer match the folder.
void DirectoryChooserTest::namesThatAreNoUtf8LeadOn_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("Latin-1 bytes") << QString::fromUtf8("[Grüße]")
                                   << QString::fromUtf8("C:\\GAMES\\NAMES\\GRÜßE");
    QTest::newRow("UTF-8 sharp s") << QString::fromUtf8("[Straße]")
                                   << QString::fromUtf8("C:\\GAMES\\NAMES\\STRAßE");
}

void DirectoryChooserTest::namesThatAreNoUtf8LeadOn() {
    QFETCH(QString, entry);
    QFETCH(QString, chosen);
    // The folders are made with mkdir() on raw bytes, because a call taking a QString would encode
    // the name itself. The literals are split before the "e", which is a hex digit and would
    // otherwise be read as part of the escape.
    const QByteArray names = QFile::encodeName(prefix->driveC()) + "/Games/NAMES";
    ::mkdir(names.constData(), 0755);
    ::mkdir((names + "/Gr\xFC\xDF"
                     "e")
                .constData(),
            0755);
    ::mkdir((names + "/Stra\xC3\x9F"
                     "e")
                .constData(),
            0755);
    startAt = QStringLiteral("C:\\GAMES\\NAMES");
    QStringList seen;
    whenShown([&](QDialog* d) {
        seen = entries(d);
        activate(d, entry, false);
        button(d, "okButton")->click();
    });
    result = runDirectoryChooser(nullptr, startAt);
    QVERIFY2(seen.contains(entry), qPrintable(seen.join(' ')));
    // The chosen directory is upper-cased one character at a time and still names the folder.
    QCOMPARE(result.ChosenDirectory, chosen);
    // Closes the circle: the path handed back is text in upper case, and it has to lead to the
    // folder whose name on disk has other bytes and other case.
    QVERIFY(directoryExists(result.ChosenDirectory));
}

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DirectoryChooserTest)
#include "DirectoryChooserTest.moc"
