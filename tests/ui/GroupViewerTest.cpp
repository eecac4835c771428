// The group viewer and the program starts of the details window, through the recording
// seam: a group with items opened from its button, a damaged group, a file that is no
// group, starting items by double-click and Enter, a failed start, Run and Settings, and
// the started program's window brought back when the details window closes.
#include "viewers/window/GroupViewer.h"
#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "listing/window/MainWindow.h"
#include "platform/Sound.h"
#include "platform/window/WidgetSeam.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/SleepingChild.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/ListedMainWindow.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Each item takes two rows in the viewer, its title in row 2n and its command in row 2n+1, so the
// commands are rows 1, 3 and 5. The first command has no directory, the second is a document and
// no program, and the third names a file that init() does not create.
const std::vector<fixture::GroupItemSpec> accessories = {
    {"Editor", "APP.EXE", "C:\\WINDOWS\\APP.EXE"},
    {"Liesmich", "C:\\README.TXT", "C:\\WINDOWS\\APP.EXE"},
    {"Verloren", "C:\\GONE\\LOST.EXE", ""},
};

// Two letters and 62 zero bytes give 64 bytes, the size of a DOS program header. The item only
// needs a file that exists, since no test really runs it.
fixture::Bytes mzFile() {
    return fixture::Bytes().text("MZ").zeros(62);
}

// A 16-bit program that is not loaded: the details window offers "&Run" for it.
fixture::Bytes program(const std::string& module) {
    fixture::NeSpec s;
    s.moduleName = module;
    s.description = module + " program";
    return fixture::neFile(s);
}

} // namespace

