// Tests of the start dialog and the pattern pop-up menus: the answers, the two messages,
// what a choice changes in the main window, and the menus of the list and the free field.
#include "listing/window/StartDialog.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "listing/window/MainWindow.h"
#include "platform/Drives.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using modal::whenShown;

// Finds a descendant by object name and type, so the tests depend on the names set in the dialog
// and not on captions, which change with the language. A miss writes the wanted name to the test
// log and returns null.
template <class T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found) qWarning("no child %s", name);
    return found;
}

// Turns a menu into a flat list with "-" for each separator, so that a single comparison covers
// captions, accelerator marks, order and grouping. The cast is not checked at run time: the widget
// passed in has to be a QMenu.
QStringList menuTexts(QWidget* menu) {
    QStringList out;
    for (QAction* a : static_cast<QMenu*>(menu)->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Chooses an item the way the keyboard does, so that the menu reports it as chosen.
void triggerItem(QWidget* w, const QString& text) {
    auto* menu = static_cast<QMenu*>(w);
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            // Return acts on the active action, so the item has to be made active before the key
            // is sent. The texts are compared in full, including ampersands and spaces, and the
            // first match ends the search.
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    // Reached when no caption matches. Nothing has been chosen then and the menu is left as it
    // was.
    qWarning("no menu item %s", qPrintable(text));
}

// Sends real key events, because QLineEdit reports typed text as edited and does not do so for
// setText(). The old text is selected and deleted first, since the field may still hold the
// pattern of an earlier opening.
void typeFreePattern(QWidget* d, const QString& text) {
    auto* field = child<QLineEdit>(d, "freePatternField");
    field->setFocus();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// Clicks a ready-made pattern, which makes the list the pattern source.
void pickPattern(QWidget* d, int row) {
    // The row counts from zero in the order that captionsAndLayout() checks: 0 is *.EXE, 3 is
    // *.386, 8 is VB*.DLL. The click goes to the viewport because item views take mouse input
    // there and visualItemRect() uses its coordinates.
    auto* list = child<QListWidget>(d, "patternList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
}

// Takes the object name of a radio button. setChecked() changes the state without a mouse click,
// so it does not stand in for a test of clicking.
void chooseOption(QWidget* d, const char* option) {
    child<QRadioButton>(d, option)->setChecked(true);
}

// Replaces the whole text in one step and without key events. Tests that use this helper and need
// the directory option choose it themselves; typingAndKeysChooseTheirSource() sends keys instead,
// because there the typing itself is under test.
void setDirectoryField(QWidget* d, const QString& text) {
    auto* field = child<QLineEdit>(d, "directoryField");
    field->setText(text);
}

// The mark is kept in the data of the action, not in its checked state, so isChecked() would not
// answer this question. An action that is not found counts as unmarked.
bool checked(MainWindow* main, const char* item) {
    auto* a = main->findChild<QAction*>(QString::fromLatin1(item));
    return a && a->data().toBool();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and the choices member is
// carried from one test to the next, so moving a slot changes what later openings start with. A
// typical test registers a script with whenShown(), then calls runStartDialog(), which returns
// when the script has closed the dialog, and compares afterwards what the script has noted.
class StartDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    // Runs before every test function and again before every data row, so each row starts with a
    // new main window and an empty recorder, but with the choices left by the row before.
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstOpeningPreselects();
    void freePatternAcceptedAndRemembered();
    void patternMessage_data();
    void patternMessage();
    void emptyFreeFieldStopsQuietly();
    void missingDirectory_data();
    void missingDirectory();
    void answers_data();
    void answers();
    void hostPathsBecomeDosPaths_data();
    void hostPathsBecomeDosPaths();
    void hostPathOnNoDriveIsTold_data();
    void hostPathOnNoDriveIsTold();
    void doubleClickOnChoiceViews();
    void typingAndKeysChooseTheirSource();
    void exitClosesMainWindow();
    void browseFillsDirectoryField();
    void browseStartsAtATypedHostFolder();
    void captionsAndLayout_data();
    void captionsAndLayout();
    void listMenuModulesItem();
    void listMenuPatternItem();
    void listMenuStartDialogItem();
    void theMainWindowKeepsTheChoicesFromOpeningToOpening();
    void fieldMenuFillsField();

  private:
    // One drive tree for the whole class. A test that adds a drive to it has to take the drive
    // away again, or the later tests see it too.
    std::unique_ptr<fixture::TestPrefix> prefix;
    // Notes the message boxes and beeps. It is renewed for each test, which is why the tests can
    // compare absolute counts such as one box.
    std::unique_ptr<RecordingSeam> recorder;
    // Owned here and lent to runStartDialog() as a plain pointer; it stays alive until cleanup().
    std::unique_ptr<MainWindow> main;
    // The dialog's choices for the whole test case, as the main window keeps them for a run.
    StartChoices choices;
};

void StartDialogTest::initTestCase() {
    // Tests close dialogs and main windows again and again. With Qt's default setting, closing the
    // last visible window would ask the application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    prefix = std::make_unique<fixture::TestPrefix>();
    QDir(prefix->driveC()).mkpath(QStringLiteral("TOOLS"));
    // Gives the listing tests a file to find: KERNEL.TXT matches *.TXT as well as K*.* and
    // KERNEL.*.
    prefix->writeC(QStringLiteral("TOOLS/KERNEL.TXT"), QByteArray("k"));
}

void StartDialogTest::init() {
    // Made before the main window, so that it is already in place while the window is being
    // constructed.
    recorder = std::make_unique<RecordingSeam>();
    // The data-driven tests switch to German and do not switch back. Without this line the English
    // menu texts expected elsewhere would depend on which test ran before.
    setGermanLanguage(false);
    main = std::make_unique<MainWindow>(QStringList{});
    // A known starting state that the tests can recognise later: if the path is still C:\TOOLS and
    // the pattern still *.TXT, the dialog has changed nothing.
    main->setCurrentPath(QStringLiteral("C:\\TOOLS"));
    main->setPattern(QStringLiteral("*.TXT"));
    main->setDirectoryCheck(0);
}

void StartDialogTest::cleanup() {
    // The reverse of the order in init(): the window is destroyed while the recorder still exists.
    main.reset();
    recorder.reset();
}

void StartDialogTest::cleanupTestCase() {
    prefix.reset();
}

// Runs first: the choices of later openings follow the earlier ones.
void StartDialogTest::firstOpeningPreselects() {
    // The script fills these variables while the dialog is open, and they are compared after it
    // has closed. A failing QCOMPARE inside the script would return from the lambda alone, skip
    // the click on Cancel and leave the dialog waiting.
    QString current;
    bool systemChecked = false;
    QString directoryText;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        auto* list = child<QListWidget>(d, "patternList");
        // An empty selection becomes an empty string, so a missing preselection shows up as a
        // failed comparison instead of a call of first() on an empty list.
        current = list->selectedItems().isEmpty() ? QString() : list->selectedItems().first()->text();
        systemChecked = child<QRadioButton>(d, "systemOption")->isChecked();
        directoryText = child<QLineEdit>(d, "directoryField")->text();
        child<QPushButton>(d, "cancelButton")->click();
    });
    // Cancelling returns an empty string. The other answers in these tests are "x" for a directory
    // listing and "m" for the loaded modules.
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    // These values come from a StartChoices that no dialog has touched yet. *.DLL is the second
    // entry of the list, not the first.
    QCOMPARE(current, QStringLiteral("*.DLL"));
    QVERIFY(systemChecked);
    QCOMPARE(directoryText, QStringLiteral("C:\\"));
}

void StartDialogTest::freePatternAcceptedAndRemembered() {
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        typeFreePattern(d, QStringLiteral("K*.*"));
        chooseOption(d, "windowsOption");
        child<QPushButton>(d, "viewButton")->click();
    });
    // By the time "x" is returned the dialog has already put the pattern, the path and the
    // directory mark into the main window, so they can be checked without waiting.
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    QVERIFY(recorder->boxes.empty());
    QCOMPARE(main->pattern(), QStringLiteral("K*.*"));
    QCOMPARE(main->currentPath(), windowsDirectory());
    // Checking the two unmarked items as well proves that the three marks exclude each other.
    QVERIFY(!checked(main.get(), "directory1"));
    QVERIFY(checked(main.get(), "directory2"));
    QVERIFY(!checked(main.get(), "directory3"));

    // The next opening offers the free pattern and the last directory option again.
    QString field;
    bool windowsChecked = false;
    bool listShowsSelection = true;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        field = child<QLineEdit>(d, "freePatternField")->text();
        windowsChecked = child<QRadioButton>(d, "windowsOption")->isChecked();
        // List and free field are alternative pattern sources. When the field is the remembered
        // one, the list must show no selection, or the user could not tell which of them counts.
        listShowsSelection = !child<QListWidget>(d, "patternList")->selectedItems().isEmpty();
        child<QPushButton>(d, "viewButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    QCOMPARE(field, QStringLiteral("K*.*"));
    QVERIFY(windowsChecked);
    QVERIFY(!listShowsSelection);
    // Nothing was typed in this second opening, so the pattern can only have come from the
    // remembered field.
    QCOMPARE(main->pattern(), QStringLiteral("K*.*"));
}

// Both rows give the complete text with its line break, since the test compares the message
// exactly. The dialog's answer has to be the same in either language.
void StartDialogTest::patternMessage_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("english") << false
                             << "Please enter the search pattern in the usual form:\n"
                                "'*.EXE', '*.EXE; *.DLL', 'K*.*' or alike."
                             << "File Search Pattern Input";
    QTest::newRow("german") << true
                            << QString::fromUtf8("Bitte geben Sie das Suchmuster in der üblichen Form an:\n"
                                                 "'*.EXE', '*.EXE; *.DLL', 'K*.*' oder ähnlich.")
                            << "Dateisuchmustereingabe";
}

