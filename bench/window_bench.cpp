// Lists the benchmarks' generated directory in the main window on the offscreen platform
// and compares it with the engine alone: the window's share (measuring, progress window,
// event processing, filling the list) should add at most half the engine's time, and the
// interface should never stand still for more than 100 ms while it lists. First it prints what
// the window keeps resident after a listing and an update of it (60,000 files should stay
// under 120 MB).
//   window_bench [FILES] [--keep DIR]
// With WINDOW_BENCH_PAUSES=1 in the environment it tells each pause of more than 20 ms as it
// happens, with the processor time the interface thread had in it.
#include "bench/BenchFiles.h"
#include "common/window/TabListBox.h"
#include "listing/Listing.h"
#include "listing/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Resident memory of the process at this moment, in bytes (VmRSS), 0 when unknown.
double residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0;
        }
    }
    return 0;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The processor time of the calling thread and how often it gave the processor up (to wait)
// or had it taken away: a pause with little processor time is one the thread sat out.
struct ThreadTimes {
    double cpuMs = 0;
    long waits = 0, preempted = 0;
};

ThreadTimes threadTimes() {
    ThreadTimes t;
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        t.cpuMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    struct rusage usage {};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
        t.waits = usage.ru_nvcsw;
        t.preempted = usage.ru_nivcsw;
    }
    return t;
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

    // What the window alone holds: the empty window, then a listing and its update, as a
    // user lists a folder and presses Update!; nothing else of the benchmark is alive yet.
    const double emptyWindow = residentBytes();
    window.listFiles(false);
    window.listFiles(false);
    window.waitForFreePages();
    const double listedWindow = residentBytes();
    const int shownFiles = window.list()->count() > 0 ? window.list()->count() - 1 : 0;

    ListingRequest rq;
    rq.directory = bench::benchDirectory();
    rq.pattern = QStringLiteral("*.*");
    ListingEngine engine;
    ListingResult result = engine.run(rq); // warms the cache

    // A heartbeat on the interface thread: it only ticks when the listing lets events
    // through, so the longest time between two ticks is the longest the window stood still.
    // The time from the last tick to the end of the listing counts too: the window's own
    // work after the engine (filling the list, the columns) is a pause as well.
    // WINDOW_BENCH_PAUSES=1 tells each pause of more than 20 ms on the standard error.
    const bool logPauses = qEnvironmentVariableIntValue("WINDOW_BENCH_PAUSES") != 0;
    const auto benchStart = std::chrono::steady_clock::now();
    ThreadTimes lastTimes = threadTimes();
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        const qint64 pause = gap.restart();
        const ThreadTimes now = threadTimes();
        if (logPauses && pause > 20)
            std::fprintf(stderr,
                         "pause of %lld ms at %.3f s: the interface thread ran %.1f ms of it, waited %ld "
                         "times and was put off the processor %ld times\n",
                         (long long)pause, seconds(benchStart, std::chrono::steady_clock::now()),
                         now.cpuMs - lastTimes.cpuMs, now.waits - lastTimes.waits,
                         now.preempted - lastTimes.preempted);
        lastTimes = now;
        longestGap = std::max(longestGap, pause);
    });

    // Paired rounds, engine then window, so that both see the same load of the machine;
    // the medians of the times and of the paired ratios are what counts.
    constexpr int rounds = 7;
    std::vector<double> engineTimes, windowTimes, ratios, pauses;
    int lastTicks = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        result = engine.run(rq);
        const double engineTime = seconds(start, std::chrono::steady_clock::now());

        // Ticks still due from before the run are let through first and not counted.
        ticker.start();
        gap.start();
        QCoreApplication::processEvents();
        ticks = 0;
        longestGap = 0;
        gap.start();
        start = std::chrono::steady_clock::now();
        window.listFiles(false);
        const double windowTime = seconds(start, std::chrono::steady_clock::now());
        // The list lays its lines out and draws them once the listing has returned, at the
        // next turns of the event loop: part of the listing as the user sees it.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestGap = std::max(longestGap, gap.elapsed());
        ticker.stop();
        lastTicks = ticks;

        engineTimes.push_back(engineTime);
        windowTimes.push_back(windowTime);
        ratios.push_back(engineTime > 0 ? windowTime / engineTime : 0);
        pauses.push_back(double(longestGap));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    const int listed = window.list()->count() > 0 ? window.list()->count() - 1 : 0;
    std::printf("files listed:    %d of %d (engine %d)\n", listed, count, result.entryCount());
    std::printf("window listing:  %.3f s (median of %d)\n", median(windowTimes), rounds);
    std::printf("engine only:     %.3f s (median of %d)\n", median(engineTimes), rounds);
    std::printf(
        "ratio:           %.2f window vs engine, median of %d paired runs, %.2f-%.2f (goal: at most 1.5)\n",
        median(ratios), rounds, *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
    std::printf("longest pause:   %.0f ms of the interface while it lists, median of %d, worst %.0f ms, "
                "%d heartbeats of 5 ms in the last run (goal: at most 100 ms)\n",
                median(pauses), rounds, *std::max_element(pauses.begin(), pauses.end()), lastTicks);
    std::printf("window resident: %.1f MB after listing %d files and updating, empty window %.1f MB "
                "(goal: under 120 MB after 60,000 files)\n",
                listedWindow / 1e6, shownFiles, emptyWindow / 1e6);
    std::printf("per listed file: %.0f bytes above the empty window (goal: at most 1,536)\n",
                shownFiles > 0 ? (listedWindow - emptyWindow) / shownFiles : 0.0);
    std::printf(
        "peak memory:     %.1f MiB, the benchmark's own engine result included (goal: below 150 MiB)\n",
        peakMiB);
    return listed == count ? 0 : 1;
}
