// Lists a directory of Windows files and compares the listing's time with an I/O floor
// over the same files: open, fstat, read 4 KiB, close per file, on one thread. The files
// are Wine's own (libraries, programs, 16-bit placeholders, fonts; five copies of each),
// or where no Wine is installed (or with --generated) a generated mix of NE and PE
// programs with version resources, TrueType fonts, bitmaps, waves and texts. The listing
// runs with 1 to all of the machine's cores, so that the number of workers a listing
// takes by default can be checked against the fastest one.
//   listing_bench [FILES] [--keep DIR] [--generated]
#include "bench/BenchFiles.h"
#include "listing/Listing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double ioFloor(const std::vector<std::string>& paths) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    for (const std::string& p : paths) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        ::fstat(fd, &st);
        if (::read(fd, buffer, sizeof buffer) < 0) std::perror("read");
        ::close(fd);
    }
    return seconds(start, std::chrono::steady_clock::now());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::BenchArguments args = bench::parseBenchArguments(argc, argv);
    const int count = args.count;
    const QString keep = args.keep;

    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    QString what;
    std::vector<std::string> paths;
    if (!args.generated) paths = bench::writeWineBenchPrefix(root, &what);
    if (paths.empty()) {
        paths = bench::writeBenchPrefix(root, count);
        what = args.generated ? QStringLiteral("the generated mix (--generated)")
                              : QStringLiteral("the generated mix: no Wine files found");
    }
    const int files = int(paths.size());

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threadCounts;
    for (int n = 1; n < cores; n = n < 4 ? n + 1 : n + n / 2)
        threadCounts.push_back(n);
    threadCounts.push_back(cores);
    threadCounts.push_back(0); // the listing's own choice

    ListingRequest rq;
    rq.directory = bench::benchDirectory();
    rq.pattern = QStringLiteral("*.*");

    // Warm the cache, then take the best of five for each side, the floor measured
    // between the runs of each thread count.
    ioFloor(paths);
    ListingEngine engine;
    ListingResult result = engine.run(rq);
    double floorBest = 1e9;
    std::vector<double> listBest(threadCounts.size(), 1e9);
    bool allListed = true;
    for (int round = 0; round < 5; ++round) {
        for (size_t k = 0; k < threadCounts.size(); ++k) {
            floorBest = std::min(floorBest, ioFloor(paths));
            rq.threads = threadCounts[k];
            const auto start = std::chrono::steady_clock::now();
            result = engine.run(rq);
            listBest[k] = std::min(listBest[k], seconds(start, std::chrono::steady_clock::now()));
            allListed = allListed && result.entryCount() == files;
        }
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    std::printf("machine:         %s\n", qPrintable(bench::machineLine()));
    std::printf("files listed:    %d of %d, %s\n", result.entryCount(), files, qPrintable(what));
    std::printf("I/O floor:       %.3f s (one thread)\n", floorBest);
    for (size_t k = 0; k < threadCounts.size(); ++k) {
        const double ratio = floorBest > 0 ? listBest[k] / floorBest : 0;
        if (threadCounts[k] == 0)
            std::printf("listing, default: %.3f s, %.2f x the floor (goal: at most 1 with 4 cores or more)\n",
                        listBest[k], ratio);
        else
            std::printf("listing, %2d thread%s %.3f s, %.2f x the floor\n", threadCounts[k],
                        threadCounts[k] == 1 ? ": " : "s:", listBest[k], ratio);
    }
    std::printf("peak memory:     %.1f MiB (goal: below 64 MiB for 10,000 files)\n", peakMiB);
    return allListed ? 0 : 1;
}