void StartDialogTest::patternMessage() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    QFETCH(QString, title);
    setGermanLanguage(german);
    bool stillOpen = false;
    QString kept;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        // This text has no wildcard and no extension, and the dialog refuses it with a message.
        typeFreePattern(d, QStringLiteral("readme"));
        child<QPushButton>(d, "viewButton")->click();
        // Read between the two clicks: still visible here means that "View..." was refused. After
        // the click on Cancel the state would say nothing.
        stillOpen = d->isVisible();
        kept = child<QLineEdit>(d, "freePatternField")->text();
        child<QPushButton>(d, "cancelButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QVERIFY(stillOpen);
    QCOMPARE(kept, QStringLiteral("readme"));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, text);
    // The box and the beep carry the same number. The refusals of a directory further down use 48
    // for both, so the number tells the two kinds of message apart.
    QCOMPARE(recorder->boxes[0].type, 64u);
    QCOMPARE(recorder->boxes[0].title, title);
    QCOMPARE(recorder->beeps, std::vector<unsigned>{64u});
    // A rejected input changes nothing in the main window.
    QCOMPARE(main->pattern(), QStringLiteral("*.TXT"));
    QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));
}

// Blanks alone count as no input. Unlike "readme", which brings a message, three spaces only stop
// the dialog from closing: no box, no beep, and the main window stays as it was.
void StartDialogTest::emptyFreeFieldStopsQuietly() {
    bool stillOpen = false;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        typeFreePattern(d, QStringLiteral("   "));
        child<QPushButton>(d, "viewButton")->click();
        stillOpen = d->isVisible();
        child<QPushButton>(d, "cancelButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QVERIFY(stillOpen);
    QVERIFY(recorder->boxes.empty());
    QVERIFY(recorder->beeps.empty());
    QCOMPARE(main->pattern(), QStringLiteral("*.TXT"));
}

void StartDialogTest::missingDirectory_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("english") << false << "The directory 'X:\\NONE' does not exist."
                             << "Please Correct";
    QTest::newRow("german") << true << "Das Verzeichnis 'X:\\NONE' existiert nicht."
                            << "Bitte korrigieren";
}

