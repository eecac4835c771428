// Lists the benchmarks' generated directory in the main window on the offscreen platform
// and compares it with the engine alone: the window's share (measuring, progress window,
// event processing, filling the list) should at most double the time.
//   window_bench [FILES] [--keep DIR]
#include "bench/BenchFiles.h"
#include "common/TabListBox.h"
#include "listing/Listing.h"
#include "listing/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchArguments args = bench::parseBenchArguments(argc, argv);
    const int count = args.count;
    const QString keep = args.keep;

    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    bench::writeBenchPrefix(root, count);

    MainWindow window(QStringList{});
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    window.setCurrentPath(bench::benchDirectory());
    window.setPattern(QStringLiteral("*.*"));

    ListingRequest rq;
    rq.directory = bench::benchDirectory();
    rq.pattern = QStringLiteral("*.*");
    ListingEngine engine;
    ListingResult result = engine.run(rq); // warms the cache
    window.listFiles(false);

    // A timer that only runs when the listing lets events through: its ticks show that
    // the window kept painting while the files were read.
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, gap.restart());
    });

    double engineBest = 1e9, windowBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        result = engine.run(rq);
        engineBest = std::min(engineBest, seconds(start, std::chrono::steady_clock::now()));

        ticks = 0;
        longestGap = 0;
        gap.start();
        ticker.start();
        start = std::chrono::steady_clock::now();
        window.listFiles(false);
        windowBest = std::min(windowBest, seconds(start, std::chrono::steady_clock::now()));
        ticker.stop();
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    const double ratio = engineBest > 0 ? windowBest / engineBest : 0;
    const int listed = window.list()->count() > 0 ? window.list()->count() - 1 : 0;
    std::printf("files listed:    %d of %d (engine %d)\n", listed, count, result.entryCount());
    std::printf("window listing:  %.3f s\n", windowBest);
    std::printf("engine only:     %.3f s\n", engineBest);
    std::printf("ratio:           %.2f (goal: at most 2)\n", ratio);
    std::printf("event turns:     %d during the last run, longest pause %lld ms\n", ticks,
                static_cast<long long>(longestGap));
    std::printf("peak memory:     %.1f MiB (goal: below 150 MiB)\n", peakMiB);
    return listed == count ? 0 : 1;
}
