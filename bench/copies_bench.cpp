// The search for other copies over a generated drive: a tree of at least 20,000 folders
// and 200,000 files, walked by searchCopies and by `find DIR -iname NAME` in the same run,
// the ratio of the two times, and how long Stop takes to end a running walk.
#include "details/CopiesSearch.h"
#include "platform/Drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// 20 top folders, each with 25 folders, each with 40 leaves: 20 + 500 + 20,000 folders;
// 10 files in each leaf (200,000), USER.EXE in every 500th leaf in changing case.
struct Tree {
    int folders = 0, files = 0, copies = 0;
};

Tree writeTree(const QByteArray& root) {
    Tree t;
    const auto mk = [&](const QByteArray& p) {
        ::mkdir(p.constData(), 0755);
        ++t.folders;
    };
    const auto file = [&](const QByteArray& p) {
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
        ++t.files;
    };
    int leaf = 0;
    for (int a = 0; a < 20; ++a) {
        const QByteArray pa = root + "/Top" + QByteArray::number(a);
        mk(pa);
        for (int b = 0; b < 25; ++b) {
            const QByteArray pb = pa + "/mid" + QByteArray::number(b);
            mk(pb);
            for (int c = 0; c < 40; ++c, ++leaf) {
                const QByteArray pc = pb + "/Leaf" + QByteArray::number(c);
                mk(pc);
                for (int f = 0; f < 10; ++f)
                    file(pc + "/file" + QByteArray::number(f) + ".dll");
                if (leaf % 500 == 0) {
                    file(pc + (leaf % 1000 == 0 ? "/USER.EXE" : "/user.exe"));
                    ++t.copies;
                }
            }
        }
    }
    t.files -= t.copies; // the copies replace nothing; count the plain files apart
    return t;
}

double walkSeconds(const QString& name, uint64_t* rows, uint64_t* searched) {
    std::atomic<bool> stop{false};
    CopiesCallbacks cb;
    uint64_t n = 0;
    cb.copy = [&](const CopyRow&) { ++n; };
    QElapsedTimer timer;
    timer.start();
    const CopiesOutcome o = searchCopies(name, {QStringLiteral("C:\\+"), 0}, false, cb, stop);
    const double s = double(timer.nsecsElapsed()) / 1e9;
    *rows = n;
    *searched = o.searched;
    return s;
}

double findSeconds(const QString& dir, const QString& name, int* hits) {
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("find"), {dir, QStringLiteral("-iname"), name});
    p.waitForFinished(-1);
    const double s = double(timer.nsecsElapsed()) / 1e9;
    *hits = int(p.readAllStandardOutput().count('\n'));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir(root).mkpath(QStringLiteral("drive_c"));
    QDir(root).mkpath(QStringLiteral("dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), root + QStringLiteral("/dosdevices/c:"));
    setPrefixOverride(root);
    const QString drive = root + QStringLiteral("/drive_c");

    QElapsedTimer made;
    made.start();
    const Tree t = writeTree(QFile::encodeName(drive));
    std::printf("tree: %d folders, %d files, %d copies of USER.EXE (written in %.1f s)\n", t.folders, t.files,
                t.copies, double(made.elapsed()) / 1000.0);

    // One warm-up of each, so that both read from the page cache; then the better of three.
    uint64_t rows = 0, searched = 0;
    int hits = 0;
    walkSeconds(QStringLiteral("user.exe"), &rows, &searched);
    findSeconds(drive, QStringLiteral("user.exe"), &hits);
    double walk = 1e9, find = 1e9;
    for (int i = 0; i < 3; ++i) {
        walk = std::min(walk, walkSeconds(QStringLiteral("user.exe"), &rows, &searched));
        find = std::min(find, findSeconds(drive, QStringLiteral("user.exe"), &hits));
    }
    std::printf("searchCopies: %.3f s, %llu folders searched, %llu copies\n", walk,
                static_cast<unsigned long long>(searched), static_cast<unsigned long long>(rows));
    std::printf("find -iname:  %.3f s, %d hits\n", find, hits);
    std::printf("ratio walk / find: %.2f (goal <= 1.5)\n", walk / find);

    // Stop: the runner walks, the interface asks it to stop in the middle of the tree.
    CopiesSearchRunner runner;
    quint64 lastSeen = 0;
    QObject::connect(&runner, &CopiesSearchRunner::directoryEntered,
                     [&](const QString&, quint64 n) { lastSeen = n; });
    CopiesOutcome outcome;
    QElapsedTimer stopTimer;
    QObject::connect(&runner, &CopiesSearchRunner::finished, [&](const CopiesOutcome& o) { outcome = o; });
    runner.start(QStringLiteral("user.exe"), {QStringLiteral("C:\\+"), 0}, false);
    while (lastSeen < searched / 4 && runner.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stopTimer.start();
    runner.requestStop();
    while (runner.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double stopMs = double(stopTimer.nsecsElapsed()) / 1e6;
    std::printf("Stop after %llu of %llu folders: finished %.2f ms later (goal <= 100 ms), stopped=%d\n",
                static_cast<unsigned long long>(outcome.searched), static_cast<unsigned long long>(searched), stopMs,
                int(outcome.stopped));
    setPrefixOverride(QString());
    return 0;
}