void StartDialogTest::missingDirectory() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    QFETCH(QString, title);
    setGermanLanguage(german);
    bool stillOpen = false;
    bool fieldHasFocus = false;
    QString kept;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        // A valid pattern is picked first, so that the directory is the one thing left to refuse
        // and the single recorded box must be about it.
        pickPattern(d, 0);
        chooseOption(d, "directoryOption");
        setDirectoryField(d, QStringLiteral("X:\\NONE"));
        child<QPushButton>(d, "viewButton")->click();
        stillOpen = d->isVisible();
        kept = child<QLineEdit>(d, "directoryField")->text();
        // The refusal puts the cursor back into the field that needs correcting. This has to be
        // read before Cancel, because a closed dialog no longer has the focus.
        fieldHasFocus = child<QLineEdit>(d, "directoryField")->hasFocus();
        child<QPushButton>(d, "cancelButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QVERIFY(stillOpen);
    QVERIFY(fieldHasFocus);
    QCOMPARE(kept, QStringLiteral("X:\\NONE"));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, text);
    QCOMPARE(recorder->boxes[0].type, 48u);
    QCOMPARE(recorder->boxes[0].title, title);
    QCOMPARE(recorder->beeps, std::vector<unsigned>{48u});
    // The pattern was valid, yet neither it nor the path reaches the main window: the choice is
    // taken over as a whole or not at all.
    QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));
    QCOMPARE(main->pattern(), QStringLiteral("*.TXT"));
}

