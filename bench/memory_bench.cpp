// The engine's memory per listed file: lists a generated directory of mixed small files
// (NE and PE programs with version resources, fonts, pictures, sounds, texts) and keeps
// the result, as the window and the export do, then prints what the process holds above
// the base it had before the listing, per file and in all.
//   memory_bench [FILES] [--keep DIR]      (50,000 files by default)
#include "bench/BenchFiles.h"
#include "listing/Listing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double heapInUse() {
    return double(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::BenchArguments args = bench::parseBenchArguments(argc, argv);
    bool countGiven = false;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && (i == 1 || std::string(argv[i - 1]) != "--keep")) countGiven = true;
    if (!countGiven) args.count = 50000;

    QTemporaryDir temp;
    const QString root = args.keep.isEmpty() ? temp.path() : args.keep;
    bench::writeBenchPrefix(root, args.count, true);
    malloc_trim(0);

    ListingRequest rq;
    rq.directory = bench::benchDirectory();
    rq.pattern = QStringLiteral("*.*");
    rq.measureTwips = [](const QString& text) { return int(text.size()) * 100; };

    const double residentBase = residentBytes();
    const double heapBase = heapInUse();
    ListingEngine engine;
    const ListingResult result = engine.run(rq);
    const double residentAfter = residentBytes();
    const double heapAfter = heapInUse();

    const int n = std::max(1, result.entryCount());
    const double perFileResident = (residentAfter - residentBase) / n;
    const double perFileHeap = (heapAfter - heapBase) / n;
    std::printf("files listed:          %d of %d\n", result.entryCount(), args.count);
    std::printf("base (before listing): %.1f MiB resident\n", residentBase / 1048576.0);
    std::printf("per file, resident:    %.0f bytes (goal: at most 1536)\n", perFileResident);
    std::printf("per file, heap in use: %.0f bytes\n", perFileHeap);
    std::printf("engine after listing:  %.1f MiB resident (goal for 50,000 files: under 80 MiB)\n",
                residentAfter / 1048576.0);
    return result.entryCount() == args.count ? 0 : 1;
}
