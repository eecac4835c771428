// `quillmar --list` of a generated folder of 2,500 mixed files (NE and PE programs with
// version resources, fonts, pictures, sounds, texts), process start included, against
// the single-thread floor: a program that opens, examines, reads 4 KiB of and closes each
// file (bench/io_floor), started the same way.
//   commandline_bench [FILES] [--keep DIR]
#include "bench/BenchFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Seconds from the start of the program to its end, its output thrown away; -1 when it
// fails.
double timedRun(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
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
