// Tests of the main window: listings on screen (lines, summary, tab stops, progress, the
// not-found message), the language switch, the menu commands and their enabling, the
// list's mouse and keys, start-up with each start-dialog answer, shut-down and the hand-over
// of a second start to the first.
#include "listing/window/MainWindow.h"
#include "details/Deletion.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "listing/window/ProgressWindow.h"
#include "platform/Modules.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Packs the two numbers as a version resource does, major in the high and minor in the low 16
// bits: 3 and 10 give 0x0003000A. The table key "040904E4" is the language 0409 and the code page
// 04E4 in hex, and the translation pair names the same two, so that a reader going from the pair
// to the table finds it.
fixture::VersionInfo versionInfo(uint16_t major, uint16_t minor, const std::string& description) {
    fixture::VersionInfo v;
    v.fileVersionMS = uint32_t(major) << 16 | minor;
    v.tables.push_back({"040904E4", {{"FileDescription", description}, {"FileVersion", "x"}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

// The description goes into the file twice, as the NE description and as FileDescription of the
// version resource. A listing that shows it therefore does not tell which of the two it was read
// from.
fixture::Bytes neLibrary(const std::string& module, const std::string& description) {
    fixture::NeSpec s;
    s.moduleName = module;
    s.description = description;
    s.version = versionInfo(3, 10, description);
    return fixture::neFile(s);
}

// The 32-bit counterpart of neLibrary: it sets no module name and no description outside the
// version resource, whose version is 4.0.
fixture::Bytes peLibrary() {
    fixture::PeSpec s;
    s.versions.push_back({0x0409, versionInfo(4, 0, "Gamma library")});
    return fixture::peFile(s);
}

// Grows the text until it has the size asked for. The exact size matters, since the tests compare
// the size column: 45000 must come out as 000,045,000.
fixture::Bytes textFile(size_t size) {
    fixture::Bytes b;
    while (b.size() < size)
        b.text("x");
    return b;
}

// Runs step on the modal window of that object name as soon as it is shown; gives up after
// a few seconds (closing whatever is modal) so that a missing dialog fails, not hangs.
void whenModal(const QString& name, std::function<void(QWidget*)> step) {
    // The timer lives on the heap without a parent because it has to outlast this call: the caller
    // opens the dialog only afterwards, and the ticks come from the dialog's own event loop. It
    // deletes itself on both ways out.
    auto* timer = new QTimer;
    // Shared, since the handler keeps its captures by value and cannot change them, while the
    // count has to survive from tick to tick.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, name, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            // Stopped before step runs: step may run an event loop of its own, and a further tick
            // there would find the same dialog and run step a second time.
            timer->stop();
            timer->deleteLater();
            step(modal);
        } else if (++*tries > 500) {
            // Reached after 500 ticks of 10 ms without the dialog, about five seconds. Closing
            // whatever is modal lets the blocked call in the test return, so that its next check
            // can fail.
            timer->stop();
            timer->deleteLater();
            if (QWidget* stray = QApplication::activeModalWidget()) stray->close();
        }
    });
    timer->start(10);
}

// Compares the raw caption, so the ampersand of the shortcut letter belongs to the text:
// "&Cancel", not "Cancel". Buttons that are hidden do not count. False means that no such button
// was there and nothing was clicked.
bool clickButton(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) {
            // The click runs the button's handlers before it returns and may close the dialog, so
            // the search ends here and does not look at further buttons.
            b->click();
            return true;
        }
    return false;
}

// Splits a line of the list into its columns: 0 number, 1 marker (the usage count for loaded
// modules), 2 size, 3 name, 4 version, 5 module name, 6 description. The callers use value(),
// which gives an empty text for a column that a line does not have.
QStringList fields(const QString& line) {
    return line.split(QLatin1Char('\t'));
}