// Every test gets a prefix, settings, search path and seam of its own. A test writes its file,
// opens the details window through openDetails(), presses a button there and then reads from the
// seam what was started, shown or brought to the front.
class GroupViewerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Records starts, boxes, beeps and window switches. Tests also steer it through startedPid and
    // startSucceeds.
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    // Holds the search path as it was before init() replaced it, and puts it back when it is
    // destroyed.
    std::unique_ptr<fixture::ScopedEnv> path;
    std::unique_ptr<QTemporaryDir> bin;
    std::unique_ptr<MainWindow> main;

    // Gives the host path of a file on drive C:, the form in which the recorded starts pass files
    // to wine and xdg-open.
    QString c(const QString& relative) const { return prefix->driveC() + "/" + relative; }
    QString wine() const { return bin->path() + "/wine"; }

    // The file has to be written before the main window is made, because that window lists the
    // system directory and the details are opened from its list. Returns null if there is no main
    // window, so callers check the result first.
    DetailsWindow* openDetails(const QString& relative, const fixture::Bytes& bytes) {
        prefix->writeC("WINDOWS/SYSTEM/" + relative, bytes);
        main = mainWindowListingSystem();
        return main ? detailsOfListedFile(main.get(), relative) : nullptr;
    }
    static QPushButton* buttonOf(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Opens the group from its details window and runs step on the viewer.
    void withViewer(const fixture::Bytes& group, std::function<void(GroupViewer*)> step) {
        DetailsWindow* w = openDetails("ACCESS.GRP", group);
        QVERIFY(w);
        QPushButton* b = buttonOf(w, "groupButton");
        // isVisibleTo() asks whether the button would show along with its window, so the answer
        // does not depend on the window being on screen.
        QVERIFY(b->isVisibleTo(w));
        QVERIFY(b->isEnabled());
        // Without this flag a viewer that did not open would skip the step and all its checks, and
        // the test would pass.
        bool seen = false;
        // Registered before the click, because the viewer is modal and click() returns only after
        // it has closed.
        modal::whenShown("PMGroupList", [&](QWidget* v) {
            seen = true;
            step(qobject_cast<GroupViewer*>(v));
            // A check that fails inside step returns from step alone, so this line is still
            // reached and the viewer does not stay open.
            v->close();
        });
        b->click();
        QVERIFY(seen);
    }
    // The point is in viewport coordinates, so clicks at it have to go to the list's viewport.
    static QPoint rowCentre(TabListBox* list, int row) {
        return list->visualRect(list->model()->index(row, 0)).center();
    }

  private Q_SLOTS:
    void init() {
        startTestPrefix(noBus, prefix);
        prefix->writeC("WINDOWS/APP.EXE", mzFile());
        prefix->writeC("README.TXT", QByteArray("hello\r\n"));
        useTestSettings(*prefix);
        // Only the test's wine and xdg-open are found.
        bin = std::make_unique<QTemporaryDir>();
        for (const char* name : {"wine", "xdg-open"}) {
            QFile f(bin->path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexit 0\n");
            f.close();
            // The search along the path accepts only files with the execute permission, which a
            // newly written file does not have.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Created before the qputenv() below, since it has to see the old value to be able to
        // restore it.
        path = std::make_unique<fixture::ScopedEnv>("PATH");
        qputenv("PATH", QFile::encodeName(bin->path()));
        seam = std::make_unique<RecordingSeam>();
    }

    // The order matters. Closing the details window can bring a started program back through the
    // seam, so the windows go first, then the seam, and then the environment and directories they
    // relied on.
    void cleanup() {
        if (DetailsWindow* w = main ? main->detailsWindow() : nullptr) {
            w->close();
            delete w;
        }
        main.reset();
        seam.reset();
        path.reset();
        bin.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    void theViewerShowsTheGroupsItems_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("ok");
        QTest::newRow("English") << false << "3 Items in this group:"
                                 << "OK";
        QTest::newRow("German") << true << QString::fromUtf8("3 Einträge in dieser Gruppe:") << "OK";
    }
    void theViewerShowsTheGroupsItems() {
        QFETCH(bool, german);
        QFETCH(QString, count);
        QFETCH(QString, ok);
        setGermanLanguage(german);
        // The byte F6 is ö in Latin-1. The window title has to show it as that letter, so the name
        // in the file is not read as UTF-8.
        withViewer(fixture::groupFile("Zubeh\xF6r", accessories, 3), [&](GroupViewer* v) {
            QVERIFY(v);
            QVERIFY(v->isModal());
            QCOMPARE(v->windowTitle(), QString::fromUtf8("Zubehör"));
            QCOMPARE(v->findChild<QLabel*>("countLabel")->text(), count);
            QCOMPARE(buttonOf(v, "okButton")->text(), ok);
            // The bare command took the icon path; every command row is in lower case.
            QCOMPARE(v->list()->lines(),
                     (QStringList{"Editor", "   c:\\windows\\app.exe", "Liesmich", "   c:\\readme.txt",
                                  "Verloren", "   c:\\gone\\lost.exe"}));
            // Nothing cut off: the list and the button lie inside the window, apart.
            const QRect inside = v->rect();
            QVERIFY(inside.contains(v->list()->geometry()));
            QVERIFY(inside.contains(buttonOf(v, "okButton")->geometry()));
            QVERIFY(!v->list()->geometry().intersects(buttonOf(v, "okButton")->geometry()));
            QVERIFY(v->findChild<QLabel*>("countLabel")->width() >=
                    v->findChild<QLabel*>("countLabel")->sizeHint().width());
            // Showing the items must not start any of them.
            QVERIFY(seam->starts.empty());
        });
    }

    // Two of the four slots are counted. The first item is intact, and the second, whose data lies
    // past the end, still takes its two rows with nothing in them. Neither the empty third slot
    // nor "Uhr" behind it appears.
    void aDamagedGroupShowsWhatCanBeRead() {
        std::vector<fixture::GroupItemSpec> four = accessories;
        four.push_back({"Uhr", "CLOCK.EXE", ""});
        fixture::Bytes b = fixture::groupFile("Kaputt", four, 4);
        b.putU16le(fixture::groupSlotOffset(2), 0);      // the third slot empty
        b.putU16le(fixture::groupSlotOffset(1), 0xFFF0); // the second item past the end
        withViewer(b, [&](GroupViewer* v) {
            QCOMPARE(v->findChild<QLabel*>("countLabel")->text(), QStringLiteral("2 Items in this group:"));
            QCOMPARE(v->list()->lines(), (QStringList{"Editor", "   c:\\windows\\app.exe", "", "   "}));
        });
        // Damage inside a group raises no message, unlike a file that is no group at all.
        QVERIFY(seam->boxes.empty());
    }

    void aFileThatIsNoGroupGetsAMessage() {
        // The file has the extension of a group but begins with other letters, so it is its
        // content that turns it away.
        DetailsWindow* w = openDetails("WRONG.GRP", fixture::Bytes().text("NOPE").zeros(40));
        QVERIFY(w);
        buttonOf(w, "groupButton")->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QVERIFY(seam->boxes[0].text.contains(w->path()));
        QCOMPARE(seam->boxes[0].type, unsigned(MB_ICONEXCLAMATION));
        QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
        // No viewer may be left open behind the message.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void itemsStartByDoubleClickAndEnter() {
        withViewer(fixture::groupFile("G", accessories, 3), [&](GroupViewer* v) {
            TabListBox* list = v->list();
            // A title row only loses its selection.
            modal::doubleClick(list->viewport(), rowCentre(list, 0));
            // The selection may be cleared only after the double click has been handled, so this
            // waits for it while events are processed.
            QTRY_COMPARE(list->selectedIndex(), -1);
            QVERIFY(seam->starts.empty());
            // A program row starts its program under wine.
            modal::doubleClick(list->viewport(), rowCentre(list, 1));
            QCOMPARE(seam->starts.size(), size_t(1));
            QCOMPARE(seam->starts[0].program, wine());
            // The row shows c:\windows\app.exe, but wine is given the host path with the spelling
            // found on disk.
            QCOMPARE(seam->starts[0].arguments, QStringList{c("WINDOWS/APP.EXE")});
            // Enter on the OK button starts the selected document through its association.
            list->setSelectedIndex(3);
            buttonOf(v, "okButton")->setFocus();
            QTest::keyClick(v, Qt::Key_Return);
            QCOMPARE(seam->starts.size(), size_t(2));
            QCOMPARE(seam->starts[1].program, bin->path() + "/xdg-open");
            QCOMPARE(seam->starts[1].arguments, QStringList{c("README.TXT")});
            // Enter on OK starts the selected item and must not close the viewer as well.
            QVERIFY(v->isVisible());
            QVERIFY(seam->boxes.empty());
        });
    }

    void aFailedStartIsReportedAndTheViewerStays() {
        setGermanLanguage(true);
        withViewer(fixture::groupFile("G", accessories, 3), [&](GroupViewer* v) {
            // Row 5 is the command of the third item, whose file does not exist.
            v->list()->setSelectedIndex(5);
            v->startGroupItem();
            QCOMPARE(seam->boxes.size(), size_t(1));
            // The message quotes the command as the list shows it, in lower case and without the
            // indent.
            QCOMPARE(seam->boxes[0].text,
                     QStringLiteral("'c:\\gone\\lost.exe'\n\nkonnte nicht gefunden werden."));
            QCOMPARE(seam->boxes[0].title, QStringLiteral("Datei existiert nicht"));
            QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
            QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
            QVERIFY(v->isVisible());
            // The missing file is noticed before a start is tried, so the seam has recorded none.
            QVERIFY(seam->starts.empty());
        });
    }

    void runStartsTheProgramAndClosingBringsItBack() {
        // A real process that only sleeps stands in for the started program. The seam reports its
        // process number for each start, and the details window can find it alive when it closes.
        fixture::SleepingChild child(bin->path() + "/running-app");
        QVERIFY(child.pid() > 0);
        seam->startedPid = child.pid();
        DetailsWindow* w = openDetails("TOOL.EXE", program("TOOL"));
        QVERIFY(w);
        QPushButton* run = buttonOf(w, "runButton");
        QVERIFY(run->isVisibleTo(w));
        // Settings are offered for screen savers only, as the test with STARS.SCR shows.
        QVERIFY(!buttonOf(w, "settingsButton")->isVisibleTo(w));
        run->click();
        QCOMPARE(seam->starts.size(), size_t(1));
        QCOMPARE(seam->starts[0].program, wine());
        QCOMPARE(seam->starts[0].arguments, QStringList{c("WINDOWS/SYSTEM/TOOL.EXE")});
        // The prefix is passed along with the start, so wine uses the one the file lies in.
        QCOMPARE(seam->starts[0].environment, QStringList{"WINEPREFIX=" + prefix->root()});
        QVERIFY(seam->boxes.empty());
        // Nothing is switched after the start itself; closing the details window is what triggers
        // it.
        QVERIFY(seam->windowSwitches.empty());
        w->close();
        QCOMPARE(seam->windowSwitches, std::vector<qint64>{child.pid()});
    }

    void aProgramThatEndedIsNotBroughtBack() {
        fixture::SleepingChild child(bin->path() + "/short-app");
        seam->startedPid = child.pid();
        DetailsWindow* w = openDetails("TOOL.EXE", program("TOOL"));
        QVERIFY(w);
        buttonOf(w, "runButton")->click();
        ::kill(child.pid(), SIGKILL);
        // Makes sure the process has ended by a signal before the window closes, so that closing
        // cannot still find it running.
        QVERIFY(child.endingSignal());
        w->close();
        QVERIFY(seam->windowSwitches.empty());
    }

    void aScreenSaverRunsWithItsSwitchesAndSettingsAreRemembered() {
        fixture::SleepingChild child(bin->path() + "/settings-dialog");
        seam->startedPid = child.pid();
        // The content is built like that of TOOL.EXE. Only the extension .SCR makes the window
        // offer Settings and add the switches.
        DetailsWindow* w = openDetails("STARS.SCR", program("STARS"));
        QVERIFY(w);
        QVERIFY(buttonOf(w, "settingsButton")->isVisibleTo(w));
        buttonOf(w, "runButton")->click();
        buttonOf(w, "settingsButton")->click();
        QCOMPARE(seam->starts.size(), size_t(2));
        QCOMPARE(seam->starts[0].arguments, (QStringList{c("WINDOWS/SYSTEM/STARS.SCR"), "-s"}));
        // Run passes -s to show the saver and Settings passes -c to configure it, each after the
        // path of the file.
        QCOMPARE(seam->starts[1].arguments, (QStringList{c("WINDOWS/SYSTEM/STARS.SCR"), "-c"}));
        w->close();
        // The running screen saver is not brought back over the desktop; its settings are.
        QCOMPARE(seam->windowSwitches, std::vector<qint64>{child.pid()});
    }

    // Through the real start: a wine of the test's own on the path writes down what it
    // was started with (shell built-ins only: the path holds nothing else), so the test
    // needs no wine installed and starts no real one.
    void runStartsWineInTheFilesPrefix() {
        // The script below writes to "$0-record". $0 is the path it was started by, so for
        // bin/wine the record lands beside it as wine-record.
        const QString record = bin->path() + "/wine-record";
        {
            // The block closes the file before the start: its text is written out by then, and a
            // program file still open for writing cannot be executed. The execute permission set
            // in init() survives the rewriting.
            QFile wine(bin->path() + "/wine");
            QVERIFY(wine.open(QIODevice::WriteOnly | QIODevice::Truncate));
            wine.write("#!/bin/sh\n"
                       "{ printf 'WINEPREFIX=%s\\n' \"${WINEPREFIX-unset}\"\n"
                       "  for a in \"$@\"; do printf 'ARG=%s\\n' \"$a\"; done; } > \"$0-record\"\n"
                       ": > \"$0-done\"\n");
        }
        const fixture::ScopedEnv home("HOME", QFile::encodeName(prefix->root() + "/home"));
        // The test's own environment names a different prefix. The record can show the right one
        // only if the start replaces this value.
        const fixture::ScopedEnv otherPrefix("WINEPREFIX", QFile::encodeName(prefix->root() + "/home/.wine"));
        // Puts the real seam in place of the recorder, so the button does start a process.
        installWidgetSeam();
        DetailsWindow* w = openDetails("NOTEPAD.EXE", program("NOTEPAD"));
        QVERIFY(w);
        buttonOf(w, "runButton")->click();
        // The script creates this file after the record is complete. Waiting for the record itself
        // could catch it half written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bin->path() + "/wine-done"), 10000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 "WINEPREFIX=" + prefix->root() + "\nARG=" + c("WINDOWS/SYSTEM/NOTEPAD.EXE") + "\n");
        // The prefix named in the environment must not have been created by the way.
        QVERIFY(!QFileInfo::exists(prefix->root() + "/home/.wine"));
        w->close();
        // Puts the recorder back for what follows, since the real seam was only wanted for this
        // one start.
        setSeam(seam.get());
    }

    void aFailedRunIsSilent() {
        seam->startSucceeds = false;
        DetailsWindow* w = openDetails("TOOL.EXE", program("TOOL"));
        QVERIFY(w);
        buttonOf(w, "runButton")->click();
        // The seam records the attempt even though it reports a failure, so this proves that the
        // start was tried.
        QCOMPARE(seam->starts.size(), size_t(1));
        QVERIFY(seam->boxes.empty());
        w->close();
        // A start that failed leaves no process to remember, so closing the window switches to
        // nothing.
        QVERIFY(seam->windowSwitches.empty());
    }
};

// The tests open windows, so the main() made here creates a QApplication first. The include below
// brings in the moc output for the class declared above.
QTEST_MAIN(GroupViewerTest)
#include "GroupViewerTest.moc"
