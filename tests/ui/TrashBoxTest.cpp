// Tests of the trash box flows through the recording seam: collecting (M1, M2), the box's
// options for one and three entries, its buttons and double-clicks, deleting with files
// that cannot go or changed, the delete mode's questions, the end of the program with
// Yes, No and Cancel, and a main-list line dragged onto the File-Trash window.
#include "details/window/TrashBox.h"
#include "details/Deletion.h"
#include "details/window/FileTrash.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "listing/window/MainWindow.h"
#include "platform/Codepages.h"
#include "platform/DesktopTrash.h"
#include "platform/window/WidgetSeam.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// Runs step on the trash box as soon as it is shown modally; gives up after a few seconds
// (closing whatever is modal) so that a missing box fails, not hangs.
void whenTrashBoxShown(std::function<void(QDialog*)> step) {
    // The box runs its own event loop inside showTrashBox, so this must be called before that
    // call; the timer then fires within that loop. Nothing owns the timer, so both ways out of the
    // lambda stop it and schedule its deletion.
    auto* timer = new QTimer;
    // The count is shared through a pointer because the lambda is stored as a copy and cannot
    // change its own captures.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String("trashBox")) {
            // Stopping comes before step, since step may process events and a further tick would
            // then run it a second time. deleteLater is used because the timer is still emitting
            // its signal here.
            timer->stop();
            timer->deleteLater();
            step(static_cast<QDialog*>(modal));
        } else if (++*tries > 500) {
            // Reached on the 501st tick without the box, at 10 ms a tick after about five seconds.
            timer->stop();
            timer->deleteLater();
            if (QWidget* stray = QApplication::activeModalWidget()) stray->close();
        }
    });
    timer->start(10);
}

// What the trash box shows.
struct BoxState {
    QStringList entries;
    QString count;
    std::array<bool, 4> visible{};
    // An index into optionNames; -1 means that no visible option is checked.
    int checked = -1;
    bool okEnabled = false;
};

// The order matters: BoxState::visible and BoxState::checked use these positions, so 2 stands for
// deleteSelected and 3 for deleteAll in the expectations below.
const char* const optionNames[] = {"removeSelected", "removeAll", "deleteSelected", "deleteAll"};

// Takes a copy of what the box shows, so that a test can compare it after the box is closed. Call
// it while the box is on screen, because the children of a hidden window count as invisible. The
// object names used here must match those the box gives its widgets.
BoxState stateOf(QDialog* box) {
    BoxState s;
    auto* list = box->findChild<QListWidget*>("trashList");
    for (int i = 0; i < list->count(); ++i)
        s.entries << list->item(i)->text();
    s.count = box->findChild<QLabel*>("trashCount")->text();
    for (int i = 0; i < 4; ++i) {
        auto* o = box->findChild<QRadioButton*>(optionNames[i]);
        s.visible[size_t(i)] = o->isVisible();
        // An option can stay checked while it is hidden; only one the user can see counts as the
        // choice.
        if (o->isChecked() && o->isVisible()) s.checked = i;
    }
    s.okEnabled = box->findChild<QAbstractButton*>("okButton")->isEnabled();
    return s;
}

// Presses a button by its object name. The connected slots run before click() returns, so the
// state can be read straight afterwards; a disabled button ignores the call.
void click(QDialog* box, const char* name) {
    box->findChild<QAbstractButton*>(name)->click();
}

} // namespace

