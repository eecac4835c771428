// Lists a generated directory of mixed Windows files (NE and PE programs with version
// resources, TrueType fonts, bitmaps, waves, texts) and compares the listing's time
// with an I/O floor over the same files: open, fstat, read 4 KiB, close per file, on one
// thread. The listing runs with 1, 2, 4 and all of the machine's cores.
//   listing_bench [FILES] [--keep DIR]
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
    const std::vector<std::string> paths = bench::writeBenchPrefix(root, count);

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threadCounts{1, 2, 4};
    if (cores != 1 && cores != 2 && cores != 4) threadCounts.push_back(cores);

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
            allListed = allListed && result.entryCount() == count;
        }
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    std::printf("files listed:    %d of %d\n", result.entryCount(), count);
    std::printf("cores:           %d\n", cores);
    std::printf("I/O floor:       %.3f s (one thread)\n", floorBest);
    for (size_t k = 0; k < threadCounts.size(); ++k) {
        const double ratio = floorBest > 0 ? listBest[k] / floorBest : 0;
        std::printf("listing, %2d thread%s %.3f s, %.2f x the floor%s\n", threadCounts[k],
                    threadCounts[k] == 1 ? ": " : "s:", listBest[k], ratio,
                    threadCounts[k] == cores ? " (goal: at most 1 with 4 cores or more)" : "");
    }
    std::printf("peak memory:     %.1f MiB (goal: below 64 MiB for 10,000 files)\n", peakMiB);
    return allListed ? 0 : 1;
}