// "button" and "option" are object names. "path" is either the word "system" or "windows", which
// answers() turns into the real directory, or a path taken literally. "check" is the number of the
// item that must be marked, and -1 means that no directory listing is requested.
void StartDialogTest::answers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("check");
    QTest::newRow("system directory") << "viewButton"
                                      << "systemOption"
                                      << ""
                                      << "x"
                                      << "system" << 1;
    QTest::newRow("windows directory") << "viewButton"
                                       << "windowsOption"
                                       << ""
                                       << "x"
                                       << "windows" << 2;
    QTest::newRow("own directory") << "viewButton"
                                   << "directoryOption"
                                   << "C:\\TOOLS"
                                   << "x"
                                   << "C:\\TOOLS" << 3;
    QTest::newRow("loaded modules") << "modulesButton"
                                    << "systemOption"
                                    << ""
                                    << "m"
                                    << "" << -1;
    QTest::newRow("cancel") << "cancelButton"
                            << "windowsOption"
                            << ""
                            << ""
                            << "" << -1;
}

void StartDialogTest::answers() {
    QFETCH(QString, button);
    QFETCH(QString, option);
    QFETCH(QString, directory);
    QFETCH(QString, answer);
    QFETCH(QString, path);
    QFETCH(int, check);
    // Emptied so that the check at the end is clear: just the row with an own directory may fill
    // it, and the rows for the system and windows directories must leave it empty.
    main->setThirdDirectory(QString());
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        pickPattern(d, 8); // VB*.DLL
        chooseOption(d, qPrintable(option));
        // An empty column means that the field keeps what earlier openings left in it. That text
        // must have no effect while another option is chosen.
        if (!directory.isEmpty()) setDirectoryField(d, directory);
        child<QPushButton>(d, qPrintable(button))->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), answer);
    QVERIFY(recorder->boxes.empty());
    if (check < 0) {
        // Nothing of the main window changes without a directory listing.
        QCOMPARE(main->pattern(), QStringLiteral("*.TXT"));
        QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));
        return;
    }
    // The two directories are asked for at run time instead of being written into the data rows;
    // any other text is used as it stands.
    const QString expectedPath = path == QLatin1String("system")
                                     ? systemDirectory()
                                     : (path == QLatin1String("windows") ? windowsDirectory() : path);
    QCOMPARE(main->pattern(), QStringLiteral("VB*.DLL"));
    QCOMPARE(main->currentPath(), expectedPath);
    // Both sides are booleans, so each line can demand a mark or its absence. With check 2 the
    // expected values are false, true, false.
    QCOMPARE(checked(main.get(), "directory1"), check == 1);
    QCOMPARE(checked(main.get(), "directory2"), check == 2);
    QCOMPARE(checked(main.get(), "directory3"), check == 3);
    QCOMPARE(main->thirdDirectory(), check == 3 ? path : QString());
}

void StartDialogTest::hostPathsBecomeDosPaths_data() {
    QTest::addColumn<QString>("below"); // below drive C's host folder
    QTest::addColumn<bool>("toolsAsD"); // D: maps C:\TOOLS, so it holds it more deeply
    QTest::addColumn<QString>("path");
    QTest::newRow("folder on C") << "/TOOLS" << false << "C:\\TOOLS";
    QTest::newRow("folder with a trailing slash") << "/TOOLS/" << false << "C:\\TOOLS";
    QTest::newRow("root of C") << "" << false << "C:\\";
    QTest::newRow("the deepest drive wins") << "/TOOLS" << true << "D:\\";
}

void StartDialogTest::hostPathsBecomeDosPaths() {
    QFETCH(QString, below);
    QFETCH(bool, toolsAsD);
    QFETCH(QString, path);
    // The drive has to be mapped before the dialog opens, because the typed path is converted
    // during the click on "View...".
    if (toolsAsD) prefix->mapDrive(QLatin1Char('D'), prefix->driveC() + QStringLiteral("/TOOLS"));
    const QString typed = prefix->driveC() + below;
    QString field;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        pickPattern(d, 8); // VB*.DLL
        chooseOption(d, "directoryOption");
        setDirectoryField(d, typed);
        child<QPushButton>(d, "viewButton")->click();
        // The click has already accepted the dialog, but its widgets still exist while the script
        // runs, so the converted text can be read here.
        field = child<QLineEdit>(d, "directoryField")->text();
    });
    // Kept in a variable and not compared at once. A failing QCOMPARE leaves the function, and
    // drive D would then stay mapped for the tests that follow.
    const QString answer = runStartDialog(main.get(), choices);
    if (toolsAsD) {
        // Takes back the mapping made above, since the prefix is shared by the whole class. The
        // drive state is reset afterwards because the set of drives has changed.
        QFile::remove(prefix->root() + QStringLiteral("/dosdevices/d:"));
        resetDriveState();
    }
    QCOMPARE(answer, QStringLiteral("x"));
    QVERIFY(recorder->boxes.empty());
    QCOMPARE(main->currentPath(), path);
    QCOMPARE(main->thirdDirectory(), path);
    // The line starts with a blank, followed by the path, a backslash and the pattern, for example
    // " C:\TOOLS\VB*.DLL".
    QCOMPARE(main->locationLine(),
             QLatin1Char(' ') + withTrailingBackslash(path) + QStringLiteral("VB*.DLL"));
    // The field holds the DOS path too, and the next opening starts from it.
    QCOMPARE(field, path);
}

