// Tests of the details window opened from the main list: which buttons a file of each kind
// shows, delete mode, the icon browser, the caption taken from the listing's own path,
// the two heights, Escape, and the main window kept disabled while the window is open.
#include "details/window/DetailsWindow.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/CopiesSearch.h"
#include "details/Deletion.h"
#include "details/SoundActions.h"
#include "details/window/FileTrash.h"
#include "details/window/TrashBox.h"
#include "listing/window/MainWindow.h"
#include "platform/Icons.h"
#include "platform/Modules.h"
#include "platform/Sound.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/IconBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/TextBuilder.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ListedMainWindow.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/RecordingWaveOutput.h"
#include "tests/ui/WindowTestSetup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The major number goes into the upper 16 bits and the minor into the lower: versionInfo(3, 10,
// ...) gives 0x0003000A, which the details window shows as 3.10.0.0. The FileVersion string is
// only "x", so a test that expects the numbers can't be satisfied by the string table.
fixture::VersionInfo versionInfo(uint16_t major, uint16_t minor, const std::string& description) {
    fixture::VersionInfo v;
    v.fileVersionMS = uint32_t(major) << 16 | minor;
    // The table's key is the language and code page of the translation entry below, written as
    // eight hex digits: 0409 and 04E4. The two must agree, because a reader of version resources
    // builds the key from the translation to find the strings.
    v.tables.push_back({"040904E4", {{"FileDescription", description}, {"FileVersion", "x"}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

// A minimal 16-bit module. The version resource is optional because it alone decides whether the
// version button shows: ALPHA.DLL is built with one and BARE.DLL without. The description is the
// module name plus " module" in either case.
fixture::Bytes neModule(const std::string& module, bool withVersion) {
    fixture::NeSpec s;
    s.moduleName = module;
    s.description = module + " module";
    if (withVersion) s.version = versionInfo(3, 10, module + " module");
    return fixture::neFile(s);
}

// The 32-bit counterpart of neModule, always with a version: 4.0 is packed as 0x00040000, under
// language 0x0409.
fixture::Bytes peModule() {
    fixture::PeSpec s;
    s.versions.push_back({0x0409, versionInfo(4, 0, "Gamma library")});
    return fixture::peFile(s);
}

// Letters with one byte 0 at the given offset (none for -1).
fixture::Bytes textWithNul(size_t size, long nulAt) {
    fixture::Bytes b;
    // The loop adds 12 bytes at a time and so may overshoot, and the cut below sets the exact
    // length. For 20000 it stops after 1667 pieces at 20004 bytes; for 10 one piece is cut down to
    // "abcdefghij", with no line end.
    while (b.size() < size)
        b.text("abcdefghij\r\n");
    b = b.truncated(size);
    // The sign is tested before the cast, since -1 as size_t would be a huge offset. A caller that
    // gives an offset must keep it below size, as the byte replaces a letter and is not appended.
    if (nulAt >= 0) b.putU8(size_t(nulAt), 0);
    return b;
}

// An icon file with one 16 x 16 entry: a directory and a bitmap header, enough for a
// file whose first bytes hold zeros.
fixture::Bytes iconFile() {
    fixture::Bytes b;
    b.u16le(0).u16le(1).u16le(1);                       // idReserved, idType, idCount
    b.u8(16).u8(16).u8(0).u8(0).u16le(1).u16le(32);     // width, height, colours, reserved, planes, bits
    // The image takes 40 bytes of header, 16 * 16 * 4 = 1024 bytes of pixels and 16 mask rows of 4
    // bytes, 1128 in all. It begins at 22, after the 6-byte directory head and the single 16-byte
    // entry. The size of the zero fill below has to stay in step with this sum.
    b.u32le(40 + 16 * 16 * 4 + 16 * 4).u32le(6 + 16);   // dwBytesInRes, dwImageOffset
    b.u32le(40).u32le(16).u32le(32).u16le(1).u16le(32); // biSize, biWidth, biHeight (doubled), planes, bits
    // The fields above fill 16 of the header's 40 bytes, so 24 zeros complete it before the 1024
    // pixel bytes and the 64 mask bytes.
    b.zeros(24 + 16 * 16 * 4 + 16 * 4);
    return b;
}

// The name records are for platform 3, encoding 1, language 0x409, whose strings are stored as
// big-endian UTF-16. Name 1 is the family, 2 the style and 4 the full name.
fixture::Bytes trueTypeFont() {
    return fixture::trueTypeFile({{3, 1, 0x409, 1, fixture::utf16be("Sample")},
                                  {3, 1, 0x409, 2, fixture::utf16be("Regular")},
                                  {3, 1, 0x409, 4, fixture::utf16be("Sample Regular")}});
}

// The DOS path as the window's title and the trash show it. No separator is added here, so the
// result relies on systemDirectory() ending in a backslash. systemHost() gives the host's path of
// the same directory.
QString systemDos(const QString& name) {
    return systemDirectory() + name;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the one of that
// name. A test writes its files into the prefix's system directory, lists it, opens the details
// window of one line and then finds the controls by object name. Files have to be written before
// listSystem(), because the window is opened from a listed line. Message boxes, beeps, deletions
// and sounds end up in recorders, so nothing waits for a user.
class DetailsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Holds what the windows asked of the outside: boxes, beeps, deletions and terminations. A
    // test queues its replies in answers before the click that raises the question, because the
    // question is answered while click() is still running.
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    // Null until listSystem() has run, so cleanup() has to allow for a test that failed before
    // that.
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<RecordingWaveOutput> sound;

    QString systemHost() const { return prefix->driveC() + "/WINDOWS/SYSTEM/"; }
    // A failing QVERIFY leaves only the function it stands in. The test that called this helper
    // goes on to its next line, though it is already counted as failed. The same holds for
    // listSystem() and the search helpers.
    void writeSystem(const QString& name, const fixture::Bytes& bytes) {
        QVERIFY(fixture::writeFile((systemHost() + name).toStdString(), bytes));
    }
    // For contents that come as plain bytes, among them the empty file. The file is closed when f
    // goes out of scope, so the bytes are on disk before the caller lists the directory.
    void writeSystem(const QString& name, const QByteArray& bytes) {
        QFile f(systemHost() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // To be called before the window opens: with no output, a wave file gets neither the play nor
    // the stop button.
    void setWaveDevices(unsigned outputs) { sound->outputs = outputs; }
    // The system directory listed with *.*, in English.
    void listSystem() {
        main = mainWindowListingSystem();
        QVERIFY(main);
    }
    int rowOf(const QString& name) const {
        for (int row = 1; row <= main->listedFileCount(); ++row)
            if (fileNamePart(main->listedFile(row).path) == name) return row;
        return -1;
    }
    // The result is null when the file has vanished since the listing, so tests check it before
    // use. Only the pointer is handed out: the same window can be reached through
    // main->detailsWindow(), and it may be gone after close().
    DetailsWindow* openDetails(const QString& name, bool deleteMode = false) {
        return detailsOfListedFile(main.get(), name, deleteMode);
    }
    // isVisibleTo(w) asks whether the control would show if w did, so the answer does not depend
    // on the window being on screen. It also says yes for a control clipped by the window's edge.
    // An unknown name counts as not shown, and the warning tells a misspelt name from a hidden
    // control.
    static bool shown(DetailsWindow* w, const char* name) {
        QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (!c) qWarning("no control %s", name);
        return c && c->isVisibleTo(w);
    }
    // Null for an unknown name. Callers use the result at once, so a renamed button ends the test
    // program instead of failing one check.
    static QPushButton* buttonOf(DetailsWindow* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The order matters: shownButtons() reports in this order and the tests compare whole lists. A
    // screen saver's expected list therefore has to read version, run, settings.
    static QStringList kindButtons() {
        return {"versionButton", "unloadButton",   "groupButton",    "playButton",      "stopButton",
                "bitmapButton",  "metafileButton", "trueTypeButton", "fontCheckButton", "htmlButton",
                "textButton",    "runButton",      "settingsButton"};
    }
    // Opens the lower half, chooses the entry of that text and starts the search.
    static void startSearch(DetailsWindow* w, const QString& entry) {
        // The lower half must be open first: while it is closed the drive choice is disabled, and
        // its entries are made anew on opening, which would undo an earlier selection.
        if (!w->expanded()) buttonOf(w, "expandButton")->click();
        auto* choice = w->findChild<QComboBox*>("DriveChoice");
        const int index = choice->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        choice->setCurrentIndex(index);
        buttonOf(w, "startButton")->click();
    }
    // Blocks until the runner is done, then lets the event loop run until the runner no longer
    // counts as running. Callers read the list and the counters straight afterwards, so they need
    // the end of the search to have reached the window.
    static void searchToTheEnd(DetailsWindow* w, const QString& entry) {
        startSearch(w, entry);
        w->searchRunner()->wait();
        QTRY_VERIFY(!w->searchRunner()->isRunning());
    }
    static QStringList copyLines(DetailsWindow* w) {
        return w->findChild<TabListBox*>("copiesList")->lines();
    }
    static QStringList shownButtons(DetailsWindow* w) {
        QStringList out;
        for (const QString& name : kindButtons())
            if (shown(w, qPrintable(name))) out << name;
        return out;
    }

    // Taken when the test object is built, before init() first puts a stub in place of
    // iconSource(). It is the only way back to the real source, and the tests that read icons from
    // real files restore it from here.
    IconSource defaultIconSource = iconSource();

  private Q_SLOTS:
    // Runs before each test and before each data row, so no row sees the files or records of
    // another. The prefix comes first because the settings are placed in it.
    void init() {
        startTestPrefix(noBus, prefix);
        useTestSettings(*prefix);
        // One output device is the normal case, so wave files get their play button unless a test
        // sets the number to 0.
        sound = std::make_unique<RecordingWaveOutput>(1);
        // By default no file has an icon. This keeps the icon controls out of the tests that are
        // not about them. A test that is sets its own functions before it opens the window, since
        // the count is needed then.
        iconSource() = IconSource{[](const QString&) { return 0; }, [](const QString&, int) { return QImage(); }};
        seam = std::make_unique<RecordingSeam>();
    }

    // Runs after failed tests too, so whatever is shared by the whole process has to be put back
    // here and not at the end of a test.
    void cleanup() {
        if (DetailsWindow* w = main ? main->detailsWindow() : nullptr) {
            w->close();
            // close() may leave the object alive until the event loop next runs. Deleting it here
            // ends it while the main window, the sound recorder and the seam it may still use
            // exist.
            delete w;
        }
        // The main window goes before the recorders and the prefix, so that nothing its destructor
        // does finds them missing.
        main.reset();
        sound.reset();
        // The path of the playing sound is kept outside any window, so a test that fails while
        // playing would otherwise pass it on to the next one.
        soundPath().clear();
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    void buttonsFollowTheFileKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("buttons");
        // QByteArray copies the bytes here, so the row does not depend on the temporary Bytes
        // object it was made from.
        const auto raw = [](const fixture::Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
        };
        QTest::newRow("NE library with a version")
            << "ALPHA.DLL" << raw(neModule("ALPHA", true)) << QStringList{"versionButton"};
        QTest::newRow("NE library without one")
            << "BARE.DLL" << raw(neModule("BARE", false)) << QStringList{};
        QTest::newRow("PE library") << "GAMMA.DLL" << raw(peModule()) << QStringList{"versionButton"};
        QTest::newRow("icon file") << "APP.ICO" << raw(iconFile()) << QStringList{};
        QTest::newRow("wave") << "DING.WAV" << raw(fixture::waveFile(1, 11025, 11025, 8, 64))
                              << QStringList{"playButton", "stopButton"};
        QTest::newRow("bitmap") << "LOGO.BMP" << raw(fixture::bitmapFile(4, 4, 8))
                                << QStringList{"bitmapButton"};
        // The last argument is the size of the bitmap header: 12 here, 108 and 124 in the two rows
        // below. The row above leaves it at its default and is the one that gets the button, so a
        // header of another size counts as no bitmap.
        QTest::newRow("core bitmap is no bitmap here")
            << "CORE.BMP" << raw(fixture::bitmapFile(4, 4, 8, 0, 12)) << QStringList{};
        QTest::newRow("bitmap with a 108-byte header is none here")
            << "V4.BMP" << raw(fixture::bitmapFile(4, 4, 8, 0, 108)) << QStringList{};
        QTest::newRow("bitmap with a 124-byte header is none here")
            << "V5.BMP" << raw(fixture::bitmapFile(4, 4, 8, 0, 124)) << QStringList{};
        QTest::newRow("metafile") << "CHART.WMF" << raw(fixture::placeableMetafile(0, 0, 100, 100, 1440))
                                  << QStringList{"metafileButton"};
        // Offset 10239 is the last of the first 10240 bytes and 10240 is the first after them.
        // This pair of rows pins the length of the text test to the byte: a zero inside makes the
        // file no text, and one beyond is not noticed.
        QTest::newRow("byte 0 just inside the text test")
            << "INSIDE.TXT" << raw(textWithNul(20000, 10239)) << QStringList{};
        QTest::newRow("byte 0 just beyond it")
            << "BEYOND.TXT" << raw(textWithNul(20000, 10240)) << QStringList{"textButton"};
        QTest::newRow("short text") << "SHORT.TXT" << raw(textWithNul(10, -1)) << QStringList{"textButton"};
        // With no bytes there is no zero to find, so the empty file passes the text test.
        QTest::newRow("empty file is a text") << "EMPTY.TXT" << QByteArray() << QStringList{"textButton"};
        QTest::newRow("screen saver not loaded")
            << "STARS.SCR" << raw(neModule("STARS", true))
            << QStringList{"versionButton", "runButton", "settingsButton"};
        // No version button here, as this module is built without the resource. The run button
        // depends on the program not being loaded; loadedModulesShowTheUnloadButton has the
        // opposite case.
        QTest::newRow("program not loaded")
            << "TOOL.EXE" << raw(neModule("TOOL", false)) << QStringList{"runButton"};
        QTest::newRow("group") << "MAIN.GRP" << raw(fixture::groupFile("Main")) << QStringList{"groupButton"};
        QTest::newRow("TrueType") << "SAMPLE.TTF" << raw(trueTypeFont()) << QStringList{"trueTypeButton"};
        // The same module contents as a plain library without a version, yet another button: the
        // extension FOT makes the difference.
        QTest::newRow("font resource")
            << "SAMPLE.FOT" << raw(neModule("SAMPLE", false)) << QStringList{"fontCheckButton"};
        QTest::newRow("HTML page") << "INDEX.HTM" << QByteArray("<html><body>Hi</body></html>")
                                   << QStringList{"htmlButton"};
        // The length has to be given: 6 + 1 + 7 = 14 bytes. Without it QByteArray would stop at
        // the zero and the row would test the text "<html>".
        QTest::newRow("HTML page with a byte 0")
            << "BROKEN.HTM" << QByteArray("<html>\0</html>", 14) << QStringList{};
    }

    void buttonsFollowTheFileKind() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, buttons);
        writeSystem(name, bytes);
        listSystem();
        DetailsWindow* w = openDetails(name);
        QVERIFY(w);
        // Compares the whole list, so a button too many fails just as a missing one does.
        QCOMPARE(shownButtons(w), buttons);
        // The buttons whose commands exist are on; the others show by their rules but
        // stay off until their commands come.
        const QStringList working = {"unloadButton", "trueTypeButton", "fontCheckButton", "versionButton",
                                     "playButton", "stopButton", "bitmapButton", "metafileButton",
                                     "textButton", "htmlButton", "groupButton", "runButton",
                                     "settingsButton"};
        // working names the same thirteen buttons as kindButtons(), so the comparison demands that
        // each expected button is enabled. A button taken off that list would have to show
        // disabled.
        for (const QString& b : buttons)
            QVERIFY2(buttonOf(w, qPrintable(b))->isEnabled() == working.contains(b), qPrintable(b));
        QVERIFY(shown(w, "expandButton"));
        QVERIFY(!shown(w, "deleteOkButton"));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("OK"));
        QCOMPARE(w->windowTitle(), systemDos(name));
    }

    // The file is still recognised as a wave, as its description shows. Only the buttons go, since
    // there is nothing to play it on.
    void aWaveWithoutAnOutputDeviceShowsNoPlayButton() {
        setWaveDevices(0);
        writeSystem("DING.WAV", fixture::waveFile(1, 11025, 11025, 8, 64));
        listSystem();
        DetailsWindow* w = openDetails("DING.WAV");
        QVERIFY(w);
        QCOMPARE(shownButtons(w), QStringList{});
        QVERIFY(w->fields().description.startsWith("WAVE"));
    }

    void playAndStopTheSound() {
        writeSystem("DING.WAV", fixture::waveFile(2, 11025, 44100, 16, 64));
        listSystem();
        // A QPointer turns null when the window is deleted, so the last check of this test can
        // tell an open window from one that has gone.
        QPointer<DetailsWindow> w = openDetails("DING.WAV");
        QVERIFY(w);
        // Stop with nothing playing does nothing visible.
        buttonOf(w, "stopButton")->click();
        QVERIFY(seam->boxes.empty());
        QVERIFY(seam->beeps.empty());
        buttonOf(w, "playButton")->click();
        // The recorder keeps the decoded format, so these lines check the way from the file to the
        // output: two channels at 11025 samples a second, and the 64 bytes of data unchanged. The
        // 44100 in the file is the byte rate, 11025 * 2 channels * 2 bytes.
        QCOMPARE(sound->played.size(), size_t(1));
        QCOMPARE(sound->played[0].nChannels, uint16_t(2));
        QCOMPARE(sound->played[0].nSamplesPerSec, 11025u);
        QCOMPARE(sound->played[0].samples.size(), 64);
        QVERIFY(sound->playing());
        QCOMPARE(soundPath(), systemDos("DING.WAV"));
        // Counted from here, because the earlier click on the stop button, or the start of
        // playing, may have stopped the output already. Only the one stop caused by the next click
        // is of interest.
        const int stopsBefore = sound->stops;
        buttonOf(w, "stopButton")->click();
        QCOMPARE(sound->stops, stopsBefore + 1);
        QVERIFY(!sound->playing());
        QVERIFY(soundPath().isEmpty());
        QVERIFY(w && w->isVisible());
    }

    void closingTheWindowStopsTheSound() {
        writeSystem("DING.WAV", fixture::waveFile(1, 11025, 11025, 8, 64));
        listSystem();
        QPointer<DetailsWindow> w = openDetails("DING.WAV");
        QVERIFY(w);
        buttonOf(w, "playButton")->click();
        QVERIFY(sound->playing());
        buttonOf(w, "closeButton")->click();
        // Both outcomes count as closed: the object may be gone already, or be hidden and await
        // deletion. The test order matters, since a null pointer must not be asked for its
        // visibility.
        QVERIFY(!w || !w->isVisible());
        QVERIFY(!sound->playing());
        QVERIFY(main->isEnabled());
    }

    void aSoundThatCannotBePlayedStaysSilent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const auto raw = [](const fixture::Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
        };
        // At 4 bits a sample the byte rate is 11025 / 2, rounded down to 5512. waveFile() has no
        // argument for the format, so it is patched in below.
        fixture::Bytes adpcm = fixture::waveFile(1, 11025, 5512, 4, 64);
        // Offset 20 is where the format tag lies: 12 bytes of RIFF head and 8 bytes of chunk head
        // come before it.
        adpcm.putU16le(20, 2); // wFormatTag: Microsoft ADPCM
        QTest::newRow("compressed") << raw(adpcm) << true;
        QTest::newRow("no samples") << raw(fixture::waveFile(1, 11025, 11025, 8, 0)) << true;
        // The file itself is good here; the failure comes from the recorder, which turns the sound
        // down because accepted is false.
        QTest::newRow("the output refuses it") << raw(fixture::waveFile(1, 11025, 11025, 8, 64)) << false;
    }

    void aSoundThatCannotBePlayedStaysSilent() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFile f(systemHost() + "BAD.WAV");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed by hand, since f lives until the end of the test and the listing reads the file
        // before that.
        f.close();
        listSystem();
        sound->accepts = accepted;
        QPointer<DetailsWindow> w = openDetails("BAD.WAV");
        QVERIFY(w);
        // The buttons follow the kind of file and not whether it can be played, so the failure
        // comes to light only on the click. It must then leave no box, no beep and no remembered
        // sound path.
        QCOMPARE(shownButtons(w), (QStringList{"playButton", "stopButton"}));
        buttonOf(w, "playButton")->click();
        QVERIFY(!sound->playing());
        QVERIFY(seam->beeps.empty());
        QVERIFY(seam->boxes.empty());
        QVERIFY(soundPath().isEmpty());
    }

    // The same key on two windows: the wave's window shows the stop button and stays open, while
    // the text's window has none and closes. In both cases the main window is disabled for as long
    // as the details window is open and enabled again afterwards.
    void escapeClosesUnlessTheStopButtonShows() {
        writeSystem("DING.WAV", fixture::waveFile(1, 11025, 11025, 8, 64));
        writeSystem("SHORT.TXT", textWithNul(10, -1));
        listSystem();
        QPointer<DetailsWindow> w = openDetails("DING.WAV");
        QVERIFY(w);
        QVERIFY(!main->isEnabled());
        QTest::keyClick(w.data(), Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        buttonOf(w, "closeButton")->click();
        QVERIFY(!w || !w->isVisible());
        QVERIFY(main->isEnabled());

        w = openDetails("SHORT.TXT");
        QVERIFY(w);
        QVERIFY(!main->isEnabled());
        QTest::keyClick(w.data(), Qt::Key_Escape);
        QVERIFY(!w || !w->isVisible());
        QVERIFY(main->isEnabled());
    }

    void theMainWindowStaysDisabledWhileTheWindowIsActive() {
        writeSystem("SHORT.TXT", textWithNul(10, -1));
        listSystem();
        DetailsWindow* w = openDetails("SHORT.TXT");
        QVERIFY(w);
        QVERIFY(!main->isEnabled());
        // Something enables the main window (a modal viewer closing): the next activation
        // of the details window disables it again, and the copies heading stays the same.
        const QString heading = w->findChild<QLabel*>("copiesHeading")->text();
        // Stands in for a viewer that has enabled the main window on closing. activate() then has
        // to restore the disabled state without touching the heading, which was read beforehand
        // for comparison.
        main->setEnabled(true);
        w->activate();
        QVERIFY(!main->isEnabled());
        QCOMPARE(w->findChild<QLabel*>("copiesHeading")->text(), heading);
        QCOMPARE(heading, QStringLiteral("Further directories holding the file SHORT.TXT:"));
    }

    void deleteModeShowsOnlyTheConfirmation() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        // Three icons are on offer, so the hidden icon box further down is owed to delete mode and
        // not to a file without icons.
        iconSource().count = [](const QString&) { return 3; };
        // Drops what the listing may have recorded. The one exclamation beep checked below then
        // belongs to the opening of the window.
        seam->clearRecords();
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        QVERIFY(w->deleteMode());
        QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
        QCOMPARE(w->findChild<QLabel*>("deleteNotice")->text(), QStringLiteral("...will be deleted now."));
        QVERIFY(shown(w, "deleteOkButton"));
        QCOMPARE(buttonOf(w, "deleteOkButton")->text(), QStringLiteral("OK"));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("Cancel"));
        // No DeleteTo is set in this test, so there is no place to announce and the tooltip stays
        // empty. deleteModeInGerman has the other case.
        QCOMPARE(buttonOf(w, "deleteOkButton")->toolTip(), QString());
        QVERIFY(!shown(w, "expandButton"));
        QCOMPARE(shownButtons(w), QStringList{});
        // No icon is read in delete mode.
        QVERIFY(!shown(w, "iconBox"));
        buttonOf(w, "closeButton")->click();
        QVERIFY(main->isEnabled());
    }

    void deleteModeInGerman() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        // Language and setting come before the listing and the window, because texts such as
        // "<nicht geladen>" are composed when the window is filled.
        setGermanLanguage(true);
        writeSetting("DeleteTo", "Trash");
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("deleteNotice")->text(), QStringLiteral("...wird jetzt gelöscht."));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("Abbrechen"));
        // With DeleteTo=Trash the notice keeps its words, and the tooltips say where the file goes.
        QCOMPARE(
            w->findChild<QLabel*>("deleteNotice")->toolTip(),
            QStringLiteral("Die Datei wird in den Papierkorb des Desktops verschoben und lässt sich dort "
                           "wiederherstellen (DeleteTo=Trash in NORLIGHT.INI)."));
        QCOMPARE(buttonOf(w, "deleteOkButton")->toolTip(), w->findChild<QLabel*>("deleteNotice")->toolTip());
        QCOMPARE(w->findChild<QLabel*>("moduleCaption")->text(), QStringLiteral("Modul:"));
        QCOMPARE(w->findChild<QLabel*>("moduleField")->text(), QStringLiteral("ALPHA <nicht geladen>"));
    }

    void theDeleteFileItemOpensDeleteMode() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        main->list()->setSelectedIndex(rowOf("ALPHA.DLL"));
        QAction* item = main->findChild<QAction*>("deleteFile");
        // The menu is not opened in the test, so the signal that comes before its showing is sent
        // by hand. The item's state is checked after it, as a user would find it.
        Q_EMIT main->findChild<QMenu*>("editMenu")->aboutToShow();
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(main->detailsWindow());
        QVERIFY(main->detailsWindow()->deleteMode());
    }

    void detailsItemEnterAndDoubleClickOpenTheWindow() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        QAction* details = main->findChild<QAction*>("detailsAction");
        QVERIFY(details->isEnabled());
        const int row = rowOf("ALPHA.DLL");

        // No file line chosen: the header line.
        main->list()->setSelectedIndex(0);
        details->trigger();
        QVERIFY(!main->detailsWindow());
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].text, QStringLiteral("Please select a file first!"));
        QCOMPARE(seam->boxes[0].title, QStringLiteral("Show Details"));
        QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
        QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONINFORMATION});

        main->list()->setSelectedIndex(row);
        details->trigger();
        QVERIFY(main->detailsWindow());
        QVERIFY(!main->detailsWindow()->deleteMode());
        main->detailsWindow()->close();
        // The window goes away through the event loop. Without this wait the next check for
        // detailsWindow() could be met by the window just closed, and the Return key would go
        // untested.
        QTRY_VERIFY(!main->detailsWindow());

        main->list()->setFocus();
        QTest::keyClick(main->list(), Qt::Key_Return);
        QVERIFY(main->detailsWindow());
        main->detailsWindow()->close();
        QTRY_VERIFY(!main->detailsWindow());

        // The rectangle is in the coordinates of the list's viewport, so the double click has to
        // be sent there and not to the list itself.
        const QRect line = main->list()->visualRect(main->list()->model()->index(row, 0));
        QTest::mouseDClick(main->list()->viewport(), Qt::LeftButton, {}, line.center());
        QVERIFY(main->detailsWindow());
        QCOMPARE(main->detailsWindow()->path(), systemDos("ALPHA.DLL"));
    }

    void theFieldsComeFromTheLine() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("moduleField")->text(), QStringLiteral("ALPHA <not loaded>"));
        QCOMPARE(w->findChild<QLabel*>("versionField")->text(), QStringLiteral("3.10.0.0"));
        // The marker belongs to the listing's own line; the window has a version field of its own
        // and must show the description without it.
        QVERIFY(!w->findChild<QLabel*>("descriptionField")->text().contains("[(VerInfo) --> "));
        const qint64 size = QFileInfo(systemHost() + "ALPHA.DLL").size();
        QVERIFY(w->findChild<QLabel*>("sizeField")->text().endsWith(" Bytes"));
        // The size is shown with commas between the thousands, and these are taken out before
        // comparing: "1,536 Bytes" becomes 1536.
        QCOMPARE(w->findChild<QLabel*>("sizeField")->text().remove(',').remove(" Bytes").toLongLong(), size);
        QVERIFY(w->findChild<QLabel*>("dateTimeField")->text().contains(", "));
    }

    // The description's tooltip tells where the file comes from and a library's DLL
    // override in the prefix; the field's text stays the line's own.
    void theDescriptionsTooltipTellsTheOrigin_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        const auto raw = [](const fixture::Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
        };
        fixture::PeSpec placed;
        // The module's header is moved back to make room for the stub's text. The DOS header ends
        // at 0x40, so 0x60 leaves 32 bytes, enough for the 20 letters of "Wine placeholder DLL".
        // The same goes for 0x80 below.
        placed.headerOffset = 0x60;
        fixture::NeSpec ne16;
        ne16.headerOffset = 0x80;
        QTest::newRow("placeholder with an override")
            << "PLACE.DLL" << raw(fixture::withDosStubText(fixture::peFile(placed), "Wine placeholder DLL"))
            << "Origin: Wine placeholder\nDLL override: native,builtin"
            << "Herkunft: Wine-Platzhalter\nDLL-Override: native,builtin";
        QTest::newRow("builtin without one")
            << "ALPHA.DLL" << raw(fixture::withDosStubText(fixture::neFile(ne16), "Wine builtin DLL"))
            << "Origin: Wine builtin" << "Herkunft: Wine-eigen";
        QTest::newRow("native library, disabled")
            << "GAMMA.DLL" << raw(peModule()) << "Origin: native\nDLL override: disabled"
            << "Herkunft: nativ\nDLL-Override: deaktiviert";
        // The registry of this test has an override for readme.txt as well. The empty tooltip
        // shows that a file which is no program gets neither an origin nor an override.
        QTest::newRow("no program file") << "README.TXT" << QByteArray("text") << "" << "";
    }

    void theDescriptionsTooltipTellsTheOrigin() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, english);
        QFETCH(QString, german);
        // All rows share this registry. "*place" shows that an entry with a leading asterisk
        // applies to PLACE.DLL too, and the empty value of "gamma" reads as disabled. ALPHA.DLL
        // has no entry, so its tooltip ends after the origin.
        prefix->writeUserReg(fixture::userReg({{fixture::kDllOverridesKey,
                                                {R"("*place"="native,builtin")", R"("gamma"="")",
                                                 R"("readme.txt"="native")"}}}));
        writeSystem(name, bytes);
        listSystem();
        DetailsWindow* w = openDetails(name);
        QVERIFY(w);
        auto* description = w->findChild<QLabel*>("descriptionField");
        QCOMPARE(description->toolTip(), english);
        QCOMPARE(description->text(), w->fields().description);
        setGermanLanguage(true);
        // The window is open while the language changes, so the tooltip must be composed again and
        // not only looked up on opening.
        main->applyLanguage();
        QCOMPARE(description->toolTip(), german);
    }

    // The override is the one of the moment the window opens, not of the listing.
    void theOverrideIsReadWhenTheWindowOpens() {
        fixture::PeSpec placed;
        placed.headerOffset = 0x60;
        writeSystem("PLACE.DLL", fixture::withDosStubText(fixture::peFile(placed), "Wine placeholder DLL"));
        listSystem();
        DetailsWindow* w = openDetails("PLACE.DLL");
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("descriptionField")->toolTip(), QStringLiteral("Origin: Wine placeholder"));
        w->close();
        // Deleted at once, so that the next openDetails() makes a new window and the registry is
        // read again. There is no new listing in between, which is the point of the test.
        delete w;
        prefix->writeUserReg(fixture::userReg({{fixture::kDllOverridesKey, {R"("place"="builtin")"}}}));
        w = openDetails("PLACE.DLL");
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("descriptionField")->toolTip(),
                 QStringLiteral("Origin: Wine placeholder\nDLL override: builtin"));
    }

    void theCaptionIsTheListingsPathNotTheShownName() {
        // The literal is split after \x01 because a hex escape takes in all hex digits that
        // follow: "\x01B" would be the single character 0x1B, and the name would lose its B.
        QVERIFY(fixture::writeFile((systemHost() + "A\x01"
                                                   "B.TXT")
                                       .toStdString(),
                                   textWithNul(10, -1)));
        listSystem();
        QCOMPARE(main->listedFileCount(), 1);
        QVERIFY(main->list()->line(1).contains("A?B.TXT"));
        main->list()->setSelectedIndex(1);
        // Opens the chosen line directly. The list shows "A?B.TXT", with a question mark for the
        // control character, so the test goes by the line and not by a name.
        main->showDetails(false);
        DetailsWindow* w = main->detailsWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), main->listedFile(1).path);
        QVERIFY(!w->windowTitle().contains('?'));
        QCOMPARE(shownButtons(w), QStringList{"textButton"});
    }

    void aFileGoneSinceTheListingListsAnew() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        writeSystem("GONE.DLL", neModule("GONE", true));
        listSystem();
        QCOMPARE(main->listedFileCount(), 2);
        QVERIFY(QFile::remove(systemHost() + "GONE.DLL"));
        // The file went after the listing. Opening it gives no window and lists the directory
        // again, which takes the count from 2 to 1. The main window must not stay disabled, as no
        // details window is there to enable it again.
        QVERIFY(!openDetails("GONE.DLL"));
        QCOMPARE(main->listedFileCount(), 1);
        QVERIFY(main->isEnabled());
    }

    void loadedModulesShowTheUnloadButton() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        writeSystem("TOOL.EXE", neModule("TOOL", false));
        listSystem();
        // Marked as loaded by the main window: the fields it hands over say so.
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QVERIFY(!shown(w, "unloadButton"));
        w->close();
        QTRY_VERIFY(!main->detailsWindow());

        FileFacts facts = main->listedFile(rowOf("TOOL.EXE"));
        // The line's marker is set on a copy of the facts, so a module counts as loaded without a
        // running process. fromUtf8 is needed because the sign is more than one byte in the
        // source.
        facts.marker = QString::fromUtf8("×");
        const std::optional<DetailsRequest> rq = detailsRequestFor(facts, false, false);
        QVERIFY(rq);
        w = main->openDetailsWindow(*rq);
        QCOMPARE(w->fields().module, QStringLiteral("TOOL <loaded>"));
        QVERIFY(shown(w, "unloadButton"));
        // A loaded 16-bit program is not offered for starting.
        QVERIFY(!shown(w, "runButton"));
    }

    void iconsByCount_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("several") << 3;
    }

    void iconsByCount() {
        QFETCH(int, count);
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        QStringList asked;
        // The count is captured by value, but asked below by reference. The image function must
        // therefore not be called once this test has returned; init() replaces both before the
        // next one.
        iconSource().count = [count](const QString&) { return count; };
        iconSource().image = [&asked](const QString& path, int index) {
            asked << fileNamePart(path) + ':' + QString::number(index);
            QImage image(32, 32, QImage::Format_ARGB32);
            // Each icon gets its own hue, so a pixel tells which one is in the box: index 0 has
            // hue 0 and is red, index 2 has hue 120 and is green.
            image.fill(QColor::fromHsv(index * 60, 255, 255));
            return image;
        };
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QCOMPARE(shown(w, "iconBox"), count > 0);
        QCOMPARE(shown(w, "iconCaption"), count > 0);
        QCOMPARE(shown(w, "iconCounter"), count > 1);
        QCOMPARE(shown(w, "iconScroller"), count > 1);
        if (count == 0) {
            // With no icons the source is not even asked for an image.
            QVERIFY(asked.isEmpty());
            return;
        }
        auto* box = w->findChild<QLabel*>("iconBox");
        QCOMPARE(box->pixmap().toImage().pixel(5, 5), QColor::fromHsv(0, 255, 255).rgb());
        QCOMPARE(w->findChild<QLabel*>("iconCounter")->text(), "1 / " + QString::number(count));
        if (count < 2) return;
        auto* scroller = w->findChild<QScrollBar*>("iconScroller");
        QCOMPARE(scroller->minimum(), 1);
        QCOMPARE(scroller->maximum(), count);
        QVERIFY(scroller->isEnabled());
        // The scroller counts from 1 and the source from 0. Position 3 shows "3 / 3" and asks for
        // image 2, hence the green pixel and the entry "ALPHA.DLL:2".
        scroller->setValue(3);
        QCOMPARE(w->findChild<QLabel*>("iconCounter")->text(), QStringLiteral("3 / 3"));
        QCOMPARE(box->pixmap().toImage().pixel(5, 5), QColor::fromHsv(120, 255, 255).rgb());
        QCOMPARE(asked.last(), QStringLiteral("ALPHA.DLL:2"));
    }

    void anIconThatCannotBeReadLeavesTheBoxEmpty() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        iconSource().count = [](const QString&) { return 2; };
        // Only the first icon fails. The second image has no pixels set, which does not matter
        // here because only its being there is checked.
        iconSource().image = [](const QString&, int index) {
            return index == 0 ? QImage() : QImage(32, 32, QImage::Format_ARGB32);
        };
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QVERIFY(shown(w, "iconBox"));
        QVERIFY(w->findChild<QLabel*>("iconBox")->pixmap().isNull());
        w->findChild<QScrollBar*>("iconScroller")->setValue(2);
        QVERIFY(!w->findChild<QLabel*>("iconBox")->pixmap().isNull());
        // Going back to the unreadable icon must clear the box; otherwise the second icon would
        // stay in view under the first one's number.
        w->findChild<QScrollBar*>("iconScroller")->setValue(1);
        QVERIFY(w->findChild<QLabel*>("iconBox")->pixmap().isNull());
    }

    void theSearchPartOpensAndCloses() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        const int collapsed = w->height();
        QCOMPARE(collapsed, w->collapsedHeight());
        QVERIFY(!w->findChild<QComboBox*>("DriveChoice")->isEnabled());
        // Either way counts as out of sight: the list may be hidden, or it may lie below the lower
        // edge of the collapsed window. shown() alone would say yes in the second case.
        QVERIFY(!w->findChild<QWidget*>("copiesList")->isVisibleTo(w) ||
                w->findChild<QWidget*>("copiesList")->geometry().top() >= collapsed);
        auto* expand = buttonOf(w, "expandButton");
        expand->click();
        QVERIFY(w->expanded());
        QCOMPARE(expand->text(), QStringLiteral("&<<<"));
        QCOMPARE(w->height(), w->expandedHeight());
        QVERIFY(w->height() > collapsed);
        QVERIFY(w->findChild<QComboBox*>("DriveChoice")->isEnabled());
        QVERIFY(buttonOf(w, "startButton")->isDefault());
        // Every control of the lower half lies inside the expanded window.
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->parentWidget() == w && c->isVisibleTo(w))
                QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
        expand->click();
        QVERIFY(!w->expanded());
        QCOMPARE(w->height(), collapsed);
        QCOMPARE(expand->text(), QStringLiteral("&>>>"));
        QVERIFY(!w->findChild<QComboBox*>("DriveChoice")->isEnabled());
    }

    // Every button shown takes clicks over its whole face: no other control lies over any
    // part of it, whether the window is collapsed, expanded or in delete mode. A click
    // delivered through the window, as the window system does, at the expand button's
    // centre opens and closes the lower half.
    void noControlLiesOverAButton() {
        writeSystem("LOGO.BMP", fixture::bitmapFile(4, 4, 8));
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        const auto faceIsFree = [](DetailsWindow* w, const QString& state) {
            int checked = 0;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                // Buttons inside another control are left out, because their geometry is in that
                // control's coordinates while childAt() below expects the window's.
                if (b->parentWidget() != w || !b->isVisibleTo(w)) continue;
                const QRect face = b->geometry();
                if (!w->rect().contains(face)) continue; // the lower half, below the collapsed window
                ++checked;
                // Seven columns and three rows, 21 points, from one pixel inside the left and top
                // edges to one pixel inside the right and bottom ones. For a button 80 wide the
                // offsets from the left edge run 1, 13, 26, 39, 52, 65, 78.
                for (int ix = 0; ix <= 6; ++ix)
                    for (int iy = 0; iy <= 2; ++iy) {
                        const QPoint at(face.left() + 1 + (face.width() - 3) * ix / 6,
                                        face.top() + 1 + (face.height() - 3) * iy / 2);
                        // childAt() gives the topmost visible child at the point, which is the one
                        // a click would reach. Anything other than the button itself, an empty
                        // label included, means that part of its face is dead.
                        QWidget* hit = w->childAt(at);
                        QVERIFY2(hit == b,
                                 qPrintable(state + ": " + b->objectName() + " covered at " +
                                            QString::number(at.x()) + "," + QString::number(at.y()) + " by " +
                                            (hit ? hit->objectName() : QString("nothing"))));
                    }
            }
            // Guards against passing with nothing tested: each state has at least two buttons
            // within the window, for instance expand and close.
            QVERIFY2(checked >= 2, qPrintable(state));
        };
        for (const char* name : {"LOGO.BMP", "ALPHA.DLL"}) {
            DetailsWindow* w = openDetails(name);
            QVERIFY(w);
            faceIsFree(w, QString(name) + ", collapsed");
            auto* expand = buttonOf(w, "expandButton");
            // At its place of 180, 1860 twips, at least 1155 x 375 twips large.
            QCOMPARE(expand->pos(), QPoint(twipsToPixelsX(180), twipsToPixelsY(1860)));
            QVERIFY(expand->width() >= twipsToPixelsX(1155) && expand->height() >= twipsToPixelsY(375));
            QVERIFY(w->windowHandle());
            // The click below goes to the native window and is passed on by position. That needs a
            // window already on screen, unlike a direct click() on the button.
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, expand->geometry().center());
            QVERIFY2(w->expanded(), name);
            faceIsFree(w, QString(name) + ", expanded");
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, expand->geometry().center());
            QVERIFY2(!w->expanded(), name);
            w->close();
            delete w;
        }
        for (bool german : {false, true}) {
            // Set before opening, since the German notice and captions are longer and may need
            // another layout. Both languages have to leave the buttons free.
            setGermanLanguage(german);
            DetailsWindow* w = openDetails("ALPHA.DLL", true);
            QVERIFY(w);
            faceIsFree(w, german ? "delete mode, German" : "delete mode");
            // The notice itself shows in full beside the buttons.
            auto* notice = w->findChild<QLabel*>("deleteNotice");
            QVERIFY(notice->isVisibleTo(w));
            QVERIFY(notice->width() >= notice->sizeHint().width());
            QVERIFY(!notice->geometry().intersects(buttonOf(w, "deleteOkButton")->geometry()));
            w->close();
            delete w;
        }
        setGermanLanguage(false);
    }

    // The drive choice is made anew each time the lower half opens: a drive mapped while
    // the window is open is offered, and one taken away is no more.
    void theDriveChoiceShowsTheDrivesOfTheMoment() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        auto* choice = w->findChild<QComboBox*>("DriveChoice");
        auto* expand = buttonOf(w, "expandButton");
        expand->click();
        // One drive and the five fixed groups. The count is written as a sum so that the part
        // which changes with the drives stands out.
        QCOMPARE(choice->count(), 1 + 5);
        QCOMPARE(choice->itemText(0), QStringLiteral("C:\\+"));
        expand->click();

        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath("a"));
        // A drive of the prefix is a link named after its letter in dosdevices. The link is made
        // behind the program's back while the lower half is closed, so only a fresh look at the
        // drives on opening can find it.
        const QString link = prefix->root() + "/dosdevices/d:";
        QVERIFY(QFile::link(other.path(), link));
        expand->click();
        QCOMPARE(choice->count(), 2 + 5);
        QCOMPARE(choice->itemText(1), QStringLiteral("D:\\+"));
        // The search walks the new drive too.
        searchToTheEnd(w, QStringLiteral("D:\\+"));
        QCOMPARE(copyLines(w), QStringList{QStringLiteral("no file found.")});
        w->close();
        delete w;

        // A window opened again offers it as well; once the link is gone, it is gone.
        w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        choice = w->findChild<QComboBox*>("DriveChoice");
        buttonOf(w, "expandButton")->click();
        QCOMPARE(choice->findText(QStringLiteral("D:\\+")), 1);
        // Closed before the link is removed and opened afterwards, because the entries are renewed
        // on opening only.
        buttonOf(w, "expandButton")->click();
        QVERIFY(QFile::remove(link));
        buttonOf(w, "expandButton")->click();
        QCOMPARE(choice->findText(QStringLiteral("D:\\+")), -1);
        QCOMPARE(choice->count(), 1 + 5);
    }

    void theLanguageSwitchRenewsTheCaptions() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("searchHeading")->text(), QStringLiteral("File Search"));
        setGermanLanguage(true);
        main->applyLanguage();
        QCOMPARE(w->findChild<QLabel*>("searchHeading")->text(), QStringLiteral("Dateisuche"));
        QCOMPARE(w->findChild<QLabel*>("descriptionCaption")->text(), QStringLiteral("Beschreibung:"));
        QCOMPARE(w->findChild<QLabel*>("copiesHeading")->text(),
                 QStringLiteral("Weitere Verzeichnisse mit der Datei ALPHA.DLL:"));
        QCOMPARE(w->windowTitle(), systemDos("ALPHA.DLL"));
    }
    void aSearchWithHitsListsThemUnderTheHeader() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        // The name differs in case from the listed ALPHA.DLL and must still be found, as DOS names
        // ignore case.
        QVERIFY(fixture::writeFile((prefix->driveC() + "/OLD/Alpha.dll").toStdString(),
                                   neModule("ALPHA", false)));
        QVERIFY(fixture::writeFile((prefix->driveC() + "/ALPHA.DLL").toStdString(), neModule("ALPHA", true)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        auto* choice = w->findChild<QComboBox*>("DriveChoice");
        buttonOf(w, "expandButton")->click();
        // One entry per drive, then the five groups; the hard drives are chosen.
        QCOMPARE(choice->count(), 1 + 5);
        QCOMPARE(choice->itemText(0), QStringLiteral("C:\\+"));
        QCOMPARE(choice->currentText(), QStringLiteral("Local Hard Drives Only"));
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        // The root's own copy is never found; both others are, in walk order.
        const QStringList lines = copyLines(w);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], copiesHeaderRow(false));
        QVERIFY2(lines[1].startsWith("c:\\old\\\t"), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("c:\\windows\\system\\\t"), qPrintable(lines[2]));
        // The version is the last field of a row, after the last tab. The copy in the system
        // directory was built with 3.10; the one in OLD has no version resource.
        QVERIFY(lines[2].endsWith("\t3.10.0.0"));
        QCOMPARE(w->findChild<QLabel*>("hitCounter")->text(), QStringLiteral("[2]"));
        // A lower bound only, because the prefix may hold more directories than the three known
        // here: OLD, WINDOWS and WINDOWS/SYSTEM.
        QVERIFY(w->findChild<QLabel*>("searchedCount")->text().toInt() >= 3);
        QCOMPARE(w->findChild<QLabel*>("currentDirectory")->text(), QString());
        QCOMPARE(w->findChild<QLabel*>("volumeField")->text(), QString());
        QCOMPARE(buttonOf(w, "startButton")->text(), QStringLiteral("&Start"));
        QVERIFY(shown(w, "copyListButton") && shown(w, "deleteCopyButton"));
        for (const char* name : {"closeButton", "expandButton", "versionButton"})
            QVERIFY2(buttonOf(w, name)->isEnabled(), name);
        QVERIFY(w->findChild<TabListBox*>("copiesList")->isEnabled());

        buttonOf(w, "copyListButton")->click();
        QCOMPARE(QApplication::clipboard()->text(), copyListReport("ALPHA.DLL", lines, false));
        QVERIFY(
            QApplication::clipboard()->text().startsWith("Directories holding the file ALPHA.DLL:\r\n\r\n"));

        // A second search starts from an empty list.
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        // Rows left from the first run would make the list longer than before, so equality shows
        // both that it was emptied and that the walk gives the same order.
        QCOMPARE(copyLines(w), lines);
    }

    void theVersionColumnCanBeScrolledIntoView_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("file");
        for (const layout::DesktopFont& f : layout::desktopFonts())
            QTest::newRow(qPrintable(f.title())) << f.name << f.points << f.file;
        // Wide enough on every machine for the last tab stop to lie beyond 600 pixels.
        QTest::newRow("DejaVu Sans 16") << QStringLiteral("DejaVu Sans") << 16
                                        << QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    void theVersionColumnCanBeScrolledIntoView() {
        QFETCH(QString, font);
        QFETCH(int, points);
        QFETCH(QString, file);
        const layout::FontGuard keepFont;
        // The members are name, file and size in this order, unlike the order of the columns. A
        // font that is not installed skips the row instead of failing it.
        if (!layout::useDesktopFont({font, file, points})) QSKIP(qPrintable(file + " is missing"));
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        // A long path in the first column, so that its width has to be allowed for in the place of
        // the later columns.
        QVERIFY(fixture::writeFile(
            (prefix->driveC() + "/A_RATHER_LONG_FOLDER_NAME/OF_OLD_THINGS/ALPHA.DLL").toStdString(),
            neModule("ALPHA", true)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        auto* list = w->findChild<TabListBox*>("copiesList");
        QCOMPARE(list->count(), 3);
        QVERIFY(list->horizontalExtent() >= 600);
        // Scrolled to the right end, the end of every row's last field is in sight.
        QScrollBar* bar = list->horizontalScrollBar();
        bar->setValue(bar->maximum());
        const QFontMetrics metrics = list->fontMetrics();
        const int lastStop = list->tabStopPixels().back();
        for (const QString& line : list->lines()) {
            const QString last = line.section(QLatin1Char('\t'), -1);
            // The right end of the last field in the list's own coordinates: margin, last tab stop
            // and the width of the text. Less the scroll position it must fit in the viewport: an
            // end at 700 with the bar at 150 is seen at 550, which is in sight in a viewport 560
            // wide.
            const int end = TabListBox::textMargin + lastStop + metrics.horizontalAdvance(last);
            QVERIFY2(end - bar->value() <= list->viewport()->width(),
                     qPrintable(QStringLiteral("%1 ends at %2, the list shows up to %3")
                                    .arg(line)
                                    .arg(end)
                                    .arg(bar->value() + list->viewport()->width())));
        }
    }

    void aSearchWithOneHitShowsBothButtons() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        QCOMPARE(copyLines(w).size(), 2);
        QVERIFY(shown(w, "copyListButton") && shown(w, "deleteCopyButton"));
        QCOMPARE(w->findChild<QLabel*>("hitCounter")->text(), QStringLiteral("[1]"));
    }

    void aSearchWithoutHitsSaysSoAndHidesTheCommands() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        QTemporaryDir empty;
        QVERIFY(QDir(empty.path()).mkpath("a/b"));
        prefix->mapDrive('D', empty.path());
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("D:\\+"));
        QCOMPARE(copyLines(w), QStringList{QStringLiteral("no file found.")});
        QVERIFY(!w->findChild<TabListBox*>("copiesList")->isEnabled());
        QVERIFY(!shown(w, "copyListButton") && !shown(w, "deleteCopyButton"));
        // The directories a and a/b. The drive's root is not counted, in line with a copy in the
        // root not being found.
        QCOMPARE(w->findChild<QLabel*>("searchedCount")->text(), QStringLiteral("2"));
        // The Delete button's rule: the header row (or none) opens the trash box; here
        // there is nothing to collect and the closed window is not touched.
        QVERIFY(seam->boxes.empty());
    }

    void aSearchInGermanSaysSoInGerman() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        QTemporaryDir empty;
        prefix->mapDrive('D', empty.path());
        setGermanLanguage(true);
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        buttonOf(w, "expandButton")->click();
        QCOMPARE(w->findChild<QComboBox*>("DriveChoice")->currentText(),
                 QStringLiteral("Nur lokale Festplatten"));
        searchToTheEnd(w, QStringLiteral("D:\\+"));
        QCOMPARE(copyLines(w), QStringList{QStringLiteral("keine Datei gefunden.")});
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        QCOMPARE(copyLines(w).value(0), copiesHeaderRow(true));
    }

    void stopInTheMiddleKeepsTheRowsAndAddsTheHeader() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        // A copy early in the walk, then many directories after it.
        QVERIFY(
            fixture::writeFile((prefix->driveC() + "/A0/ALPHA.DLL").toStdString(), neModule("ALPHA", true)));
        QDir c(prefix->driveC());
        constexpr int folders = 30000;
        // 300 folders of 100 each: number 12345 becomes B/123/45. They sort after A0, so the copy
        // there is found early and the rest of the walk is long enough to be stopped in the
        // middle.
        for (int i = 0; i < folders; ++i)
            QVERIFY(c.mkpath(QStringLiteral("B/%1/%2").arg(i / 100).arg(i % 100)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        // Both spies are set up before the search starts, so that no signal can come before them.
        QSignalSpy found(w->searchRunner(), &CopiesSearchRunner::copyFound);
        QSignalSpy finished(w->searchRunner(), &CopiesSearchRunner::finished);
        startSearch(w, QStringLiteral("C:\\+"));
        QVERIFY(w->searchRunning());
        // Waits for the first hit, so that there is a row to keep when the search is stopped.
        QTRY_VERIFY(found.count() >= 1);
        // Closing while it runs is refused with the default beep.
        seam->clearRecords();
        w->close();
        QVERIFY(w->isVisible());
        QCOMPARE(seam->beeps, std::vector<unsigned>{0});
        QVERIFY(!buttonOf(w, "closeButton")->isEnabled());
        QVERIFY(!buttonOf(w, "expandButton")->isEnabled());

        // While a search runs, the start button is the stop button. Its caption and
        // searchRunning() change with the click itself, whereas finished arrives later through the
        // event loop.
        buttonOf(w, "startButton")->click();
        QCOMPARE(buttonOf(w, "startButton")->text(), QStringLiteral("&Start"));
        QVERIFY(!w->searchRunning());
        QTRY_VERIFY(finished.count() == 1);
        const CopiesOutcome outcome = finished[0][0].value<CopiesOutcome>();
        QVERIFY(outcome.stopped);
        // Fewer directories than were created: the walk was really broken off and did not just end
        // with a stopped mark.
        QVERIFY(outcome.searched < uint64_t(folders));
        const QStringList lines = copyLines(w);
        QCOMPARE(lines.value(0), copiesHeaderRow(false));
        // The number of hits depends on when the stop came, so the list is compared with the
        // window's own rows, plus one for the header.
        QCOMPARE(lines.size(), 1 + int(w->copyRows().size()));
        QVERIFY(lines.value(1).startsWith("c:\\a0\\\t"));
        QVERIFY(shown(w, "copyListButton") && shown(w, "deleteCopyButton"));
        QVERIFY(buttonOf(w, "closeButton")->isEnabled());
        w->close();
        QVERIFY(!w->isVisible());
        QVERIFY(main->isEnabled());
    }

    void theDeleteButtonCollectsTheSelectedCopy() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        QVERIFY(fixture::writeFile((prefix->driveC() + "/OLD/ALPHA.DLL").toStdString(),
                                   neModule("ALPHA", false)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        auto* list = w->findChild<TabListBox*>("copiesList");
        QCOMPARE(list->count(), 3);
        list->setSelectedIndex(1);
        seam->clearRecords();
        seam->answers.push_back(IDOK);
        buttonOf(w, "deleteCopyButton")->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        // 33 is MB_OKCANCEL (1) plus MB_ICONQUESTION (32), the question before a file is
        // collected.
        QCOMPARE(seam->boxes[0].type, 33u);
        QVERIFY2(seam->boxes[0].text.contains("C:\\OLD\\ALPHA.DLL"), qPrintable(seam->boxes[0].text));
        // The question belongs to the details window, whichever window is active.
        QCOMPARE(seam->boxes[0].owner, static_cast<QWidget*>(w));
        QCOMPARE(trashList().count(), 1);
        QCOMPARE(trashList().at(0).path.toUpper(), QStringLiteral("C:\\OLD\\ALPHA.DLL"));
        // The collected copy leaves the list, and the selection stays at place 1, now on the copy
        // that followed it. Repeated clicks thus work down the list.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->selectedIndex(), 1);
        // Collecting only puts the file on the trash list; nothing has been deleted at this point.
        QVERIFY(!seam->deletions.size());

        // Cancel keeps the row.
        seam->answers.push_back(IDCANCEL);
        buttonOf(w, "deleteCopyButton")->click();
        QCOMPARE(list->count(), 2);
        // The trash list is shared by the whole process and cleanup() does not touch it, so each
        // test that fills it empties it again.
        trashList().clear();
    }

    void eachCopyRowCollectsItsOwnFile() {
        // C:\OLD holds ALPHA.DLL and alpha.dll, two files: each row collects its own, and
        // deleting the entry of one leaves the other.
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        const QString old = prefix->driveC() + "/OLD/";
        QVERIFY(fixture::writeFile((old + "ALPHA.DLL").toStdString(), neModule("ALPHA", false)));
        QVERIFY(fixture::writeFile((old + "alpha.dll").toStdString(), neModule("OTHER", false)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        auto* list = w->findChild<TabListBox*>("copiesList");
        // The header, the two files in OLD and the listed file itself, which the search finds as
        // well.
        QCOMPARE(list->count(), 4);
        QVERIFY(list->line(2).startsWith("c:\\old\\\t"));
        seam->clearRecords();
        for (int collected = 0; collected < 2; ++collected) {
            // Place 1 both times: once the first row has been collected, the second file has moved
            // up to it.
            list->setSelectedIndex(1);
            seam->answers.push_back(IDOK);
            buttonOf(w, "deleteCopyButton")->click();
        }
        // Two questions M1 and no note that the second was collected already.
        QCOMPARE(seam->boxes.size(), size_t(2));
        QCOMPARE(seam->boxes[1].type, 33u);
        QCOMPARE(trashList().count(), 2);
        // The host's bytes tell the two files apart where DOS names, which ignore case, could not.
        // They are what a deletion has to go by.
        QCOMPARE(trashList().at(0).hostBytes, QFile::encodeName(old + "ALPHA.DLL"));
        QCOMPARE(trashList().at(1).hostBytes, QFile::encodeName(old + "alpha.dll"));
        QCOMPARE(trashList().at(1).path, QStringLiteral("c:\\old\\alpha.dll"));
        seam->deleteForReal = true;
        // Entry 1 is alpha.dll. The checks below show that the option acts on the selected entry
        // only: that file is gone from the disk and from the list, and its neighbour is still in
        // both.
        trashList().setSelected(1);
        QVERIFY(performTrashOption(trashList(), 2, nullptr).empty());
        QVERIFY(!QFile::exists(old + "alpha.dll"));
        QVERIFY(QFile::exists(old + "ALPHA.DLL"));
        QCOMPARE(trashList().paths(), QStringList{QStringLiteral("c:\\old\\ALPHA.DLL")});
        trashList().clear();
    }

    void deleteModeAsksWhenTheFileIsNoLongerTheListedOne() {
        // The file is replaced after the listing, before the window opens: OK asks about
        // the changed file, and No keeps it.
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        writeSystem("ALPHA.NEW", neModule("OTHER", true));
        // The replacement was written as a file of its own and then moved over the old name, so
        // the path is the same but the file is another. The system call is used because
        // QFile::rename() refuses to overwrite.
        QVERIFY(::rename(QFile::encodeName(systemHost() + "ALPHA.NEW").constData(),
                         QFile::encodeName(systemHost() + "ALPHA.DLL").constData()) == 0);
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        seam->clearRecords();
        seam->deleteForReal = true;
        // Two answers for one click: OK to the usual question, then No to the one about the
        // changed file. The second has No as its default button, so a hasty Return keeps the file.
        seam->answers = {IDOK, IDNO};
        buttonOf(w, "deleteOkButton")->click();
        QCOMPARE(seam->boxes.size(), size_t(2));
        QCOMPARE(seam->boxes[1].type, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
        QVERIFY(seam->boxes[1].text.contains("ALPHA.DLL"));
        // Both questions belong to the details window, whichever window is active.
        for (const RecordingSeam::Box& box : seam->boxes)
            QCOMPARE(box.owner, static_cast<QWidget*>(w));
        QVERIFY(QFile::exists(systemHost() + "ALPHA.DLL"));
        QVERIFY(w->isVisible());
        // Yes deletes it after all.
        seam->clearRecords();
        seam->answers = {IDOK, IDYES};
        buttonOf(w, "deleteOkButton")->click();
        QVERIFY(!QFile::exists(systemHost() + "ALPHA.DLL"));
        QVERIFY(!w->isVisible());
    }

    void deleteModesOkDeletesThroughTheSeam() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        QVERIFY(buttonOf(w, "deleteOkButton")->isEnabled());
        seam->clearRecords();
        seam->answers.push_back(IDCANCEL);
        buttonOf(w, "deleteOkButton")->click();
        QVERIFY(seam->deletions.empty());
        QVERIFY(w->isVisible());
        seam->answers.push_back(IDOK);
        buttonOf(w, "deleteOkButton")->click();
        // deleteForReal is not set here, so the seam only records the deletion. That is enough for
        // the window to close and for the main window to be enabled again.
        QCOMPARE(seam->deletions.size(), size_t(1));
        QVERIFY(!w->isVisible());
        QVERIFY(main->isEnabled());
    }

    void theUnloadButtonAsksAndKeepsALibraryRow() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        FileFacts facts = main->listedFile(rowOf("ALPHA.DLL"));
        facts.marker = QString::fromUtf8("×");
        // The line is chosen in the main list too, as it would be had the window been opened from
        // it.
        main->list()->setSelectedIndex(rowOf("ALPHA.DLL"));
        DetailsWindow* w = main->openDetailsWindow(*detailsRequestFor(facts, false, false));
        QVERIFY(shown(w, "unloadButton"));
        QVERIFY(buttonOf(w, "unloadButton")->isEnabled());
        const int before = main->list()->count();
        seam->clearRecords();
        seam->answers.push_back(IDNO);
        buttonOf(w, "unloadButton")->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        // The low four bits hold the set of buttons; the icon and default button bits above them
        // are left out of the comparison.
        QCOMPARE(seam->boxes[0].type & 0xF, unsigned(MB_YESNO));
        QCOMPARE(main->list()->count(), before);
        QVERIFY(shown(w, "unloadButton"));
    }

    void theFilesOwnIconsShow_data() {
        QTest::addColumn<int>("groups");
        QTest::newRow("no icon") << 0;
        QTest::newRow("one icon") << 1;
        QTest::newRow("three icons") << 3;
    }

    void theFilesOwnIconsShow() {
        QFETCH(int, groups);
        // The window's own source: ExtractIcon on the file.
        iconSource() = defaultIconSource;
        std::vector<std::vector<fixture::IconImage>> images;
        for (int g = 0; g < groups; ++g) {
            fixture::DibSpec dib;
            dib.bits = 32;
            // Opaque, with the number of the icon in the red part: 0x40 for the first and 0xC0 for
            // the third, which gives the 0xFF400000 and 0xFFC00000 expected below. A fourth icon
            // would give 0x100 and spill into the alpha byte.
            const uint32_t colour = 0xFF000000u | uint32_t(0x40 * (g + 1)) << 16;
            dib.pixel = [colour](uint32_t, uint32_t) { return colour; };
            images.push_back({fixture::dibEntry(dib)});
        }
        fixture::NeSpec spec;
        spec.moduleName = "ICONS";
        spec.description = "With icons";
        spec.resources = fixture::iconResources(images);
        writeSystem("ICONS.EXE", fixture::neFile(spec));
        // Index -1 asks for the number of icons. Checked first, so that a badly built file is told
        // apart from a fault of the window.
        QCOMPARE(ExtractIcon(systemHost() + "ICONS.EXE", -1).count, groups);
        listSystem();
        DetailsWindow* w = openDetails("ICONS.EXE");
        QVERIFY(w);
        QCOMPARE(shown(w, "iconBox"), groups > 0);
        QCOMPARE(shown(w, "iconScroller"), groups > 1);
        if (groups == 0) return;
        auto* box = w->findChild<QLabel*>("iconBox");
        QCOMPARE(box->pixmap().toImage().pixel(10, 10), 0xFF400000u);
        if (groups < 3) return;
        w->findChild<QScrollBar*>("iconScroller")->setValue(3);
        QCOMPARE(box->pixmap().toImage().pixel(10, 10), 0xFFC00000u);
        QCOMPARE(w->findChild<QLabel*>("iconCounter")->text(), QStringLiteral("3 / 3"));
    }

    void aPeIconStoredAsPngShows() {
        iconSource() = defaultIconSource;
        fixture::PeSpec spec;
        // A single opaque green icon stored as PNG. With one icon the box shows and the scroller
        // does not.
        spec.resources = fixture::iconResources(
            {{fixture::pngEntry(32, 32, [](uint32_t, uint32_t) { return 0xFF00FF00u; })}});
        writeSystem("PNGICON.DLL", fixture::peFile(spec));
        listSystem();
        DetailsWindow* w = openDetails("PNGICON.DLL");
        QVERIFY(w);
        QVERIFY(shown(w, "iconBox"));
        QVERIFY(!shown(w, "iconScroller"));
        QCOMPARE(w->findChild<QLabel*>("iconBox")->pixmap().toImage().pixel(3, 3), 0xFF00FF00u);
    }

    void anIcoFileShowsItsIcon() {
        iconSource() = defaultIconSource;
        fixture::DibSpec dib;
        // 24 bits carry no alpha, so the opaque blue expected below has to come from the icon's
        // mask and not from the pixels.
        dib.bits = 24;
        dib.pixel = [](uint32_t, uint32_t) { return 0xFF0000FFu; };
        writeSystem("BLUE.ICO", fixture::icoFile({fixture::dibEntry(dib)}));
        listSystem();
        DetailsWindow* w = openDetails("BLUE.ICO");
        QVERIFY(w);
        QVERIFY(shown(w, "iconBox"));
        QCOMPARE(w->findChild<QLabel*>("iconBox")->pixmap().toImage().pixel(3, 3), 0xFF0000FFu);
        QCOMPARE(shownButtons(w), QStringList{});
    }

    void aCopyDraggedToTheTrashLeavesTheList() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        QVERIFY(fixture::writeFile((prefix->driveC() + "/OLD/ALPHA.DLL").toStdString(),
                                   neModule("ALPHA", false)));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        auto* list = w->findChild<TabListBox*>("copiesList");
        QCOMPARE(list->count(), 3);
        QStringList dragged;
        // Takes the place of the real drag, which would run a loop of its own and wait for the
        // mouse. The function plays the target's part: it sends the trash window the enter event
        // and then the drop, as Qt would. It captures locals by reference, so it has to be taken
        // out again before the test ends.
        main->trashWindows().setTrashDragRunner([&](QDrag* drag) {
            dragged << QString::fromUtf8(drag->mimeData()->data(trashPathMimeType));
            FileTrashWindow* trash = main->trashWindows().fileTrashWindow(w);
            QVERIFY(trash && trash->isVisible());
            const QPoint at = trash->rect().center();
            QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &enter);
            QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton,
                            {});
            QApplication::sendEvent(trash, &drop);
        });
        seam->clearRecords();
        seam->answers.push_back(IDOK);
        // The header row arms no drag.
        const auto at = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at(0));
        // 80 pixels is well over the distance at which a press becomes a drag, so the missing drag
        // is due to the header row and not to a short move.
        QTest::mouseMove(list->viewport(), at(0) + QPoint(80, 0));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(0) + QPoint(80, 0));
        QVERIFY(dragged.isEmpty());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at(1));
        QTest::mouseMove(list->viewport(), at(1) + QPoint(80, 0));
        QCOMPARE(dragged, QStringList{QStringLiteral("c:\\old\\ALPHA.DLL")});
        // Waited for, because the drop need not be dealt with before the event is sent back; the
        // row leaves the list along with it.
        QTRY_COMPARE(trashList().count(), 1);
        QCOMPARE(list->count(), 2);
        QCOMPARE(seam->boxes.size(), size_t(1));
        // Closing the search part hides the File-Trash window.
        buttonOf(w, "expandButton")->click();
        QVERIFY(!main->trashWindows().fileTrashWindow(w)->isVisible());
        main->trashWindows().setTrashDragRunner({});
        trashList().clear();
    }

    void theCopiesListsDoubleClickOpensTheTrashBox() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        searchToTheEnd(w, QStringLiteral("C:\\+"));
        auto* list = w->findChild<TabListBox*>("copiesList");
        // Set up before the box opens, since the call that opens it returns only once the box is
        // closed. The timer fires in the box's own event loop, waits until it is visible and
        // rejects it.
        QTimer::singleShot(0, [this] {
            QTRY_VERIFY(main->trashWindows().trashBoxWindow() &&
                        main->trashWindows().trashBoxWindow()->isVisible());
            main->trashWindows().trashBoxWindow()->reject();
        });
        Q_EMIT list->lineActivated(1);
        QVERIFY(main->trashWindows().trashBoxWindow());
        QVERIFY(!main->trashWindows().trashBoxWindow()->isVisible());
        // The Delete button with the header row chosen opens it too.
        list->setSelectedIndex(0);
        QTimer::singleShot(0, [this] {
            QTRY_VERIFY(main->trashWindows().trashBoxWindow() &&
                        main->trashWindows().trashBoxWindow()->isVisible());
            main->trashWindows().trashBoxWindow()->reject();
        });
        buttonOf(w, "deleteCopyButton")->click();
        QVERIFY(!main->trashWindows().trashBoxWindow()->isVisible());
        // Opening and cancelling the box collects nothing, either by the double click or by the
        // button.
        QVERIFY(trashList().isEmpty());
    }

    void unloadingARunningProgramEndsItAndTakesItsLine() {
        writeSystem("TOOL.EXE", neModule("TOOL", false));
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        fixture::ProcTree proc;
        // A made-up process table with one process, whose number must come back in the recorded
        // termination. No real process is touched, as the seam only records the request.
        proc.addProcess(4242, systemHost() + "TOOL.EXE", {systemHost() + "TOOL.EXE"});
        fixture::ProcTree::Task task;
        task.name = QStringLiteral("tool");
        task.startTime = 4249;
        proc.describeProcess(4242, task);
        setProcRoot(proc.root());
        // The loaded modules are remembered between calls, so the old snapshot has to go when the
        // process root changes. Both steps come before the listing.
        invalidateModuleSnapshot();
        listSystem();
        const int row = rowOf("TOOL.EXE");
        const int lines = main->list()->count();
        FileFacts facts = main->listedFile(row);
        facts.marker = QString::fromUtf8("×");
        main->list()->setSelectedIndex(row);
        DetailsWindow* w = main->openDetailsWindow(*detailsRequestFor(facts, false, false));
        QVERIFY(shown(w, "unloadButton"));
        seam->clearRecords();
        seam->answers.push_back(IDYES);
        buttonOf(w, "unloadButton")->click();
        QVERIFY(!seam->terminations.empty());
        QCOMPARE(seam->terminations[0].pid, qint64(4242));
        // Unlike the library answered with No in the other unload test, an ended program loses its
        // line in the main list, and its window no longer offers to unload it.
        QCOMPARE(main->list()->count(), lines - 1);
        QCOMPARE(rowOf("TOOL.EXE"), -1);
        QVERIFY(!shown(w, "unloadButton"));
        // Activated again (after a message box), the button stays hidden.
        w->activate();
        QVERIFY(!shown(w, "unloadButton"));
        // The process root is shared by all tests and cleanup() does not reset it. The snapshot
        // taken from the made-up table is dropped with it.
        setProcRoot(QStringLiteral("/proc"));
        invalidateModuleSnapshot();
    }
};

// Supplies main() with a QApplication and runs the slots of the class in turn. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(DetailsWindowTest)
#include "DetailsWindowTest.moc"
