// Every window of the program, in both languages and with the two desktop fonts a user
// most often has (DejaVu Sans, Noto Sans): no control covers another, none reaches out of
// its window, no caption is cut off. The windows are opened the way the user opens them,
// on files the fixture builders write.
#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/SystemInfoBox.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "details/window/FileTrash.h"
#include "details/window/TrashBox.h"
#include "listing/window/MainWindow.h"
#include "listing/window/ProgressWindow.h"
#include "listing/window/StartDialog.h"
#include "platform/Icons.h"
#include "platform/Modules.h"
#include "platform/Sound.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ListedMainWindow.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/RecordingWaveOutput.h"
#include "tests/ui/WindowTestSetup.h"
#include "viewers/window/DirectoryChooser.h"
#include "viewers/window/SearchDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

fixture::Bytes library() {
    fixture::NeSpec s;
    s.moduleName = "QUILLLIB";
    s.description = "Quillmar test library with a longer description";
    fixture::VersionInfo v;
    // The major number is in the high word and the minor in the low one: 3 shifted by 16 is
    // 196608, plus 10 gives 196618, which reads as 3.10 like the FileVersion text below.
    v.fileVersionMS = 3u << 16 | 10;
    // The table's key is the language 0409 and the code page 04E4 written together in hex. The
    // translation added below names the same pair and so leads to this table; the two have to
    // change together.
    v.tables.push_back({"040904E4",
                        {{"CompanyName", "Quillmar test company"},
                         {"FileDescription", "Quillmar test library"},
                         {"FileVersion", "3.10"},
                         {"InternalName", "QUILLLIB"},
                         {"LegalCopyright", "(c) Quillmar"},
                         {"OriginalFilename", "QUILLLIB.DLL"},
                         {"ProductName", "Quillmar"}}});
    v.translations.push_back({0x0409, 0x04E4});
    s.version = v;
    return fixture::neFile(s);
}

// Wraps a string as the byte type that fixture::writeFile is given for the other files.
fixture::Bytes text(const std::string& s) {
    fixture::Bytes b;
    b.text(s);
    return b;
}

// The least a search dialog needs to open: a word to start with, and a search that does nothing
// because only the layout is looked at.
struct TestSearchTarget : SearchTarget {
    QString searchText() const override { return QStringLiteral("word"); }
    void searchFor(const QString&) override {}
};

QString describe(const QString& window, const QStringList& faults) {
    return window + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "));
}

} // namespace