void StartDialogTest::hostPathOnNoDriveIsTold_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << false << "The directory '/usr' is not on any drive.";
    QTest::newRow("german") << true << "Das Verzeichnis '/usr' liegt auf keinem Laufwerk.";
}

// A host path outside the mapped drives has no DOS name. The user is told so in words that differ
// from those for a missing directory, while the title and the number 48 are the same. The field
// keeps the path as typed, so that it can be corrected.
void StartDialogTest::hostPathOnNoDriveIsTold() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    setGermanLanguage(german);
    bool stillOpen = false;
    QString kept;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        pickPattern(d, 0);
        chooseOption(d, "directoryOption");
        setDirectoryField(d, QStringLiteral("/usr"));
        child<QPushButton>(d, "viewButton")->click();
        stillOpen = d->isVisible();
        kept = child<QLineEdit>(d, "directoryField")->text();
        child<QPushButton>(d, "cancelButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QVERIFY(stillOpen);
    QCOMPARE(kept, QStringLiteral("/usr"));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, text);
    QCOMPARE(recorder->boxes[0].type, 48u);
    QCOMPARE(recorder->boxes[0].title,
             german ? QStringLiteral("Bitte korrigieren") : QStringLiteral("Please Correct"));
    QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));
}

// A double click stands for choosing and pressing "View..." in one go, both on a pattern and on a
// directory option. Neither script presses a button, so a double click without effect would leave
// the dialog open.
void StartDialogTest::doubleClickOnChoiceViews() {
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        chooseOption(d, "systemOption");
        auto* list = child<QListWidget>(d, "patternList");
        QListWidgetItem* item = list->item(3); // *.386
        modal::doubleClick(list->viewport(), list->visualItemRect(item).center());
    });
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    QCOMPARE(main->pattern(), QStringLiteral("*.386"));
    QCOMPARE(main->currentPath(), systemDirectory());

    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        auto* option = child<QRadioButton>(d, "windowsOption");
        // A point near the left edge at half the height lies on the radio button itself, however
        // wide the layout makes the widget.
        modal::doubleClick(option, QPoint(5, option->height() / 2));
    });
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    QCOMPARE(main->currentPath(), windowsDirectory());
}

// Typing into the directory field chooses that directory; moving through the list with
// the keys after typing a free pattern makes the list the pattern source again; the
// directory field has the edit menu.
void StartDialogTest::typingAndKeysChooseTheirSource() {
    QString listed;
    bool directoryChosen = false, freeShownUnselected = false;
    QStringList menuItems;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        // Another option is chosen first, so that the change to the directory option can only come
        // from the typing.
        chooseOption(d, "systemOption");
        auto* directory = child<QLineEdit>(d, "directoryField");
        directory->setFocus();
        directory->selectAll();
        QTest::keyClicks(directory, QStringLiteral("C:\\TOOLS"));
        directoryChosen = child<QRadioButton>(d, "directoryOption")->isChecked();

        // The timer has to run before the event is sent. If the menu has an event loop of its own,
        // sendEvent() does not return until the menu is closed, and a timer still fires in that
        // time.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            watch.stop();
            // The texts are copied before the menu is closed, since closing may also delete it.
            menuItems = menuTexts(menu);
            menu->close();
        });
        watch.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), directory->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(directory, &event);
        // Covers a menu that opens without blocking: 30 ms leave room for about three ticks of the
        // 10 ms timer. The watch is then stopped, so that it does not close a later pop-up.
        QTest::qWait(30);
        watch.stop();

        typeFreePattern(d, QStringLiteral("*.TXT"));
        auto* list = child<QListWidget>(d, "patternList");
        freeShownUnselected = list->selectedItems().isEmpty();
        list->setFocus();
        // The key must really move the current row. With ten patterns, row 3 moves down to 4,
        // while on the last row 9 the test 9 + 1 < 10 fails and Up leads to row 8.
        QTest::keyClick(list, list->currentRow() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
        // The expected pattern is read from the list, because the row it starts from depends on
        // what earlier tests chose.
        listed = list->currentItem()->text();
        child<QPushButton>(d, "viewButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    QVERIFY(directoryChosen);
    QVERIFY(freeShownUnselected);
    QCOMPARE(menuItems, (QStringList{"&Undo", "-", "&Cut", "C&opy", "&Paste", "Cl&ear", "-", "&Select All"}));
    QCOMPARE(main->pattern(), listed);
    QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));
}

