// `quillmar --list` of a folder of real Windows files, process start included, against
// the single-thread floor: a program that opens, examines, reads 4 KiB of and closes each
// file (bench/io_floor), started the same way. The folder holds Wine's own libraries,
// programs, 16-bit placeholders and fonts, five copies of each; where no Wine is installed
// (or with --generated) it holds the generated mix of NE and PE programs, fonts, pictures,
// sounds and texts instead, and the output says so.
// The two run in turn, and the figures are medians over the pairs: on a machine shared with
// other work one lucky or unlucky run says little.
//   commandline_bench [FILES] [--keep DIR] [--generated]
#include "bench/BenchFiles.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::BenchArguments args = bench::parseBenchArguments(argc, argv);
    QTemporaryDir temp;
    const QString root = args.keep.isEmpty() ? temp.path() : args.keep;
    QString what;
    std::vector<std::string> paths;
    if (!args.generated) paths = bench::writeWineBenchPrefix(root, &what);
    if (paths.empty()) {
        const int count = argc == 1 || args.generated ? 2500 : args.count;
        paths = bench::writeBenchPrefix(root, count);
        what = args.generated
                   ? QStringLiteral("the generated mix (--generated)")
                   : QStringLiteral("the generated mix: no Wine files found, the ratio is lower than "
                                    "with real files");
    }

    const std::vector<std::string> listing{QUILLMAR_BINARY, "--list", "--prefix", root.toStdString(),
                                           "C:\\BENCH", "*.*"};
    const std::vector<std::string> floorRun{IO_FLOOR_BINARY, (root + "/drive_c/BENCH").toStdString()};
    // Warm the cache and the libraries.
    bench::timedRun(floorRun);
    bench::timedRun(listing);
    constexpr int rounds = 31;
    std::vector<double> floorWall, listWall, wallRatio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        // Which of the two goes first alternates, so that neither always finds the other's
        // leftovers.
        bench::TimedRun f, l;
        if (round % 2) {
            f = bench::timedRun(floorRun);
            l = bench::timedRun(listing);
        } else {
            l = bench::timedRun(listing);
            f = bench::timedRun(floorRun);
        }
        if (f.exitCode != 0 || l.exitCode != 0 || f.seconds <= 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        floorWall.push_back(f.seconds);
        listWall.push_back(l.seconds);
        wallRatio.push_back(l.seconds / f.seconds);
        if (f.cpuSeconds > 0) cpuRatio.push_back(l.cpuSeconds / f.cpuSeconds);
    }
    std::printf("machine:             %s\n", qPrintable(bench::machineLine()));
    std::printf("files:               %zu, %s\n", paths.size(), qPrintable(what));
    std::printf("medians of %d paired runs, process start included:\n", rounds);
    std::printf("quillmar --list:     %.1f ms (best %.1f)\n", bench::median(listWall) * 1000,
                *std::min_element(listWall.begin(), listWall.end()) * 1000);
    std::printf("single-thread floor: %.1f ms (best %.1f)\n", bench::median(floorWall) * 1000,
                *std::min_element(floorWall.begin(), floorWall.end()) * 1000);
    std::printf("ratio:               %.2f (goal: at most 1.2), from %.2f to %.2f\n",
                bench::median(wallRatio), *std::min_element(wallRatio.begin(), wallRatio.end()),
                *std::max_element(wallRatio.begin(), wallRatio.end()));
    std::printf("CPU time ratio:      %.2f (all threads of the listing against the floor's one)\n",
                bench::median(cpuRatio));
    return 0;
}