// For each row, init builds a new prefix with its files, the test sets font and language through
// useRow and opens a window, and cleanup takes everything down again. Windows that open from a
// call are measured by checkNewWindow, the others directly with layout::faults.
class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::ScopedEnv> noBus;
    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<RecordingWaveOutput> sound;
    // Null until listSystem runs. The details window is reached through it, so closeDetails has to
    // come before it is reset.
    std::unique_ptr<MainWindow> main;
    StartChoices startChoices; // kept over the rows, as the main window keeps them for a run
    // Taken once before the first row and put back after each one, because useRow changes the font
    // of the whole application.
    QFont savedFont;

    // The window that open() shows, modal or not: its faults, after which it is closed.
    // An empty name when no new window showed.
    struct Seen {
        // Taken from the window's objectName, so a window without one counts as not shown.
        QString name;
        QStringList faults;
    };
    // A modal window keeps open() from returning, so a timer measures and closes it from inside
    // its event loop. A modeless one lets open() return and is then looked for among the top-level
    // windows.
    static Seen checkNewWindow(const std::function<void()>& open) {
        const QWidgetList before = QApplication::topLevelWidgets();
        QSet<QWidget*> old;
        // Only visible windows count as old. One that existed hidden and is shown by open() is
        // therefore still taken as new.
        for (QWidget* w : before)
            if (w->isVisible()) old.insert(w);
        auto seen = std::make_shared<Seen>();
        auto check = [seen](QWidget* w) {
            // The short wait lets pending layout and paint events run, so that the measures are
            // the final ones.
            QTest::qWait(20);
            // Name and faults are read before the close, since closing may delete the window.
            seen->name = w->objectName();
            seen->faults = layout::faults(w);
            w->close();
        };
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A modal window that was already open is not the one wanted, so it is passed over.
            if (modal && !old.contains(modal) && modal->isVisible()) {
                // Stopped before the check, whose wait runs the event loop: another tick would
                // measure the same window again.
                poll.stop();
                check(modal);
            } else if (++tries > 500) {
                // After 500 ticks of 10 ms, about five seconds, a modal window still in the way is
                // closed so that open() can return. The name then stays empty, and the test fails
                // instead of hanging.
                poll.stop();
                if (modal) modal->close();
            }
        });
        // The timer has to run before open() is called, because for a modal window nothing after
        // that call is reached until it closes.
        poll.start(10);
        open();
        poll.stop();
        // The name is still empty when no modal window was measured, so the new window must be
        // modeless if there is one.
        if (seen->name.isEmpty()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !old.contains(w) && !w->inherits("QMenu")) {
                    // The first new visible window that is not a menu is the one measured; the
                    // search ends there.
                    check(w);
                    break;
                }
        }
        return *seen;
    }

    // Adds one row for each pair of font and language, named like "title, German". The row carries
    // only the font's title, by which useRow finds the font again.
    void rows() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("german");
        for (const layout::DesktopFont& f : layout::desktopFonts())
            for (const bool german : {false, true})
                QTest::newRow(qPrintable(f.title() +
                                         (german ? QStringLiteral(", German") : QStringLiteral(", English"))))
                    << f.title() << german;
    }
    // Sets the row's font and language; false (the test skipped) without the font.
    bool useRow() {
        // QFETCH reads the row of the test that is running, so this helper can fetch for whichever
        // test calls it.
        QFETCH(QString, font);
        QFETCH(bool, german);
        for (const layout::DesktopFont& f : layout::desktopFonts())
            if (f.title() == font && !layout::useDesktopFont(f)) {
                // The function is called directly because the QSKIP macro contains a plain return,
                // which a function returning bool cannot have.
                QTest::qSkip(
                    qPrintable(f.file + QStringLiteral(" is missing: tools/install-deps installs it")),
                    __FILE__, __LINE__);
                // qSkip only records the skip and does not leave the test, so each caller has to
                // return when it gets false.
                return false;
            }
        setGermanLanguage(german);
        return true;
    }
    void listSystem() {
        // The listing reads the system directory that init filled, so files and process data have
        // to be in place before this call.
        main = mainWindowListingSystem();
        QVERIFY(main);
    }
    // Gives null when the details window did not open, which callers check before using it. A
    // window that did open gets a moment to settle its layout.
    DetailsWindow* openDetails(const QString& name, bool deleteMode = false) {
        DetailsWindow* w = detailsOfListedFile(main.get(), name, deleteMode);
        if (w) QTest::qWait(20);
        return w;
    }
    void closeDetails() {
        // Does nothing without a main window or details window, so cleanup can call it after any
        // test, even one that was skipped or never listed the system.
        if (DetailsWindow* w = main ? main->detailsWindow() : nullptr) {
            w->close();
            delete w;
        }
    }
    // The viewer that the details window's button of that name opens for that file.
    void checkViewer(const QString& file, const char* button) {
        if (!useRow()) return;
        listSystem();
        DetailsWindow* w = openDetails(file);
        QVERIFY(w);
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        // A click on a disabled button does nothing, and the test would then wait in vain for a
        // viewer. Checking the button first tells the two failures apart.
        QVERIFY(b && b->isVisibleTo(w) && b->isEnabled());
        const Seen seen = checkNewWindow([b] { b->click(); });
        // When the viewer refuses a file it may say so in a message box, which the recording seam
        // keeps. Those texts are put into the failure message, so that it gives the reason for a
        // missing window.
        QStringList told;
        for (const RecordingSeam::Box& box : seam->boxes)
            told << box.text;
        QVERIFY2(!seen.name.isEmpty(), qPrintable(QString::fromLatin1(button) + u' ' + told.join(u'|')));
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
    }

  private Q_SLOTS:
    void initTestCase() { savedFont = QApplication::font(); }
    // Runs before each row, not only before each test, so no row sees files, messages or windows
    // of another.
    void init() {
        startTestPrefix(noBus, prefix);
        // All the files go into the system directory, where the main window lists them; the tests
        // open them by these names.
        const QString system = prefix->driveC() + "/WINDOWS/SYSTEM/";
        QVERIFY(fixture::writeFile((system + "QUILLLIB.DLL").toStdString(), library()));
        QVERIFY(fixture::writeFile((system + "QUILLTST.TTF").toStdString(),
                                   fixture::trueTypeFontFile(fixture::fontNames("Quilllayout"))));
        QVERIFY(fixture::writeFile(
            (system + "TOOLS.GRP").toStdString(),
            fixture::groupFile(
                "Tools", {{"Editor", "APP.EXE", "C:\\WINDOWS\\APP.EXE"}, {"Read me", "README.TXT", ""}}, 2)));
        fixture::BitmapSpec logo;
        // The pixel rows below have to match these measures: 32 rows of 64 pixels. At 24 bits a
        // row takes 64 times 3, or 192 bytes, which is a multiple of four and so needs no padding.
        logo.width = 64, logo.height = 32, logo.bitCount = 24;
        logo.bits = fixture::packRows(
            std::vector<std::vector<uint32_t>>(32, std::vector<uint32_t>(64, 0x336699)), 24);
        QVERIFY(fixture::writeFile((system + "LOGO.BMP").toStdString(), fixture::bitmapWithBits(logo)));
        QVERIFY(fixture::writeFile((system + "DRAWING.WMF").toStdString(),
                                   fixture::placeableMetafile(0, 0, 1440, 720, 1000)));
        QVERIFY(
            fixture::writeFile((system + "README.TXT").toStdString(), text("A text\r\nof two lines\r\n")));
        buildSettingsPath();
        // The name lies under the prefix of this row, so it does not clash with a copy of the
        // program running on the same desktop.
        setSingleInstanceName(prefix->root() + "/instance");
        setScreenMeasures({15.0, 15.0});
        sound = std::make_unique<RecordingWaveOutput>(1);
        // The icon source reports no icons and gives null images, so the windows are measured
        // without icons taken from files.
        iconSource() =
            IconSource{[](const QString&) { return 0; }, [](const QString&, int) { return QImage(); }};
        // A new one for each row, so its list of boxes starts empty and holds only what this row
        // brought up.
        seam = std::make_unique<RecordingSeam>();
    }
    // Qt Test calls this after a failed or skipped row too, so language and font are put back in
    // any case. The order matters: the details window goes before the main window it is reached
    // through, and both go before the seam and the prefix they work with.
    void cleanup() {
        closeDetails();
        main.reset();
        sound.reset();
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
        QApplication::setFont(savedFont);
    }

    void mainWindow_data() { rows(); }
    void mainWindow() {
        if (!useRow()) return;
        listSystem();
        QTest::qWait(20);
        const QStringList faults = layout::faults(main.get());
        QVERIFY2(faults.isEmpty(), qPrintable(describe("main window", faults)));
    }

    void startDialog_data() { rows(); }
    void startDialog() {
        if (!useRow()) return;
        listSystem();
        // The dialog is opened through a call that takes the choices, which are a member so that
        // later rows start from what earlier ones left.
        const Seen seen = checkNewWindow([this] { runStartDialog(main.get(), startChoices); });
        QVERIFY(!seen.name.isEmpty());
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
    }

    void detailsWindowCollapsedAndExpanded_data() { rows(); }
    void detailsWindowCollapsedAndExpanded() {
        if (!useRow()) return;
        listSystem();
        DetailsWindow* w = openDetails("QUILLLIB.DLL");
        QVERIFY(w);
        QStringList faults = layout::faults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("details window", faults)));
        w->findChild<QPushButton*>("expandButton")->click();
        // Makes sure that the click took effect; otherwise the second check would measure the
        // collapsed window again and pass.
        QVERIFY(w->expanded());
        QTest::qWait(20);
        faults = layout::faults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("details window, expanded", faults)));
    }

    void detailsWindowOfALoadedModule_data() { rows(); }
    void detailsWindowOfALoadedModule() {
        if (!useRow()) return;
        // A process maps the library: the window offers Unload beside the module's fields.
        const fixture::ProcTree proc;
        proc.addProcess(4242, QString(), {prefix->driveC() + "/WINDOWS/SYSTEM/QUILLLIB.DLL"});
        // The listing and the snapshot of modules must see the made-up process tree, so the root
        // is changed and the old snapshot dropped before the system is listed.
        setProcRoot(proc.root());
        invalidateModuleSnapshot();
        listSystem();
        DetailsWindow* w = openDetails("QUILLLIB.DLL");
        // Results are only collected here and checked at the end. QVERIFY returns from the test
        // when it fails, and would leave the process root pointing to a tree that is deleted with
        // this function.
        const QStringList faults = w ? layout::faults(w) : QStringList();
        const bool unloadShown = w && w->findChild<QPushButton*>("unloadButton")->isVisibleTo(w);
        closeDetails();
        // The root goes back and the snapshot is dropped again, so the next row does not take the
        // library for loaded.
        setProcRoot(QString());
        invalidateModuleSnapshot();
        QVERIFY(w);
        QVERIFY(unloadShown);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("details window of a loaded module", faults)));
    }

    void detailsWindowInDeleteMode_data() { rows(); }
    void detailsWindowInDeleteMode() {
        if (!useRow()) return;
        listSystem();
        DetailsWindow* w = openDetails("QUILLLIB.DLL", true);
        // Confirms the mode first, since an ordinary details window would pass the layout check
        // and prove nothing about this one.
        QVERIFY(w && w->deleteMode());
        const QStringList faults = layout::faults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("details window, delete mode", faults)));
    }

    void trashBoxAndFileTrash_data() { rows(); }
    void trashBoxAndFileTrash() {
        if (!useRow()) return;
        listSystem();
        // A file is collected first, so that both windows are measured with something in the
        // trash.
        QVERIFY(main->trashWindows().collectForDeletion(systemDirectory() + "README.TXT", nullptr));
        Seen seen = checkNewWindow([this] { main->trashWindows().showTrashBox(nullptr); });
        QVERIFY(!seen.name.isEmpty());
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
        FileTrashWindow* trash = main->trashWindows().fileTrashWindow(main.get());
        QVERIFY(trash);
        // This window is handed out by trashWindows and shown by the test itself, so it is
        // measured directly and not through checkNewWindow.
        trash->show();
        QTest::qWait(20);
        const QStringList faults = layout::faults(trash);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("File-Trash", faults)));
        main->trashWindows().closeFileTrashWindow();
    }

    void directoryChooser_data() { rows(); }
    void directoryChooser() {
        if (!useRow()) return;
        // The chooser needs no main window, so nothing is listed and main stays null for this
        // test.
        const Seen seen = checkNewWindow([] { runDirectoryChooser(nullptr, systemDirectory()); });
        QVERIFY(!seen.name.isEmpty());
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
    }

    void searchDialog_data() { rows(); }
    void searchDialog() {
        if (!useRow()) return;
        QWidget owner;
        owner.resize(400, 300);
        // Shown before checkNewWindow notes the visible windows; otherwise the owner could be
        // taken for the new window.
        owner.show();
        TestSearchTarget target;
        const Seen seen = checkNewWindow([&] { openSearchDialog(&owner, &target); });
        // The dialog was given pointers to two locals, so it is closed before they go, and before
        // a failing check can leave the function.
        closeSearchDialog();
        QVERIFY(!seen.name.isEmpty());
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
    }

    void versionWindow_data() { rows(); }
    void versionWindow() { checkViewer("QUILLLIB.DLL", "versionButton"); }
    void trueTypeViewer_data() { rows(); }
    void trueTypeViewer() {
        // The font resource of the preview is written where a drive reaches it.
        QVERIFY(QDir().mkpath(prefix->driveC() + "/TEMP"));
        // Kept in a local so that TMPDIR holds until checkViewer has returned, by which time the
        // viewer has opened and closed.
        const fixture::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(prefix->driveC() + "/TEMP"));
        seam->deleteForReal = true;
        checkViewer("QUILLTST.TTF", "trueTypeButton");
    }
    void groupViewer_data() { rows(); }
    void groupViewer() { checkViewer("TOOLS.GRP", "groupButton"); }
    void bitmapPreview_data() { rows(); }
    void bitmapPreview() { checkViewer("LOGO.BMP", "bitmapButton"); }
    void pictureView_data() { rows(); }
    void pictureView() { checkViewer("DRAWING.WMF", "metafileButton"); }
    void textView_data() { rows(); }
    void textView() { checkViewer("README.TXT", "textButton"); }

    void informationBox_data() { rows(); }
    void informationBox() {
        if (!useRow()) return;
        listSystem();
        // The box is measured only 20 ms after it is found, so the animation times are cut down to
        // bring it to its full content at once.
        SystemInfoBox::setAnimationTimes(0, 10);
        const Seen seen = checkNewWindow([this] { showSystemInfoBox(main.get()); });
        // Set back before the checks, because a failing one returns at once and the short times
        // would stay for later tests.
        SystemInfoBox::setAnimationTimes(3000, 3000);
        QVERIFY(!seen.name.isEmpty());
        QVERIFY2(seen.faults.isEmpty(), qPrintable(describe(seen.name, seen.faults)));
    }

    void progressWindow_data() { rows(); }
    void progressWindow() {
        if (!useRow()) return;
        QWidget owner;
        ProgressWindow progress(&owner);
        progress.begin();
        // Three of ten steps with a caption in the row's language, so that both the bar and the
        // text have something to show when they are measured.
        progress.step(3, 10, pick("7 Dateien", "7 files"));
        progress.show();
        QTest::qWait(20);
        const QStringList faults = layout::faults(&progress);
        QVERIFY2(faults.isEmpty(), qPrintable(describe("progress window", faults)));
    }
};

// Supplies main and the QApplication; the generated .moc is included after it because the test
// class is declared in this source file.
QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