void StartDialogTest::exitClosesMainWindow() {
    // The window must be on screen first; otherwise the final check that it is not visible would
    // hold without the exit button doing anything.
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    whenShown(QStringLiteral("startDialog"),
              [&](QWidget* d) { child<QPushButton>(d, "exitButton")->click(); });
    // Exit gives the same empty answer as Cancel, so the caller sees the difference in the closed
    // window and not in the returned text.
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QVERIFY(!main->isVisible());
}

void StartDialogTest::browseStartsAtATypedHostFolder() {
    QString startedAt, field;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        setDirectoryField(d, prefix->driveC() + QStringLiteral("/TOOLS"));
        // Registered before the click on the browse button, because that click returns only after
        // the chooser has closed. For the same reason the field can be read directly after it.
        whenShown(QStringLiteral("directoryChooser"), [&](QWidget* chooser) {
            // The path is read from the tool tip of the label. It is already in DOS form, although
            // a host path was put into the field.
            startedAt = child<QWidget>(chooser, "pathLabel")->toolTip();
            child<QPushButton>(chooser, "okButton")->click();
        });
        child<QToolButton>(d, "browseButton")->click();
        field = child<QLineEdit>(d, "directoryField")->text();
        child<QPushButton>(d, "cancelButton")->click();
    });
    runStartDialog(main.get(), choices);
    QCOMPARE(startedAt, QStringLiteral("C:\\TOOLS"));
    QCOMPARE(field, QStringLiteral("C:\\TOOLS"));
}

void StartDialogTest::browseFillsDirectoryField() {
    QString field;
    bool directoryOptionChosen = false;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        // As the system option is chosen first, finding the directory option checked later shows
        // that accepting the chooser has switched it.
        chooseOption(d, "systemOption");
        whenShown(QStringLiteral("directoryChooser"), [&](QWidget* chooser) {
            child<QPushButton>(chooser, "windowsButton")->click();
            child<QPushButton>(chooser, "okButton")->click();
        });
        child<QToolButton>(d, "browseButton")->click();
        field = child<QLineEdit>(d, "directoryField")->text();
        directoryOptionChosen = child<QRadioButton>(d, "directoryOption")->isChecked();
        // A cancelled chooser leaves the field alone.
        whenShown(QStringLiteral("directoryChooser"), [&](QWidget* chooser) {
            // Moves the chooser to another directory before cancelling, so that a path taken over
            // by mistake would differ from C:\WINDOWS. The effect shows in the next opening below,
            // because "field" was read before this second chooser.
            child<QPushButton>(chooser, "systemButton")->click();
            child<QPushButton>(chooser, "cancelButton")->click();
        });
        child<QToolButton>(d, "browseButton")->click();
        child<QPushButton>(d, "cancelButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QString());
    QCOMPARE(field, QStringLiteral("C:\\WINDOWS"));
    QVERIFY(directoryOptionChosen);
    QCOMPARE(main->currentPath(), QStringLiteral("C:\\TOOLS"));

    QString again;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        again = child<QLineEdit>(d, "directoryField")->text();
        child<QPushButton>(d, "cancelButton")->click();
    });
    runStartDialog(main.get(), choices);
    // Cancelling the start dialog protects the main window but does not forget the directory
    // field: the next opening still offers the directory that was browsed to.
    QCOMPARE(again, QStringLiteral("C:\\WINDOWS"));
}

