// `quillmar --list --recursive` of an archive tree against its floor and against
// `exiftool -r -fast2`, side by side in one run on the same tree. The tree holds FOLDERS
// folders (default 2,000) of ten files each, Wine's own libraries and programs (hard links
// where the file system allows them, else copies); where no Wine is installed it holds
// generated NE and PE programs, and the output says so. The floor is a program that walks
// the tree and opens, examines, reads the first 4 KiB of and closes every file, and does
// nothing else, run with one thread and with one per core; the ratio is to the one-thread
// floor, and to the faster of the two, which the output names. Every run is a process of
// its own, started the same way; the three take turns, and the figures are medians.
//   catalogue_bench [FOLDERS] [--keep DIR]
//   catalogue_bench --floor DIR THREADS      (the floor itself)
#include "bench/BenchFiles.h"
#include "tests/fixtures/ExeBuilder.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The floor: every folder below dir, each file opened, examined, its first 4 KiB read,
// closed. With more than one thread the folders are shared out as they are found.
long floorWalk(const std::string& top, int threads) {
    std::vector<std::string> folders{top};
    std::atomic<size_t> next{0};
    std::atomic<long> files{0};
    std::mutex lock;
    std::atomic<int> busy{0};
    auto work = [&] {
        char buffer[4096];
        for (;;) {
            std::string folder;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (next < folders.size()) {
                    folder = folders[next++];
                    ++busy;
                } else if (busy == 0) {
                    return;
                }
            }
            if (folder.empty()) {
                std::this_thread::yield();
                continue;
            }
            DIR* dir = ::opendir(folder.c_str());
            std::vector<std::string> found;
            if (dir) {
                const int dfd = ::dirfd(dir);
                while (const dirent* e = ::readdir(dir)) {
                    if (e->d_name[0] == '.') continue;
                    if (e->d_type == DT_DIR) {
                        found.push_back(folder + '/' + e->d_name);
                        continue;
                    }
                    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC);
                    if (fd < 0) continue;
                    struct stat st;
                    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        ::read(fd, buffer, sizeof buffer) >= 0)
                        ++files;
                    ::close(fd);
                }
                ::closedir(dir);
            }
            std::lock_guard<std::mutex> guard(lock);
            folders.insert(folders.end(), found.begin(), found.end());
            --busy;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return files;
}

std::vector<QString> wineFiles() {
    std::vector<QString> out;
    for (const QString& lib : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString wine = "/usr/lib/" + lib + "/wine";
        for (const QString& arch : QDir(wine).entryList({"*-windows"}, QDir::Dirs)) {
            QDirIterator it(wine + '/' + arch, QDir::Files);
            while (it.hasNext())
                out.push_back(it.next());
        }
    }
    // One file of each name, so that the ten of a folder never share one.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName() ||
               (QFileInfo(a).fileName() == QFileInfo(b).fileName() && a < b);
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const QString& a, const QString& b) {
                              return QFileInfo(a).fileName() == QFileInfo(b).fileName();
                          }),
              out.end());
    return out;
}

// A file of the tree: a hard link to the source where the file system allows it, else a
// copy made once into pool/ and linked from there.
bool placeFile(const QString& source, const QString& target, const QString& pool) {
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    const QString pooled = pool + '/' + QString(source).replace('/', '_');
    if (!QFile::exists(pooled) && !QFile::copy(source, pooled)) return false;
    return ::link(QFile::encodeName(pooled).constData(), QFile::encodeName(target).constData()) == 0;
}

QString findProgram(const char* name) {
    for (const QString& dir : qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts)) {
        const QString path = dir + '/' + name;
        if (::access(QFile::encodeName(path).constData(), X_OK) == 0) return path;
    }
    return QString();
}

