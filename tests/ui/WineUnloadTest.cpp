// Unload against real Wine programs: two temporary prefixes each run Wine's console
// (cmd reading a pipe, so that neither a display nor a network is needed). The program
// of the prefix in use, opened from its system folder, ends only in that prefix; the
// program file that both processes map, opened from the list of loaded modules, shows
// its usage count and ends the process that still maps it.
#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "listing/window/MainWindow.h"
#include "platform/Drives.h"
#include "platform/Kernel.h"
#include "platform/Modules.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/ui/RecordingSeam.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct WineProcess {
    qint64 pid = 0;
    quint64 startTime = 0;
};

// A temporary prefix and the Wine console running in it.
struct WinePrefix {
    QString root;
    std::unique_ptr<QProcess> console;

    QProcessEnvironment environment(const QString& home) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), root);
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No installer of the browser or .NET engines, no menu entries on the desktop.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"),
                   QStringLiteral("mscoree,mshtml,winemenubuilder.exe=d"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
};

QByteArray procFile(qint64 pid, const char* name) {
    const std::optional<QByteArray> bytes =
        readPseudoFileHead(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)), 256 * 1024);
    return bytes ? *bytes : QByteArray();
}

// The console processes of a prefix: named cmd.exe, WINEPREFIX in their environment.
std::vector<WineProcess> consolesOf(const QString& prefix) {
    std::vector<WineProcess> found;
    const QByteArray wanted = "WINEPREFIX=" + QFile::encodeName(prefix);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || procFile(pid, "comm").trimmed() != "cmd.exe") continue;
        if (!procFile(pid, "environ").split('\0').contains(wanted)) continue;
        const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), pid);
        if (stat) found.push_back({pid, stat->startTime});
    }
    return found;
}

// Still there: not ended, and not ended but waiting for its parent (a zombie).
bool stillRuns(const WineProcess& p) {
    const QByteArray stat = procFile(p.pid, "stat");
    const std::optional<ProcessStat> parsed = parseProcessStat(stat);
    if (!parsed || parsed->startTime != p.startTime) return false;
    const qsizetype close = stat.lastIndexOf(')');
    return close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

bool endsWithin(const WineProcess& p, int ms) {
    QElapsedTimer t;
    t.start();
    while (stillRuns(p) && t.elapsed() < ms)
        QTest::qWait(50);
    return !stillRuns(p);
}

} // namespace

class WineUnloadTest : public QObject {
    Q_OBJECT

    QString wine;
    QTemporaryDir dir;
    WinePrefix ours, theirs;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<MainWindow> main;

    QString home() const { return dir.path() + QStringLiteral("/home"); }

    int rowWhere(const std::function<bool(const FileFacts&)>& wanted) const {
        for (int row = 1; row <= main->listedFileCount(); ++row)
            if (wanted(main->listedFile(row))) return row;
        return -1;
    }

    void list(bool modules, const QString& directory = {}, const QString& pattern = {}) {
        if (!main) {
            main = std::make_unique<MainWindow>(QStringList{});
            main->resize(900, 600);
            main->show();
        }
        if (!modules) {
            main->setCurrentPath(directory);
            main->setPattern(pattern);
        }
        main->listFiles(modules);
    }

    // Opens the details of a listed row and presses Unload, answering Yes.
    void unloadRow(int row) {
        main->list()->setSelectedIndex(row);
        main->showDetails(false);
        DetailsWindow* w = main->detailsWindow();
        QVERIFY(w);
        auto* unload = w->findChild<QPushButton*>(QStringLiteral("unloadButton"));
        QVERIFY(unload);
        QVERIFY2(unload->isVisibleTo(w), qPrintable(w->fields().module));
        auto* run = w->findChild<QPushButton*>(QStringLiteral("runButton"));
        QVERIFY(run && !run->isVisibleTo(w));
        seam->answers = {IDYES};
        unload->click();
        w->close();
        QTRY_VERIFY(!main->detailsWindow());
    }

