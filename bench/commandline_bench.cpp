// `quillmar --list` of a generated folder of 2,500 mixed files (NE and PE programs with
// version resources, fonts, pictures, sounds, texts), process start included, against
// the single-thread floor: a program that opens, examines, reads 4 KiB of and closes each
// file (bench/io_floor), started the same way.
//   commandline_bench [FILES] [--keep DIR]
#include "bench/BenchFiles.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Seconds from the start of the program to its end, its output thrown away; -1 when it
// fails.
double timedRun(const std::vector<std::string>& words) {
    const bench::TimedRun run = bench::timedRun(words);
    return run.exitCode == 0 ? run.seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::BenchArguments args = bench::parseBenchArguments(argc, argv);
    if (argc == 1) args.count = 2500;
    QTemporaryDir temp;
    const QString root = args.keep.isEmpty() ? temp.path() : args.keep;
    bench::writeBenchPrefix(root, args.count);

    const std::vector<std::string> listing{QUILLMAR_BINARY, "--list", "--prefix", root.toStdString(),
                                           "C:\\BENCH", "*.*"};
    const std::vector<std::string> floorRun{IO_FLOOR_BINARY, (root + "/drive_c/BENCH").toStdString()};
    timedRun(floorRun);
    timedRun(listing); // warm the cache and the libraries
    double floorBest = 1e9, listBest = 1e9;
    for (int round = 0; round < 7; ++round) {
        const double f = timedRun(floorRun);
        const double l = timedRun(listing);
        if (f < 0 || l < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        floorBest = std::min(floorBest, f);
        listBest = std::min(listBest, l);
    }
    std::printf("files:             %d\n", args.count);
    std::printf("quillmar --list:   %.1f ms\n", listBest * 1000);
    std::printf("single-thread floor: %.1f ms (process start included)\n", floorBest * 1000);
    std::printf("ratio:             %.2f (goal: at most 1.5)\n", floorBest > 0 ? listBest / floorBest : 0);
    return 0;
}