double best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
        std::printf("%ld\n", floorWalk(argv[2], std::max(1, std::atoi(argv[3]))));
        return 0;
    }
    QCoreApplication app(argc, argv);
    int folders = 2000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else
            folders = std::max(1, std::atoi(argv[i]));
    }
    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    const QString archive = root + "/drive_c/ARCHIVE";
    QDir().mkpath(root + "/dosdevices");
    QDir().mkpath(root + "/pool");
    QFile::link("../drive_c", root + "/dosdevices/c:");

    std::vector<QString> sources = wineFiles();
    QString what = QStringLiteral("Wine's own files");
    if (sources.empty()) {
        // No Wine: generated programs, written once into the pool.
        what = QStringLiteral("generated NE and PE programs: no Wine files found");
        for (int i = 0; i < 20; ++i) {
            const QString path = QString("%1/pool/gen%2.%3").arg(root).arg(i).arg(i % 2 ? "dll" : "exe");
            fixture::NeSpec ne;
            fixture::PeSpec pe;
            fixture::writeFile(path.toStdString(), i % 2 ? fixture::neFile(ne) : fixture::peFile(pe));
            sources.push_back(path);
        }
    }
    const int perFolder = 10;
    size_t next = 0;
    for (int f = 0; f < folders; ++f) {
        // Two levels, as archives are: 50 groups of folders.
        const QString folder =
            QString("%1/g%2/f%3").arg(archive).arg(f % 50, 2, 10, QChar('0')).arg(f, 4, 10, QChar('0'));
        QDir().mkpath(folder);
        for (int k = 0; k < perFolder; ++k) {
            const QString& source = sources[next++ % sources.size()];
            if (!placeFile(source, folder + '/' + QFileInfo(source).fileName(), root + "/pool")) {
                std::fprintf(stderr, "cannot write the tree: %s: %s\n", qPrintable(source),
                             std::strerror(errno));
                return 1;
            }
        }
    }

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string tree = archive.toStdString();
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<std::string> listing{QUILLMAR_BINARY,    "--list",      "--recursive", "--prefix",
                                           root.toStdString(), "C:\\ARCHIVE", "*.*"};
    const std::vector<std::string> floorOne{self, "--floor", tree, "1"};
    const std::vector<std::string> floorMany{self, "--floor", tree, std::to_string(cores)};
    // Warm the cache and the libraries.
    bench::timedRun(floorOne);
    bench::timedRun(listing);
    constexpr int rounds = 7;
    std::vector<double> listWall, oneWall, manyWall;
    for (int round = 0; round < rounds; ++round) {
        const bench::TimedRun l = bench::timedRun(listing);
        const bench::TimedRun a = bench::timedRun(floorOne);
        const bench::TimedRun b = bench::timedRun(floorMany);
        if (l.exitCode != 0 || a.exitCode != 0 || b.exitCode != 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        listWall.push_back(l.seconds);
        oneWall.push_back(a.seconds);
        manyWall.push_back(b.seconds);
    }
    const double list = bench::median(listWall), one = bench::median(oneWall), many = bench::median(manyWall);
    const bool manyFaster = many < one;
    const double floor = std::min(one, many);

    std::printf("machine:                     %s\n", qPrintable(bench::machineLine()));
    std::printf("tree:                        %d folders of %d files, %s\n", folders, perFolder,
                qPrintable(what));
    std::printf("medians of %d runs in turn, process start included:\n", rounds);
    std::printf("quillmar --list --recursive: %.1f ms (best %.1f)\n", list * 1000, best(listWall) * 1000);
    std::printf("floor, one thread:           %.1f ms (best %.1f)\n", one * 1000, best(oneWall) * 1000);
    std::printf("floor, %2d threads:           %.1f ms (best %.1f)\n", cores, many * 1000,
                best(manyWall) * 1000);
    std::printf("ratio to the one-thread floor: %.2f (goal: at most 1.5)\n", list / one);
    std::printf("ratio to the faster floor:   %.2f (the %s walk)\n", list / floor,
                manyFaster ? "many-thread" : "one-thread");

    const QString exiftool = findProgram("exiftool");
    if (exiftool.isEmpty()) {
        std::printf("exiftool -r -fast2:          exiftool not installed\n");
        return 0;
    }
    const bench::TimedRun e = bench::timedRun({exiftool.toStdString(), "-r", "-fast2", tree});
    if (e.seconds <= 0) {
        std::printf("exiftool -r -fast2:          could not be run\n");
        return 0;
    }
    std::printf("exiftool -r -fast2:          %.1f ms (one run)\n", e.seconds * 1000);
    std::printf("quillmar against exiftool:   %.0fx faster (goal: at least 100x)\n", e.seconds / list);
    return 0;
}
