// Tests of the details window opened from the main list: which buttons a file of each kind
// shows, delete mode, the icon browser, the caption taken from the listing's own path,
// the two heights, Escape, and the main window kept disabled while the window is open.
#include "details/DetailsWindow.h"

#include "common/Globals.h"
#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/TabListBox.h"
#include "common/WindowServices.h"
#include "listing/MainWindow.h"
#include "platform/Sound.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

fixture::VersionInfo versionInfo(uint16_t major, uint16_t minor, const std::string& description) {
    fixture::VersionInfo v;
    v.fileVersionMS = uint32_t(major) << 16 | minor;
    v.tables.push_back({"040904E4", {{"FileDescription", description}, {"FileVersion", "x"}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

fixture::Bytes neModule(const std::string& module, bool withVersion) {
    fixture::NeSpec s;
    s.moduleName = module;
    s.description = module + " module";
    if (withVersion) s.version = versionInfo(3, 10, module + " module");
    return fixture::neFile(s);
}

fixture::Bytes peModule() {
    fixture::PeSpec s;
    s.versions.push_back({0x0409, versionInfo(4, 0, "Gamma library")});
    return fixture::peFile(s);
}

// Letters with one byte 0 at the given offset (none for -1).
fixture::Bytes textWithNul(size_t size, long nulAt) {
    fixture::Bytes b;
    while (b.size() < size)
        b.text("abcdefghij\r\n");
    b = b.truncated(size);
    if (nulAt >= 0) b.putU8(size_t(nulAt), 0);
    return b;
}

// An icon file with one 16 x 16 entry: a directory and a bitmap header, enough for a
// file whose first bytes hold zeros.
fixture::Bytes iconFile() {
    fixture::Bytes b;
    b.u16le(0).u16le(1).u16le(1);                         // idReserved, idType, idCount
    b.u8(16).u8(16).u8(0).u8(0).u16le(1).u16le(32);       // width, height, colours, reserved, planes, bits
    b.u32le(40 + 16 * 16 * 4 + 16 * 4).u32le(6 + 16);     // dwBytesInRes, dwImageOffset
    b.u32le(40).u32le(16).u32le(32).u16le(1).u16le(32);   // biSize, biWidth, biHeight (doubled), planes, bits
    b.zeros(24 + 16 * 16 * 4 + 16 * 4);
    return b;
}

fixture::Bytes trueTypeFont() {
    return fixture::trueTypeFile({{3, 1, 0x409, 1, fixture::utf16be("Sample")},
                                  {3, 1, 0x409, 2, fixture::utf16be("Regular")},
                                  {3, 1, 0x409, 4, fixture::utf16be("Sample Regular")}});
}

QString systemDos(const QString& name) {
    return systemDirectory() + name;
}

} // namespace

class DetailsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    std::unique_ptr<MainWindow> main;
    QString devices;

    QString systemHost() const { return prefix->driveC() + "/WINDOWS/SYSTEM/"; }
    void writeSystem(const QString& name, const fixture::Bytes& bytes) {
        QVERIFY(fixture::writeFile((systemHost() + name).toStdString(), bytes));
    }
    void setWaveDevices(int playback) {
        QFile f(devices);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < playback; ++i)
            f.write(QByteArray("00-0") + QByteArray::number(i) + ": Analog " + QByteArray::number(i) +
                    " : Analog : playback 1 : capture 1\n");
        f.write("01-00: Mic : Mic : capture 1\n");
    }
    // The system directory listed with *.*, in English.
    void listSystem() {
        main = std::make_unique<MainWindow>(QStringList{});
        main->resize(900, 600);
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        main->setCurrentPath(systemDirectory());
        main->setPattern(QStringLiteral("*.*"));
        main->listFiles(false);
    }
    int rowOf(const QString& name) const {
        const ListingResult& r = main->lastListing();
        for (size_t i = 0; i < r.facts.size(); ++i)
            if (fileNamePart(r.facts[i].path) == name) return int(i) + 1;
        return -1;
    }
    DetailsWindow* openDetails(const QString& name, bool deleteMode = false) {
        const int row = rowOf(name);
        if (row < 0) {
            qWarning("no line for %s", qPrintable(name));
            return nullptr;
        }
        main->list()->setSelectedIndex(row);
        main->showDetails(deleteMode);
        return detailsWindow();
    }
    static bool shown(DetailsWindow* w, const char* name) {
        QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (!c) qWarning("no control %s", name);
        return c && c->isVisibleTo(w);
    }
    static QPushButton* buttonOf(DetailsWindow* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QStringList kindButtons() {
        return {"versionButton", "unloadButton", "groupButton", "playButton",     "stopButton",
                "bitmapButton",  "metafileButton", "trueTypeButton", "fontCheckButton", "htmlButton",
                "textButton",    "runButton",    "settingsButton"};
    }
    static QStringList shownButtons(DetailsWindow* w) {
        QStringList out;
        for (const QString& name : kindButtons())
            if (shown(w, qPrintable(name))) out << name;
        return out;
    }

  private Q_SLOTS:
    void init() {
        noBus = std::make_unique<fixture::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS");
        noBus->unset();
        prefix = std::make_unique<fixture::TestPrefix>();
        prefix->writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsThousand=,\r\n"));
        buildSettingsPath();
        setSingleInstanceName(prefix->root() + "/instance");
        setGermanLanguage(false);
        twipsPerPixelX = twipsPerPixelY = 15.0;
        devices = prefix->root() + "/pcm";
        setWaveDevices(1);
        setWaveDeviceListPath(devices);
        iconSource() = IconSource{[](const QString&) { return 0; }, [](const QString&, int) { return QImage(); }};
        seam = std::make_unique<RecordingSeam>();
    }

    void cleanup() {
        if (DetailsWindow* w = detailsWindow()) {
            w->close();
            delete w;
        }
        main.reset();
        setWaveDeviceListPath(QString());
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    void buttonsFollowTheFileKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("buttons");
        const auto raw = [](const fixture::Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
        };
        QTest::newRow("NE library with a version") << "ALPHA.DLL" << raw(neModule("ALPHA", true))
                                                   << QStringList{"versionButton"};
        QTest::newRow("NE library without one") << "BARE.DLL" << raw(neModule("BARE", false)) << QStringList{};
        QTest::newRow("PE library") << "GAMMA.DLL" << raw(peModule()) << QStringList{"versionButton"};
        QTest::newRow("icon file") << "APP.ICO" << raw(iconFile()) << QStringList{};
        QTest::newRow("wave") << "DING.WAV" << raw(fixture::waveFile(1, 11025, 11025, 8, 64))
                              << QStringList{"playButton", "stopButton"};
        QTest::newRow("bitmap") << "LOGO.BMP" << raw(fixture::bitmapFile(4, 4, 8)) << QStringList{"bitmapButton"};
        QTest::newRow("core bitmap is no bitmap here")
            << "CORE.BMP" << raw(fixture::bitmapFile(4, 4, 8, 0, 12)) << QStringList{};
        QTest::newRow("metafile") << "CHART.WMF" << raw(fixture::placeableMetafile(0, 0, 100, 100, 1440))
                                  << QStringList{"metafileButton"};
        QTest::newRow("byte 0 just inside the text test")
            << "INSIDE.TXT" << raw(textWithNul(20000, 10239)) << QStringList{};
        QTest::newRow("byte 0 just beyond it")
            << "BEYOND.TXT" << raw(textWithNul(20000, 10240)) << QStringList{"textButton"};
        QTest::newRow("short text") << "SHORT.TXT" << raw(textWithNul(10, -1)) << QStringList{"textButton"};
        QTest::newRow("empty file is a text") << "EMPTY.TXT" << QByteArray() << QStringList{"textButton"};
        QTest::newRow("screen saver not loaded")
            << "STARS.SCR" << raw(neModule("STARS", true))
            << QStringList{"versionButton", "runButton", "settingsButton"};
        QTest::newRow("program not loaded")
            << "TOOL.EXE" << raw(neModule("TOOL", false)) << QStringList{"runButton"};
        QTest::newRow("group") << "MAIN.GRP" << raw(fixture::groupFile("Main")) << QStringList{"groupButton"};
        QTest::newRow("TrueType") << "SAMPLE.TTF" << raw(trueTypeFont()) << QStringList{"trueTypeButton"};
        QTest::newRow("font resource") << "SAMPLE.FOT" << raw(neModule("SAMPLE", false))
                                       << QStringList{"fontCheckButton"};
        QTest::newRow("HTML page") << "INDEX.HTM" << QByteArray("<html><body>Hi</body></html>")
                                   << QStringList{"htmlButton"};
        QTest::newRow("HTML page with a byte 0")
            << "BROKEN.HTM" << QByteArray("<html>\0</html>", 14) << QStringList{};
    }

    void buttonsFollowTheFileKind() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, buttons);
        QFile f(systemHost() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        listSystem();
        DetailsWindow* w = openDetails(name);
        QVERIFY(w);
        QCOMPARE(shownButtons(w), buttons);
        // The commands behind the kind buttons come with the viewers; until then they
        // show by their rules but do nothing.
        for (const QString& b : buttons)
            if (b != QLatin1String("unloadButton")) QVERIFY2(!buttonOf(w, qPrintable(b))->isEnabled(), qPrintable(b));
        QVERIFY(shown(w, "expandButton"));
        QVERIFY(!shown(w, "deleteOkButton"));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("OK"));
        QCOMPARE(w->windowTitle(), systemDos(name));
    }

    void aWaveWithoutAnOutputDeviceShowsNoPlayButton() {
        setWaveDevices(0);
        writeSystem("DING.WAV", fixture::waveFile(1, 11025, 11025, 8, 64));
        listSystem();
        DetailsWindow* w = openDetails("DING.WAV");
        QVERIFY(w);
        QCOMPARE(shownButtons(w), QStringList{});
        QVERIFY(w->fields().description.startsWith("WAVE"));
    }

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
        main->setEnabled(true);
        w->activate();
        QVERIFY(!main->isEnabled());
        QCOMPARE(w->findChild<QLabel*>("copiesHeading")->text(), heading);
        QCOMPARE(heading, QStringLiteral("Further directories holding the file SHORT.TXT:"));
    }

    void deleteModeShowsOnlyTheConfirmation() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        iconSource().count = [](const QString&) { return 3; };
        seam->clearRecords();
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        QVERIFY(w->deleteMode());
        QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
        QCOMPARE(w->findChild<QLabel*>("deleteNotice")->text(), QStringLiteral("...will be deleted now."));
        QVERIFY(shown(w, "deleteOkButton"));
        QCOMPARE(buttonOf(w, "deleteOkButton")->text(), QStringLiteral("OK"));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(!shown(w, "expandButton"));
        QCOMPARE(shownButtons(w), QStringList{});
        // No icon is read in delete mode.
        QVERIFY(!shown(w, "iconBox"));
        buttonOf(w, "closeButton")->click();
        QVERIFY(main->isEnabled());
    }

    void deleteModeInGerman() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        setGermanLanguage(true);
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL", true);
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("deleteNotice")->text(), QStringLiteral("...wird jetzt gelöscht."));
        QCOMPARE(buttonOf(w, "closeButton")->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(w->findChild<QLabel*>("moduleCaption")->text(), QStringLiteral("Modul:"));
        QCOMPARE(w->findChild<QLabel*>("moduleField")->text(), QStringLiteral("ALPHA <nicht geladen>"));
    }

    void theDeleteFileItemOpensDeleteMode() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        main->list()->setSelectedIndex(rowOf("ALPHA.DLL"));
        QAction* item = main->findChild<QAction*>("deleteFile");
        Q_EMIT main->findChild<QMenu*>("editMenu")->aboutToShow();
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(detailsWindow());
        QVERIFY(detailsWindow()->deleteMode());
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
        QVERIFY(!detailsWindow());
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].text, QStringLiteral("Please select a file first!"));
        QCOMPARE(seam->boxes[0].title, QStringLiteral("Show Details"));
        QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
        QCOMPARE(seam->beeps, std::vector<unsigned>{MB_ICONINFORMATION});

        main->list()->setSelectedIndex(row);
        details->trigger();
        QVERIFY(detailsWindow());
        QVERIFY(!detailsWindow()->deleteMode());
        detailsWindow()->close();
        QTRY_VERIFY(!detailsWindow());

        main->list()->setFocus();
        QTest::keyClick(main->list(), Qt::Key_Return);
        QVERIFY(detailsWindow());
        detailsWindow()->close();
        QTRY_VERIFY(!detailsWindow());

        const QRect line = main->list()->visualRect(main->list()->model()->index(row, 0));
        QTest::mouseDClick(main->list()->viewport(), Qt::LeftButton, {}, line.center());
        QVERIFY(detailsWindow());
        QCOMPARE(detailsWindow()->path(), systemDos("ALPHA.DLL"));
    }

    void theFieldsComeFromTheLine() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("moduleField")->text(), QStringLiteral("ALPHA <not loaded>"));
        QCOMPARE(w->findChild<QLabel*>("versionField")->text(), QStringLiteral("3.10.0.0"));
        QVERIFY(!w->findChild<QLabel*>("descriptionField")->text().contains("[(VerInfo) --> "));
        const qint64 size = QFileInfo(systemHost() + "ALPHA.DLL").size();
        QVERIFY(w->findChild<QLabel*>("sizeField")->text().endsWith(" Bytes"));
        QCOMPARE(w->findChild<QLabel*>("sizeField")->text().remove(',').remove(" Bytes").toLongLong(), size);
        QVERIFY(w->findChild<QLabel*>("dateTimeField")->text().contains(", "));
    }

    void theCaptionIsTheListingsPathNotTheShownName() {
        QVERIFY(fixture::writeFile((systemHost() + "A\x01" "B.TXT").toStdString(), textWithNul(10, -1)));
        listSystem();
        const ListingResult& r = main->lastListing();
        QCOMPARE(r.facts.size(), size_t(1));
        QVERIFY(main->list()->line(1).contains("A?B.TXT"));
        main->list()->setSelectedIndex(1);
        main->showDetails(false);
        DetailsWindow* w = detailsWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), r.facts[0].path);
        QVERIFY(!w->windowTitle().contains('?'));
        QCOMPARE(shownButtons(w), QStringList{"textButton"});
    }

    void aFileGoneSinceTheListingListsAnew() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        writeSystem("GONE.DLL", neModule("GONE", true));
        listSystem();
        QCOMPARE(main->lastListing().facts.size(), size_t(2));
        QVERIFY(QFile::remove(systemHost() + "GONE.DLL"));
        QVERIFY(!openDetails("GONE.DLL"));
        QCOMPARE(main->lastListing().facts.size(), size_t(1));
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
        QTRY_VERIFY(!detailsWindow());

        FileFacts facts = main->lastListing().facts[size_t(rowOf("TOOL.EXE")) - 1];
        facts.marker = QString::fromUtf8("×");
        const std::optional<DetailsRequest> rq = detailsRequestFor(facts, false, false);
        QVERIFY(rq);
        w = showDetailsWindow(main.get(), *rq);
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
        iconSource().count = [count](const QString&) { return count; };
        iconSource().image = [&asked](const QString& path, int index) {
            asked << fileNamePart(path) + ':' + QString::number(index);
            QImage image(32, 32, QImage::Format_ARGB32);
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
        scroller->setValue(3);
        QCOMPARE(w->findChild<QLabel*>("iconCounter")->text(), QStringLiteral("3 / 3"));
        QCOMPARE(box->pixmap().toImage().pixel(5, 5), QColor::fromHsv(120, 255, 255).rgb());
        QCOMPARE(asked.last(), QStringLiteral("ALPHA.DLL:2"));
    }

    void anIconThatCannotBeReadLeavesTheBoxEmpty() {
        writeSystem("ALPHA.DLL", neModule("ALPHA", true));
        listSystem();
        iconSource().count = [](const QString&) { return 2; };
        iconSource().image = [](const QString&, int index) {
            return index == 0 ? QImage() : QImage(32, 32, QImage::Format_ARGB32);
        };
        DetailsWindow* w = openDetails("ALPHA.DLL");
        QVERIFY(w);
        QVERIFY(shown(w, "iconBox"));
        QVERIFY(w->findChild<QLabel*>("iconBox")->pixmap().isNull());
        w->findChild<QScrollBar*>("iconScroller")->setValue(2);
        QVERIFY(!w->findChild<QLabel*>("iconBox")->pixmap().isNull());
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
};

QTEST_MAIN(DetailsWindowTest)
#include "DetailsWindowTest.moc"