// Every test gets a fresh prefix, seam and set of trash windows from init(). The list behind
// trashList() is shared by all trash windows, including those of a MainWindow, so it is emptied
// before and after each test. Questions are answered from seam->answers, which has to be filled
// before the step that asks.
class TrashBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Stands between the windows and the system: it records message boxes, beeps and deletions,
    // supplies the queued answers, and removes files from disk only when deleteForReal is set.
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    // The trash windows of the tests without a main window.
    std::unique_ptr<TrashWindows> trashWindows;

    // The path of the same file on the host, for checks on disk; file() returns the DOS spelling
    // that the trash list and the messages use.
    QString host(const QString& name) const { return prefix->driveC() + "/TRASH/" + name; }
    // C:\TRASH\<name>, a real file; returns its DOS path.
    QString file(const QString& name) {
        prefix->writeC("TRASH/" + name, QByteArray("data"));
        return "C:\\TRASH\\" + name;
    }
    // Collects files, answering M1 with OK.
    void collect(const QStringList& paths) {
        // A failing QVERIFY leaves only this helper, not the test that called it, so the calling
        // test goes on with fewer entries.
        for (const QString& p : paths) {
            // One answer is queued for each file because each collection asks its own question.
            seam->answers.push_back(IDOK);
            QVERIFY(trashWindows->collectForDeletion(p, nullptr));
        }
        // Drops the boxes and beeps of the collecting, so that the tests count only what their own
        // step causes.
        seam->clearRecords();
    }
    // Writes all three files on every call, even if a test then uses fewer; the order given is the
    // order of the entries.
    QStringList threeFiles() { return {file("ONE.DLL"), file("TWO.DLL"), file("THREE.DLL")}; }

  private Q_SLOTS:
    void init() {
        // The prefix has to exist first, as the test settings are placed by it.
        startTestPrefix(noBus, prefix);
        useTestSettings(*prefix);
        trashList().clear();
        seam = std::make_unique<RecordingSeam>();
        trashWindows = std::make_unique<TrashWindows>();
    }

    // Runs after a failed test too, so it also undoes a language switch that an early return left
    // behind. The trash windows go before the seam, and the seam before the prefix, in the reverse
    // of their creation.
    void cleanup() {
        trashList().clear();
        trashWindows.reset();
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    void collectingAsksFirstAndNotesASecondCollection() {
        const QString path = file("Old.dll");
        // Cancel on M1 changes nothing.
        seam->answers = {IDCANCEL};
        QVERIFY(!trashWindows->collectForDeletion(path, nullptr));
        QVERIFY(trashList().isEmpty());
        QCOMPARE(seam->boxes.size(), size_t(1));
        // The question shows the path in capitals although the file was collected as Old.dll; the
        // list keeps the spelling it was given, as the check on paths() below shows.
        QCOMPARE(seam->boxes[0].text, "The file\n\nC:\\TRASH\\OLD.DLL\n\nwill be moved to the trash bin.");
        QCOMPARE(seam->boxes[0].type, 33u);
        QCOMPARE(seam->boxes[0].title, "Delete");
        QCOMPARE(seam->beeps, std::vector<unsigned>{32});

        seam->clearRecords();
        seam->answers = {IDOK};
        QVERIFY(trashWindows->collectForDeletion(path, nullptr));
        QCOMPARE(trashList().paths(), QStringList{path});
        // The first entry becomes the selected one at once, so the box has something to act on
        // when it opens.
        QCOMPARE(trashList().selected(), 0);

        // The same copy again, found by a new search in another spelling: M2, one entry,
        // and the row still leaves its list.
        seam->clearRecords();
        // Only M1's answer is queued; M2 is recorded as a second box without one.
        seam->answers = {IDOK};
        setGermanLanguage(true);
        // The result is true although nothing is added: it tells the caller that its row may go,
        // not that the list has grown. The duplicate is found without regard to letter case.
        QVERIFY(trashWindows->collectForDeletion("c:\\trash\\OLD.DLL", nullptr));
        QCOMPARE(trashList().count(), 1);
        QCOMPARE(seam->boxes.size(), size_t(2));
        QCOMPARE(seam->boxes[0].title, QString::fromUtf8("Löschen"));
        QCOMPARE(seam->boxes[1].text, "C:\\TRASH\\OLD.DLL\n\nwar bereits zum Löschen vorgemerkt.");
        QCOMPARE(seam->boxes[1].type, 64u);
        QCOMPARE(seam->beeps, (std::vector<unsigned>{32, 64}));
        // Collecting only marks files; no removal is requested before the box, the delete mode or
        // the end of the program does it.
        QVERIFY(seam->deletions.empty());
    }

    void theBoxOffersOptionsByTheCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<bool>("manyOptions");
        // The index of the option checked on opening: deleteSelected (2) for a single entry,
        // deleteAll (3) for several.
        QTest::addColumn<int>("preselected");
        QTest::newRow("one entry") << 1 << "[1]" << false << 2;
        QTest::newRow("three entries") << 3 << "[3]" << true << 3;
    }
    void theBoxOffersOptionsByTheCount() {
        QFETCH(int, count);
        QFETCH(QString, countText);
        QFETCH(bool, manyOptions);
        QFETCH(int, preselected);
        // A count of 1 leaves just ONE.DLL, a count of 3 the whole list.
        const QStringList paths = threeFiles().mid(0, count);
        collect(paths);
        // The box is opened once per language over the same entries, which also shows that Cancel
        // in the first round leaves them for the second.
        for (const bool german : {false, true}) {
            setGermanLanguage(german);
            BoxState seen;
            QString caption;
            bool captionFits = false;
            // The lambda may refer to the locals because showTrashBox returns only after the box
            // is closed. It just gathers values; a failing check inside it would leave the lambda
            // and not the test.
            whenTrashBoxShown([&](QDialog* box) {
                seen = stateOf(box);
                caption = box->windowTitle();
                // The long German caption widens the box rather than being cut, and the
                // buttons stay inside it.
                captionFits = box->width() >= messageBoxWidthForTitle(*box, caption) &&
                              box->findChild<QWidget*>("okButton")->geometry().right() < box->width();
                // Each step has to end by closing the box, or showTrashBox would not return.
                click(box, "cancelButton");
            });
            trashWindows->showTrashBox(nullptr);
            QCOMPARE(seen.entries, paths);
            QCOMPARE(seen.count, countText);
            // With one entry this is {true, false, true, false}: the two options for all entries
            // are hidden, as they would do the same as those for the selected one.
            QCOMPARE(seen.visible, (std::array<bool, 4>{true, manyOptions, true, manyOptions}));
            QCOMPARE(seen.checked, preselected);
            QVERIFY(seen.okEnabled);
            QVERIFY(captionFits);
            QCOMPARE(caption, german ? QString::fromUtf8("Abfalleimer --> zum Löschen gesammelte Dateien")
                                     : QString("TrashBox --> Collected Files to be Deleted"));
        }
        // Cancel only hid it: nothing was deleted and the entries stay.
        QVERIFY(seam->deletions.empty());
        QCOMPARE(trashList().paths(), paths);
    }

    void anEmptyBoxOffersNothing() {
        BoxState seen;
        whenTrashBoxShown([&](QDialog* box) {
            seen = stateOf(box);
            box->close();
        });
        trashWindows->showTrashBox(nullptr);
        // With no entries all four options are hidden and OK is disabled, so there is nothing to
        // perform. The count stays blank rather than showing [0].
        QCOMPARE(seen.visible, (std::array<bool, 4>{}));
        QVERIFY(!seen.okEnabled);
        QCOMPARE(seen.count, QString());
    }

    void deleteAllDeletesEveryFileAndEmptiesTheList() {
        const QStringList paths = threeFiles();
        collect(paths);
        seam->deleteForReal = true;
        BoxState after;
        whenTrashBoxShown([&](QDialog* box) {
            // The deletion is finished when this click returns, so the next line reads the list as
            // it is afterwards.
            click(box, "okButton"); // option 3 is preselected
            after = stateOf(box);
            click(box, "cancelButton");
        });
        trashWindows->showTrashBox(nullptr);
        // The seam receives host paths, in the order of the entries, although the list holds DOS
        // paths.
        QCOMPARE(seam->deletions,
                 (std::vector<QString>{host("ONE.DLL"), host("TWO.DLL"), host("THREE.DLL")}));
        for (const char* name : {"ONE.DLL", "TWO.DLL", "THREE.DLL"})
            QVERIFY(!QFileInfo::exists(host(name)));
        QVERIFY(trashList().isEmpty());
        QVERIFY(after.entries.isEmpty());
        QCOMPARE(after.count, QString());
        QVERIFY(!after.okEnabled);
        QVERIFY(seam->boxes.empty()); // no failure to report
    }

    void anUndeletableFileIsReportedAndKept() {
        const QStringList paths = threeFiles();
        collect(paths);
        seam->deleteForReal = true;
        // The answers are used up in order, one per removal: 0 counts as success without touching
        // ONE.DLL, so its file is not checked on disk below. THREE.DLL finds no answer left and is
        // really removed.
        seam->deleteAnswers = {0, EACCES}; // ONE answered as deleted, TWO refused, THREE real
        setGermanLanguage(true);
        BoxState after;
        QDialog* shown = nullptr;
        whenTrashBoxShown([&](QDialog* box) {
            // Kept to compare it with the owner of the report after the box has closed.
            shown = box;
            click(box, "okButton");
            after = stateOf(box);
            click(box, "cancelButton");
        });
        trashWindows->showTrashBox(nullptr);
        // Three requests show that the refusal of TWO.DLL does not stop the run before THREE.DLL.
        QCOMPARE(seam->deletions.size(), size_t(3));
        QCOMPARE(trashList().paths(), QStringList{paths[1]});
        QCOMPARE(after.entries, QStringList{paths[1]});
        QCOMPARE(after.count, "[1]");
        QVERIFY(after.okEnabled);
        QVERIFY(QFileInfo::exists(host("TWO.DLL")));
        QVERIFY(!QFileInfo::exists(host("THREE.DLL")));
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].type, 48u);
        // The report belongs to the trash box it comes from.
        QVERIFY(shown);
        QCOMPARE(seam->boxes[0].owner, static_cast<QWidget*>(shown));
        // The report gives each path on a line of its own with the reason under it, here the
        // German wording for EACCES.
        QVERIFY2(seam->boxes[0].text.contains(
                     "C:\\TRASH\\TWO.DLL\nDer Zugriff wurde verweigert (keine Berechtigung)."),
                 qPrintable(seam->boxes[0].text));
        QVERIFY(!seam->boxes[0].text.contains("THREE"));
        QCOMPARE(seam->beeps, std::vector<unsigned>{48});
    }

    void aChangedFileIsAskedAboutAgain() {
        const QString path = file("CHANGED.DLL");
        // Has to come before the file is changed, since the entry keeps the file's identity as it
        // was when collected and the deletion compares against that.
        collect({path});
        {
            // The inner block closes the file, so the added bytes are on disk before the box looks
            // at it: its size goes from 4 to 32 bytes.
            QFile f(host("CHANGED.DLL"));
            QVERIFY(f.open(QIODevice::Append));
            f.write("grown since it was collected");
        }
        // No has to come first: it leaves both file and entry in place, which the round with Yes
        // then needs.
        for (const int answer : {IDNO, IDYES}) {
            seam->clearRecords();
            seam->answers = {answer};
            seam->deleteForReal = true;
            whenTrashBoxShown([&](QDialog* box) {
                click(box, "okButton"); // one entry: option 2, delete the selected file
                click(box, "cancelButton");
            });
            trashWindows->showTrashBox(nullptr);
            QCOMPARE(seam->boxes.size(), size_t(1));
            QVERIFY(seam->boxes[0].text.contains(path));
            QCOMPARE(seam->boxes[0].type, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
            // The seam checks the file when asked to remove it: once to find it changed, and
            // once more, for what is there now, after a Yes.
            QCOMPARE(seam->deletions.size(), size_t(answer == IDYES ? 2 : 1));
            // No keeps the entry, so the user can decide again later; Yes removes entry and file
            // together.
            QCOMPARE(trashList().count(), answer == IDYES ? 0 : 1);
            QCOMPARE(QFileInfo::exists(host("CHANGED.DLL")), answer == IDNO);
        }
    }

    void doubleClickingAnOptionPerformsIt() {
        const QStringList paths = threeFiles();
        collect(paths);
        BoxState after;
        whenTrashBoxShown([&](QDialog* box) {
            QWidget* option = box->findChild<QRadioButton*>("removeSelected");
            // The point is 6 pixels from the left edge at half height, where the button itself is
            // drawn, however wide the widget is.
            QTest::mouseDClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            after = stateOf(box);
            box->close(); // closing from the title bar only hides it
        });
        trashWindows->showTrashBox(nullptr);
        // The first entry was the selected one, so it alone leaves the list, without OK being
        // pressed. Removing only unmarks it, which is why no deletion is recorded.
        QCOMPARE(after.entries, paths.mid(1));
        QCOMPARE(after.count, "[2]");
        QVERIFY(seam->deletions.empty());
        // Opened again: the same entries.
        BoxState again;
        // A second opening shows that the remaining entries live in the list and not in the box
        // that was closed.
        whenTrashBoxShown([&](QDialog* box) {
            again = stateOf(box);
            box->close();
        });
        trashWindows->showTrashBox(nullptr);
        QCOMPARE(again.entries, paths.mid(1));
    }

    // DeleteTo=Trash in the settings file: the box's deletions and the delete mode move
    // the files into the desktop's trash (here one in a temporary data folder), each with
    // its .trashinfo; any other value deletes them.
    void deletionsGoToTheDesktopsTrashWhenTheSettingSaysSo_data() {
        // The setting has to be the whole word, in any letter case: TRASH counts, Trash2 does not,
        // and every other value falls back to deleting.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("toTrash");
        QTest::newRow("Trash") << "Trash" << true;
        QTest::newRow("lower case") << "trash" << true;
        QTest::newRow("upper case") << "TRASH" << true;
        QTest::newRow("no setting") << "" << false;
        QTest::newRow("another word") << "Papierkorb" << false;
        QTest::newRow("more than the word") << "Trash2" << false;
    }
    void deletionsGoToTheDesktopsTrashWhenTheSettingSaysSo() {
        QFETCH(QString, setting);
        QFETCH(bool, toTrash);
        // Takes the place of the user's data folder, so the test does not touch the real trash; it
        // is removed with its contents at the end of the test.
        QTemporaryDir data;
        if (!setting.isEmpty()) writeSetting("DeleteTo", setting);
        seam->deleteForReal = true;
        seam->trashPlaces.dataHome = QFile::encodeName(data.path());
        // A fixed date allows the .trashinfo file to be compared as a whole.
        seam->trashPlaces.deletionDate = QDateTime(QDate(2026, 12, 26), QTime(10, 0, 0));
        collect({file("ONE.DLL"), file("TWO.DLL")});
        QString tip;
        BoxState after;
        whenTrashBoxShown([&](QDialog* box) {
            // Read before OK is pressed; the option has a tooltip only when its files go to the
            // trash.
            tip = box->findChild<QRadioButton*>("deleteAll")->toolTip();
            click(box, "okButton"); // option 3 is preselected
            after = stateOf(box);
            click(box, "cancelButton");
        });
        trashWindows->showTrashBox(nullptr);
        QVERIFY(trashList().isEmpty());
        QVERIFY(after.entries.isEmpty());
        QVERIFY(!after.okEnabled);
        QVERIFY(seam->boxes.empty());
        QCOMPARE(tip.isEmpty(), !toTrash);
        // The two counts complement each other: both files take the same way, and none is moved
        // and deleted as well.
        QCOMPARE(seam->trashedEntries.size(), size_t(toTrash ? 2 : 0));
        QCOMPARE(seam->removedEntries.size(), size_t(toTrash ? 0 : 2));
        const QString trash = data.path() + "/Trash";
        for (const QString name : {"ONE.DLL", "TWO.DLL"}) {
            QVERIFY(!QFileInfo::exists(host(name)));
            QCOMPARE(QFileInfo::exists(trash + "/files/" + name), toTrash);
        }
        if (toTrash) {
            QFile info(trash + "/info/ONE.DLL.trashinfo");
            QVERIFY(info.open(QIODevice::ReadOnly));
            // The Path entry holds the real location, so links in the way to drive C are resolved
            // before the comparison.
            const QByteArray real = QFile::encodeName(QFileInfo(prefix->driveC()).canonicalFilePath());
            QCOMPARE(info.readAll(), "[Trash Info]\nPath=" + trashInfoPathValue(real + "/TRASH/ONE.DLL") +
                                         "\nDeletionDate=2026-12-26T10:00:00\n");
        }
        // The delete mode of the details window follows the same setting.
        const QString shown = file("SHOWN.DLL");
        // One answer is enough because the second argument of deleteShownFile is false; with true
        // it asks a second question.
        seam->answers.push_back(IDOK);
        QVERIFY(trashWindows->deleteShownFile(shown, false, nullptr));
        QVERIFY(!QFileInfo::exists(host("SHOWN.DLL")));
        QCOMPARE(QFileInfo::exists(trash + "/files/SHOWN.DLL"), toTrash);
        // So does Yes to the question at the program's end.
        collect({file("LAST.DLL")});
        seam->answers.push_back(IDYES);
        // True means that the program may end. LAST.DLL is the only entry at this point, since
        // SHOWN.DLL was deleted without being collected.
        QVERIFY(trashWindows->askAboutCollectedFiles(nullptr));
        QVERIFY(!QFileInfo::exists(host("LAST.DLL")));
        QCOMPARE(QFileInfo::exists(trash + "/files/LAST.DLL"), toTrash);
        QVERIFY(trashList().isEmpty());
    }

    // A file the trash cannot take is named with the reason and stays collected; the
    // others still go to the trash.
    void aFileTheTrashCannotTakeStaysCollected_data() {
        QTest::addColumn<bool>("trashSpoiled");
        QTest::newRow("the trash is a file") << true;
        QTest::newRow("a folder among the files") << false;
    }
    void aFileTheTrashCannotTakeStaysCollected() {
        QFETCH(bool, trashSpoiled);
        QTemporaryDir data;
        writeSetting("DeleteTo", "Trash");
        seam->deleteForReal = true;
        seam->trashPlaces.dataHome = QFile::encodeName(data.path());
        const QString trash = data.path() + "/Trash";
        if (trashSpoiled) {
            // Opening for writing creates an ordinary file where the trash folder would have to
            // be, so neither file can be moved there.
            QFile spoiled(trash);
            QVERIFY(spoiled.open(QIODevice::WriteOnly));
        }
        // Made in both rows, but collected only in the one where the trash itself is usable.
        QVERIFY(QDir().mkpath(host("FOLDER.DLL")));
        const QString one = file("ONE.DLL");
        // The folder's path is written out because file() would try to put a file in its place.
        const QString other = trashSpoiled ? file("TWO.DLL") : QStringLiteral("C:\\TRASH\\FOLDER.DLL");
        collect({one, other});
        BoxState after;
        whenTrashBoxShown([&](QDialog* box) {
            click(box, "okButton");
            after = stateOf(box);
            click(box, "cancelButton");
        });
        trashWindows->showTrashBox(nullptr);
        // A trash that cannot be used keeps both entries; a folder among the files keeps only its
        // own.
        const QStringList kept = trashSpoiled ? QStringList{one, other} : QStringList{other};
        QCOMPARE(trashList().paths(), kept);
        QCOMPARE(after.entries, kept);
        // When the move fails the file stays where it was: there is no falling back to deletion,
        // which the user did not ask for.
        QCOMPARE(QFileInfo::exists(host("ONE.DLL")), trashSpoiled);
        QCOMPARE(QFileInfo::exists(trash + "/files/ONE.DLL"), !trashSpoiled);
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].type, 48u);
        const QString unsafe =
            "The trash " + trash + " is not used: it is a link, not a folder, or belongs to another user.";
        // The wording follows the number of failures: two files get the plural form with the
        // reason repeated under each, a single one the singular form.
        const QString expected =
            trashSpoiled
                ? "These files were not moved to the trash:\n\nC:\\TRASH\\ONE.DLL\n" + unsafe +
                      "\n\nC:\\TRASH\\TWO.DLL\n" + unsafe + "\n\nThey stay marked in the trash box."
                : QStringLiteral("This file was not moved to the trash:\n\nC:\\TRASH\\FOLDER.DLL\nIt is a "
                                 "folder, not a file.\n\nIt stays marked in the trash box.");
        QCOMPARE(seam->boxes[0].text, expected);
    }

    void theDeleteModeAsksAndReports() {
        const QString path = file("SHOWN.DLL");
        collect({path});
        // Cancel on M4, No on M5: nothing goes.
        seam->answers = {IDCANCEL};
        QVERIFY(!trashWindows->deleteShownFile(path, true, nullptr));
        // The first answer passes M4 and the second declines M5. The second question comes because
        // the second argument is true.
        seam->answers = {IDOK, IDNO};
        QVERIFY(!trashWindows->deleteShownFile(path, true, nullptr));
        QVERIFY(seam->deletions.empty());
        // One box from the cancelled call and two from the declined one; the records are
        // deliberately not cleared in between, so boxes[2] is M5.
        QCOMPARE(seam->boxes.size(), size_t(3));
        QCOMPARE(seam->boxes[0].text, "'" + path + "'");
        QCOMPARE(seam->boxes[0].type, 289u);
        QCOMPARE(seam->boxes[2].type, 276u);
        QCOMPARE(seam->beeps, (std::vector<unsigned>{16, 16, 16}));
        // A refusal names the file; the file stays.
        seam->clearRecords();
        seam->answers = {IDOK};
        seam->deleteAnswers = {EROFS};
        QVERIFY(!trashWindows->deleteShownFile(path, false, nullptr));
        // One question, as the second argument is false, and then the report of the refusal.
        QCOMPARE(seam->boxes.size(), size_t(2));
        QVERIFY(seam->boxes[1].text.contains(path + "\nThe medium is read-only."));
        // The file is still there after the refusal, so its entry in the trash box has to stay as
        // well.
        QCOMPARE(trashList().count(), 1);
        // Deleted: gone, and its trash entry with it.
        seam->clearRecords();
        seam->answers = {IDOK, IDYES};
        seam->deleteForReal = true;
        QVERIFY(trashWindows->deleteShownFile(path, true, nullptr));
        QVERIFY(!QFileInfo::exists(host("SHOWN.DLL")));
        // The entry was collected at the start of this test; deleting the file by this other way
        // must not leave it behind in the box.
        QVERIFY(trashList().isEmpty());
    }

    void theEndAsksAboutCollectedFiles_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(IDYES);
        QTest::newRow("no") << int(IDNO);
        QTest::newRow("cancel") << int(IDCANCEL);
    }
    void theEndAsksAboutCollectedFiles() {
        QFETCH(int, answer);
        // The main window has trash windows of its own, but files collected through the test's
        // trashWindows still count for it because both work on trashList().
        auto w = std::make_unique<MainWindow>(QStringList{});
        w->resize(700, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList paths = threeFiles();
        collect(paths);
        seam->deleteForReal = true;
        seam->answers = {answer};
        bool boxShown = false;
        BoxState seen;
        // Only Cancel brings up the box. With Yes or No the timer would go on waiting and could
        // outlive the locals its step refers to.
        if (answer == IDCANCEL)
            whenTrashBoxShown([&](QDialog* box) {
                boxShown = true;
                seen = stateOf(box);
                click(box, "cancelButton");
            });
        const bool closed = w->close();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].type, 547u);
        QCOMPARE(seam->boxes[0].title, "TrashBox");
        QCOMPARE(seam->boxes[0].owner, static_cast<QWidget*>(w.get()));
        if (answer == IDCANCEL) {
            // The program keeps running, the close is refused, the trash box shows its files.
            QVERIFY(w->isVisible());
            QVERIFY(!closed);
            // The box may come up only after close() has returned, so the check keeps processing
            // events until it has been seen.
            QTRY_VERIFY(boxShown);
            QCOMPARE(seen.entries, paths);
            QCOMPARE(trashList().count(), 3);
            QVERIFY(seam->deletions.empty());
            // A second end asks again.
            seam->answers = {IDNO};
            w->close();
            QCOMPARE(seam->boxes.size(), size_t(2));
            QVERIFY(!w->isVisible());
        } else {
            QVERIFY(!w->isVisible());
            QVERIFY(trashList().isEmpty());
            // Yes asks for the removal of all three files. No empties the list as well but removes
            // nothing, so TWO.DLL is still on disk.
            QCOMPARE(seam->deletions.size(), size_t(answer == IDYES ? 3 : 0));
            QCOMPARE(QFileInfo::exists(host("TWO.DLL")), answer == IDNO);
        }
    }

    void theEndWithoutCollectedFilesAsksNothing() {
        auto w = std::make_unique<MainWindow>(QStringList{});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->close();
        QVERIFY(!w->isVisible());
        // No answer was queued either: with an empty list the window closes without a question.
        QVERIFY(seam->boxes.empty());
    }

    void theEditMenuOffersTheTrashBoxWithCollectedFiles() {
        auto w = std::make_unique<MainWindow>(QStringList{});
        auto* item = w->findChild<QAction*>("trashBox");
        auto* menu = w->findChild<QMenu*>("editMenu");
        // The signal is emitted by hand so that the item's state is brought up to date without
        // opening the menu, which would wait for the user.
        Q_EMIT menu->aboutToShow();
        QVERIFY(!item->isEnabled());
        collect({file("ONE.DLL")});
        Q_EMIT menu->aboutToShow();
        QVERIFY(item->isEnabled());
        bool shown = false;
        whenTrashBoxShown([&](QDialog* box) {
            shown = true;
            box->close();
        });
        // Returns after the box has been closed, so shown can be checked directly.
        item->trigger();
        QVERIFY(shown);
        // Emptied before closing, or the main window would ask about ONE.DLL.
        trashList().clear();
        w->close();
    }

    void aMainListLineDragsToTheFileTrash() {
        prefix->writeC("WINDOWS/SYSTEM/ALPHA.DLL", fixture::dosFile());
        prefix->writeC("WINDOWS/SYSTEM/BETA.DLL", fixture::dosFile());
        auto w = std::make_unique<MainWindow>(QStringList{});
        w->resize(900, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->setCurrentPath(systemDirectory());
        w->setPattern("*.dll");
        w->listFiles(false);
        TabListBox* list = w->list();
        // The header line at row 0 and the two files.
        QCOMPARE(list->count(), 3);
        const QString dragged = list->line(1);
        // Copied before the drag, because the row will be gone when the entry is compared with it.
        // Rows are counted as in the list, so 1 is the first file.
        const FileFacts listed = w->listedFile(1);
        QString expectedPath = listed.path;

        // The runner stands for the user: over the File-Trash window, then the drop.
        bool openWhileOver = false, closedAfterDrop = false, trashShown = false;
        int drags = 0;
        // Replaces the drag's own loop, which would wait for a real pointer; the events below are
        // sent to the window directly instead.
        w->trashWindows().setTrashDragRunner([&](QDrag* drag) {
            ++drags;
            FileTrashWindow* trash = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("fileTrash"))
                    trash = static_cast<FileTrashWindow*>(top);
            // Leaves only this lambda on failure; the checks after the drag then fail as well,
            // because their flags are still false.
            QVERIFY(trash);
            trashShown = trash->isVisible();
            QCOMPARE(QString::fromUtf8(drag->mimeData()->data(trashPathMimeType)), expectedPath);
            const QPoint at = trash->rect().center();
            QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &enter);
            // Read between the two events, as entering opens the can and the drop closes it again.
            openWhileOver = trash->showsOpenCan();
            QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &drop);
            closedAfterDrop = !trash->showsOpenCan();
        });

        auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            // Sent to the viewport, where an item view receives its mouse events. A move names no
            // button of its own and tells only which are held.
            QMouseEvent e(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
            QApplication::sendEvent(list->viewport(), &e);
        };
        const QPoint header = list->visualRect(list->model()->index(0, 0)).center();
        const QPoint line = list->visualRect(list->model()->index(1, 0)).center();
        // A press on the header line arms nothing; neither does a small move.
        mouse(QEvent::MouseButtonPress, header, Qt::LeftButton);
        // 40 pixels are 600 twips, well beyond the limit, so it is the header line alone that
        // prevents the drag.
        mouse(QEvent::MouseMove, header + QPoint(40, 0), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, header + QPoint(40, 0), Qt::NoButton);
        mouse(QEvent::MouseButtonPress, line, Qt::LeftButton);
        // At 15 twips a pixel both directions stay below their limits. The straight distance would
        // be about 337 twips, so each direction is judged by itself.
        mouse(QEvent::MouseMove, line + QPoint(19, 12), Qt::LeftButton); // 285 x 180 twips
        QCOMPARE(drags, 0);
        seam->answers = {IDOK};
        // 21 pixels are 315 twips. The distance counts from the press, not from the last move,
        // which was only two pixels away.
        mouse(QEvent::MouseMove, line + QPoint(21, 0), Qt::LeftButton); // beyond 300 twips
        QCOMPARE(drags, 1);
        QVERIFY(trashShown);
        QVERIFY(openWhileOver);
        QVERIFY(closedAfterDrop);
        // The collection runs once the drop is over, and the line leaves the list.
        QTRY_COMPARE(trashList().count(), 1);
        QCOMPARE(trashList().paths(), QStringList{expectedPath});
        // The entry is the file as the listing found it.
        QCOMPARE(trashList().at(0).hostBytes,
                 QFile::encodeName(prefix->driveC() + "/WINDOWS/SYSTEM/ALPHA.DLL"));
        QVERIFY(trashList().at(0).identity.exists);
        QVERIFY(trashList().at(0).identity.sameFileAs(listed.identity));
        QCOMPARE(seam->boxes.size(), size_t(1));
        QVERIFY(seam->boxes[0].text.contains(AnsiUpper(expectedPath)));
        QTRY_COMPARE(list->count(), 2);
        QVERIFY(!list->lines().contains(dragged));
        // BETA.DLL has moved up to row 1, and the selection stays there instead of being lost.
        QCOMPARE(list->selectedIndex(), 1);
        QCOMPARE(w->listedFileCount(), 1);
        mouse(QEvent::MouseButtonRelease, line, Qt::NoButton);

        // Cancel on M1 keeps the line.
        seam->clearRecords();
        seam->answers = {IDCANCEL};
        // The runner refers to this variable, so it has to hold the next file's path before the
        // second drag begins.
        expectedPath = w->listedFile(1).path;
        QVERIFY(expectedPath.endsWith("BETA.DLL"));
        const QPoint remaining = list->visualRect(list->model()->index(1, 0)).center();
        mouse(QEvent::MouseButtonPress, remaining, Qt::LeftButton);
        mouse(QEvent::MouseMove, remaining + QPoint(0, 20), Qt::LeftButton);
        QCOMPARE(drags, 2);
        QTRY_COMPARE(seam->boxes.size(), size_t(1));
        // Gives a wrongly removed line time to disappear before the count is checked.
        QTest::qWait(20);
        QCOMPARE(list->count(), 2);
        QCOMPARE(trashList().count(), 1);
        trashList().clear();
        w->close();
    }

    void aListMadeADragSourceArmsByTheSameRules() {
        // A stand-in for the copies list: a header row and two copies.
        QWidget owner;
        owner.resize(500, 300);
        auto* list = new QListWidget(&owner);
        list->setGeometry(0, 0, 500, 300);
        list->addItems({"header", "c:\\one\\", "c:\\two\\"});
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // The callback only notes the row, so the list keeps its three lines and the row numbers
        // stay valid throughout the test.
        std::vector<int> removed;
        // The first callback turns a row into the file to collect, the second is told which row to
        // take away once the file has been collected.
        trashWindows->makeTrashDragSource(
            list, &owner,
            [list](int row) {
                return CollectedFile{list->item(row)->text() + "COPY.DLL", {}, {}};
            },
            [&](int row) { removed.push_back(row); });
        QStringList dragged;
        trashWindows->setTrashDragRunner([&](QDrag* drag) {
            dragged << QString::fromUtf8(drag->mimeData()->data(trashPathMimeType));
            // Over the list itself the drop is refused.
            QDragEnterEvent over(QPoint(5, 5), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            // Marked as accepted beforehand, so that only an explicit refusal by the list makes
            // the next check pass.
            over.setAccepted(true);
            QApplication::sendEvent(list->viewport(), &over);
            QVERIFY(!over.isAccepted());
            FileTrashWindow* trash = trashWindows->fileTrashWindow(&owner);
            QVERIFY(trash->isVisible());
            // Then over the File-Trash window, which takes it.
            QDragEnterEvent enter(trash->rect().center(), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(trash->rect().center()), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &drop);
        });
        auto mouse = [&](QEvent::Type type, QPoint at) {
            QMouseEvent e(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QApplication::sendEvent(list->viewport(), &e);
        };
        const QPoint header = list->visualItemRect(list->item(0)).center();
        const QPoint second = list->visualItemRect(list->item(2)).center();
        mouse(QEvent::MouseButtonPress, header);
        // 30 pixels are 450 twips; row 0 does not start a drag here either.
        mouse(QEvent::MouseMove, header + QPoint(0, 30));
        mouse(QEvent::MouseButtonRelease, header + QPoint(0, 30));
        QVERIFY(dragged.isEmpty());
        seam->answers = {IDOK};
        mouse(QEvent::MouseButtonPress, second);
        // The limit downwards is lower than the one sideways: 210 twips are enough here, while 180
        // were not in the main list.
        mouse(QEvent::MouseMove, second + QPoint(0, 14)); // 210 twips down
        QCOMPARE(dragged, QStringList{"c:\\two\\COPY.DLL"});
        // The row is reported after the drop has been handled, so the check waits for it.
        QTRY_COMPARE(removed, std::vector<int>{2});
        QCOMPARE(trashList().paths(), QStringList{"c:\\two\\COPY.DLL"});
        trashWindows->closeFileTrashWindow();
        // Asking for the window after it was closed still returns one, but does not show it.
        QVERIFY(!trashWindows->fileTrashWindow(&owner)->isVisible());
    }

    // The can's window is small; its caption must still fit beside the title bar's
    // buttons in both languages, and the switch re-sizes it.
    void fileTrashCaptionFitsItsTitleBar() {
        QWidget owner;
        // German, English and German again: the width has to fit after a switch in either
        // direction, not only when the window is first made.
        for (bool german : {true, false, true}) {
            setGermanLanguage(german);
            FileTrashWindow* trash = trashWindows->fileTrashWindow(&owner);
            // Called explicitly after each switch, as it sets the caption and the size that are
            // checked below.
            trash->applyLanguage();
            const QString title = german ? QStringLiteral("Datei-Abfall") : QStringLiteral("File-Trash");
            QCOMPARE(trash->windowTitle(), title);
            QVERIFY(trash->width() >= messageBoxWidthForTitle(*trash, title));
            // The picture must not be pushed beyond the left edge when the width changes.
            QVERIFY(trash->pictureRect().left() >= 0);
        }
        setGermanLanguage(false);
        trashWindows->closeFileTrashWindow();
    }
};

// Supplies a main function with a QApplication, which the widgets and the modal boxes need, and
// runs the private slots as tests.
QTEST_MAIN(TrashBoxTest)
#include "TrashBoxTest.moc"
