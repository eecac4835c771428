// The search for other copies over a generated drive: a tree of at least 20,000 folders
// and 200,000 files. `quillmar --copies NAME` (process start included) against
// `fd -u -i -g NAME DIR` (Debian's fdfind, parallel) and `find DIR -iname NAME` on the
// same tree in the same run, paired rounds in changing order, medians of the times and
// of the ratios per round; then searchCopies in this process with 1 to all threads, and
// how long Stop takes to end a running walk.
//   copies_bench [ROUNDS]
#include "details/CopiesSearch.h"
#include "platform/Drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// A program run with its output thrown away (or counted in lines): wall and CPU time of
// the child, process start included.
struct Run {
    double wall = -1, cpu = 0;
    int lines = 0;
    bool ok = false;
};

Run timedRun(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
        ::close(pipeFds[0]);
        return run;
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.lines += int(std::count(buffer, buffer + n, '\n'));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The first of the names that names a program on PATH, else empty.
std::string onPath(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    const QStringList dirs = QString::fromLocal8Bit(path ? path : "/usr/bin:/bin").split(':');
    for (const char* name : names)
        for (const QString& d : dirs) {
            const QByteArray p = QFile::encodeName(d + '/' + QString::fromLatin1(name));
            if (!d.isEmpty() && ::access(p.constData(), X_OK) == 0) return p.toStdString();
        }
    return {};
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double walkSeconds(const QString& name, int threads, uint64_t* rows, uint64_t* searched) {
    std::atomic<bool> stop{false};
    CopiesCallbacks cb;
    uint64_t n = 0;
    cb.copy = [&](const CopyRow&) { ++n; };
    QElapsedTimer timer;
    timer.start();
    const CopiesOutcome o = searchCopies(name, {QStringLiteral("C:\\+"), 0}, false, cb, stop, threads);
    const double s = double(timer.nsecsElapsed()) / 1e9;
    *rows = n;
    *searched = o.searched;
    return s;
}

void printMachine(const char* when) {
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

QString cpuModel() {
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir(root).mkpath(QStringLiteral("drive_c"));
    QDir(root).mkpath(QStringLiteral("dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), root + QStringLiteral("/dosdevices/c:"));
    setPrefixOverride(root);
    const QString drive = root + QStringLiteral("/drive_c");

    std::printf("machine: %u cores (nproc), %s\n", std::thread::hardware_concurrency(),
                qPrintable(cpuModel()));
    printMachine("at start");
    QElapsedTimer made;
    made.start();
    const Tree t = writeTree(QFile::encodeName(drive));
    std::printf("tree: %d folders, %d files, %d copies of USER.EXE (written in %.1f s)\n", t.folders, t.files,
                t.copies, double(made.elapsed()) / 1000.0);

    // The three programs side by side, process start included. Each round runs all of
    // them, in an order that changes from round to round; the medians of the times and of
    // the ratios within a round stand, so that a load that comes and goes on a shared
    // machine touches both sides of a ratio alike.
    const std::string name = "user.exe", dir = drive.toStdString();
    const std::string fd = onPath({"fdfind", "fd"});
    struct Contender {
        const char* label;
        std::vector<std::string> words;
        std::vector<double> wall, cpu;
        int lines = 0;
    };
    std::vector<Contender> programs;
    programs.push_back({"quillmar --copies",
                        {QUILLMAR_BINARY, "--copies", name, "--prefix", root.toStdString(), "--drives", "c"},
                        {},
                        {}});
    if (!fd.empty())
        programs.push_back({"fd -u -i -g", {fd, "-u", "-i", "-g", name, dir}, {}, {}});
    else
        std::printf("fd not found (Debian: fd-find, tools/install-deps): only find is compared\n");
    programs.push_back({"find -iname", {"find", dir, "-iname", name}, {}, {}});
    for (Contender& p : programs) // warm the cache and the libraries
        timedRun(p.words);
    std::vector<std::vector<double>> ratios(programs.size());
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> wall(programs.size());
        for (size_t k = 0; k < programs.size(); ++k) {
            Contender& p = programs[(k + size_t(r)) % programs.size()];
            const Run run = timedRun(p.words);
            if (!run.ok) {
                std::fprintf(stderr, "%s failed\n", p.label);
                return 1;
            }
            p.wall.push_back(run.wall);
            p.cpu.push_back(run.cpu);
            p.lines = run.lines;
        }
        for (size_t k = 1; k < programs.size(); ++k)
            ratios[k].push_back(programs[0].wall.back() / programs[k].wall.back());
    }
    std::printf("%d paired rounds, medians, process start included:\n", rounds);
    for (size_t k = 0; k < programs.size(); ++k)
        std::printf("  %-18s %.3f s wall, %.3f s CPU, %d lines\n", programs[k].label,
                    median(programs[k].wall), median(programs[k].cpu), programs[k].lines);
    for (size_t k = 1; k < programs.size(); ++k) {
        const bool isFd = std::string(programs[k].label).rfind("fd", 0) == 0;
        std::printf("ratio quillmar / %-12s %.2f (%s)\n", programs[k].label, median(ratios[k]),
                    isFd ? "goal: at most 0.5" : "lower is faster");
    }

    // The walk in this process, by the number of threads.
    uint64_t rows = 0, searched = 0;
    walkSeconds(QStringLiteral("user.exe"), 1, &rows, &searched);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<int> counts{1, 2, 4, 8};
    if (cores > 8) counts.push_back(int(cores));
    std::vector<std::vector<double>> walks(counts.size());
    for (int r = 0; r < std::max(3, rounds / 2); ++r)
        for (size_t k = 0; k < counts.size(); ++k)
            walks[k].push_back(walkSeconds(QStringLiteral("user.exe"), counts[k], &rows, &searched));
    std::printf("searchCopies (%llu folders searched, %llu copies), median:",
                static_cast<unsigned long long>(searched), static_cast<unsigned long long>(rows));
    for (size_t k = 0; k < counts.size(); ++k)
        std::printf(" %d thread%s %.3f s%s", counts[k], counts[k] == 1 ? "" : "s", median(walks[k]),
                    k + 1 < counts.size() ? "," : "\n");
    const uint64_t total = searched;

    // Stop: the runner walks, the interface asks it to stop in the middle of the tree.
    CopiesSearchRunner runner;
    quint64 lastSeen = 0;
    QObject::connect(&runner, &CopiesSearchRunner::directoryEntered,
                     [&](const QString&, quint64 n) { lastSeen = n; });
    CopiesOutcome outcome;
    QElapsedTimer stopTimer;
    QObject::connect(&runner, &CopiesSearchRunner::finished, [&](const CopiesOutcome& o) { outcome = o; });
    runner.start(QStringLiteral("user.exe"), {QStringLiteral("C:\\+"), 0}, false);
    while (lastSeen < total / 4 && runner.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stopTimer.start();
    runner.requestStop();
    while (runner.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double stopMs = double(stopTimer.nsecsElapsed()) / 1e6;
    std::printf("Stop after %llu of %llu folders: finished %.2f ms later (goal <= 100 ms), stopped=%d\n",
                static_cast<unsigned long long>(outcome.searched), static_cast<unsigned long long>(total),
                stopMs, int(outcome.stopped));
    printMachine("at end");
    setPrefixOverride(QString());
    return 0;
}