// 1234567 -> "1,234,567", the way the fixture's WIN.INI asks for.
QString grouped(qint64 value) {
    QString digits = QString::number(value);
    // Works from the right, so that a comma put in does not shift the places still to come: with
    // seven digits i is 4, then 1, then the loop ends. The limit i > 0 keeps a comma from leading
    // the number: 123456 gets one at 3 and none at 0.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

// A help page of the test's own in the folder given, which F1 is told to open; empty when it
// could not be written.
static QString useHelpPage(const QTemporaryDir& pages) {
    // The page is in the caller's temporary folder and goes with it, so pages has to live as long
    // as the window may look for the page.
    const QString page = pages.filePath("help.html");
    QFile f(page);
    if (!f.open(QIODevice::WriteOnly) || f.write("<html></html>") < 0) return {};
    // Closed before the window is told of the page, so that the content is on disk when the file
    // is opened. The path returned is the very text the tests expect in the opener's arguments and
    // in the messages.
    f.close();
    MainWindow::setHelpFileOverride(page);
    return page;
}

// Qt runs init() before and cleanup() after each test function, and for a function with a _data
// partner before and after each of its rows. Every test therefore starts from the same files, the
// English language and an empty record. The windows are locals of the tests and are gone before
// cleanup() takes the prefix away.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Stands between the windows and the desktop: it records message boxes, beeps, program starts
    // and documents shown, and its flags decide whether a start or a document succeeds.
    std::unique_ptr<RecordingSeam> seam;
    // Filled by startTestPrefix together with the prefix, and released after it in cleanup().
    std::unique_ptr<fixture::ScopedEnv> noBus;
    // Sum of the sizes of the three libraries in the system directory, as init() wrote them; the
    // summary line of a *.dll listing has to show this number.
    qint64 dllBytes = 0;

    // The host's path of C:\WINDOWS\SYSTEM. It ends in a slash, since the callers append a file
    // name directly.
    QString systemHost() const { return prefix->driveC() + "/WINDOWS/SYSTEM/"; }
    void writeSystem(const QString& name, const fixture::Bytes& bytes) {
        fixture::writeFile((systemHost() + name).toStdString(), bytes);
    }
    // Looks the action up by its object name, which stays the same in both languages, while the
    // caption changes. The warning names the action that was not found.
    static QAction* action(MainWindow& w, const char* name) {
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
        if (!a) qWarning("no action %s", name);
        return a;
    }
    // Reads the action's data and not isChecked(): the window draws its marks as pictures of its
    // own, and its marked actions are not checkable.
    static bool checked(MainWindow& w, const char* name) { return action(w, name)->data().toBool(); }
    // Sends only the signal that comes before a menu opens. That runs the enabling of its commands
    // without a popup on the screen, which would take the mouse and the keys until closed.
    static void openMenu(MainWindow& w, const char* name) {
        Q_EMIT w.findChild<QMenu*>(QString::fromLatin1(name))->aboutToShow();
    }
    // A stand-in for a program of the desktop, on a PATH of the test's own.
    static QString fakeProgram(const QTemporaryDir& bin, const char* name) {
        // The caller gets the full path back, to compare it with the program that the window asked
        // to start.
        const QString program = bin.filePath(QString::fromLatin1(name));
        QFile f(program);
        if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // Without the execute bit a search of PATH would pass the file over.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }
    // A window that is shown and active but has listed nothing. start() is not called, so no start
    // dialog comes up. Activation matters because the tests send shortcut keys, which reach the
    // commands only in an active window.
    std::unique_ptr<MainWindow> shownWindow() {
        auto w = std::make_unique<MainWindow>(QStringList{});
        w->resize(900, 600);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
        return w;
    }
    // The progress window takes the activation on the offscreen platform; the keys of a
    // test need it back, which takes a turn of the event loop.
    static void listAndSettle(MainWindow& w, bool modules) {
        // listFiles returns when the run is over, so the list is already filled here; only the
        // activation is waited for.
        w.listFiles(modules);
        if (!QTest::qWaitFor([&] { return w.isActiveWindow(); })) qWarning("window not active again");
    }
    // The system directory listed in English with the pattern *.dll.
    std::unique_ptr<MainWindow> listedWindow(const QString& pattern = QStringLiteral("*.dll")) {
        auto w = shownWindow();
        // The path and the pattern are set before the run, which reads both. The list then holds
        // the header at index 0 and the files from index 1 on, so count() is one more than the
        // number of files.
        w->setCurrentPath(systemDirectory());
        w->setPattern(pattern);
        listAndSettle(*w, false);
        return w;
    }

  private Q_SLOTS:
    // The order matters: the prefix comes first, since all files and the settings are written
    // below it, and dllBytes is taken from the same bytes that were written. The system directory
    // ends up with five files: three libraries, a program and a text.
    void init() {
        startTestPrefix(noBus, prefix);
        const fixture::Bytes alpha = neLibrary("ALPHA", "Alpha library");
        const fixture::Bytes beta = neLibrary("BETA", "Beta library");
        const fixture::Bytes gamma = peLibrary();
        writeSystem("ALPHA.DLL", alpha);
        writeSystem("BETA.DLL", beta);
        writeSystem("GAMMA.DLL", gamma);
        // A plain DOS program has no version resource; it gives the tests a line with "--" as
        // version and "<DOS application>" as description.
        writeSystem("TOOL.EXE", fixture::dosFile());
        // The size is a round one for the tests of the size column: 000,045,000 in digits, three
        // strokes in the graphical view.
        writeSystem("NOTES.TXT", textFile(45000));
        dllBytes = qint64(alpha.size() + beta.size() + gamma.size());
        // The only library directly in the Windows directory, so that a listing of that directory
        // cannot be mistaken for one of the system directory.
        prefix->writeC("WINDOWS/WINDIR.DLL", neLibrary("WINDIR", "In the Windows directory"));
        useTestSettings(*prefix);
        // The override is static and outlives a window, so a page set by the test before would
        // still be in force.
        MainWindow::setHelpFileOverride(QString());
        seam = std::make_unique<RecordingSeam>();
    }

    // Puts back what belongs to the process and not to the test: the folder that processes are
    // read from, the module snapshot, and the language.
    void cleanup() {
        setProcRoot(QStringLiteral("/proc"));
        // The snapshot may come from a test's own process tree; kept, it would give the next test
        // modules of a folder that no longer exists.
        invalidateModuleSnapshot();
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    // The expected texts for both languages. The summary is given only up to the bracket, because
    // the number of bytes is known only once init() has written the files.
    void directoryListingShowsLinesSummaryAndTabStops_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("summaryStart");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("english") << false << "3 [*.DLL]-Files  ("
                                 << "|File Size|";
        QTest::newRow("german") << true << "3 [*.DLL]-Dateien  (" << QString::fromUtf8("|Dateigröße|");
    }
    void directoryListingShowsLinesSummaryAndTabStops() {
        QFETCH(bool, german);
        QFETCH(QString, summaryStart);
        QFETCH(QString, firstTitle);
        // Set before the window is built, and applied again below, so that captions, header and
        // summary are all in the language of the row.
        setGermanLanguage(german);
        auto w = shownWindow();
        w->applyLanguage();
        // Connected before the run; the count checked at the end is then that of this one listing.
        QSignalSpy exported(w.get(), &MainWindow::exchangeTextChanged);
        w->setCurrentPath(systemDirectory());
        w->setPattern(QStringLiteral("*.dll"));
        w->listFiles(false);

        TabListBox* list = w->list();
        // The header line and three libraries; the program and the text file do not match the
        // pattern.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->line(0), headerLine());
        QCOMPARE(fields(list->line(0)).value(2), firstTitle);
        const QStringList names{"ALPHA.DLL", "BETA.DLL", "GAMMA.DLL"};
        for (int i = 1; i <= 3; ++i) {
            const QStringList f = fields(list->line(i));
            // The number column is padded with four blanks in front of the digit.
            QCOMPARE(f.value(0), "    " + QString::number(i));
            QCOMPARE(f.value(3), names[i - 1]);
            // "--" stands in the version column of a file without a version, as for TOOL.EXE; the
            // three libraries all carry one.
            QVERIFY2(f.value(4) != QLatin1String("--"), qPrintable(list->line(i)));
        }
        QCOMPARE(fields(list->line(1)).value(5), QStringLiteral("ALPHA"));
        // The pattern was given in small letters and is shown in capitals, here and in the
        // summary.
        QCOMPARE(w->locationLine(), QStringLiteral(" C:\\WINDOWS\\SYSTEM\\*.DLL"));
        QVERIFY(!w->modulesMode());

        const QString status = w->findChild<QLabel*>(QStringLiteral("statusLine"))->text();
        QCOMPARE(status, summaryStart + grouped(dllBytes) + QStringLiteral(" Bytes)"));

        // Widths are measured in the list's font and converted to twips: the name column
        // starts where the widest size text ends.
        const QFontMetrics fm(list->font());
        // 15 twips are one pixel at 96 dots per inch (1440 twips to the inch). The width of one
        // "a" is the unit in which the columns are measured.
        const double a = std::floor(fm.horizontalAdvance(QLatin1Char('a')) * 15.0);
        // The size column has room for "000,000,000" but is at least 840 twips wide, which is 56
        // pixels.
        const double widestSize = std::max(840.0, std::floor(fm.horizontalAdvance("000,000,000") * 15.0));
        const std::array<int, 6> units = w->lastListing().tabStops;
        // The first two stops are fixed in the directory view; the loaded-modules view has 26 as
        // its second.
        QCOMPARE(units[0], 18);
        QCOMPARE(units[1], 33);
        // A stop counts quarters of a character. With an "a" of 7 pixels (105 twips) and a size
        // text of 70 pixels (1050 twips) this is 1050 / 105 + 1 = 11 characters, so the stop lies
        // at 33 + 44 = 77.
        QCOMPARE(units[2], 33 + 4 * int(std::floor(widestSize / a + 1)));
        QVERIFY(units[3] > units[2] && units[4] > units[3] && units[5] > units[4]);
        QVERIFY(list->horizontalExtent() >= w->lastListing().horizontalExtent);
        // The way back from units to pixels: a quarter of the units gives characters, times a
        // gives twips, divided by 15 gives pixels. The list must scroll further than its last
        // stop, because the description begins there.
        QVERIFY(list->horizontalExtent() > int((units[5] / 4) * a / 15.0));
        // On screen no field or column title runs into the next column, and the extent
        // reaches to the end of the widest description.
        const std::vector<int> stops = list->tabStopPixels();
        int widestDescription = 0;
        for (const QString& line : list->lines())
            widestDescription = std::max(widestDescription, fm.horizontalAdvance(fields(line).value(6)));
        QVERIFY(list->horizontalExtent() >= stops[5] + widestDescription);
        QCOMPARE(int(stops.size()), 6);
        // Starts at 0, so the column titles are measured as well. Column n begins at stop n - 1
        // and must end before stop n; column 6 has no stop after it and is covered by the extent
        // above.
        for (int i = 0; i < list->count(); ++i) {
            const QStringList f = fields(list->line(i));
            for (int column = 2; column <= 5; ++column)
                QVERIFY2(stops[size_t(column) - 1] + fm.horizontalAdvance(f.value(column)) <
                             stops[size_t(column)],
                         qPrintable(
                             QStringLiteral("line %1 field %2: %3").arg(i).arg(column).arg(f.value(column))));
        }

        // One run hands over its text once, and the text is the one kept in the last listing.
        QCOMPARE(exported.count(), 1);
        QCOMPARE(exported.at(0).at(0).toString(), w->lastListing().exportText);
        QVERIFY(seam->boxes.empty());
    }

    void oneFileHasNoPluralAndNoProgressWindow() {
        auto w = shownWindow();
        ProgressWindow* progress = w->findChild<ProgressWindow*>();
        QVERIFY(progress);
        // Collected by the timer below, which fires whenever the run lets events through; a look
        // after the run would find the window hidden in either case.
        bool seenProgress = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { seenProgress |= progress->isVisible(); });
        watch.start(0);
        w->setPattern(QStringLiteral("tool.exe"));
        w->listFiles(false);
        watch.stop();
        // The header and the one file.
        QCOMPARE(w->list()->count(), 2);
        QCOMPARE(fields(w->list()->line(1)).value(4), QStringLiteral("--"));
        QVERIFY(
            w->findChild<QLabel*>(QStringLiteral("statusLine"))->text().startsWith("1 [TOOL.EXE]-File  ("));
        QVERIFY(!seenProgress);
    }

    void progressWindowShowsDuringARunAndClosesAfterIt() {
        auto w = shownWindow();
        ProgressWindow* progress = w->findChild<ProgressWindow*>();
        QStringList texts;
        QStringList titles;
        // Starts true and is cleared by any command found enabled, so it means something only if
        // at least one tick saw the window; the check that texts is not empty makes sure of that.
        bool commandsOff = true;
        bool running = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            // Ticks before the progress window opens and after it closes say nothing about the run
            // and are left out.
            if (!progress->isVisible()) return;
            texts << progress->text();
            titles << progress->windowTitle();
            running |= w->listingRunning();
            for (const char* top : {"listMenuAction", "directoryMenuAction", "editMenuAction", "updateAction",
                                    "languageMenuAction", "detailsAction", "helpMenuAction"})
                commandsOff &= !action(*w, top)->isEnabled();
        });
        watch.start(0);
        w->setPattern(QStringLiteral("*.*"));
        w->listFiles(false);
        watch.stop();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(titles.first(), QStringLiteral("Processing..."));
        // The files of the system directory: three libraries, TOOL.EXE and NOTES.TXT. The progress
        // text counts them without the header line.
        QVERIFY(texts.contains(QStringLiteral("5 [*.*]-Files")));
        QVERIFY(running);
        QVERIFY(commandsOff);
        QVERIFY(!progress->isVisible());
        // The bar keeps its last width after the window has closed, so a run that reached its last
        // file leaves it as wide as the frame.
        QCOMPARE(progress->barWidth(), progress->frameWidth());
        QVERIFY(action(*w, "listMenuAction")->isEnabled());
    }

    // The bar stands at index / (count - 1) of the frame, so the first file gives nothing and the
    // last one all of it: 2 of 5 is 2/4, and 3333 of 10000 is 3333/9999, exactly a third.
    void progressBarGrowsAcrossTheFrame_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::newRow("first of five") << 0 << 5 << 0 << 1;
        QTest::newRow("middle of five") << 2 << 5 << 1 << 2;
        QTest::newRow("last of five") << 4 << 5 << 1 << 1;
        QTest::newRow("last of two") << 1 << 2 << 1 << 1;
        QTest::newRow("a third of 10,000") << 3333 << 10000 << 1 << 3;
    }
    void progressBarGrowsAcrossTheFrame() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QWidget owner;
        ProgressWindow progress(&owner);
        // Before begin(), which sets the title in the language of the moment.
        setGermanLanguage(true);
        progress.begin();
        QCOMPARE(progress.windowTitle(), QStringLiteral("Dateisuche..."));
        progress.step(index, count, QStringLiteral("7 Dateien"));
        QCOMPARE(progress.text(), QStringLiteral("7 Dateien"));
        // A wide frame makes the next check worth something: on a frame of a few pixels a
        // tolerance of one would accept nearly any bar.
        QVERIFY(progress.frameWidth() > 100);
        // One pixel either way, because both sides round: half of a frame of 301 pixels is 150
        // here.
        QVERIFY(std::abs(progress.barWidth() - progress.frameWidth() * numerator / denominator) <= 1);
    }

    // The pattern is quoted in capitals in the message, though the test sets it in small letters.
    void nothingFoundGivesTheMessageAndAnEmptyList_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("english") << false << "No '*.XYZ'-file found."
                                 << "Tessaly for Windows";
        QTest::newRow("german") << true << "Keine '*.XYZ'-Datei gefunden."
                                << QString::fromUtf8("Tessaly für Windows");
    }
    void nothingFoundGivesTheMessageAndAnEmptyList() {
        QFETCH(bool, german);
        QFETCH(QString, text);
        QFETCH(QString, title);
        setGermanLanguage(german);
        // Lists the libraries first, so that the failed run has lines to remove.
        auto w = listedWindow();
        QCOMPARE(w->list()->count(), 4);
        w->applyLanguage();
        w->setPattern(QStringLiteral("*.xyz"));
        // Only the boxes and beeps of the next run are to be counted.
        seam->clearRecords();
        w->listFiles(false);
        // Even the header line goes: an empty list has 0 lines, not 1.
        QCOMPARE(w->list()->count(), 0);
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("statusLine"))->text().isEmpty());
        QCOMPARE(int(seam->boxes.size()), 1);
        QCOMPARE(seam->boxes[0].text, text);
        QCOMPARE(seam->boxes[0].type, 48u);
        QCOMPARE(seam->boxes[0].title, title);
        // One beep goes with the box and has the same value as the type of the box.
        QCOMPARE(seam->beeps, std::vector<unsigned>{48});
        QVERIFY(action(*w, "listMenuAction")->isEnabled());
        // After a run without a hit the List menu is usable again, while the Edit menu stays off,
        // as it does for any empty list.
        QVERIFY(!action(*w, "editMenuAction")->isEnabled());
    }

    void languageSwitchRenewsCaptionsHeaderAndSummaryButNotDescriptions() {
        auto w = listedWindow(QStringLiteral("*.dll; *.exe"));
        // Two patterns in one, separated by a semicolon: the header, three libraries and TOOL.EXE,
        // which comes last by name.
        QCOMPARE(w->list()->count(), 5);
        // Kept to compare it after the switch. Its description is a text of the listing itself,
        // not of the file, and so shows whether the switch touches the lines of files.
        const QString toolLine = w->list()->line(4);
        QVERIFY2(toolLine.endsWith(QStringLiteral("<DOS application>")), qPrintable(toolLine));
        QVERIFY(checked(*w, "english") && !checked(*w, "german"));

        action(*w, "german")->trigger();
        QVERIFY(germanLanguage());
        QCOMPARE(w->windowTitle(), QString::fromUtf8("Tessaly für Windows"));
        QCOMPARE(applicationTitle(), QString::fromUtf8("Tessaly für Windows"));
        // The object name of an action and its caption in both languages, as UTF-8.
        struct Caption {
            const char* name;
            const char* german;
            const char* english;
        };
        const Caption captions[] = {
            {"saveAs", "&Sichern als...", "&Save as..."},
            {"copyToClipboard", "In die &Zwischenablage kopieren", "&Copy to Clipboard"},
            {"pasteToNotepad", "Im &Texteditor anzeigen", "&Paste to Notepad"},
            {"greyBackground", "&Hintergrund: grau", "&Backgcolor: grey"},
            {"graphicalFileLength", "Dateigröße &graphisch", "&Graphical Filelength"},
            {"exit", "&Beenden\tAlt+F4", "&Exit\tAlt+F4"},
            {"directory1", "&1 C:\\WINDOWS\\SYSTEM\\...", "&1 C:\\WINDOWS\\SYSTEM\\..."},
            {"directory2", "&2 C:\\WINDOWS\\...  ", "&2 C:\\WINDOWS\\...  "},
            {"directory3", "&3 Anderes Verzeichnis...", "&3 Different Directory..."},
            {"selectPattern", "&Suchmuster wählen...", "&Select Pattern..."},
            {"loadedModules", "Geladene &Module", "Loaded &Modules"},
            {"find", "&Suchen...", "&Find..."},
            {"findNext", "&Weitersuchen", "&Find Next"},
            {"deleteFile", "&Datei löschen...", "&Delete File..."},
            {"trashBox", "&Abfalleimer...", "&TrashBox..."},
            {"updateAction", "&Auffrischen!", "&Update!"},
            {"english", "&Englisch", "&English"},
            {"german", "&Deutsch", "&German"},
            {"detailsAction", "&Details...", "&Details..."},
            {"help", "&Hilfe", "&Help"},
            {"about", "&Über...", "&About..."},
            {"listMenuAction", "Liste", "List"},
            {"directoryMenuAction", "&Verzeichnis", "&Directory"},
            {"editMenuAction", "&Bearbeiten", "&Edit"},
            {"languageMenuAction", "&Sprache", "&Language"},
            {"helpMenuAction", "&Hilfe", "&Help"},
        };
        // Gives the first caption that differs, with both texts, or an empty text when all agree.
        // Comparing that with an empty text makes a failed test print which caption is wrong.
        auto compareCaptions = [&](bool german) {
            for (const Caption& c : captions) {
                const QString expected = QString::fromUtf8(german ? c.german : c.english);
                if (action(*w, c.name)->text() != expected)
                    return QStringLiteral("%1: '%2' instead of '%3'")
                        .arg(c.name, action(*w, c.name)->text(), expected);
            }
            return QString();
        };
        QCOMPARE(compareCaptions(true), QString());
        QVERIFY(checked(*w, "german") && !checked(*w, "english"));
        QCOMPARE(w->list()->line(0), headerLine());
        QVERIFY(w->list()->line(0).contains(QStringLiteral("|Beschreibung|")));
        // The header the window would use for the next listing has to be the one now shown, or a
        // listing after the switch would mix the languages.
        QCOMPARE(w->currentHeaderLine(), w->list()->line(0));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("statusLine"))
                    ->text()
                    .startsWith("4 [*.DLL; *.EXE]-Dateien  ("));
        QCOMPARE(w->list()->line(4), toolLine);

        // Back again, which shows that the switch works from either side and leaves nothing German
        // behind.
        action(*w, "english")->trigger();
        QVERIFY(!germanLanguage());
        QCOMPARE(compareCaptions(false), QString());
        QVERIFY(w->list()->line(0).contains(QStringLiteral("|Description|")));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("statusLine"))
                    ->text()
                    .startsWith("4 [*.DLL; *.EXE]-Files  ("));
    }

    void checkMarksAreOurOwnPictures() {
        auto w = shownWindow();
        // Counts the pixels of the icon that are not fully transparent. A drawn mark has several,
        // the picture of an unmarked entry has none.
        auto opaquePixels = [](const QIcon& icon) {
            const QImage image = icon.pixmap(9, 9).toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qAlpha(image.pixel(x, y)) > 0;
            return count;
        };
        QVERIFY(checked(*w, "english"));
        QVERIFY(opaquePixels(action(*w, "english")->icon()) > 5);
        QCOMPARE(opaquePixels(action(*w, "german")->icon()), 0);
        // An unmarked entry has a transparent picture and not a missing one.
        QVERIFY(!action(*w, "german")->icon().isNull());
        // A checkable action would get a mark from the widget style in addition to the picture.
        QVERIFY(!action(*w, "english")->isCheckable());
    }

    void updateRunsAListingInTheModeOfTheLastRun() {
        auto w = listedWindow();
        QCOMPARE(w->list()->count(), 4);
        // Written after the first run, so it can be in the list only if Update! reads the
        // directory again.
        writeSystem("DELTA.DLL", neLibrary("DELTA", "Delta library"));
        action(*w, "updateAction")->trigger();
        QCOMPARE(w->list()->count(), 5);
        // The listing is in order of name, which puts DELTA third, between BETA and GAMMA.
        QCOMPARE(fields(w->list()->line(3)).value(3), QStringLiteral("DELTA.DLL"));
        QVERIFY(!w->modulesMode());
    }

    void directoryItemsMoveTheCheckAndTheLocationLine() {
        auto w = listedWindow();
        // The lines before the switch of directory. Choosing item 1 or 2 changes where the next
        // listing looks but does not start one, so they must still be there afterwards.
        const QStringList before = w->list()->lines();
        QVERIFY(checked(*w, "directory1"));

        action(*w, "directory2")->trigger();
        QCOMPARE(w->locationLine(), QStringLiteral(" C:\\WINDOWS\\*.DLL"));
        QCOMPARE(w->currentPath(), windowsDirectory());
        QCOMPARE(w->list()->lines(), before);
        QVERIFY(!checked(*w, "directory1") && checked(*w, "directory2") && !checked(*w, "directory3"));
        action(*w, "updateAction")->trigger();
        // Only now is the Windows directory read: the header and WINDIR.DLL.
        QCOMPARE(w->list()->count(), 2);
        QCOMPARE(fields(w->list()->line(1)).value(3), QStringLiteral("WINDIR.DLL"));

        action(*w, "directory1")->trigger();
        QCOMPARE(w->locationLine(), QStringLiteral(" C:\\WINDOWS\\SYSTEM\\*.DLL"));
        QVERIFY(checked(*w, "directory1") && !checked(*w, "directory2"));
        // Still the two lines of the Windows directory, although the location line already names
        // the system directory.
        QCOMPARE(w->list()->count(), 2);
    }

    void thirdDirectoryItemListsTheChosenDirectory() {
        auto w = listedWindow();
        // Cancelled: nothing changes.
        whenModal(QStringLiteral("directoryChooser"),
                  [](QWidget* chooser) { chooser->findChild<QAbstractButton*>("cancelButton")->click(); });
        // whenModal has to be set up before this key: F6 opens the chooser, and the call does not
        // come back until the chooser is closed.
        QTest::keyClick(w.get(), Qt::Key_F6);
        QVERIFY(checked(*w, "directory1"));
        QCOMPARE(w->currentPath(), systemDirectory());
        // Without a window manager nobody activates the window again after the dialog.
        w->activateWindow();
        // The next F6 is a shortcut and needs the window active again.
        QTRY_VERIFY(w->isActiveWindow());

        whenModal(QStringLiteral("directoryChooser"), [](QWidget* chooser) {
            chooser->findChild<QAbstractButton*>("windowsButton")->click();
            chooser->findChild<QAbstractButton*>("okButton")->click();
        });
        QTest::keyClick(w.get(), Qt::Key_F6);
        QVERIFY(checked(*w, "directory3") && !checked(*w, "directory1"));
        // Compared with a backslash put at the end on both sides, since the chooser may give the
        // path without one.
        QCOMPARE(withTrailingBackslash(w->currentPath()), windowsDirectory());
        QCOMPARE(withTrailingBackslash(w->thirdDirectory()), windowsDirectory());
        // Unlike the first two items the third one lists at once, with no Update! in between.
        QCOMPARE(w->list()->count(), 2);
        QCOMPARE(fields(w->list()->line(1)).value(3), QStringLiteral("WINDIR.DLL"));
    }

    // The window keeps per file only its paths beside the line; what it gives back for a
    // line must be what the listing found, also after a line has left the list.
    void listedFilesGiveBackTheListingsFacts_data() {
        // One row for each mode, because the name column and the marker are filled differently: a
        // file name in a folder listing, a whole path and a usage count for loaded modules.
        QTest::addColumn<bool>("modules");
        QTest::newRow("one folder") << false;
        QTest::newRow("modules of two folders") << true;
    }
    // Runs the listing twice, once through the window and once directly with an engine and the
    // same request, and compares what the two give line by line.
    void listedFilesGiveBackTheListingsFacts() {
        QFETCH(bool, modules);
        // A tab and a Latin-1 byte in names: the line shows "?" and the code page 1252
        // letter, the paths keep the names as they are.
        fixture::writeFile(systemHost().toStdString() + "TAB\tNAME.DLL", neLibrary("TABBED", "Tab\tin it"));
        // The byte C9 alone is not valid UTF-8, so this host name cannot be turned into text and
        // back in the usual way; the host path still has to lead to the file.
        fixture::writeFile(systemHost().toStdString() + "CAF\xC9.DLL", neLibrary("CAFE", "Latin-1 name"));
        fixture::ProcTree proc;
        proc.addProcess(100, QString(),
                        {systemHost() + "ALPHA.DLL", prefix->driveC() + "/WINDOWS/WINDIR.DLL"});
        // ALPHA.DLL is in both processes but is one module, so the tree has three in all: ALPHA,
        // WINDIR and GAMMA.
        proc.addProcess(101, QString(), {systemHost() + "GAMMA.DLL", systemHost() + "ALPHA.DLL"});
        setProcRoot(proc.root());
        // A snapshot taken before the new process tree was set would still hold other modules.
        invalidateModuleSnapshot();
        auto w = shownWindow();
        w->setCurrentPath(systemDirectory());
        w->setPattern(QStringLiteral("*.*"));
        listAndSettle(*w, modules);

        // Has to agree with the window in everything a run depends on, the header line included;
        // otherwise the two results would differ for reasons that are not under test.
        ListingRequest rq;
        rq.modulesMode = modules;
        rq.directory = systemDirectory();
        rq.pattern = QStringLiteral("*.*");
        rq.headerLine = w->currentHeaderLine();
        ListingEngine engine;
        const ListingResult expected = engine.run(rq);
        // Three modules, or the five files of init() and the two with the odd names.
        QCOMPARE(expected.facts.size(), size_t(modules ? 3 : 7));
        // A failed check leaves only this lambda. The failure is recorded, and the loops below go
        // on to the next row.
        auto same = [&](int row, const FileFacts& f) {
            const FileFacts got = w->listedFile(row);
            const QString where = QStringLiteral("row %1: ").arg(row) + w->list()->line(row);
            QVERIFY2(got.path == f.path, qPrintable(where + " path " + got.path));
            QVERIFY2(got.hostPath == f.hostPath, qPrintable(where + " host " + got.hostPath));
            QVERIFY2(got.number == f.number, qPrintable(where));
            QVERIFY2(got.marker == f.marker, qPrintable(where));
            QVERIFY2(got.sizeText == f.sizeText, qPrintable(where));
            QVERIFY2(got.name == f.name, qPrintable(where));
            QVERIFY2(got.version == f.version, qPrintable(where));
            QVERIFY2(got.moduleName == f.moduleName, qPrintable(where));
            QVERIFY2(got.description == f.description, qPrintable(where));
        };
        QCOMPARE(w->listedFileCount(), int(expected.facts.size()));
        for (size_t i = 0; i < expected.facts.size(); ++i)
            same(int(i) + 1, expected.facts[i]);
        // Row 0 is the header and the row after the last has no file; both give empty facts
        // instead of those of a neighbour.
        QVERIFY(w->listedFile(0).path.isEmpty());
        QVERIFY(w->listedFile(w->listedFileCount() + 1).path.isEmpty());

        // Takes the first file out of the list, as happens when it is collected for deletion; the
        // file itself stays on disk.
        w->removeCollectedLine(1, w->list()->line(1));
        QCOMPARE(w->listedFileCount(), int(expected.facts.size()) - 1);
        // The lines move up by one, so facts[1] is now at row 1. The numbers do not follow: that
        // line still has the number it got in the listing.
        for (size_t i = 1; i < expected.facts.size(); ++i)
            same(int(i), expected.facts[i]);

        // A new listing replaces what was kept.
        listAndSettle(*w, modules);
        QCOMPARE(w->listedFileCount(), int(expected.facts.size()));
        same(1, expected.facts[0]);
    }

    void loadedModulesListingFromF7() {
        fixture::ProcTree proc;
        // ALPHA is in two processes and GAMMA in one, which the marker column shows as 002 and
        // 001.
        proc.addProcess(100, QString(), {systemHost() + "ALPHA.DLL", systemHost() + "GAMMA.DLL"});
        proc.addProcess(101, QString(), {systemHost() + "ALPHA.DLL"});
        setProcRoot(proc.root());
        invalidateModuleSnapshot();
        // Starts in the directory view, so that F7 really changes the mode.
        auto w = listedWindow();

        QTest::keyClick(w.get(), Qt::Key_F7);
        QVERIFY(w->modulesMode());
        // Loaded modules come from many folders, so there is no one location to show.
        QCOMPARE(w->locationLine(), QString());
        QCOMPARE(w->list()->count(), 3);
        QMap<QString, QString> markers;
        for (int i = 1; i < w->list()->count(); ++i) {
            const QStringList f = fields(w->list()->line(i));
            // In this mode the name column holds the whole path. Collecting the markers by path
            // makes the checks independent of the order of the lines.
            markers[f.value(3)] = f.value(1);
        }
        QCOMPARE(markers.value("C:\\WINDOWS\\SYSTEM\\ALPHA.DLL"), QStringLiteral("002"));
        QCOMPARE(markers.value("C:\\WINDOWS\\SYSTEM\\GAMMA.DLL"), QStringLiteral("001"));
        QVERIFY(
            w->findChild<QLabel*>(QStringLiteral("statusLine"))->text().startsWith("2 Loaded Modules  ("));
        QCOMPARE(w->lastListing().tabStops.at(1), 26);
        // The three-digit usage count is wider than the narrow marker column of the
        // loaded-modules view: it must still end before the size column starts.
        const QFontMetrics fm(w->list()->font());
        const std::vector<int> stops = w->list()->tabStopPixels();
        for (int i = 1; i < w->list()->count(); ++i) {
            const QStringList f = fields(w->list()->line(i));
            // The number must end before the first stop, and the usage count, which begins there,
            // before the second.
            QVERIFY2(fm.horizontalAdvance(f.value(0)) < stops[0], qPrintable(f.value(0)));
            QVERIFY2(stops[0] + fm.horizontalAdvance(f.value(1)) < stops[1], qPrintable(f.value(1)));
        }

        // Update! stays with the loaded modules.
        proc.addProcess(102, QString(), {systemHost() + "BETA.DLL"});
        // Without this the update would count the processes of the snapshot taken before 102 was
        // added.
        invalidateModuleSnapshot();
        action(*w, "updateAction")->trigger();
        QVERIFY(w->modulesMode());
        QCOMPARE(w->list()->count(), 4);
    }

    void menusEnableByTheListOnOpening() {
        auto w = shownWindow();
        QCOMPARE(w->list()->count(), 0);
        // The commands inside a menu are enabled when it opens, so their state is worth checking
        // only after this.
        openMenu(*w, "listMenu");
        for (const char* name : {"saveAs", "copyToClipboard", "pasteToNotepad", "graphicalFileLength"})
            QVERIFY2(!action(*w, name)->isEnabled(), name);
        QVERIFY(action(*w, "greyBackground")->isEnabled());
        QVERIFY(action(*w, "exit")->isEnabled());
        // Asks for the commands to be switched on while the list is empty: the Edit menu and
        // Details stay off, because both need lines, and the Directory menu comes on.
        w->enableCommands(true);
        QVERIFY(!action(*w, "editMenuAction")->isEnabled());
        QVERIFY(!action(*w, "detailsAction")->isEnabled());
        QVERIFY(action(*w, "directoryMenuAction")->isEnabled());

        w->setPattern(QStringLiteral("*.dll"));
        listAndSettle(*w, false);
        openMenu(*w, "listMenu");
        for (const char* name : {"saveAs", "copyToClipboard", "pasteToNotepad", "graphicalFileLength"})
            QVERIFY2(action(*w, name)->isEnabled(), name);
        QVERIFY(action(*w, "editMenuAction")->isEnabled());
        // Delete works on a chosen line; with index -1 further down it goes off again.
        w->list()->setSelectedIndex(1);
        openMenu(*w, "editMenu");
        QVERIFY(action(*w, "find")->isEnabled());
        QVERIFY(action(*w, "findNext")->isEnabled());
        QVERIFY(action(*w, "deleteFile")->isEnabled());
        // No file has been collected yet, so there is nothing for the trash box to show.
        QVERIFY(!action(*w, "trashBox")->isEnabled());
        QVERIFY(action(*w, "detailsAction")->isEnabled());
        w->list()->setSelectedIndex(-1);
        openMenu(*w, "editMenu");
        QVERIFY(!action(*w, "deleteFile")->isEnabled());
        QVERIFY(action(*w, "about")->isEnabled());

        QTemporaryDir dir;
        const QString page = dir.filePath("help.html");
        // Set before the file exists. Help is off until the page is there, and opening the menu a
        // second time looks again.
        MainWindow::setHelpFileOverride(page);
        openMenu(*w, "helpMenu");
        QVERIFY(!action(*w, "help")->isEnabled());
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        f.close();
        openMenu(*w, "helpMenu");
        QVERIFY(action(*w, "help")->isEnabled());
        const QString opener = fakeProgram(dir, "xdg-open");
        // PATH holds nothing but the test's folder, so the opener found can only be the one just
        // written.
        fixture::ScopedEnv path("PATH", dir.path().toLocal8Bit());
        QTest::keyClick(w.get(), Qt::Key_F1);
        // The seam records the start, so the test can compare program and arguments.
        QCOMPARE(seam->starts.size(), size_t(1));
        QCOMPARE(seam->starts[0].program, opener);
        QCOMPARE(seam->starts[0].arguments, QStringList{page});
        QVERIFY(seam->boxes.empty());

        // With a line chosen, a file collected and the help page there, no command of
        // any menu is left off.
        trashList().add(page);
        w->list()->setSelectedIndex(1);
        // Goes through the submenus too, and sends each its opening signal first, since that is
        // what brings its commands up to date.
        for (QMenu* menu : w->menuBar()->findChildren<QMenu*>()) {
            Q_EMIT menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        }
        for (QAction* a : w->menuBar()->actions())
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        // The trash list is shared by the whole process and would carry the page over into the
        // next tests.
        trashList().clear();
    }

    // The path of the page and the name of the opener are checked for each row in the test itself;
    // only the wording depends on the language.
    void helpWithoutABrowserIsTold_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("withOpener"); // an opener that does not start, else none at all
        QTest::addColumn<QString>("told");
        QTest::newRow("no opener, English") << false << false << "cannot be shown: no program to open it";
        QTest::newRow("no opener, German") << true << false << "kann nicht angezeigt werden";
        QTest::newRow("opener does not start") << false << true << "cannot be shown: no program to open it";
    }

    void helpWithoutABrowserIsTold() {
        QFETCH(bool, german);
        QFETCH(bool, withOpener);
        QFETCH(QString, told);
        QTemporaryDir bin, pages;
        if (withOpener) fakeProgram(bin, "xdg-open");
        // With an opener on the PATH its start is made to fail. Without one nothing is started,
        // and the flag does not matter.
        seam->startSucceeds = !withOpener;
        seam->documentShown = false; // the page cannot be shown in the program's own window either
        fixture::ScopedEnv path("PATH", bin.path().toLocal8Bit());
        const QString page = useHelpPage(pages);
        QVERIFY(!page.isEmpty());
        setGermanLanguage(german);
        auto w = shownWindow();
        // The window has not listed anything, so its commands are switched on by hand before F1 is
        // sent.
        w->enableCommands(true);
        QTest::keyClick(w.get(), Qt::Key_F1);
        QCOMPARE(seam->boxes.size(), size_t(1));
        QVERIFY2(seam->boxes[0].text.contains(told), qPrintable(seam->boxes[0].text));
        QVERIFY2(seam->boxes[0].text.contains("'" + page + "'"), qPrintable(seam->boxes[0].text));
        QVERIFY(seam->boxes[0].text.contains("xdg-open"));
        QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        QCOMPARE(seam->boxes[0].title, w->windowTitle());
    }

    // Where no program of the desktop shows the help page, the program shows it in its own
    // window, and nothing is told: without an opener, with one that does not start, and
    // with one that starts and then fails (xdg-open without a browser).
    void helpWithoutABrowserIsShownInOwnWindow_data() {
        // Three columns set the stage and one says what to expect. openerStarts matters only
        // together with withOpener.
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("withOpener");
        QTest::addColumn<bool>("openerStarts");
        QTest::addColumn<QString>("title");
        QTest::newRow("no opener") << false << false << false << "Help - ";
        QTest::newRow("opener does not start") << false << true << false << "Help - ";
        QTest::newRow("opener fails later") << false << true << true << "Help - ";
        QTest::newRow("German") << true << false << false << "Hilfe - ";
    }

    void helpWithoutABrowserIsShownInOwnWindow() {
        QFETCH(bool, german);
        QFETCH(bool, withOpener);
        QFETCH(bool, openerStarts);
        QFETCH(QString, title);
        QTemporaryDir bin, pages;
        if (withOpener) fakeProgram(bin, "xdg-open");
        // True only in the row where the opener starts well and fails afterwards.
        seam->startSucceeds = openerStarts;
        seam->documentShown = true;
        fixture::ScopedEnv path("PATH", bin.path().toLocal8Bit());
        const QString page = useHelpPage(pages);
        QVERIFY(!page.isEmpty());
        setGermanLanguage(german);
        auto w = shownWindow();
        w->enableCommands(true);
        QTest::keyClick(w.get(), Qt::Key_F1);
        if (openerStarts) {
            QVERIFY(seam->documents.empty()); // not before the opener has failed
            // The seam keeps the handler the window left for a late failure. Calling it by hand
            // plays the opener that ends without having shown anything.
            QCOMPARE(seam->watchedFailures.size(), size_t(1));
            seam->watchedFailures[0]();
        }
        QCOMPARE(seam->documents.size(), size_t(1));
        QCOMPARE(seam->documents[0].first, page);
        QCOMPARE(seam->documents[0].second, title + w->windowTitle());
        QVERIFY(seam->boxes.empty());
        QVERIFY(seam->beeps.empty());
        // A start that fails is still recorded, so each row with an opener has one entry; without
        // an opener no start is tried.
        QCOMPARE(seam->starts.size(), size_t(withOpener ? 1 : 0));
    }

    // An empty path leaves the window at the directory it has. The last column says whether the
    // row also runs a listing, which puts the long pattern into the summary too.
    void longLinesKeepTheWindowSize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("list");
        // The first name exists and the 400 others do not, so the pattern is thousands of
        // characters long and still finds exactly one file.
        QString longPattern = QStringLiteral("ALPHA.DLL");
        for (int i = 0; i < 400; ++i)
            longPattern += QStringLiteral("; NOTHING%1.DLL").arg(i);
        QString deepPath = QStringLiteral("C:\\WINDOWS\\SYSTEM");
        for (int i = 0; i < 120; ++i)
            deepPath += QStringLiteral("\\FOLDER%1").arg(i);
        QTest::newRow("long pattern") << QString() << longPattern << false;
        QTest::newRow("deep path") << deepPath << QStringLiteral("*.DLL") << false;
        QTest::newRow("listing with a long pattern") << QString() << longPattern << true;
    }

    void longLinesKeepTheWindowSize() {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, list);
        auto w = shownWindow();
        const QSize before = w->size();
        if (!path.isEmpty()) w->setCurrentPath(path);
        w->setPattern(pattern);
        if (list) listAndSettle(*w, false);
        // Gives the layout a few turns of the event loop; a window that grows with its labels
        // would do so only then.
        QTest::qWait(20);
        QCOMPARE(w->size(), before);
        // The smallest size counts as well as the present one: a long label that raised it would
        // push the window wider at the next layout.
        QVERIFY(w->minimumSizeHint().width() <= before.width());
        QVERIFY(w->minimumWidth() <= before.width());
        for (const char* name : {"locationLine", "statusLine"}) {
            auto* line = w->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(line->width() <= before.width(), name);
            // Cut on the screen only: the whole text stays the line's text and its tooltip.
            if (line->fontMetrics().horizontalAdvance(line->text()) > line->width())
                QCOMPARE(line->toolTip(), line->text());
        }
        QVERIFY(w->locationLine().endsWith(pattern.toUpper()));
        if (list) {
            QCOMPARE(w->list()->count(), 2);
            // The summary repeats the whole pattern, however little of it fits on the screen.
            QVERIFY(w->findChild<QLabel*>(QStringLiteral("statusLine"))->text().size() > 400);
        }
        // Shorter text again: nothing is cut any more.
        w->setPattern(QStringLiteral("*.DLL"));
        // Both texts are short now, so the tooltip, which is there only for a cut line, must be
        // gone.
        w->setCurrentPath(systemDirectory());
        QCOMPARE(w->size(), before);
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("locationLine"))->toolTip().isEmpty());
    }

    void severalLinesAreSelectedByMouseAndKeys() {
        // select makes the selection with real mouse and key events, given a function from row to
        // point; rows is what must then be selected, and current the row that the commands for a
        // single line work on.
        struct Case {
            const char* name;
            std::function<void(TabListBox*, std::function<QPoint(int)>)> select;
            QList<int> rows;
            int current;
        };
        const std::vector<Case> cases = {
            {"click, Ctrl+click, Ctrl+click",
             [](TabListBox* list, auto at) {
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(3));
                 // Each Ctrl+click adds a row and makes it the current one, so the last click
                 // decides: 4, though 1 was the first.
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(4));
             },
             {1, 3, 4},
             4},
            {"click, Shift+click",
             [](TabListBox* list, auto at) {
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(3));
             },
             {1, 2, 3},
             3},
            {"click, Shift+Down twice",
             [](TabListBox* list, auto at) {
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
                 QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
                 QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
             },
             {2, 3, 4},
             4},
        };
        auto w = listedWindow(QStringLiteral("*.*"));
        TabListBox* list = w->list();
        QCOMPARE(list->count(), 6);
        list->setFocus();
        // Worked out at each call from the list's own layout, in the coordinates of the viewport,
        // which is why the clicks go to the viewport and not to the list.
        auto at = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
        for (const Case& c : cases) {
            list->setSelectedIndex(-1);
            c.select(list, at);
            QCOMPARE(list->selectedRows(), c.rows);
            // A known text, so that a copy that did not happen cannot pass with the result of the
            // case before.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
            QString expected = headerLine() + QStringLiteral("\r\n");
            // Each line is copied without its number, that is from behind the first tab, while the
            // header is copied whole. Every line ends with CR LF.
            for (int row : c.rows)
                expected += list->line(row).mid(list->line(row).indexOf('\t') + 1) + QStringLiteral("\r\n");
            QVERIFY2(QApplication::clipboard()->text() == expected, c.name);
            // The commands for one line take the current one.
            QVERIFY2(list->selectedIndex() == c.current, c.name);
            QSignalSpy activated(list, &TabListBox::lineActivated);
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY2(activated.count() == 1 && activated[0][0].toInt() == c.current, c.name);
            // Enter opened the details window of that line, which keeps the list disabled.
            QVERIFY2(w->detailsWindow(), c.name);
            // Closed so that the main window is enabled again; the next case could not click into
            // a disabled list.
            w->detailsWindow()->close();
            QVERIFY2(w->isEnabled(), c.name);
        }
        // F3 searches on after the current line, not after the first selected one.
        list->setSelectedIndex(-1);
        // Rows 1 and 2 are selected and 2 is current. The text .DLL is in all three library lines,
        // so a search from the first selected row would stop at 2 and one from the current row at
        // 3.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(2));
        w->setSearchText(QStringLiteral(".DLL"));
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(list->selectedRows(), QList<int>{3});
    }

    // QUILLMAR_BINARY is the path of the built program, given at compile time. The words looked
    // for come from both languages of the page and from its parts on keys, settings and command
    // line.
    void theBuildFolderHoldsTheHelpPageBesideTheProgram() {
        const QString beside = QFileInfo(QStringLiteral(QUILLMAR_BINARY)).absolutePath() + "/help.html";
        QFile page(beside);
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(beside));
        const QString text = QString::fromUtf8(page.readAll());
        for (const char* must : {"Hauptfenster", "main window", "F7", "NORLIGHT.INI", "--list", "--prefix"})
            QVERIFY2(text.contains(QString::fromUtf8(must)), must);
    }

    void commandsDoNotRunWhileAListingRuns() {
        auto w = shownWindow();
        QSignalSpy exported(w.get(), &MainWindow::exchangeTextChanged);
        bool requested = false;
        QTimer during;
        connect(&during, &QTimer::timeout, [&] {
            // Acts in one tick only, while the run is on. The flag is set before the keys are
            // sent, because they may let further ticks through.
            if (!w->listingRunning() || requested) return;
            requested = true;
            QTest::keyClick(w.get(), Qt::Key_F7);
            action(*w, "updateAction")->trigger();
            // The one request that is kept: it waits for the end of the run and is carried out
            // before listFiles returns.
            w->requestListing();
        });
        during.start(0);
        w->setPattern(QStringLiteral("*.*"));
        w->listFiles(false);
        during.stop();
        QVERIFY(requested);
        // The run and the one asked for during it, one after the other; F7 and Update! did nothing.
        QCOMPARE(exported.count(), 2);
        // Had F7 been obeyed, the list would now show loaded modules.
        QVERIFY(!w->modulesMode());
        QCOMPARE(w->list()->count(), 6);
    }

    void greyBackgroundAndGraphicalLengthToggle() {
        // A listing of one file of known size, so that the size column can be compared exactly.
        auto w = listedWindow(QStringLiteral("notes.txt"));
        auto base = [&] { return w->list()->palette().color(QPalette::Base); };
        QCOMPARE(base(), QColor(0xFF, 0xFF, 0xFF));
        action(*w, "greyBackground")->trigger();
        QCOMPARE(base(), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(checked(*w, "greyBackground"));
        action(*w, "greyBackground")->trigger();
        QCOMPARE(base(), QColor(0xFF, 0xFF, 0xFF));
        QVERIFY(!checked(*w, "greyBackground"));

        QCOMPARE(fields(w->list()->line(1)).value(2), QStringLiteral("000,045,000"));
        action(*w, "graphicalFileLength")->trigger();
        QVERIFY(checked(*w, "graphicalFileLength"));
        // 45,000 bytes are drawn as three strokes. The column changes in the lines already listed,
        // with no new run, and the digits come back the same way.
        QCOMPARE(fields(w->list()->line(1)).value(2), QStringLiteral("|||"));
        action(*w, "graphicalFileLength")->trigger();
        QCOMPARE(fields(w->list()->line(1)).value(2), QStringLiteral("000,045,000"));
    }

    void selectionKeysCopyOnlyFromAListWithEntries() {
        auto w = shownWindow();
        // A mark on the clipboard, which must still be there after Ctrl+C on an empty list.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

        w->setPattern(QStringLiteral("*.dll"));
        listAndSettle(*w, false);
        w->list()->setSelectedIndex(2);
        // With one row selected the copy is the header and that line; ALPHA.DLL in the line before
        // must not be in it.
        QTest::keyClick(w->list(), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(headerLine() + "\r\n"), qPrintable(copied));
        QVERIFY2(copied.contains(QStringLiteral("BETA.DLL")), qPrintable(copied));
        QVERIFY(!copied.contains(QStringLiteral("ALPHA.DLL")));
    }

    void mouseOnTheListOpensTheStartDialogOrThePatternMenu() {
        auto w = shownWindow();
        QWidget* viewport = w->list()->viewport();
        bool dialogSeen = false;
        // Set up before the mouse is pressed on the empty list, since the dialog runs its own
        // event loop. A QVERIFY in here leaves only the lambda; the outer test learns of the
        // dialog through dialogSeen.
        whenModal(QStringLiteral("startDialog"), [&](QWidget* dialog) {
            dialogSeen = true;
            QVERIFY(clickButton(dialog, QStringLiteral("&Cancel")));
        });
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(dialogSeen);
        // Completes the click, so that the next press does not meet a button that still counts as
        // down.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 20));

        w->setPattern(QStringLiteral("*.dll"));
        w->listFiles(false);
        QStringList items;
        // The menu may hold up the press below until it closes, so its entries are read, and the
        // menu closed, from a timer set beforehand.
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    items << a->text();
                menu->close();
            }
        });
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, 20));
        QTRY_VERIFY(!items.isEmpty());
        QVERIFY(items.contains(QStringLiteral("*.EXE")));
        QVERIFY(items.contains(QStringLiteral("--->  F7")));

        // With loaded modules in the list the pattern has no meaning, and the right button opens
        // the start dialog in place of the pattern menu.
        w->listFiles(true);
        dialogSeen = false;
        whenModal(QStringLiteral("startDialog"), [&](QWidget* dialog) {
            dialogSeen = true;
            QVERIFY(clickButton(dialog, QStringLiteral("&Cancel")));
        });
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, 20));
        QTRY_VERIFY(dialogSeen);
    }

    // lines counts the header: View gives it and three libraries, loaded modules give it and the
    // one module of the test's process. Cancel and Exit! list nothing; they differ in whether the
    // window is there afterwards.
    void startUpActsOnTheStartDialogsAnswer_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("modules");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("visible");
        QTest::newRow("view") << "&View..." << false << 4 << true;
        QTest::newRow("loaded modules") << "List All Loaded &Modules" << true << 2 << true;
        QTest::newRow("cancel") << "&Cancel" << false << 0 << true;
        QTest::newRow("exit") << "&Exit!" << false << 0 << false;
    }
    void startUpActsOnTheStartDialogsAnswer() {
        QFETCH(QString, button);
        QFETCH(bool, modules);
        QFETCH(int, lines);
        QFETCH(bool, visible);
        fixture::ProcTree proc;
        proc.addProcess(100, QString(), {systemHost() + "BETA.DLL"});
        setProcRoot(proc.root());
        invalidateModuleSnapshot();
        // Removed so that finding the file after start() proves that the shut-down has written it.
        QFile::remove(prefix->driveC() + "/WINDOWS/NORLIGHT.INI");

        MainWindow w(QStringList{QStringLiteral("quillmar")});
        bool answered = false;
        QString title;
        // start() shows the dialog and returns only after the answer, so the answer has to be
        // prepared first.
        whenModal(QStringLiteral("startDialog"), [&](QWidget* dialog) {
            title = dialog->windowTitle();
            answered = clickButton(dialog, button);
        });
        QVERIFY(w.start());
        QVERIFY(answered);
        QCOMPARE(title, QStringLiteral("Please select:"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tessaly for Windows"));
        QCOMPARE(applicationTitle(), w.windowTitle());
        QCOMPARE(w.isVisible(), visible);
        QCOMPARE(w.list()->count(), lines);
        // After Cancel and Exit! no listing has run, so there is no mode to check.
        if (lines > 0) QCOMPARE(w.modulesMode(), modules);
        QCOMPARE(settingsFilePath().toUpper(), (windowsDirectory() + "NORLIGHT.INI").toUpper());
        // Exit! ends the program at once: the settings are written.
        QCOMPARE(QFile::exists(prefix->driveC() + "/WINDOWS/NORLIGHT.INI"), !visible);

        const QRect screen = w.screen()->geometry();
        if (visible) {
            // The window takes 77 percent of the screen each way, 616 by 462 on one of 800 by 600;
            // a pixel is allowed for rounding, and two for the centre.
            QVERIFY(std::abs(w.width() - int(screen.width() * 0.77)) <= 1);
            QVERIFY(std::abs(w.height() - int(screen.height() * 0.77)) <= 1);
            QVERIFY(std::abs(w.x() + w.width() / 2 - screen.center().x()) <= 2);
            QCOMPARE(w.currentPath(), systemDirectory());
            w.close();
        }
    }

    void shutDownWritesTheSettingsAndCountsTheUses() {
        const QString ini = prefix->driveC() + "/WINDOWS/NORLIGHT.INI";
        // Without earlier settings the count of uses begins anew, so the first close must write
        // [1].
        QFile::remove(ini);
        {
            auto w = shownWindow();
            QVERIFY(w->close());
        }
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The section comes first in the file, the lines end with CR LF, and the version is
        // written with a blank after the equals sign.
        QVERIFY2(written.startsWith("[Quillmar]\r\n") && written.contains("\r\nVersion= 2.31\r\n"),
                 written.constData());
        QVERIFY(!readSetting(QStringLiteral("AppPath")).isEmpty());
        QVERIFY2(readSetting(QStringLiteral("LastUsed")).endsWith(QStringLiteral(" [1]")),
                 qPrintable(readSetting(QStringLiteral("LastUsed"))));

        // Closing while a listing runs waits for its end, then shuts down once.
        auto w = shownWindow();
        bool closedDuring = false;
        QTimer during;
        connect(&during, &QTimer::timeout, [&] {
            if (w->listingRunning() && !closedDuring) {
                // Set before close(), so that a further tick of the timer does not ask a second
                // time.
                closedDuring = true;
                w->close();
                // The run is still using the window, so the request is only noted here; the window
                // goes when the run has ended.
                QVERIFY(w->isVisible());
            }
        });
        during.start(0);
        w->setPattern(QStringLiteral("*.*"));
        w->listFiles(false);
        during.stop();
        QVERIFY(closedDuring);
        QVERIFY(!w->isVisible());
        // The run was carried to its end before the window closed: the header and all five files
        // are there.
        QCOMPARE(w->list()->count(), 6);
        QVERIFY(readSetting(QStringLiteral("LastUsed")).endsWith(QStringLiteral(" [2]")));
        // A window that has already shut down must not count as another use, so the number stays
        // at 2.
        w->close();
        QVERIFY(readSetting(QStringLiteral("LastUsed")).endsWith(QStringLiteral(" [2]")));
    }

    // Brought back, the first window is shown again in the state it had before it was
    // minimized: a maximized window stays maximized.
    void aHandOverRestoresTheFirstWindowsState_data() {
        // The state set before the hand-over and the one expected after it. The rule in all four
        // rows is that the minimized flag goes and the maximized flag stays.
        QTest::addColumn<Qt::WindowStates>("before");
        QTest::addColumn<Qt::WindowStates>("after");
        QTest::newRow("normal") << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("maximized") << Qt::WindowStates(Qt::WindowMaximized)
                                   << Qt::WindowStates(Qt::WindowMaximized);
        QTest::newRow("minimized") << Qt::WindowStates(Qt::WindowMinimized)
                                   << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("minimized from maximized")
            << (Qt::WindowMinimized | Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
    }
    void aHandOverRestoresTheFirstWindowsState() {
        QFETCH(Qt::WindowStates, before);
        QFETCH(Qt::WindowStates, after);
        MainWindow w(QStringList{QStringLiteral("quillmar")});
        whenModal(QStringLiteral("startDialog"),
                  [](QWidget* dialog) { QVERIFY(clickButton(dialog, QStringLiteral("&Cancel"))); });
        QVERIFY(w.start());
        w.setWindowState(before);
        // The active flag comes and goes with the focus and is masked out, here and below.
        QCOMPARE(w.windowState() & ~Qt::WindowActive, before);
        // A second start finds the first one and hands over to it.
        QVERIFY(!checkSingleInstance(nullptr, nullptr));
        // The first window runs in this same process and can take up the hand-over only when the
        // event loop turns.
        QTest::qWait(300);
        QCOMPARE(w.windowState() & ~Qt::WindowActive, after);
        QVERIFY(w.isVisible());
        w.close();
    }

    void aSecondStartHandsOverToTheFirst() {
        // This test runs the real program as separate processes. They share nothing with the test
        // but this environment, so the prefix and the offscreen platform have to be passed on in
        // it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLMAR_PREFIX"), prefix->root());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // A home and runtime folder of their own, so that no other Quillmar of the user
        // answers in their place.
        QTemporaryDir home;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("TMPDIR"), home.path());
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(QUILLMAR_BINARY), QStringList{});
        QVERIFY(first.waitForStarted());
        bool handedOver = false;
        // The first process needs a while until it can be found. Until then a second one runs on
        // as a program of its own; it is ended after two seconds and another is tried, up to 40
        // times.
        for (int attempt = 0; attempt < 40 && !handedOver; ++attempt) {
            QTest::qWait(250);
            // If the first process has gone there is nobody to hand over to; its error output says
            // why.
            QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(QUILLMAR_BINARY), QStringList{});
            QVERIFY(second.waitForStarted());
            if (second.waitForFinished(2000)) {
                // A second start that has handed over ends by itself with 0; a crash does not
                // count as one.
                handedOver = second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
            } else {
                second.kill();
                second.waitForFinished();
            }
        }
        QVERIFY(handedOver);
        QCOMPARE(first.state(), QProcess::Running);
        // Asked for the unused libraries meanwhile, the later start says that the first
        // window came forward without them, in the desktop's language, and ends with 1.
        struct Case {
            const char* lang;
            const char* says;
        };
        for (const Case& c : {Case{"C.UTF-8", "already running"}, Case{"de_DE.UTF-8", "läuft schon"}}) {
            QProcessEnvironment later = env;
            // LC_ALL takes precedence over LANG, so both are set; otherwise a value from the
            // user's session would decide the language.
            later.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
            later.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.lang));
            QProcess orphans;
            orphans.setProcessEnvironment(later);
            // The report on unused libraries cannot be handed to the running window, so this start
            // must end by itself and say so.
            orphans.start(QStringLiteral(QUILLMAR_BINARY), QStringList{"--orphans", prefix->root() + "/drive_c"});
            QVERIFY(orphans.waitForFinished(10000));
            const QString err = QString::fromUtf8(orphans.readAllStandardError());
            QCOMPARE(orphans.exitCode(), 1);
            // The message also has to name the form of the command that the user can give instead.
            QVERIFY2(err.contains(QString::fromUtf8(c.says)) && err.contains("--orphans --json"), qPrintable(err));
        }
        QCOMPARE(first.state(), QProcess::Running);
        // Ended by force, since nobody is there to answer its window. Waiting for the end keeps
        // the process from outlasting its temporary home.
        first.kill();
        first.waitForFinished();
    }
};

// Supplies main() with the application object and runs the slots. The class with Q_OBJECT is
// defined in a .cpp file, so the code moc makes for it has to be included below, after the class.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
