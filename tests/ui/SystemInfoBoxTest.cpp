// The information box on the offscreen platform: its lines from fixture /proc files in
// both languages, the opening animation, and Info starting the system-information
// program through the seam.
#include "common/window/SystemInfoBox.h"
#include "common/Language.h"
#include "common/Settings.h"
#include "common/SystemInfo.h"
#include "common/window/WindowServices.h"
#include "platform/SystemFacts.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Constructs the information box over faked surroundings and checks what it shows, what it starts
// and when it beeps. init() makes a new prefix, recording seam and program folder, writes the
// /proc files and sets the global switches; cleanup() takes them back so that one test's settings
// do not reach the next. Files, language and owner icon are in place before a box is constructed,
// because the tests read its labels and buttons straight after construction. Child widgets are
// found by object name, and the effects of clicks are read from the seam's records.
class SystemInfoBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    // One folder serves the whole run; init() writes its files anew before each test, which is why
    // writeProc() truncates.
    QTemporaryDir proc;
    // The test's own program folder, alone on the path: wine is the test's, installed or not.
    std::unique_ptr<QTemporaryDir> bin;
    // Keeps PATH changed for as long as it lives, so it is reset before the folder it names is
    // removed.
    std::unique_ptr<fixture::ScopedEnv> path;

    // Makes the parent folders first, since opening a file for writing does not create them:
    // "self/fd/0" needs self/fd. A failing QVERIFY leaves this helper, not the init() that called
    // it.
    void writeProc(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(proc.filePath(relative)).path());
        QFile f(proc.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The name must be that of an existing QLabel below w, because the pointer found is used
    // directly.
    static QString textOf(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

  private Q_SLOTS:
    void init() {
        prefix = std::make_unique<fixture::TestPrefix>();
        // The comma set here is why 4096 is expected as "4,096" in the German row too. The file is
        // written before the settings path is built.
        prefix->writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsThousand=,\r\n"));
        buildSettingsPath();
        seam = std::make_unique<RecordingSeam>();
        setGermanLanguage(false);
        setScreenMeasures({15.0, 15.0});
        setSystemFactsRoot(proc.path());
        setSystemTextsAvailable(false);
        writeProc("meminfo", "MemTotal: 8000000 kB\nMemAvailable: 4096 kB\n");
        // Ten files allowed and one open, self/fd/0, leave 9 of 10: the "90% free" expected below.
        // Taking the second figure, 4096, would give another share.
        writeProc("self/limits",
                  "Max open files            10                   4096                 files\n");
        writeProc("self/fd/0", "");
        writeProc("cpuinfo", "flags\t\t: fpu vme\n");
        // 7200.55 seconds, which the check of the start time passes on as 7200550 thousandths.
        writeProc("uptime", "7200.55 100.00\n");
        writeProc("sys/kernel/osrelease", "6.1.0-18-amd64\n");
        writeProc("cmdline", "root=/dev/sda1 quiet\n");
        SystemInfoBox::setAnimationTimes(0, 50);
        bin = std::make_unique<QTemporaryDir>();
        QFile wine(bin->filePath("wine"));
        QVERIFY(wine.open(QIODevice::WriteOnly));
        wine.write("#!/bin/sh\nexit 0\n");
        wine.close();
        // A search along PATH passes over files without execute permission, so the script has to
        // have it.
        wine.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path = std::make_unique<fixture::ScopedEnv>("PATH", QFile::encodeName(bin->path()));
    }
    // PATH is given back before its folder goes, and the seam is dropped before the prefix. The
    // global switches outlive a test, so they are set back by hand.
    void cleanup() {
        path.reset();
        bin.reset();
        setSystemFactsRoot(QString());
        setSystemTextsAvailable(true);
        SystemInfoBox::setAnimationTimes(3000, 3000);
        seam.reset();
        prefix.reset();
        setGermanLanguage(false);
    }

    // The rows hold the first three values only; the last three are the same in both rows or
    // depend on the clock, and the test checks them one by one.
    void theLinesInBothLanguages_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("firstValues");
        QTest::addColumn<QString>("heading");
        QTest::newRow("English") << false
                                 << "Memory:\nSystem-Resources:\nMath "
                                    "Co-processor:\nWindows-Start:\nWindows-Version:\nDOS-Version:"
                                 << "4,096 KB free\n90% free\npresent"
                                 << "Windows is licensed to:";
        QTest::newRow("German") << true
                                << "Speicherplatz:\nSystem-Ressourcen:\nMathe-Koprozessor:\nWindows-Start:"
                                   "\nWindows-Version:\nDOS-Version:"
                                << "4,096 KB frei\n90% frei\nvorhanden"
                                << "Windows wurde lizensiert für:";
    }

    void theLinesInBothLanguages() {
        QFETCH(bool, german);
        QFETCH(QString, captions);
        QFETCH(QString, firstValues);
        QFETCH(QString, heading);
        setGermanLanguage(german);
        QWidget main;
        main.setWindowTitle("Quillmar for Windows");
        SystemInfoBox box(&main);
        QCOMPARE(box.windowTitle(), QStringLiteral("Quillmar for Windows"));
        QCOMPARE(textOf(box, "captionColumn"), captions);
        const QStringList values = textOf(box, "valueColumn").split(u'\n');
        // Tested before the indexing below: six values have to stand beside the six captions.
        QCOMPARE(values.size(), 6);
        QCOMPARE(values.mid(0, 3).join(u'\n'), firstValues);
        // Two hours ago by the uptime, in the regional formats (the box opened a moment ago).
        const QDateTime now = QDateTime::currentDateTime();
        // The clock may pass into the next second between the box's construction and the reading
        // of now, so the text for one second earlier is accepted as well.
        QVERIFY2(values[3] == windowsStartText(7200550, 1000, now) ||
                     values[3] == windowsStartText(7200550, 1000, now.addSecs(-1)),
                 qPrintable(values[3]));
        QCOMPARE(values[4], userText(516));
        QCOMPARE(values[5], QStringLiteral("6.1"));
        QCOMPARE(textOf(box, "licenceHeading"), heading);
        QCOMPARE(textOf(box, "licenceLines").count(u'\n'), 2);
        // The box is never shown here, so isVisible() would be false for any child; isVisibleTo()
        // asks whether the button would show along with the box. No MSINFO.EXE is in the prefix,
        // hence no Info button.
        QVERIFY(!box.findChild<QPushButton*>("infoButton")->isVisibleTo(&box));
        QVERIFY(!box.findChild<QPushButton*>("windows95Picture")->isVisibleTo(&box));
    }

    // The 32 x 32 program icon shows a picture: the owner's icon, or the program's own
    // where the owner has none (drawn by the program, so no image reader is needed).
    void theProgramIconShows_data() {
        QTest::addColumn<bool>("ownerIcon");
        QTest::newRow("owner without icon") << false;
        QTest::newRow("owner with icon") << true;
    }
    void theProgramIconShows() {
        QFETCH(bool, ownerIcon);
        QWidget main;
        QPixmap red(32, 32);
        red.fill(Qt::red);
        if (ownerIcon) main.setWindowIcon(QIcon(red));
        SystemInfoBox box(&main);
        const QImage shown = box.findChild<QLabel*>("programIcon")->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(32, 32));
        int opaque = 0, page = 0;
        // Counts the fully opaque pixels, and among them the nearly white ones with each channel
        // above 200.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.alpha() == 255) ++opaque;
                if (c.alpha() == 255 && c.red() > 200 && c.green() > 200 && c.blue() > 200) ++page;
            }
        // An owner's icon must come through unchanged, so its middle pixel is plain red. The
        // program's own icon is judged by rough amounts: more than 341 of 1024 pixels opaque, more
        // than 100 of them white, and a transparent corner.
        if (ownerIcon) {
            QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::red));
        } else {
            // The white page and the blue quill of the program's icon.
            QVERIFY2(opaque > 32 * 32 / 3, qPrintable(QString::number(opaque)));
            QVERIFY(page > 100);
            QVERIFY(shown.pixelColor(0, 0).alpha() == 0);
        }
    }

    void theAnimationEndsWithTheWholePicture() {
        SystemInfoBox box(nullptr);
        QVERIFY(box.shownPicture() != box.sourcePicture());
        // Queued before exec() and run inside its event loop. The wait keeps that loop turning
        // while the animation runs, and accept() then lets exec() return.
        QTimer::singleShot(0, &box, [&box] {
            QTRY_VERIFY_WITH_TIMEOUT(box.animationFinished(), 5000);
            box.accept();
        });
        box.exec();
        QVERIFY(box.animationFinished());
        QCOMPARE(box.shownPicture(), box.sourcePicture());
    }

    void infoStartsTheProgramOnceAndBeepsWhenItIsGone() {
        // Has to exist before the box is constructed, or the Info button stays hidden.
        prefix->writeC("WINDOWS/MSAPPS/MSINFO/MSINFO.EXE", QByteArray("MZ"));
        SystemInfoBox box(nullptr);
        QPushButton* info = box.findChild<QPushButton*>("infoButton");
        QVERIFY(info->isVisibleTo(&box));
        info->click();
        QCOMPARE(seam->starts.size(), size_t(1));
        QCOMPARE(seam->starts[0].program, bin->filePath("wine"));
        QVERIFY(
            seam->starts[0].arguments.value(0).endsWith(QLatin1String("MSINFO.EXE"), Qt::CaseInsensitive));
        // A second click on the same box starts nothing more: the count stays at 1.
        info->click();
        QCOMPARE(seam->starts.size(), size_t(1));

        SystemInfoBox second(nullptr);
        // Removed after the second box is made, so its button is already there and the click
        // itself has to notice the loss.
        QFile::remove(prefix->driveC() + "/WINDOWS/MSAPPS/MSINFO/MSINFO.EXE");
        second.findChild<QPushButton*>("infoButton")->click();
        QCOMPARE(seam->starts.size(), size_t(1));
        // Comparing the whole list also proves that the two clicks on the first box did not beep.
        QCOMPARE(seam->beeps, std::vector<unsigned>{16});
    }

    void aFailedStartIsTold() {
        prefix->writeC("WINDOWS/MSAPPS/MSINFO/MSINFO.EXE", QByteArray("MZ"));
        seam->startSucceeds = false;
        SystemInfoBox box(nullptr);
        box.findChild<QPushButton*>("infoButton")->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QVERIFY(seam->boxes[0].text.contains("could not be started"));
        QCOMPARE(seam->boxes[0].type, unsigned(48));
        // The beep carries the same number as the message's type.
        QCOMPARE(seam->beeps, std::vector<unsigned>{48});
    }

    void windows95PictureTellsItsMessage() {
        setWindows95(true);
        SystemInfoBox box(nullptr);
        // The switch is needed only while the box is constructed. Turning it back before the
        // checks keeps a failing one from leaving it on for later tests.
        setWindows95(false);
        QPushButton* picture = box.findChild<QPushButton*>("windows95Picture");
        QVERIFY(picture->isVisibleTo(&box));
        picture->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].title, QStringLiteral("Windows 95"));
        QCOMPARE(seam->boxes[0].type, unsigned(64));
        QVERIFY(seam->boxes[0].text.startsWith("This program has originally been developed"));
        QVERIFY(seam->boxes[0].text.endsWith("\n\n*Thank you very much*"));
    }
};

QTEST_MAIN(SystemInfoBoxTest)
#include "SystemInfoBoxTest.moc"
