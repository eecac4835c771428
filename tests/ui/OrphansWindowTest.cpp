// The main window listing the unused libraries of some folders: exactly those files, at
// start without the start dialog, again at Update!, and a line collected into the trash
// box as any other.
#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/FileTrash.h"
#include "details/window/TrashBox.h"
#include "listing/Orphans.h"
#include "listing/window/MainWindow.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <memory>

class OrphansWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;

    static QStringList names(MainWindow& w) {
        QStringList out;
        for (int row = 1; row <= w.listedFileCount(); ++row)
            out << w.listedFile(row).name;
        return out;
    }

  private Q_SLOTS:
    void init() {
        startTestPrefix(noBus, prefix);
        // C:\APPS: a 32-bit program that imports USED.DLL, a 16-bit one that names USED16,
        // and two libraries nothing names.
        fixture::PeModuleSpec program;
        program.library = false;
        program.imports = {"used.dll"};
        prefix->writeC("APPS/PROG.EXE", fixture::peModuleFile(program));
        prefix->writeC("APPS/USED.DLL", fixture::peModuleFile({}));
        fixture::PeModuleSpec lonely;
        lonely.pe32plus = true;
        prefix->writeC("APPS/LONELY.DLL", fixture::peModuleFile(lonely));
        fixture::NeSpec app16;
        app16.library = false;
        app16.moduleName = "APP16";
        app16.moduleReferences = {"USED16"};
        prefix->writeC("APPS/APP16.EXE", fixture::neFile(app16));
        fixture::NeSpec used16;
        used16.moduleName = "USED16";
        prefix->writeC("APPS/USED16.DLL", fixture::neFile(used16));
        fixture::NeSpec old16;
        old16.moduleName = "OLD16";
        prefix->writeC("APPS/OLD16.DLL", fixture::neFile(old16));
        useTestSettings(*prefix);
        trashList().clear();
        seam = std::make_unique<RecordingSeam>();
    }

    void cleanup() {
        trashList().clear();
        seam.reset();
        prefix.reset();
        noBus.reset();
    }

    void listsExactlyTheUnusedLibrariesAndCollectsOne() {
        MainWindow w(QStringList{"quillmar", "--orphans", "C:\\APPS"});
        w.setOrphanFolders({"C:\\APPS"});
        // A start dialog would be modal; it must not come.
        bool startDialog = false;
        QTimer guard;
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                startDialog = startDialog || modal->objectName() == QLatin1String("startDialog");
                modal->close();
            }
        });
        guard.start(20);
        QVERIFY(w.start());
        guard.stop();
        QVERIFY(!startDialog);
        QCOMPARE(names(w), (QStringList{"LONELY.DLL", "OLD16.DLL"}));
        QCOMPARE(w.locationLine(), QStringLiteral(" C:\\APPS\\"));
        QVERIFY(!w.modulesMode());
        auto* location = w.findChild<QLabel*>("locationLine");
        QVERIFY(location->toolTip().contains(orphansNote()));
        QVERIFY(w.lastListing().summaryEnglish.startsWith("2 unused libraries"));
        // The lines are the directory mode's.
        const FileFacts old16 = w.listedFile(2);
        QCOMPARE(old16.path, QStringLiteral("C:\\APPS\\OLD16.DLL"));
        QCOMPARE(old16.moduleName, QStringLiteral("OLD16"));

        // A line dragged onto the File-Trash window is collected as any other: M1, then
        // the entry with the file's bytes and identity as listed, and the line leaves.
        TabListBox* list = w.list();
        const QString dragged = list->line(1);
        const FileFacts listed = w.listedFile(1);
        w.trashWindows().setTrashDragRunner([&](QDrag* drag) {
            FileTrashWindow* trash = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("fileTrash"))
                    trash = static_cast<FileTrashWindow*>(top);
            QVERIFY(trash);
            const QPoint at = trash->rect().center();
            QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &enter);
            QDropEvent drop(QPointF(at), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(trash, &drop);
        });
        auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
            QApplication::sendEvent(list->viewport(), &e);
        };
        const QPoint line = list->visualRect(list->model()->index(1, 0)).center();
        seam->answers = {IDOK};
        mouse(QEvent::MouseButtonPress, line, Qt::LeftButton);
        mouse(QEvent::MouseMove, line + QPoint(0, 30), Qt::LeftButton);
        QTRY_COMPARE(trashList().count(), 1);
        QCOMPARE(trashList().paths(), QStringList{"C:\\APPS\\LONELY.DLL"});
        QCOMPARE(trashList().at(0).hostBytes, QFile::encodeName(prefix->driveC() + "/APPS/LONELY.DLL"));
        QVERIFY(trashList().at(0).identity.sameFileAs(listed.identity));
        QTRY_COMPARE(list->count(), 2);
        QVERIFY(!list->lines().contains(dragged));
        mouse(QEvent::MouseButtonRelease, line, Qt::NoButton);

        // Update! searches again: with the 32-bit program gone, its library joins the list;
        // the collected file is still there until the trash box deletes it.
        QVERIFY(QFile::remove(prefix->driveC() + "/APPS/PROG.EXE"));
        w.findChild<QAction*>("updateAction")->trigger();
        QCOMPARE(names(w), (QStringList{"LONELY.DLL", "OLD16.DLL", "USED.DLL"}));
        QCOMPARE(w.orphanFolders(), QStringList{"C:\\APPS"});

        // A directory chosen goes back to the directory listing.
        w.setCurrentPath("C:\\APPS");
        w.setPattern("*.*");
        QVERIFY(w.orphanFolders().isEmpty());
        w.listFiles(false);
        QCOMPARE(w.listedFileCount(), 5);
        QVERIFY(location->toolTip().isEmpty());
        trashList().clear();
        w.close();
    }

    // Many deep folders in a narrow window: each folder is cut on its own, so the line
    // still shows where one folder ends and the next begins, and which folder is which;
    // the tooltip holds them all in full and the note.
    void aLongFolderListKeepsEveryFolderInSight() {
        QStringList folders;
        for (int k = 1; k <= 6; ++k) {
            const QString folder =
                QString(
                    "ARCHIVE/SOFTWARE-FROM-THE-OLD-COMPUTER/SECOND-HARD-DISK/PROGRAMS-AND-LIBRARIES/DISK-%1")
                    .arg(k);
            prefix->writeC(folder + QString("/LONELY%1.DLL").arg(k), fixture::peModuleFile({}));
            folders << "C:\\" + QString(folder).replace('/', '\\');
        }
        MainWindow w(QStringList{"quillmar", "--orphans"} + folders);
        w.setOrphanFolders(folders);
        w.resize(780, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.start());
        QCOMPARE(w.listedFileCount(), 6);
        const QString full = w.locationLine();
        QTRY_VERIFY(w.shownLocationLine() != full);
        const QString shown = w.shownLocationLine();
        auto* location = w.findChild<QLabel*>("locationLine");
        QVERIFY2(location->fontMetrics().horizontalAdvance(shown) <= location->contentsRect().width(),
                 qPrintable(shown));
        const QStringList parts = shown.split(QStringLiteral("; "));
        QCOMPARE(parts.size(), 6);
        for (int k = 1; k <= 6; ++k) {
            QVERIFY2(parts[k - 1].trimmed().startsWith("C:\\A"), qPrintable(shown));
            QVERIFY2(parts[k - 1].endsWith(QString("-%1\\").arg(k)), qPrintable(shown));
        }
        QVERIFY(location->toolTip().startsWith(full + "\n\n"));
        QVERIFY(location->toolTip().endsWith(orphansNote()));
        w.close();
    }
};

QTEST_MAIN(OrphansWindowTest)
#include "OrphansWindowTest.moc"
