// Lists a generated directory of mixed Windows files (NE and PE programs with version
// resources, TrueType fonts, bitmaps, waves, texts) and compares the listing's time
// with an I/O floor over the same files: open, fstat, read 4 KiB, close per file.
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

    ListingRequest rq;
    rq.directory = bench::benchDirectory();
    rq.pattern = QStringLiteral("*.*");

    // Warm the cache, then take the best of three for each side.
    ioFloor(paths);
    ListingEngine engine;
    ListingResult result = engine.run(rq);
    double floorBest = 1e9, listBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        floorBest = std::min(floorBest, ioFloor(paths));
        const auto start = std::chrono::steady_clock::now();
        result = engine.run(rq);
        listBest = std::min(listBest, seconds(start, std::chrono::steady_clock::now()));
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    const double ratio = floorBest > 0 ? listBest / floorBest : 0;
    std::printf("files listed:    %d of %d\n", result.entryCount(), count);
    std::printf("listing:         %.3f s\n", listBest);
    std::printf("I/O floor:       %.3f s\n", floorBest);
    std::printf("ratio:           %.2f (goal: at most 3)\n", ratio);
    std::printf("peak memory:     %.1f MiB (goal: below 64 MiB for 10,000 files)\n", peakMiB);
    return result.entryCount() == count ? 0 : 1;
}
