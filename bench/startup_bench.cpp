// Times `quillmar --list` of an empty directory, process start included, against a
// program that only creates a QCoreApplication; both run in turns, the median of each.
//   startup_bench [RUNS] [PROGRAM]   (PROGRAM: another quillmar to time, e.g. an older build)
#include "TimedRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The wall time of one run in milliseconds, or a negative value when it could not be
// started.
double runOnce(const std::vector<std::string>& words) {
    const bench::TimedRun run = bench::timedRun(words);
    return run.seconds < 0 ? -1 : run.seconds * 1000.0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // A prefix of its own, so that no user prefix is made or read: Z: is the root.
    QTemporaryDir temp;
    const QString prefix = temp.path() + QStringLiteral("/prefix");
    const QString empty = temp.path() + QStringLiteral("/empty");
    QDir().mkpath(prefix + QStringLiteral("/dosdevices"));
    QDir().mkpath(prefix + QStringLiteral("/drive_c/WINDOWS/SYSTEM"));
    QDir().mkpath(empty);
    QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));
    QFile::link(QStringLiteral("/"), prefix + QStringLiteral("/dosdevices/z:"));

    const std::string program = argc > 2 ? argv[2] : QUILLMAR_PROGRAM;
    const std::vector<std::string> quillmar{program, "--list", "--prefix", prefix.toStdString(),
                                            empty.toStdString()};
    const std::vector<std::string> core{CORE_START_PROGRAM};
    std::vector<double> quillmarTimes, coreTimes;
    for (int i = 0; i < 5; ++i) { // the cache warmed for both
        runOnce(quillmar);
        runOnce(core);
    }
    for (int i = 0; i < runs; ++i) {
        const double q = runOnce(quillmar);
        const double c = runOnce(core);
        if (q < 0 || c < 0) {
            std::fprintf(stderr, "startup_bench: cannot start %s or %s\n", quillmar[0].c_str(),
                         core[0].c_str());
            return 2;
        }
        quillmarTimes.push_back(q);
        coreTimes.push_back(c);
    }
    const double q = median(quillmarTimes), c = median(coreTimes);
    const double ratio = q / c;
    std::printf("runs: %d each, in turns, median\n", runs);
    std::printf("quillmar --list of an empty directory: %.2f ms\n", q);
    std::printf("QCoreApplication alone (yardstick):    %.2f ms\n", c);
    std::printf("ratio: %.2f (goal at most 2.00: %s)\n", ratio, ratio <= 2.0 ? "met" : "not met");
    return 0;
}