// The texts stand in the order in which captionsAndLayout() collects them: window title, group
// box, three options, four buttons, two labels, eleven in all.
void StartDialogTest::captionsAndLayout_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("german") << true
                            << QStringList{
                                   QString::fromUtf8("Bitte wählen Sie:"),
                                   "Such&muster...",
                                   "&SYSTEM-Verzeichnis",
                                   "&WINDOWS-Verzeichnis",
                                   "&Verzeichnis...",
                                   "An&zeigen...",
                                   "&Abbrechen",
                                   "&Ende!",
                                   "Alle geladenen &Module auflisten",
                                   QString::fromUtf8("'Anzeigen...' drücken oder Auswahl doppelklicken."),
                                   QString::fromUtf8("Benutzen Sie auch das Menü der rechten Maustaste!")};
    QTest::newRow("english") << false
                             << QStringList{"Please select:",
                                            "Search-&Pattern...",
                                            "&SYSTEM-Directory",
                                            "&WINDOWS-Directory",
                                            "&Directory......",
                                            "&View...",
                                            "&Cancel",
                                            "&Exit!",
                                            "List All Loaded &Modules",
                                            "Press 'View...' or doubleclick a selection.",
                                            "Use the menu on the right mouse button as well!"};
}

void StartDialogTest::captionsAndLayout() {
    QFETCH(bool, german);
    QFETCH(QStringList, texts);
    setGermanLanguage(german);
    QStringList seen;
    QStringList cut;
    QStringList patterns;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        seen << d->windowTitle();
        seen << d->findChild<QGroupBox*>()->title();
        for (const char* name : {"systemOption", "windowsOption", "directoryOption"})
            seen << child<QRadioButton>(d, name)->text();
        for (const char* name : {"viewButton", "cancelButton", "exitButton", "modulesButton"})
            seen << child<QPushButton>(d, name)->text();
        // Empty labels are skipped. The others come in the order of the dialog's children, so
        // adding or moving a label also changes the expected lists.
        for (QLabel* label : d->findChildren<QLabel*>())
            if (!label->text().isEmpty()) seen << label->text();
        // Nothing cut off: each control at least as large as its text needs and inside
        // the dialog; all ten patterns in view without scrolling.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            // Hidden widgets have no meaningful layout, and only buttons of any kind are measured
            // here. mapTo() gives their position in the dialog even when they sit inside the group
            // box.
            if (!w->isVisible() || !qobject_cast<QAbstractButton*>(w)) continue;
            const QRect inDialog(w->mapTo(d, QPoint(0, 0)), w->size());
            if (w->width() < w->sizeHint().width() || !d->rect().contains(inDialog)) cut << w->objectName();
        }
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->width() < label->sizeHint().width()) cut << label->text();
        auto* list = child<QListWidget>(d, "patternList");
        for (int i = 0; i < list->count(); ++i) {
            patterns << list->item(i)->text();
            // The whole rectangle of the entry must lie in the viewport; a row that is half
            // visible already counts as cut off.
            if (!list->viewport()->rect().contains(list->visualItemRect(list->item(i))))
                cut << list->item(i)->text();
        }
        child<QPushButton>(d, "cancelButton")->click();
    });
    runStartDialog(main.get(), choices);
    QCOMPARE(seen, texts);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    // This order is also what the fixed row numbers in the other tests rely on, so inserting a
    // pattern means adapting those rows.
    QCOMPARE(patterns, (QStringList{"*.EXE", "*.DLL", "*.DRV", "*.386", "*.OLB", "*.OCX", "*.OCA", "*.VBX",
                                    "VB*.DLL", "*.*"}));
}

void StartDialogTest::listMenuModulesItem() {
    QStringList items;
    whenShown(QStringLiteral("listPatternMenu"), [&](QWidget* menu) {
        items = menuTexts(menu);
        triggerItem(menu, QStringLiteral("--->  F7"));
    });
    showListPatternMenu(main.get(), QPoint(100, 100));
    // The menu offers more patterns than the list in the dialog and ends with two commands. Their
    // captions are matched in full by triggerItem(), including the arrow and the two blanks.
    QCOMPARE(items,
             (QStringList{"*.EXE", "*.DLL", "*.DRV", "*.386", "-",       "*.CPL", "-",        "*.TTF",
                          "*.FON", "*.FOT", "-",     "*.*",   "*.GRP",   "*.SCR", "-",        "*.OCA",
                          "*.OCX", "*.OLB", "*.VBX", "-",     "VB*.DLL", "-",     "--->  F5", "--->  F7"}));
    // The listing may still be running when the menu call returns. QTRY_VERIFY keeps processing
    // events until it has finished, or fails after its time limit.
    QTRY_VERIFY(!main->listingRunning());
    QVERIFY(main->modulesMode());
}