    // Runs a program of Wine (the server, to end a prefix) with the prefix's environment.
    static bool runToEnd(const WinePrefix& prefix, const QString& program, const QStringList& arguments,
                         const QString& home) {
        QProcess p;
        p.setProcessEnvironment(prefix.environment(home));
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, arguments);
        return p.waitForFinished(50000) && p.exitStatus() == QProcess::NormalExit;
    }

  private Q_SLOTS:
    void initTestCase() {
        wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty())
            QSKIP(
                "wine is not on PATH: this test runs real Wine programs (tools/install-deps installs wine)");
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        ours.root = dir.path() + QStringLiteral("/ours");
        theirs.root = dir.path() + QStringLiteral("/theirs");

        // The first start of a prefix lays it out, which takes a while: both at once.
        QProcess boot[2];
        WinePrefix* prefixes[2] = {&ours, &theirs};
        for (int i = 0; i < 2; ++i) {
            boot[i].setProcessEnvironment(prefixes[i]->environment(home()));
            boot[i].setStandardOutputFile(QProcess::nullDevice());
            boot[i].setStandardErrorFile(QProcess::nullDevice());
            boot[i].start(wine, {QStringLiteral("cmd"), QStringLiteral("/c"), QStringLiteral("exit")});
        }
        for (QProcess& b : boot)
            QVERIFY2(b.waitForFinished(50000), "the first start of a Wine prefix did not end in 50 seconds");

        for (WinePrefix* prefix : prefixes) {
            prefix->console = std::make_unique<QProcess>();
            prefix->console->setProcessEnvironment(prefix->environment(home()));
            prefix->console->setStandardOutputFile(QProcess::nullDevice());
            prefix->console->setStandardErrorFile(QProcess::nullDevice());
            // Its input stays open: the console waits for a line.
            prefix->console->start(wine, {QStringLiteral("cmd")});
            QVERIFY(prefix->console->waitForStarted(10000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(consolesOf(ours.root).size() == 1 && consolesOf(theirs.root).size() == 1,
                                 20000);

        noBus = std::make_unique<fixture::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS");
        noBus->unset();
        setPrefixOverride(ours.root);
        resetDriveState();
        buildSettingsPath();
        setSingleInstanceName(dir.path() + QStringLiteral("/instance"));
        setGermanLanguage(false);
        setProcRoot(QString());
        seam = std::make_unique<RecordingSeam>();
        seam->terminateForReal = true;
    }

    void theProgramOfTheShownPrefixEndsThere() {
        const WineProcess our = consolesOf(ours.root).at(0);
        const WineProcess their = consolesOf(theirs.root).at(0);
        // The file the console was started as, in the prefix in use. Wine runs its own
        // copy of the program; this one only stands for it, and only the command line of
        // a process of this prefix names it.
        list(false, QStringLiteral("C:\\windows\\system32"), QStringLiteral("CMD.EXE"));
        const int row = rowWhere([](const FileFacts& f) { return f.name == QStringLiteral("CMD.EXE"); });
        QVERIFY(row > 0);
        QCOMPARE(main->listedFile(row).moduleName, QStringLiteral("<?>"));

        unloadRow(row);

        QVERIFY2(endsWithin(our, 10000), "the console of the prefix in use still runs");
        QVERIFY2(stillRuns(their), "the console of the other prefix was ended as well");
        QCOMPARE(seam->terminations.size(), size_t(1));
        QCOMPARE(seam->terminations[0].pid, our.pid);
    }

    void aMappedProgramEndsInThePrefixInUseOnly() {
        // A new console in the prefix in use: now both consoles map Wine's own cmd.exe.
        ours.console = std::make_unique<QProcess>();
        ours.console->setProcessEnvironment(ours.environment(home()));
        ours.console->setStandardOutputFile(QProcess::nullDevice());
        ours.console->setStandardErrorFile(QProcess::nullDevice());
        ours.console->start(wine, {QStringLiteral("cmd")});
        QVERIFY(ours.console->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(consolesOf(ours.root).size() == 1, 20000);
        const WineProcess our = consolesOf(ours.root).at(0);
        const WineProcess their = consolesOf(theirs.root).at(0);
        seam->clearRecords();
        list(true);
        const int row = rowWhere([](const FileFacts& f) {
            return f.name.endsWith(QStringLiteral("\\CMD.EXE")) &&
                   f.name.contains(QStringLiteral("\\WINE\\"));
        });
        QVERIFY2(row > 0, "Wine's cmd.exe is not in the list of loaded modules");
        const FileFacts facts = main->listedFile(row);
        // Unload ends every process of the prefix in use that maps the file: only where
        // the new console is the one of them may the test press it.
        for (const TASKENTRY& task : tasksRunning(facts.hostPath))
            if (task.pid != our.pid && task.pid != their.pid)
                QSKIP("another program of this user runs Wine's cmd.exe; not ending it");
        QCOMPARE(facts.moduleName, QStringLiteral("<?>"));
        QVERIFY2(facts.marker.toInt() >= 2, qPrintable(facts.marker));

        unloadRow(row);

        QVERIFY2(endsWithin(our, 10000), "the console of the prefix in use that maps the program still runs");
        QVERIFY2(stillRuns(their), "the console of the other prefix was ended as well");
        QCOMPARE(seam->terminations.size(), size_t(1));
        QCOMPARE(seam->terminations[0].pid, our.pid);
        // The one that stays is named, with the reason.
        QVERIFY(!seam->boxes.empty());
        const QString report = seam->boxes.back().text;
        QVERIFY2(report.contains(QStringLiteral(" (%1): it runs in another Wine prefix").arg(their.pid)),
                 qPrintable(report));
    }

    void cleanupTestCase() {
        main.reset();
        seam.reset();
        setPrefixOverride(QString());
        resetDriveState();
        const QString server = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
        for (WinePrefix* prefix : {&ours, &theirs}) {
            if (prefix->root.isEmpty()) continue;
            if (prefix->console) prefix->console->closeWriteChannel();
            // Every process of the prefix ends with its server.
            if (!server.isEmpty()) runToEnd(*prefix, server, {QStringLiteral("-k")}, home());
            if (prefix->console && !prefix->console->waitForFinished(10000)) {
                prefix->console->kill();
                prefix->console->waitForFinished(5000);
            }
        }
    }
};

QTEST_MAIN(WineUnloadTest)
#include "WineUnloadTest.moc"