void StartDialogTest::listMenuPatternItem() {
    whenShown(QStringLiteral("listPatternMenu"),
              [&](QWidget* menu) { triggerItem(menu, QStringLiteral("*.TTF")); });
    showListPatternMenu(main.get(), QPoint(100, 100));
    // The pattern is set as soon as the menu call returns, whereas the location line follows with
    // the listing and therefore needs the waiting check.
    QCOMPARE(main->pattern(), QStringLiteral("*.TTF"));
    // The requested listing runs in directory mode with the new pattern.
    QTRY_VERIFY(main->locationLine().contains(QStringLiteral("*.TTF")));
    QVERIFY(main->locationLine().contains(QStringLiteral("C:\\TOOLS")));
}

void StartDialogTest::listMenuStartDialogItem() {
    bool dialogShown = false;
    whenShown(QStringLiteral("listPatternMenu"), [&](QWidget* menu) {
        // Registered before the menu item is triggered, because that item is what opens the start
        // dialog.
        whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
            dialogShown = true;
            chooseOption(d, "directoryOption");
            setDirectoryField(d, QStringLiteral("C:\\TOOLS"));
            typeFreePattern(d, QStringLiteral("KERNEL.*"));
            child<QPushButton>(d, "viewButton")->click();
        });
        triggerItem(menu, QStringLiteral("--->  F5"));
    });
    showListPatternMenu(main.get(), QPoint(100, 100));
    // The dialog may open only after the menu call has returned, so the test waits for it before
    // it looks at the results.
    QTRY_VERIFY(dialogShown);
    QTRY_VERIFY(!main->listingRunning());
    QCOMPARE(main->pattern(), QStringLiteral("KERNEL.*"));
    QVERIFY(!main->modulesMode());
    QVERIFY(checked(main.get(), "directory3"));
}

// Unlike the other tests this one goes through showStartDialog(), which uses the choices kept by
// the main window and not the member of this class. Both openings must therefore use the same
// window.
void StartDialogTest::theMainWindowKeepsTheChoicesFromOpeningToOpening() {
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        typeFreePattern(d, QStringLiteral("KERNEL.*"));
        chooseOption(d, "directoryOption");
        setDirectoryField(d, QStringLiteral("C:\\TOOLS"));
        child<QPushButton>(d, "viewButton")->click();
    });
    main->showStartDialog();
    // The first listing has to finish before the dialog is opened a second time.
    QTRY_VERIFY(!main->listingRunning());
    QCOMPARE(main->pattern(), QStringLiteral("KERNEL.*"));

    QString field;
    QString directory;
    bool otherChecked = false;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        field = child<QLineEdit>(d, "freePatternField")->text();
        directory = child<QLineEdit>(d, "directoryField")->text();
        otherChecked = child<QRadioButton>(d, "directoryOption")->isChecked();
        child<QPushButton>(d, "cancelButton")->click();
    });
    main->showStartDialog();
    QCOMPARE(field, QStringLiteral("KERNEL.*"));
    QCOMPARE(directory, QStringLiteral("C:\\TOOLS"));
    // All three inputs of the first opening are back: the free pattern, the directory and the
    // option that makes the directory count.
    QVERIFY(otherChecked);
}

void StartDialogTest::fieldMenuFillsField() {
    QStringList items;
    QString field;
    whenShown(QStringLiteral("startDialog"), [&](QWidget* d) {
        auto* box = child<QLineEdit>(d, "freePatternField");
        // The handler must be waiting before the event is sent, since the menu is opened and
        // answered inside sendEvent(). That is also why the field can be read in the line after
        // it.
        whenShown(QStringLiteral("fieldPatternMenu"), [&](QWidget* menu) {
            items = menuTexts(menu);
            triggerItem(menu, QStringLiteral("*.TTF"));
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &event);
        field = box->text();
        // The chosen pattern is the one that "View..." takes.
        child<QPushButton>(d, "viewButton")->click();
    });
    QCOMPARE(runStartDialog(main.get(), choices), QStringLiteral("x"));
    // This menu holds patterns alone, without separators or commands, in alphabetical order with
    // *.* at the end. It shares just some entries with the menu of the list.
    QCOMPARE(items, (QStringList{"*.3GR", "*.ACM", "*.CPL", "*.FON", "*.FOT", "*.GRP", "*.MOD", "*.SCR",
                                 "*.TLB", "*.TSK", "*.TTF", "*.*"}));
    QCOMPARE(field, QStringLiteral("*.TTF"));
    QCOMPARE(main->pattern(), QStringLiteral("*.TTF"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(StartDialogTest)
#include "StartDialogTest.moc"
